// The game's own host: what it forwards to the player and the world, and a
// whole conversation run through it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConversationTestSupport.h"
#include "frontend/GameConversationHost.h"
#include "objects/CritterObject.h"
#include "objects/DoorObject.h"
#include "tests/core/CoreTestSupport.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/World.h"

using namespace convtest;

namespace {

// The player is one shared object, and its slots may still point at items from an earlier test.
// They are forgotten here, not freed; the name and the quest flags stay as they were.
Player* playerWithEmptySlots() {
    Player* p = Player::instance();
    for (InventorySlot& slot : p->slots)
        slot.object = nullptr;
    return p;
}

// A current level holding the given objects.
Map* levelWith(std::initializer_list<ZOLTObject*> objects, i32 number) {
    // The caller owns the map, while the world keeps a plain pointer to it. Each test therefore
    // sets currentMap back to null before its map is destroyed.
    Map* map = new Map();
    for (ZOLTObject* object : objects)
        map->objects.add(object);
    World::instance()->currentMap = map;
    World::instance()->currentLevel = number;
    return map;
}

} // namespace

TEST(GameConversationHost, ForwardsToThePlayer) {
    GameConversationHost& host = GameConversationHost::instance();
    EXPECT_EQ(&host, &GameConversationHost::instance());
    Player* player = playerWithEmptySlots();
    player->playerName = "Cabirus";
    EXPECT_EQ(host.playerName(), "Cabirus");

    // One flag is written through the host and read from the player, the next the other way round,
    // so a host that kept its own copy would fail.
    host.setQuestFlag(17, 4);
    EXPECT_EQ(player->questFlags[17], 4);
    player->questFlags[18] = 6;
    EXPECT_EQ(host.questFlag(18), 6);

    // Numbers from conversation code beyond the player's flags read 0 and
    // change nothing.
    u8 before[Player::QUEST_FLAG_COUNT];
    std::copy(std::begin(player->questFlags), std::end(player->questFlags), before);
    // The whole array is compared afterwards, because a number cut to eight bits would hit another
    // flag: 300 would become 44.
    host.setQuestFlag(300, 9);
    EXPECT_EQ(host.questFlag(300), 0);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(player->questFlags)));

    TestObject item(OBJECT_KEY, 5);
    EXPECT_TRUE(host.addToBackpack(&item));
    // With the slots empty, the item has to land in the first backpack slot, not at the start of
    // the slot array.
    EXPECT_EQ(player->slots[Player::BACKPACK_FIRST_SLOT].object, &item);
}

TEST(GameConversationHost, FindsDoorsOfTheCurrentLevelOnly) {
    TestObject door(OBJECT_DOOR, 1), notADoor(OBJECT_KEY, 2);
    door.tileX = 3;
    door.tileY = 5;
    notADoor.tileX = 4;
    notADoor.tileY = 5;
    std::unique_ptr<Map> map(levelWith({&door, &notADoor}, 2));
    GameConversationHost& host = GameConversationHost::instance();
    EXPECT_EQ(host.currentLevel(), 2);
    EXPECT_EQ(host.findDoorAt(3, 5), &door);
    // The key lies exactly on this tile, so the search has to look at the type as well as the
    // place.
    EXPECT_EQ(host.findDoorAt(4, 5), nullptr);
    // 259 and 261 would be 3 and 5 in eight bits.
    EXPECT_EQ(host.findDoorAt(259, 5), nullptr);
    EXPECT_EQ(host.findDoorAt(3, 261), nullptr);
    // A negative tile can wrap too: -253 + 256 is 3, the door's own column.
    EXPECT_EQ(host.findDoorAt(-253, 5), nullptr);

    TestObject item(OBJECT_KEY, 9);
    host.dropToLevel(nullptr, &item);
    ASSERT_EQ(map->objects.count, 3);
    // The item is appended, so it follows the two objects that the level started with.
    EXPECT_EQ(map->objects[2], &item);
    World::instance()->currentMap = nullptr;
}

TEST(GameConversationHost, RandomNumbersAreTheRuntimes) {
    // The same seed gives the same sequence twice. The host must therefore take one number from
    // std::rand per call and return it unchanged, and nothing else may draw from it in between.
    std::srand(77);
    int a = std::rand(), b = std::rand();
    std::srand(77);
    EXPECT_EQ(GameConversationHost::instance().randomNumber(), a);
    EXPECT_EQ(GameConversationHost::instance().randomNumber(), b);
}

