// What game objects, traps and triggers print reaches the front end's message
// scroll in the game, in its colour; with no graphics driver no front end can
// be built, so the objects print nowhere and build nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FileDatabase.h"
#include "frontend/CutscenePlayer.h"
#include "frontend/TextBox.h"
#include "objects/BookObject.h"
#include "objects/CritterObject.h"
#include "objects/DecoObject.h"
#include "objects/DoorObject.h"
#include "objects/KeyObject.h"
#include "objects/LockObject.h"
#include "objects/Messages.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "tests/frontend/AppTestSupport.h"
#include "tests/frontend/LpfFixtures.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/World.h"

namespace {

// Walks an object and everything attached to it, parent before children. Map::objects alone is not
// enough, since locks and triggers can hang on other objects. It relies on the child links having
// no cycle.
void collect(ZOLTObject* o, std::vector<ZOLTObject*>& out) {
    out.push_back(o);
    for (int i = 0; i < o->allChildren.count; ++i)
        collect(o->allChildren[i], out);
}

// Alpha counts too, so a line in the right shade with another opacity would fail.
bool sameColour(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(ObjectMessagesWithoutDriver, DropTheTextAndBuildNoFrontEnd) {
    // A driver left over from another test would allow a front end to be built, and the final
    // check would then prove nothing.
    ASSERT_EQ(globalGfxDriver, nullptr);
    LockObject lock;
    lock.lockId = 3;
    lock.locked = true;
    DoorObject door;
    door.name = "door";
    door.addChild(&lock, true);
    KeyObject key;
    key.keyId = 3;
    // Key 3 fits lock 3 and unlocks it, so the use() that follows opens the door instead of being
    // refused.
    EXPECT_TRUE(door.useWith(&key));
    EXPECT_FALSE(lock.locked) << "the key still works without a front end";
    door.use();
    door.look();
    CritterObject critter;
    critter.hit(1);
    // Checked last, so it covers the key, the door's use and look, and the hit on the critter
    // together.
    EXPECT_EQ(FrontEnd::built(), nullptr);
}

// Below the front end the objects speak only to the receiver installed for
// them: each request arrives with its own arguments, and with none installed
// nothing is asked of anyone.
class RecordingReceiver : public ObjectMessages::Receiver {
  public:
    // Writes the palette index before the text, with one space between them. The text arrives
    // without a leading space; the one seen in the scroll's lines in the game tests is not part of
    // what the objects send.
    void addMessage(const std::string& text, int paletteIndex) override {
        heard.push_back("message " + std::to_string(paletteIndex) + " " + text);
    }
    // Spells both flags out as words, so that swapping them would change the recorded line.
    void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd,
                       bool fullScreen) override {
        heard.push_back("cutscene " + name + " " + std::to_string(startFrame) + " " +
                        std::to_string(endFrame) + (returnAtEnd ? " return" : " stay") +
                        (fullScreen ? " full" : " framed"));
    }
    void toggleMap() override { heard.push_back("map"); }
    std::vector<std::string> heard;
};

TEST(ObjectMessagesReceiver, ObjectsSpeakOnlyToTheInstalledReceiver) {
    ASSERT_EQ(globalGfxDriver, nullptr);
    RecordingReceiver receiver;
    // Only a pointer to this local receiver is handed over, so it has to be uninstalled before the
    // test returns.
    ObjectMessages::install(&receiver);
    LockObject lock;
    lock.lockId = 3;
    lock.locked = true;
    DoorObject door;
    door.name = "door";
    door.addChild(&lock, true);
    door.use();
    CritterObject critter;
    critter.hit(1);
    BookObject book;
    book.itemId = BookObject::MAP_BOOK_ITEM;
    book.use();
    BookObject other;
    // Any item id other than the map book's must not open the map. This book also has no text set,
    // so it adds nothing to the expected list.
    other.itemId = BookObject::MAP_BOOK_ITEM + 1;
    other.use();
    DecoObject grave;
    grave.kind = DECO_GRAVESTONE;
    grave.text1 = "Here lies Garamon";
    // The picture number is used as both first and last frame, hence "3 3" in the expected
    // request: one still picture.
    grave.imageIndex = 3;
    grave.look();
    Trigger trigger;
    trigger.kind = TRIGGER_MOVE;
    trigger.triggerX = 12;
    trigger.triggerY = 30;
    trigger.onMove();
    // Comparing the whole list also checks the order and that nothing extra was sent, such as a
    // message for the ordinary book.
    EXPECT_EQ(receiver.heard, (std::vector<std::string>{
                                  "message " + std::to_string(UI_INK) + " The door is locked.",
                                  "message " + std::to_string(UI_YELLOW) + " DEBUG - Killing the critter",
                                  "map", "message " + std::to_string(UI_INK) + " Here lies Garamon",
                                  "cutscene graves 3 3 stay framed",
                                  "message " + std::to_string(UI_WHITE) + " Move trigger -> (12,30)."}));

    // With no receiver the same calls must be dropped quietly. The door is still locked and the
    // book still a map book, so both would be heard if the receiver were still in use.
    ObjectMessages::install(nullptr);
    receiver.heard.clear();
    door.use();
    book.use();
    EXPECT_TRUE(receiver.heard.empty());
    EXPECT_EQ(FrontEnd::built(), nullptr);
}

class ObjectMessagesInGame : public apptest::GameTest {
  protected:
    // The application has to be initialised and the splash skipped before the front end and the
    // current map are looked up. Objects are collected once, so any that a test adds later are not
    // in the list.
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        skipSplash();
        fe = FrontEnd::built();
        ASSERT_NE(fe, nullptr);
        Map* map = World::instance()->currentMap;
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < map->objects.count; ++i)
            collect(map->objects[i], objects);
    }
    // Returns the first match in collection order, or null. A cast of that null stays null, so
    // tests can cast first and assert afterwards.
    ZOLTObject* named(int type, const std::string& name) {
        for (ZOLTObject* o : objects)
            if (o->type == type && o->name == name)
                return o;
        return nullptr;
    }
    // The lines added to the message scroll since `from`.
    std::vector<std::string> linesSince(int from) {
        std::vector<std::string> out;
        for (int i = from; i < fe->messageScroll->lines.count; ++i)
            out.push_back(fe->messageScroll->lines[i]);
        return out;
    }
    FrontEnd* fe = nullptr;
    std::vector<ZOLTObject*> objects;
};

