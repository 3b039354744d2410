// The demo dungeon: everything a player meets in the default module, in one
// place. Coordinates are tiles (x east, y south; a tile's y is the world z
// axis); heights are floor steps of 62.5 units. The player starts at tile
// (31, 2) of level 1 looking south (+y), where the engine puts him.
#include "DemoModule.h"

#include "content/Conversations.h"
#include "content/Cutscenes.h"
#include "content/DemoFurniture.h"
#include "content/LevelKit.h"
#include "writers/ConfigWriter.h"
#include "writers/WorldListWriters.h"

namespace datagen {

namespace {

// Link ids joining triggers to traps.
enum Link : u32 {
    LINK_HALL_DOOR_CREAKS = 10,
    LINK_PORTCULLIS = 20,
    LINK_HIDDEN_CACHE = 30,
    LINK_PLAQUE_READ = 40,
    LINK_PLAQUE_CHECK = 41,
    LINK_PLAQUE_REWARD = 42,
    LINK_DRAUGHT = 45,
    LINK_CHEST_LOOK = 46,
    LINK_STAIRS_DOWN = 50,
    LINK_STAIRS_UP = 51,
    LINK_STEPPING_STONE = 60,
    LINK_CRYSTAL_VIEW = 61,
    LINK_RIVER_NOTE = 62,
    LINK_PUZZLE = 70, // 70..73: raise, lower, cursor y, cursor x
};

const TileStyle ROCK{MAT_DIRT, MAT_STONE, MAT_CEILING};
const TileStyle HALL{MAT_MARBLE, MAT_STONE, MAT_CEILING};
const TileStyle PASSAGE{MAT_COBBLES, MAT_STONE, MAT_CEILING};
const TileStyle GREAT_ROOM{MAT_PLANKS, MAT_BRICK, MAT_BEAMS};
const TileStyle POOL{MAT_WATER, MAT_BRICK, MAT_BEAMS};
const TileStyle CELLAR{MAT_DIRT, MAT_MOSS, MAT_CEILING};
const TileStyle STUDY{MAT_PLANKS, MAT_PANEL, MAT_BEAMS};
const TileStyle CAVE{MAT_DIRT, MAT_MOSS, MAT_CEILING};
const TileStyle DEEP_CAVE{MAT_COBBLES, MAT_DARK_STONE, MAT_CEILING};
const TileStyle RIVER{MAT_WATER, MAT_DARK_STONE, MAT_CEILING};
const TileStyle LAVA_PIT{MAT_LAVA, MAT_DARK_STONE, MAT_CEILING};
const TileStyle PUZZLE{MAT_MARBLE, MAT_BRICK, MAT_CEILING};

ObjectRecord textTrap(int x, int y, int h, u32 link, const std::string& text) {
    return makeTrap(placed(x, y, 3, 3, heightOnFloor(h)), link, TRAP_TEXT, {}, text);
}

// A torch billboard turns toward the viewer, so it stands a fine step off
// the wall to keep clear of it.
ObjectRecord torch(int x, int y, int heading, int h) {
    ObjectRecord at = onWall(x, y, heading, h, 12);
    if (heading == 0 || heading == 4)
        at.subY = heading == 0 ? 6 : 1;
    else
        at.subX = heading == 2 ? 6 : 1;
    return makeAnimated(at, "torch", {"torch_0.tga", "torch_1.tga", "torch_2.tga", "torch_3.tga"});
}

ObjectRecord goblin(ObjectRecord at, int variant, u8 attitude, const std::string& npcName,
                    const std::string& conversation) {
    return makeCritter(std::move(at), 1, variant, 18, attitude, npcName, conversation, {0, 0, 3, 0});
}

// Level 1: the upper halls.
Level upperHalls() {
    LevelKit k(40, 40, ROCK);

    // Start hall, cut at its four corners by diagonal half tiles.
    k.room(28, 1, 35, 8, 2, HALL);
    k.setType(28, 1, TILE_DIAG_OPEN_PX_PY);
    k.setType(35, 1, TILE_DIAG_OPEN_NX_PY);
    k.setType(28, 8, TILE_DIAG_OPEN_PX_NY);
    k.setType(35, 8, TILE_DIAG_OPEN_NX_NY);
    k.room(33, 3, 34, 4, 3, HALL); // a low dais, one step up
    for (auto [x, y] : {std::pair{29, 3}, {29, 6}, {34, 6}})
        k.add(makeColumn(placed(x, y, 3, 3, heightOnFloor(2)), materialPicture(MAT_MARBLE), "marble pillar"));
    k.add(makeWallPicture(placed(31, 1, 3, 0, heightOnFloor(2) + 10, 4), "painting", "painting.bmp"));
    k.add(
        makePlaque(onWall(30, 8, 0, 2, 8), "plaque.tga", "Welcome, traveller, to the halls of Cavernwright. ",
                   "Seek the iron key in the west; the lever in the great room lifts the gate to the deep."));
    k.add(torch(28, 5, 6, 2)); // (28, 4) opens west into the passage
    k.add(torch(35, 5, 2, 2));
    k.add(makeWindow(28, 7, 6, heightOnFloor(2) + 10, MAT_WINDOW));
    k.add(makeBook(placed(32, 3, 2, 5, heightOnFloor(2)), 315, "map book", "book_map.tga",
                   "A book of blank pages that fill with the places you have seen."));
    k.add(makeBook(placed(30, 5, 4, 2, heightOnFloor(2)), 276, "traveller's journal", "book_red.tga",
                   "Day nine. The goblins below are not unfriendly, if you bring them apples."));
    k.add(makeScenery(placed(34, 7, 5, 5, heightOnFloor(2)), "a", "barrel", "barrels", "barrel.tga"));
    k.add(makeScenery(placed(33, 3, 4, 4, heightOnFloor(3)), "a", "skull", "skulls", "skull.tga"));

    // South passage with a plain door (heading 0), which creaks when it opens.
    k.room(31, 9, 31, 14, 2, PASSAGE);
    k.frame(31, 11, 0, 3);
    {
        ObjectRecord door =
            makeDoor(placed(31, 11, 3, 3, heightOnFloor(2), 0), "wooden door", "door_wood.tga", 0);
        door.children.push_back(
            makeTrigger(placed(31, 11, 3, 3, heightOnFloor(2)), TRIGGER_OPEN, LINK_HALL_DOOR_CREAKS));
        k.add(std::move(door));
    }
    k.add(textTrap(31, 12, 2, LINK_HALL_DOOR_CREAKS, "The door creaks on its old hinges."));

    // Great room: planks and brick, a dais reached by slopes, a sunken pool.
    k.room(24, 15, 38, 24, 2, GREAT_ROOM);
    for (int y = 17; y <= 20; ++y) {
        k.tile(32, y, TILE_SLOPE_UP_PX, 2, GREAT_ROOM);
        k.tile(33, y, TILE_SLOPE_UP_PX, 3, GREAT_ROOM);
        for (int x = 34; x <= 37; ++x)
            k.tile(x, y, TILE_OPEN, 4, GREAT_ROOM);
    }
    for (int x = 26; x <= 29; ++x) {
        k.tile(x, 19, TILE_SLOPE_UP_NY, 1, GREAT_ROOM);
        k.tile(x, 20, TILE_SLOPE_UP_NY, 0, GREAT_ROOM);
        for (int y = 21; y <= 23; ++y)
            k.tile(x, y, TILE_OPEN, 0, POOL);
    }
    k.setType(24, 15, TILE_DIAG_OPEN_PX_PY);
    k.setType(38, 24, TILE_DIAG_OPEN_NX_NY);
    {
        ObjectRecord g =
            goblin(placed(27, 16, 4, 4, heightOnFloor(2), 2), 0, 3, "Grubnik", "conv_grubnik.bin");
        // He gives his coins by their kind, which the apple shares, and the
        // first of a kind goes: the coins come first, so each gift is what he
        // names in whichever order the player asks.
        g.children.push_back(
            makeItem(placed(27, 16, 4, 4, 0), 160, "a", "gold coin", "gold coins", "coins.tga", 5, 20, 7));
        g.children.push_back(
            makeItem(placed(27, 16, 4, 4, 0), 180, "an", "apple", "apples", "apple.tga", 1, 40, 2));
        k.add(std::move(g));
    }
    {
        ObjectRecord chest =
            makeContainer(placed(36, 18, 3, 3, heightOnFloor(4)), 130, "a", "chest", "chests", "chest.tga");
        chest.children.push_back(
            makeItem(placed(36, 18, 3, 3, 0), 160, "a", "gold coin", "gold coins", "coins.tga", 12, 50, 7));
        chest.children.push_back(
            makeItem(placed(36, 18, 3, 3, 0), 166, "an", "emerald", "emeralds", "gem_emerald.tga", 1, 70, 6));
        chest.children.push_back(makeTrigger(placed(36, 18, 3, 3, 0), TRIGGER_LOOK, LINK_CHEST_LOOK));
        k.add(std::move(chest));
    }
    k.add(textTrap(37, 19, 4, LINK_CHEST_LOOK, "The chest's lock has been forced long ago."));
    k.add(makeGravestone(placed(35, 20, 3, 5, heightOnFloor(4), 4), "Here lies Oswin the Builder,",
                         "who made these halls and never left them.", 2));
    k.add(makeGravestone(placed(36, 20, 3, 5, heightOnFloor(4), 4), "Here lies Hild,", "who kept them.", 1));
    // the dais has no wall of its own: the plaque hangs on the room's east wall beside it
    k.add(makePlaque(onWall(38, 19, 2, 2, 8), "plaque.tga", "Rest, builder. ", "Your stones still stand."));
    k.add(makeFurniture(placed(25, 22, 4, 3, heightOnFloor(2), 2), "chair", "chair.tga", "chair.m5"));
    k.add(makeScenery(placed(38, 15, 4, 3, heightOnFloor(2)), "a", "barrel", "barrels", "barrel.tga"));
    k.add(torch(24, 19, 6, 2));
    k.add(torch(38, 21, 2, 2));
    {
        ObjectRecord lever = makeSwitch(onWall(30, 24, 0, 2, 8), "lever", {"lever_up.tga", "lever_down.tga"});
        lever.children.push_back(makeTrigger(placed(30, 24, 3, 7, 0), TRIGGER_USE, LINK_PORTCULLIS));
        k.add(std::move(lever));
    }

    // West passage with the locked door (heading 6) to the cellar.
    k.room(17, 18, 23, 18, 2, PASSAGE);
    k.frame(20, 18, 6, 4);
    {
        ObjectRecord door =
            makeDoor(placed(20, 18, 4, 3, heightOnFloor(2), 6), "heavy door", "door_wood.tga", 0);
        door.children.push_back(makeLock(3, true));
        k.add(std::move(door));
    }

    // The cellar: containers, a lever that brings out a hidden cache, and a
    // plaque whose reading is remembered in a game variable.
    k.room(10, 14, 16, 22, 2, CELLAR);
    {
        ObjectRecord bag =
            makeContainer(placed(12, 16, 3, 3, heightOnFloor(2)), 128, "a", "sack", "sacks", "bag.tga");
        bag.owned = true; // described as "... belonging to Grubnik."
        bag.ownerName = "Grubnik";
        bag.children.push_back(makeItem(placed(12, 16, 3, 3, 0), 182, "a", "bottle of wine",
                                        "bottles of wine", "bottle.tga", 1, 60, 3));
        bag.children.push_back(
            makeItem(placed(12, 16, 3, 3, 0), 180, "an", "apple", "apples", "apple.tga", 3, 10, 2));
        k.add(std::move(bag));
    }
    {
        ObjectRecord chest =
            makeContainer(placed(11, 21, 3, 3, heightOnFloor(2)), 130, "a", "chest", "chests", "chest.tga");
        chest.children.push_back(
            makeItem(placed(11, 21, 3, 3, 0), 165, "a", "ruby", "rubies", "gem_ruby.tga", 2, 30, 6));
        chest.children.push_back(makeBook(placed(11, 21, 3, 3, 0), 277, "book of songs", "book_blue.tga",
                                          "The songs of the deep folk, in a hand you cannot read."));
        ObjectRecord pouch = makeContainer(placed(11, 21, 3, 3, 0), 129, "a", "pouch", "pouches", "bag.tga");
        pouch.children.push_back(
            makeItem(placed(11, 21, 3, 3, 0), 160, "a", "gold coin", "gold coins", "coins.tga", 3, 40, 7));
        chest.children.push_back(std::move(pouch));
        k.add(std::move(chest));
    }
    {
        ObjectRecord lever = makeSwitch(onWall(16, 20, 2, 2, 8), "lever", {"lever_up.tga", "lever_down.tga"});
        lever.children.push_back(makeTrigger(placed(16, 20, 7, 3, 0), TRIGGER_USE, LINK_HIDDEN_CACHE));
        k.add(std::move(lever));
        ObjectRecord cache =
            makeTrap(placed(14, 21, 3, 3, heightOnFloor(2)), LINK_HIDDEN_CACHE, TRAP_CREATE_OBJECTS, {});
        cache.children.push_back(makeItem(placed(14, 21, 3, 4, heightOnFloor(2)), 167, "a", "crystal",
                                          "crystals", "gem_crystal.tga", 1, 75, 14));
        cache.children.push_back(textTrap(14, 21, 2, 0, "A stone slides aside, showing a hidden niche."));
        k.add(std::move(cache));
    }
    {
        ObjectRecord plaque = makePlaque(onWall(13, 14, 4, 2, 8), "plaque.tga", "Who reads this ",
                                         "is remembered by the spirits of the cellar.");
        plaque.children.push_back(makeTrigger(placed(13, 14, 3, 0, 0), TRIGGER_LOOK, LINK_PLAQUE_READ));
        k.add(std::move(plaque));
        // variable 5 := 1, then compare it with 1 and speak when it matches
        ObjectRecord set =
            makeTrap(placed(13, 15, 3, 3, heightOnFloor(2)), LINK_PLAQUE_READ, TRAP_SET_VARIABLE, {1, 5, 2});
        set.children.push_back(makeTrigger(placed(13, 15, 3, 3, 0), TRIGGER_MOVE, LINK_PLAQUE_CHECK));
        k.add(std::move(set));
        ObjectRecord check = makeTrap(placed(13, 15, 4, 3, heightOnFloor(2)), LINK_PLAQUE_CHECK,
                                      TRAP_CHECK_VARIABLE, {1, 5, 1, 1});
        check.children.push_back(makeTrigger(placed(13, 15, 4, 3, 0), TRIGGER_MOVE, LINK_PLAQUE_REWARD));
        k.add(std::move(check));
        k.add(textTrap(13, 16, 2, LINK_PLAQUE_REWARD, "A whisper thanks you for reading."));
    }
    k.add(torch(10, 18, 6, 2));
    k.add(makeScenery(placed(15, 15, 5, 2, heightOnFloor(2)), "a", "skull", "skulls", "skull.tga"));

    // North-west passage down to the key room, through a door mapped like the
    // wall around it (heading 2).
    k.room(24, 4, 27, 4, 2, PASSAGE);
    k.tile(23, 4, TILE_SLOPE_UP_PX, 1, PASSAGE);
    k.tile(22, 4, TILE_SLOPE_UP_PX, 0, PASSAGE);
    k.frame(25, 4, 2, 3);
    k.add(makeDoor(placed(25, 4, 3, 3, heightOnFloor(2), 2), "stone door", "stone_wall.tga", 1));
    k.room(16, 2, 21, 7, 0, STUDY);
    k.add(makeKey(placed(17, 6, 3, 3, heightOnFloor(0)), 3, "iron key", "key_iron.tga"));
    k.add(makeKey(placed(20, 2, 5, 2, heightOnFloor(0)), 9, "golden key", "key_gold.tga"));
    k.add(makeTrigger(placed(19, 4, 3, 3, heightOnFloor(0)), TRIGGER_MOVE, LINK_DRAUGHT));
    k.add(textTrap(19, 5, 0, LINK_DRAUGHT, "A cold draught blows from the walls."));
    k.add(torch(16, 4, 6, 0));

    // South passage with the portcullis (heading 4) that the great room's lever lifts.
    k.room(31, 25, 31, 30, 2, PASSAGE);
    k.frame(31, 27, 4, 4);
    k.add(makeDoor(placed(31, 27, 3, 4, heightOnFloor(2), 4), "portcullis", "bars_iron.bmp", 2));
    k.add(makeTrap(placed(31, 27, 3, 4, heightOnFloor(2)), LINK_PORTCULLIS, TRAP_DOOR, {3}));

    // Stair hall: up two steps southward, a ledge up the west side, and the
    // way down to the caves.
    k.room(28, 31, 35, 38, 2, HALL);
    for (int x = 28; x <= 35; ++x) {
        k.tile(x, 32, TILE_SLOPE_UP_PY, 2, HALL);
        k.tile(x, 33, TILE_SLOPE_UP_PY, 3, HALL);
        for (int y = 34; y <= 38; ++y)
            k.tile(x, y, TILE_OPEN, 4, HALL);
    }
    for (int y = 34; y <= 38; ++y) {
        k.tile(29, y, TILE_SLOPE_UP_NX, 4, HALL);
        k.tile(28, y, TILE_OPEN, 5, HALL);
    }
    k.add(makeItem(placed(28, 37, 3, 3, heightOnFloor(5)), 165, "a", "ruby", "rubies", "gem_ruby.tga", 1, 55,
                   6));
    k.add(makeTrigger(placed(32, 37, 3, 3, heightOnFloor(4)), TRIGGER_MOVE, LINK_STAIRS_DOWN));
    k.add(makeTrap(placed(32, 37, 4, 3, heightOnFloor(4)), LINK_STAIRS_DOWN, TRAP_TELEPORT, {2, 10, 11}));
    k.add(makePlaque(onWall(33, 38, 0, 4, 8), "plaque.tga", "Down to the caves. ", "Mind the river."));
    k.add(torch(35, 36, 2, 4));
    addUpperHallFurniture(k);
    return k.level();
}

// Level 2: the caves, with a river, a lava pit and the tile-height puzzle.
Level caves() {
    LevelKit k(64, 64, ROCK);

    // Arrival cave; the way back up is at its north end.
    k.room(6, 5, 14, 14, 3, CAVE);
    k.setType(6, 5, TILE_DIAG_OPEN_PX_PY);
    k.setType(14, 5, TILE_DIAG_OPEN_NX_PY);
    k.setType(6, 14, TILE_DIAG_OPEN_PX_NY);
    k.add(makeTrigger(placed(10, 6, 3, 3, heightOnFloor(3)), TRIGGER_MOVE, LINK_STAIRS_UP));
    k.add(makeTrap(placed(10, 6, 4, 3, heightOnFloor(3)), LINK_STAIRS_UP, TRAP_TELEPORT, {1, 32, 35}));
    k.add(torch(6, 9, 6, 3));
    k.add(torch(14, 10, 2, 3));
    k.add(makeWindow(14, 8, 2, heightOnFloor(3) + 10, MAT_WINDOW));
    k.add(makeGravestone(placed(8, 12, 3, 3, heightOnFloor(3)), "Here lies Gruk, who swam too far.", "", 3));
    k.add(makeScenery(placed(13, 13, 3, 3, heightOnFloor(3)), "a", "skull", "skulls", "skull.tga"));

    // The river, crossed by two bridges.
    k.room(4, 15, 22, 16, 0, RIVER);
    for (int y = 15; y <= 16; ++y) {
        k.add(makeBridge(placed(10, y, 3, 3, heightOnFloor(3) - 2, 0), MAT_PLANKS));
        k.add(makeBridge(placed(11, y, 3, 3, heightOnFloor(3) - 2, 2), MAT_PLANKS));
    }
    // a ramp out of the river at its east end, for whoever falls in
    for (int x = 21; x <= 22; ++x)
        for (int i = 0; i < 3; ++i)
            k.tile(x, 17 + i, TILE_SLOPE_UP_PY, i, DEEP_CAVE);
    k.add(makeTrigger(placed(12, 14, 3, 6, heightOnFloor(3)), TRIGGER_MOVE, LINK_RIVER_NOTE));
    k.add(textTrap(12, 13, 3, LINK_RIVER_NOTE, "The river runs black and fast under the bridge."));

    // Deep cave with a lava pit, a grey goblin, a stepping stone and a crystal ball.
    k.room(5, 17, 20, 28, 3, DEEP_CAVE);
    k.room(21, 20, 22, 28, 3, DEEP_CAVE);
    k.room(14, 22, 17, 24, 0, LAVA_PIT);
    k.setType(22, 28, TILE_DIAG_OPEN_NX_NY);
    k.setType(5, 28, TILE_DIAG_OPEN_PX_NY);
    {
        ObjectRecord g = goblin(placed(19, 20, 3, 3, heightOnFloor(3), 6), 1, 0, "Skarg", "conv_skarg.bin");
        g.children.push_back(makeItem(placed(19, 20, 3, 3, 0), 161, "a", "silver coin", "silver coins",
                                      "coins.tga", 7, 30, 7));
        g.children.push_back(makeKey(placed(19, 20, 3, 3, 0), 4, "bone key", "key_iron.tga"));
        k.add(std::move(g));
    }
    // He speaks of himself as Troll, and that is the name he goes by.
    k.add(makeCritter(placed(9, 25, 3, 3, heightOnFloor(3), 2), 2, 0, 40, 2, "Troll", "conv_troll.bin", {}));
    // a pit tile whose floor rises a step each time the lever is pulled (cycling 1..8)
    k.tile(8, 21, TILE_OPEN, 1, DEEP_CAVE);
    {
        ObjectRecord lever = makeSwitch(onWall(5, 21, 6, 3, 8), "lever", {"lever_up.tga", "lever_down.tga"});
        lever.children.push_back(makeTrigger(placed(5, 21, 0, 3, 0), TRIGGER_USE, LINK_STEPPING_STONE));
        k.add(std::move(lever));
        k.add(
            makeTrap(placed(8, 21, 3, 3, heightOnFloor(1)), LINK_STEPPING_STONE, TRAP_DO, {DO_FLOOR_CYCLE}));
    }
    {
        ObjectRecord ball = makeScenery(placed(20, 26, 3, 3, heightOnFloor(3)), "a", "crystal ball",
                                        "crystal balls", "gem_crystal.tga");
        ball.children.push_back(makeTrigger(placed(20, 26, 3, 3, 0), TRIGGER_LOOK, LINK_CRYSTAL_VIEW));
        k.add(std::move(ball));
        // looks back over the lava pit from the north-east corner
        k.add(makeTrap(placed(21, 18, 3, 3, heightOnFloor(3) + 25, 7), LINK_CRYSTAL_VIEW, TRAP_DO,
                       {DO_CAMERA}));
    }
    for (auto [x, y] : {std::pair{12, 19}, {19, 24}})
        k.add(makeColumn(placed(x, y, 3, 3, heightOnFloor(3)), materialPicture(MAT_DARK_STONE),
                         "granite pillar"));
    k.add(torch(22, 22, 2, 3));

    // East passage through the oak door (heading 2) to the puzzle hall, shut
    // until the troll puts his shoulder to it or the player opens it.
    k.room(23, 24, 51, 24, 3, PASSAGE);
    k.frame(30, 24, 2, 4);
    k.add(makeDoor(placed(30, 24, 4, 3, heightOnFloor(3), 2), "oak door", "door_wood.tga", 0));
    k.room(51, 25, 51, 46, 3, PASSAGE);
    k.tile(51, 45, TILE_SLOPE_UP_PY, 3, PASSAGE);
    k.tile(51, 46, TILE_OPEN, 4, PASSAGE);

    // Puzzle hall: the 8 x 8 board of tiles 48..55 rises and sinks by levers.
    k.room(47, 47, 56, 57, 4, PUZZLE);
    const char* leverNames[4] = {"raising lever", "lowering lever", "row lever", "column lever"};
    for (int i = 0; i < 4; ++i) {
        int x = 48 + i * 2;
        ObjectRecord lever =
            makeSwitch(onWall(x, 57, 0, 4, 8), leverNames[i], {"lever_up.tga", "lever_down.tga"});
        lever.children.push_back(makeTrigger(placed(x, 57, 3, 7, 0), TRIGGER_USE, LINK_PUZZLE + i));
        k.add(std::move(lever));
        k.add(makeTrap(placed(x, 56, 3, 3, heightOnFloor(4)), LINK_PUZZLE + i, TRAP_DO,
                       {DO_TILE_PUZZLE, static_cast<i16>(i)}));
    }
    k.add(makePlaque(onWall(55, 57, 0, 4, 8), "plaque.tga", "Raise and lower the floor ",
                     "where the row and column levers point."));
    k.add(torch(47, 50, 6, 4));
    k.add(torch(56, 52, 2, 4));
    k.add(makeItem(placed(56, 48, 3, 3, heightOnFloor(4)), 166, "an", "emerald", "emeralds",
                   "gem_emerald.tga", 1, 79, 6));
    return k.level();
}

} // namespace

std::vector<Level> demoLevels() {
    return {upperHalls(), caves()};
}

GeneratedModule writeDemoModule(const std::string& programDir) {
    ConfigFile config;
    config.commentLines = {
        "ZOLT settings, read at start-up. Words without a leading star are comments.",
        "The game runs in a window of 1024 x 768 on the demo module in uw1module beside the program."};
    config.settings = {{"screen_width", "1024"}, {"screen_height", "768"},    {"fullscreen", "0"},
                       {"vsync", "1"},           {"compressedTextures", "0"}, {"stickySettings", "0"},
                       {"debugOutput", "0"}};
    writeWholeFile(programDir + "/config.cfg", configText(config));

    ModuleFolder folder(programDir + "/uw1module");
    writeCommonAssets(folder);
    writeConversations(folder, demoConversations());
    const std::vector<Level> levels = demoLevels();
    writeCutscenes(folder, demoCutscenes(static_cast<int>(levels.size())));
    return writeLevels(folder, levels, "demo_level");
}

} // namespace datagen