TEST(GameConversationHost, WholeConversationThroughTheGame) {
    Player* player = playerWithEmptySlots();
    player->playerName = "Cabirus";
    // Reset because the player is shared between tests; a 3 left there would let the later check
    // pass without the program doing anything.
    player->questFlags[40] = 0;
    std::unique_ptr<Map> map(levelWith({}, 3));

    // Shows "Hello <player>, level <n>", sets quest flag 40 to the level and
    // offers a menu, which the game's host takes and frees.
    CodeFile file;
    file.function("print", 1).function("set_quest", 2).function("babl_menu", 3);
    // The codes in the text name these addresses in decimal: 0x30 is 48 for @GS48 and 0x31 is 49
    // for @GI49.
    file.variable("play_name", 0x30).variable("dungeon_level", 0x31);
    file.string("Hello @GS48, level @GI49").string("Bye");
    // Arguments are pushed first and their count last, then CALLI names the function by its
    // number. The caller clears the stack itself, so one argument needs two POPs. The 0 is the
    // number of the first string.
    file.op(Op::PUSHI, 0).op(Op::PUSHI, 1).op(Op::CALLI, 1).op(Op::POP).op(Op::POP);
    file.store(0x41, 40);
    // Here addresses are pushed, not values, and the last argument goes first: 0x41 holds the flag
    // number 40, and 0x31 holds the level.
    file.op(Op::PUSHI, 0x41)
        .op(Op::PUSHI, 0x31)
        .op(Op::PUSHI, 2)
        .op(Op::CALLI, 2)
        .op(Op::POP)
        .op(Op::POP)
        .op(Op::POP);
    // The menu is a list of string numbers in memory that ends with 0: 1 is "Bye", then the end.
    file.store(0x50, 1).store(0x51, 0);
    file.op(Op::PUSHI, 0x50).op(Op::PUSHI, 1).op(Op::CALLI, 3).op(Op::POP).op(Op::POP).op(Op::EXIT);
    const std::string bytes = file.bytes();
    InStream stream(bytes.data(), u32(bytes.size()));
    // The leading byte has to be taken off the stream before the machine is built from the rest.
    ASSERT_EQ(stream.readByte(), 0);

    // Set up before the machine, so that messages from its construction are captured as well.
    coretest::CapturedLog log;
    UWDialogVM vm(stream, nullptr, GameConversationHost::instance());
    // The file's own two strings keep the numbers 0 and 1; the player's name is added behind them.
    ASSERT_EQ(vm.stringPool.count, 4);
    EXPECT_EQ(vm.stringPool[3], "Cabirus");
    EXPECT_EQ(vm.memory[0x31], 3);
    run(vm);
    EXPECT_TRUE(vm.halted);
    EXPECT_EQ(player->questFlags[40], 3);
    EXPECT_EQ(log.count("Printing: Hello Cabirus, level 3"), 1u);
    EXPECT_EQ(log.count("adding possible answer: 0001 (Bye)"), 1u);
    // The level is handed to the program but not taken back, and the log line is the sign of that.
    vm.storeGlobals();
    EXPECT_EQ(log.count("Did not set 'dungeon_level' to 3"), 1u);
    World::instance()->currentMap = nullptr;
}