TEST_F(ObjectMessagesInGame, TextTrapFiredByItsMoveTriggerPrintsReportInWhiteAndTextInInk) {
    // The text is what identifies the trap in the level; the trigger is then found through the
    // trap's link id.
    const std::string text = "A cold draught blows from the walls.";
    Trap* trap = nullptr;
    for (ZOLTObject* o : objects)
        if (o->type == OBJECT_TRAP && static_cast<Trap*>(o)->trapType == TRAP_TEXT &&
            static_cast<Trap*>(o)->strings[0] == text)
            trap = static_cast<Trap*>(o);
    ASSERT_NE(trap, nullptr);
    Trigger* trigger = nullptr;
    for (ZOLTObject* o : objects)
        if (o->type == OBJECT_TRIGGER && static_cast<Trigger*>(o)->kind == TRIGGER_MOVE &&
            static_cast<Trigger*>(o)->targetLink == trap->linkId)
            trigger = static_cast<Trigger*>(o);
    ASSERT_NE(trigger, nullptr);

    const int before = fe->messageScroll->lines.count;
    // The trigger prints its own report before it fires its link, so the report stands ahead of
    // the trap's text.
    trigger->onMove();
    const std::string report = " Move trigger -> (" + std::to_string(trigger->triggerX) + "," +
                               std::to_string(trigger->triggerY) + ").";
    // This has to be an ASSERT, because the colour checks index the two new lines directly.
    // Colours run parallel to lines, one entry for each.
    ASSERT_EQ(linesSince(before), (std::vector<std::string>{report, " " + text}));
    EXPECT_TRUE(sameColour(fe->messageScroll->colors[before], UI_PALETTE[3])) << "report in white";
    EXPECT_TRUE(sameColour(fe->messageScroll->colors[before + 1], UI_PALETTE[1])) << "text in ink";
}

TEST_F(ObjectMessagesInGame, KeysOnADoorAndTheLockedDoorPrintInInk) {
    DoorObject* door = static_cast<DoorObject*>(named(OBJECT_DOOR, "heavy door"));
    KeyObject* fits = static_cast<KeyObject*>(named(OBJECT_KEY, "iron key"));
    KeyObject* other = static_cast<KeyObject*>(named(OBJECT_KEY, "golden key"));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(fits, nullptr);
    ASSERT_NE(other, nullptr);
    // The door must be closed: a lock refuses use() only then, and a door standing open would
    // start to close instead of printing the message.
    ASSERT_EQ(door->openness, 0.0f);

    const int before = fe->messageScroll->lines.count;
    door->use();
    // The key that does not fit still returns true, since the door has dealt with it; the
    // difference shows only in the message.
    EXPECT_TRUE(door->useWith(other));
    EXPECT_TRUE(door->useWith(fits));
    EXPECT_TRUE(door->useWith(fits));
    ASSERT_EQ(linesSince(before),
              (std::vector<std::string>{" The heavy door is locked.", " The key does not fit.",
                                        " The key unlocks the lock.", " The key locks the lock."}));
    for (int i = before; i < fe->messageScroll->lines.count; ++i)
        EXPECT_TRUE(sameColour(fe->messageScroll->colors[i], UI_PALETTE[1])) << i;
}

TEST_F(ObjectMessagesInGame, BashingADoorPrintsItsDebugLineInYellow) {
    DoorObject* door = static_cast<DoorObject*>(named(OBJECT_DOOR, "heavy door"));
    ASSERT_NE(door, nullptr);
    const int before = fe->messageScroll->lines.count;
    // Bashing acts only on a closed door at rest, which the heavy door is when the level starts.
    door->hit(1);
    ASSERT_EQ(linesSince(before), std::vector<std::string>{" DEBUG - Bashing open the door"});
    EXPECT_TRUE(sameColour(fe->messageScroll->colors[before], UI_PALETTE[6]));
}

// Each report as the player reads it, in white; one trap or trigger a row,
// fired by its own link or event on the level in play.
TEST_F(ObjectMessagesInGame, TrapAndTriggerReportsReadAsTheyShould) {
    DoorObject* door = static_cast<DoorObject*>(named(OBJECT_DOOR, "heavy door"));
    ASSERT_NE(door, nullptr);
    Player* player = Player::instance();
    // Variables 10 to 12 hold 1, 2 and 3. Read as octal digits they make 64 + 16 + 3 = 83, and as
    // a sum they make 6, the two compare values expected below. Variable 5 starts at 0, and
    // setting it with 70 gives 6, which is 70 less 64.
    player->setVariable(10, 1);
    player->setVariable(11, 2);
    player->setVariable(12, 3);
    player->setVariable(5, 0);
    const struct {
        const char* what;
        int trapType;
        std::vector<int> args;
        // A door trap acts on the door on its own tile. This puts the trap there; otherwise it
        // sits on tile (0, 0), which must have no door for the "no door on its tile" row to hold.
        bool onTheDoor;
        std::vector<std::string> lines;
    } traps[] = {
        {"teleport", TRAP_TELEPORT, {2, 30, 40}, false, {" Catch: Teleport (2,30,40)."}},
        {"set variable",
         TRAP_SET_VARIABLE,
         {70, 5, 0},
         false,
         {" catch: setvar: val=70 varNr=5 operation=0", " new value = 6"}},
        {"set variable 0",
         TRAP_SET_VARIABLE,
         {1, 0, 2},
         false,
         {" catch: setvar: val=1 varNr=0 operation=2",
          " WARNING: setvar - bit operations not yet implemented!"}},
        {"compare as octal digits",
         TRAP_CHECK_VARIABLE,
         {83, 10, 3, 0},
         false,
         {" catch: checkvar: val=83 startVar=10 numVars=3 operation=0", " Final compare value = 83"}},
        {"compare as a sum",
         TRAP_CHECK_VARIABLE,
         {9, 10, 3, 1},
         false,
         {" catch: checkvar: val=9 startVar=10 numVars=3 operation=1", " Final compare value = 6"}},
        {"door trap, unknown argument",
         TRAP_DOOR,
         {4},
         true,
         {" Catch: DoorTrap", " ERROR DoorTrap unknown arg: 4"}},
        {"door trap, no door on its tile", TRAP_DOOR, {1}, false, {" Catch: DoorTrap"}},
        {"unhandled trap type", 5, {}, false, {" Catch: <unhandled>"}},
        {"unknown do-trap", TRAP_DO, {9}, false, {" WARNING: do-trap, unknown type - type=9."}},
        {"do-trap that does nothing", TRAP_DO, {DO_TRAP_NOTHING}, false, {}},
        {"camera", TRAP_DO, {DO_TRAP_CAMERA_DISPLACE}, false, {" Camera-displace"}},
        {"create objects", TRAP_CREATE_OBJECTS, {}, false, {" Catch: CreateObject"}},
    };
    for (const auto& row : traps) {
        SCOPED_TRACE(row.what);
        Trap* trap = new Trap(); // a created-objects trap leaves the level, never freed
        trap->trapType = row.trapType;
        for (size_t i = 0; i < row.args.size(); ++i)
            trap->args[i] = static_cast<i16>(row.args[i]);
        // Must equal the link passed to trigger() below, so that the trap answers.
        trap->linkId = 900;
        trap->tileX = row.onTheDoor ? door->tileX : 0;
        trap->tileY = row.onTheDoor ? door->tileY : 0;
        World::instance()->addObject(trap);
        // Counted after the trap is added, so only what firing it prints is compared with the row.
        const int before = fe->messageScroll->lines.count;
        trap->trigger(900, false);
        EXPECT_EQ(linesSince(before), row.lines);
        for (int i = before; i < fe->messageScroll->lines.count; ++i)
            EXPECT_TRUE(sameColour(fe->messageScroll->colors[i], UI_PALETTE[3])) << i;
        // Takes the trap out again, so that later rows do not run with several traps on link 900
        // in the level.
        World::instance()->currentMap->removeObject(trap);
    }
    // Argument 4 was fired on the door's own tile, so an unknown value must be reported without
    // moving the door.
    EXPECT_EQ(door->state, DOOR_AT_REST) << "an unknown door-trap argument leaves the door";

    const struct {
        int kind;
        // A pointer to the event method, so each row pairs a trigger kind with the call that
        // should fire it.
        void (Trigger::*event)();
        std::string line;
    } triggers[] = {{TRIGGER_USE, &Trigger::onUse, " Use trigger -> (12,30)."},
                    {TRIGGER_LOOK, &Trigger::onLook, " Look trigger -> (12,30)."},
                    {TRIGGER_OPEN, &Trigger::onOpen, " Open trigger -> (12,30)."},
                    {TRIGGER_MOVE, &Trigger::onMove, " Move trigger -> (12,30)."}};
    for (const auto& row : triggers) {
        Trigger trigger;
        trigger.kind = row.kind;
        trigger.triggerX = 12;
        trigger.triggerY = 30;
        // No trap in the level may answer this link, since exactly one line, the trigger's own
        // report, is expected.
        trigger.targetLink = 901;
        const int before = fe->messageScroll->lines.count;
        (trigger.*row.event)();
        ASSERT_EQ(linesSince(before), std::vector<std::string>{row.line});
        EXPECT_TRUE(sameColour(fe->messageScroll->colors[before], UI_PALETTE[3])) << row.line;
    }
}