TEST(GameConversationHost, ConversationWithACritter) {
    Player* player = playerWithEmptySlots();
    // One item for every backpack slot, so that none is free. The player points into this local
    // array, which is why the slots are cleared at the end of the test.
    TestObject full[Player::SLOT_COUNT - Player::BACKPACK_FIRST_SLOT] = {
        {OBJECT_KEY, 100}, {OBJECT_KEY, 101}, {OBJECT_KEY, 102}, {OBJECT_KEY, 103},
        {OBJECT_KEY, 104}, {OBJECT_KEY, 105}, {OBJECT_KEY, 106}, {OBJECT_KEY, 107}};
    for (int i = Player::BACKPACK_FIRST_SLOT; i < Player::SLOT_COUNT; ++i)
        player->slots[i].object = &full[i - Player::BACKPACK_FIRST_SLOT];

    CritterObject critter;
    critter.setNpcName("Bragit");
    critter.hp = 12;
    critter.attitude = 2;
    critter.homeX = 4;
    critter.homeY = 9;
    critter.privateVariables.add(7);
    critter.privateVariables.add(8);
    critter.privateVariables.add(9);
    // The order is tile x, tile y, subX, z, subY, as the checks on the dropped key show.
    critter.setPosition(10, 11, 2, 6, 3);
    TestObject key(OBJECT_KEY, 7);
    key.setPosition(0, 0, 0, 0, 0);
    ASSERT_TRUE(critter.addChild(&key, true));
    DoorObject shut, open;
    shut.setPosition(3, 5, 0, 0, 0);
    open.setPosition(4, 5, 0, 0, 0);
    // This door is fully open from the start, so the program's second call has nothing to do on
    // it.
    open.openness = 1.0f;
    std::unique_ptr<Map> map(levelWith({&critter, &shut, &open}, 0));

    CodeFile file;
    file.function("take_from_npc", 1).function("gronk_door", 2);
    file.variable("npc_hp", 0x20).variable("npc_attitude", 0x21).variable("npc_xhome", 0x22);
    file.variable("npc_yhome", 0x23).variable("npc_talkedto", 0x24).variable("npc_name", 0x25);
    // Overwrites the second private variable, which held 8, so that the copy back to the critter
    // can be seen.
    file.store(1, 55);
    // take_from_npc(7): the backpack is full, so the key goes to the floor.
    file.store(0x40, 7).op(Op::PUSHI, 0x40).op(Op::PUSHI, 1).op(Op::CALLI, 1).op(Op::POP).op(Op::POP);
    // Keeps the result of take_from_npc on the stack. The call's own words have been popped, so it
    // lies at the bottom, at 0x0201, and the later calls push above it without disturbing it.
    file.op(Op::PUSH_REG);
    // gronk_door(0, y 5, x 3) and gronk_door(0, y 5, x 4).
    file.store(0x41, 0).store(0x42, 5).store(0x43, 3).store(0x44, 4);
    file.op(Op::PUSHI, 0x43).op(Op::PUSHI, 0x42).op(Op::PUSHI, 0x41).op(Op::PUSHI, 3).op(Op::CALLI, 2);
    file.op(Op::POP).op(Op::POP).op(Op::POP).op(Op::POP);
    // The same call with 0x44 in place of 0x43, so x is 4 and the open door is meant.
    file.op(Op::PUSHI, 0x44).op(Op::PUSHI, 0x42).op(Op::PUSHI, 0x41).op(Op::PUSHI, 3).op(Op::CALLI, 2);
    file.op(Op::EXIT);
    const std::string bytes = file.bytes();
    InStream stream(bytes.data(), u32(bytes.size()));
    stream.readByte();

    coretest::CapturedLog log;
    UWDialogVM vm(stream, &critter, GameConversationHost::instance());
    EXPECT_EQ(vm.stringPool[vm.npcNameIndex], "Bragit");
    // In the order of the addresses 0x20 to 0x25. The name is held as its number among the
    // strings.
    const u16 values[] = {12, 2, 4, 9, 0, vm.npcNameIndex};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(vm.memory[0x20 + i], values[i]) << i;
    // Private variables are loaded from address 0 on, so the first and the third are at 0 and 2.
    EXPECT_EQ(vm.memory[0], 7);
    EXPECT_EQ(vm.memory[2], 9);
    run(vm);
    EXPECT_TRUE(vm.halted);
    EXPECT_EQ(vm.memory[0x0201], 2); // the result of take_from_npc: to the floor

    // The key has to leave the critter entirely, both the list and its parent pointer, before it
    // counts as lying on the level.
    EXPECT_EQ(critter.otherChildren.count, 0);
    EXPECT_EQ(key.parent, nullptr);
    ASSERT_EQ(map->objects.count, 4);
    EXPECT_EQ(map->objects[3], &key);
    // The key was at all zeros, so these values can come from the critter's position alone.
    EXPECT_EQ(key.tileX, 10);
    EXPECT_EQ(key.tileY, 11);
    EXPECT_EQ(key.subX, 2);
    EXPECT_EQ(key.z, 6);
    EXPECT_EQ(key.subY, 3);

    EXPECT_EQ(shut.state, DOOR_OPENING);
    EXPECT_EQ(open.state, DOOR_AT_REST);
    EXPECT_EQ(open.openness, 1.0f);

    // Running the program is not enough to mark the critter as talked to; that happens in
    // storeGlobals, together with the copy of the private variables.
    EXPECT_FALSE(critter.talkedTo);
    vm.storeGlobals();
    EXPECT_TRUE(critter.talkedTo);
    ASSERT_EQ(critter.privateVariables.count, 3);
    EXPECT_EQ(critter.privateVariables[0], 7);
    EXPECT_EQ(critter.privateVariables[1], 55);
    EXPECT_EQ(critter.privateVariables[2], 9);
    for (InventorySlot& slot : player->slots)
        slot.object = nullptr;
    World::instance()->currentMap = nullptr;
}