class LooksInGame : public ObjectMessagesInGame {
  protected:
    // A play list `name`.cut of one LPF file of six frames, as the stills of
    // the gravestones and the windows are kept.
    void addStills(const std::string& name) {
        // One page with frames marked 1 to 6, wrapped in a .cut play list that names the .lpf
        // file. Tests can then ask for any picture from 1 to 6.
        lpftest::Lpf lpf;
        lpf.pages.resize(1);
        for (int m = 1; m <= 6; ++m)
            lpf.pages[0].records.push_back(lpftest::markFrame(m));
        add(name + ".lpf", lpftest::lpfBytes(lpf));
        add(name + ".cut", lpftest::cutBytes({name + ".lpf"}));
    }
    // Writes the file into the test's own directory and registers it, so that the game finds it by
    // name. A failed write ends only this helper, not the calling test.
    void add(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::writeFile(dir.file(name), bytes));
        FileDatabase::instance()->addFile(dir.file(name));
    }
    // A Look or Use trigger attached to `o`, reporting at (7, 8).
    Trigger* attachTrigger(ZOLTObject* o, int kind) {
        // Gives a report that is easy to recognise, such as " Look trigger -> (7,8).", which shows
        // both that the trigger ran and where its line falls among the others.
        Trigger* t = new Trigger();
        t->kind = kind;
        t->triggerX = 7;
        t->triggerY = 8;
        t->targetLink = 902;
        EXPECT_TRUE(o->addChild(t, true));
        return t;
    }
    // A still is a cutscene whose current and last frame are the same. It must not return by
    // itself at the end, and it plays inside the game's frame.
    void expectStill(const std::string& name, int frame) {
        EXPECT_EQ(fe->mode, MODE_CUTSCENE);
        ASSERT_NE(fe->cutscene.cutscenePlayer, nullptr);
        EXPECT_EQ(fe->cutscene.cutscenePlayer->name, name);
        EXPECT_EQ(fe->cutscene.cutscenePlayer->globalFrame, frame) << "that one picture";
        EXPECT_EQ(fe->cutscene.cutscenePlayer->endFrame, frame);
        EXPECT_FALSE(fe->cutscene.returnAtEnd);
        EXPECT_FALSE(fe->cutscene.fullScreenCutscene) << "in the game's frame";
    }
    // Passes without checking anything if no lines were added, so compare the lines themselves
    // first.
    void inkFrom(int from) {
        for (int i = from; i < fe->messageScroll->lines.count; ++i)
            EXPECT_TRUE(sameColour(fe->messageScroll->colors[i], UI_PALETTE[1])) << i;
    }
};

TEST_F(LooksInGame, GravestoneShowsItsLinesAndItsPictureButNoDescription) {
    addStills("graves");
    for (const bool secondLine : {false, true}) {
        SCOPED_TRACE(secondLine ? "two lines" : "one line");
        // The look in the first pass leaves the front end in cutscene mode, so each pass has to
        // start again from the game.
        fe->mode = MODE_GAME;
        DecoObject grave;
        grave.kind = DECO_GRAVESTONE;
        grave.name = "gravestone";
        grave.text1 = "Here lies Garamon";
        // An empty second line must print nothing at all, not a blank line.
        grave.text2 = secondLine ? "Slain by the shadow beast" : "";
        grave.imageIndex = 3;
        attachTrigger(&grave, TRIGGER_LOOK);
        const int before = fe->messageScroll->lines.count;
        grave.look();
        std::vector<std::string> want = {" Here lies Garamon"};
        if (secondLine)
            want.push_back(" Slain by the shadow beast");
        // The trigger reports after the inscription. No "You see" line is expected, although the
        // object has a name.
        want.push_back(" Look trigger -> (7,8).");
        EXPECT_EQ(linesSince(before), want);
        // Stops one short of the end, because the last line is the trigger's report and is not
        // printed in ink.
        for (int i = before; i + 1 < fe->messageScroll->lines.count; ++i)
            EXPECT_TRUE(sameColour(fe->messageScroll->colors[i], UI_PALETTE[1])) << i;
        expectStill("graves", 3);
    }
}

TEST_F(LooksInGame, WindowShowsTheViewOfThisLevelThenItsDescription) {
    addStills("window");
    // Both materials have the same description and differ only in their flags, so the flags alone
    // decide whether a view is shown.
    AnimatedTexture glass, stone;
    glass.description = "a window";
    glass.flags = DecoObject::WINDOW_MATERIAL_FLAGS;
    stone.description = "a window";
    stone.flags = 0;
    World::instance()->setLevel(1);
    // Stone goes first on purpose: its check that no cutscene player exists would fail once the
    // glass had started one.
    for (AnimatedTexture* material : {&stone, &glass}) {
        fe->mode = MODE_GAME;
        DecoObject deco;
        deco.kind = DECO_WALL_QUAD;
        deco.material = material;
        const int before = fe->messageScroll->lines.count;
        deco.look();
        EXPECT_EQ(linesSince(before), std::vector<std::string>{" You see a window."}) << material->flags;
        inkFrom(before);
        if (material == &stone) {
            EXPECT_EQ(fe->mode, MODE_GAME) << "only a window's material shows a view";
            EXPECT_EQ(fe->cutscene.cutscenePlayer, nullptr);
        } else {
            expectStill("window", 2); // level index 1, shown as its number
        }
    }
}

TEST_F(LooksInGame, MapBookOpensTheMapAndRunsItsUseTriggersAndReadsItsText) {
    BookObject book;
    book.itemId = BookObject::MAP_BOOK_ITEM;
    book.bookText = "Scrawled lines of the upper halls.";
    // One trigger of each kind shows that use() runs only the Use trigger and look() only the Look
    // trigger.
    attachTrigger(&book, TRIGGER_USE);
    attachTrigger(&book, TRIGGER_LOOK);
    int before = fe->messageScroll->lines.count;
    book.use();
    EXPECT_EQ(fe->mode, MODE_MAP);
    EXPECT_EQ(linesSince(before), std::vector<std::string>{" Use trigger -> (7,8)."});
    // The count is taken again, so the line printed by use() is not compared with what look()
    // prints.
    before = fe->messageScroll->lines.count;
    book.look();
    ASSERT_EQ(linesSince(before),
              (std::vector<std::string>{" Scrawled lines of the upper halls.", " Look trigger -> (7,8)."}));
    EXPECT_TRUE(sameColour(fe->messageScroll->colors[before], UI_PALETTE[1])) << "the text in ink";
    // The map is toggled, so using the same book again leaves map mode and returns to the game.
    book.use();
    EXPECT_EQ(fe->mode, MODE_GAME) << "a second reading closes the map";
}

} // namespace
