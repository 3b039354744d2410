// The generated demo module's conversation programs run on the machine with
// a recording host that answers as a player would: every path of Grubnik's
// talk, Skarg's refusals, the troll's door and counting, and the program of
// the full-size module's critters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ConversationTestSupport.h"
#include "TestSupport.h"
#include "objects/CritterObject.h"
#include "tests/core/CoreTestSupport.h"
#include "world/Map.h"
#include "world/World.h"

namespace {

using convtest::RecordingHost;
using convtest::TestObject;

// A host whose player answers from a script: a menu answer by its text, a
// typed text.
class Player : public RecordingHost {
  public:
    // Notes the texts for the tests to compare, lets the base class record the menu, then keeps
    // the pointer so that talk can answer it before its next step. The items are still read after
    // the base call, so the menu must stay alive until talk has chosen.
    void showAnswers(Array<AnswerItem*>* menu) override {
        std::vector<std::string> texts;
        for (int i = 0; i < menu->count; ++i)
            texts.push_back((*menu)[i]->text);
        shownMenus.push_back(texts);
        RecordingHost::showAnswers(menu);
        pendingMenu = menu;
    }
    // Raises a flag and nothing more; talk sees it before the next step and supplies the typed
    // text there.
    void beginTextInput() override {
        RecordingHost::beginTextInput();
        pendingText = true;
    }
    void addConversationText(const std::string& text, const Color& colour) override {
        RecordingHost::addConversationText(text, colour);
        // Text in another colour still reaches the base class's record, but stays out of said, so
        // said holds the ink-coloured lines alone.
        if (colour == inkColour())
            said.push_back(text);
    }

    // Steps until the machine halts, answering each menu and question from
    // the script; false when the script runs out first.
    bool talk(UWDialogVM& vm, std::vector<std::string> script) {
        // Counts the script entries used up. A talk that halts with entries left over returns
        // false as well, so a script has to fit its program exactly.
        size_t next = 0;
        // The step limit makes a program that loops for ever end in false instead of hanging the
        // test run.
        for (int steps = 0; steps < 200000; ++steps) {
            // A menu shown or a question asked during one step is answered at the top of the next
            // pass, so the reply is in resultRegister before the program runs on.
            if (pendingMenu) {
                if (next == script.size())
                    return false;
                const std::string want = script[next++];
                bool found = false;
                // Answers are matched by their whole text and the first match wins. What goes to
                // the machine is the answer's value, not its position in the menu.
                for (int i = 0; i < pendingMenu->count && !found; ++i)
                    if ((*pendingMenu)[i]->text == want) {
                        vm.resultRegister = (*pendingMenu)[i]->value;
                        found = true;
                    }
                // A missing answer marks the test as failed but does not stop the talk: the
                // register keeps its old value and the program goes on with that.
                EXPECT_TRUE(found) << "no answer " << want;
                // Cleared before the step, because that step may show the next menu; left set, the
                // same menu would be answered a second time.
                pendingMenu = nullptr;
            } else if (pendingText) {
                if (next == script.size())
                    return false;
                // The typed text joins the machine's own strings, and the register gets what
                // addString returns for it, not the text itself.
                vm.resultRegister = vm.addString(script[next++]);
                pendingText = false;
            }
            // The machine can stop without having halted, so both halted and a used-up script are
            // needed for success.
            if (!vm.step())
                return vm.halted && next == script.size();
        }
        return false;
    }
    bool saidSomething(const std::string& part) const {
        for (const std::string& s : said)
            if (s.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Null means that no menu is waiting. The menu is borrowed and is not freed here.
    Array<AnswerItem*>* pendingMenu = nullptr;
    bool pendingText = false;
    // One entry for each menu, in the order shown, with its texts in menu order.
    std::vector<std::vector<std::string>> shownMenus;
    std::vector<std::string> said;
};

// Reads from the build directory, so the demo module has to be generated there before these tests
// run.
std::string program(const std::string& name) {
    return testsupport::readFile(testsupport::binaryDir() + "/bin/uw1module/" + name);
}

// The test framework builds a new fixture for each test, so host, apple and coins start fresh
// every time. Tests that hold several talks in a loop make a Player of their own per round for the
// same reason.
class DemoPrograms : public ::testing::Test {
  protected:
    void grubnik(int visits, bool appleGiven, bool talkedTo, bool quest) {
        grubnikFor(host, visits, appleGiven, talkedTo, quest);
    }
    // The parameter hides the fixture's own host, so a test can prepare another Player the same
    // way. The inventory still points at the fixture's apple and coins, whichever Player is
    // passed.
    void grubnikFor(Player& host, int visits, bool appleGiven, bool talkedTo, bool quest) {
        host.npc = "Grubnik";
        host.variableCount = 4;
        // The first variable is the number of talks held before this one and the second tells
        // whether the apple has been given; the first-talk test reads both back after the program
        // has run.
        host.variables = {u16(visits), u16(appleGiven), 3, 0};
        host.values.talkedTo = talkedTo;
        // These three numbers come back in his speech: 18 hit points, and a home at tile 27, 16.
        host.values.hp = 18;
        host.values.homeX = 27;
        host.values.homeY = 16;
        // Sets the flag but does not clear it, so quest = false relies on a Player whose flag has
        // not been set yet.
        if (quest)
            host.questFlags[5] = 1;
        host.inventory = {&apple, &coins};
    }
    // Every text shown had its codes replaced.
    void expectSubstituted() { expectSubstitutedFor(host); }
    static void expectSubstitutedFor(const Player& host) {
        // A code starts with '@', as in "@GS48", so an '@' left in a spoken line means that a code
        // was not replaced.
        for (const std::string& s : host.said)
            EXPECT_EQ(s.find('@'), std::string::npos) << s;
    }

    Player host;
    TestObject apple{8, 180};
    TestObject coins{8, 160};
};

TEST_F(DemoPrograms, GrubnikFirstTalkGivesAppleAndCoinsForTheWord) {
    grubnik(0, false, false, false);
    auto vm = convtest::makeVM(program("conv_grubnik.bin"), host);
    // Three of the entries answer menus and "CavernWright" answers the typed question. Its odd
    // capitals check that the word is accepted whatever its case.
    ASSERT_TRUE(host.talk(
        *vm, {"Have you an apple to spare?", "I know the word of the deep.", "CavernWright", "Farewell."}));
    ASSERT_FALSE(host.said.empty());
    // rfind with position 0 can match at the very start alone, so this compares the beginning of
    // the line and leaves the rest free.
    EXPECT_EQ(host.said[0].rfind("Hello there, Avatar! I am Grubnik, keeper of this great room.", 0), 0u)
        << host.said[0];
    EXPECT_TRUE(host.saidSomething("Here, Avatar, take my apple."));
    EXPECT_TRUE(host.saidSomething("Cavernwright it is! Only friends of the deep know that word."));
    EXPECT_EQ(host.said.back().rfind("Farewell then, Avatar.", 0), 0u);
    EXPECT_TRUE(host.saidSomething("Grubnik will be here.")) << "the long farewell is whole";
    expectSubstituted();
    // The menu offers only what may still be asked.
    ASSERT_EQ(host.shownMenus.size(), 3u);
    // "Who are you?" is not asked in this talk and so stays in all three menus, while the apple
    // and the word each vanish once dealt with.
    EXPECT_EQ(host.shownMenus[0], (std::vector<std::string>{"Who are you?", "Have you an apple to spare?",
                                                            "I know the word of the deep.", "Farewell."}));
    EXPECT_EQ(host.shownMenus[1],
              (std::vector<std::string>{"Who are you?", "I know the word of the deep.", "Farewell."}));
    EXPECT_EQ(host.shownMenus[2], (std::vector<std::string>{"Who are you?", "Farewell."}));
    EXPECT_EQ(host.questFlags[5], 1);
    // The pointers are compared, so these must be the very objects he carried, in the order they
    // were asked for.
    EXPECT_EQ(host.backpack, (std::vector<ZOLTObject*>{&apple, &coins}));
    EXPECT_TRUE(host.inventory.empty());
    // The program changes its copy of the variables in the machine's memory; storeGlobals hands
    // them back to the host, so it has to come before the two checks.
    vm->storeGlobals();
    EXPECT_EQ(host.variables[0], 1) << "one talk counted";
    EXPECT_EQ(host.variables[1], 1) << "the apple is given";
}

// A real talk's whole trace, Grubnik's longest and the full-size module's
// watchman's story, stays far below what one turn may write to the log.
TEST_F(DemoPrograms, RealTalksTraceFarLessThanOneTurnsLogBound) {
    u64 longest = 0;
    {
        // Each talk has a block and a captured log of its own, and the byte count is read before
        // the block ends, so the two talks are measured apart.
        coretest::CapturedLog log;
        grubnik(0, false, false, false);
        auto vm = convtest::makeVM(program("conv_grubnik.bin"), host);
        ASSERT_TRUE(host.talk(*vm, {"Have you an apple to spare?", "I know the word of the deep.",
                                    "CavernWright", "Farewell."}));
        longest = std::max<u64>(longest, globalLog->bytesWritten);
    }
    {
        coretest::CapturedLog log;
        Player p;
        p.variableCount = 2;
        p.variables = {4, 0};
        p.values.attitude = 2;
        auto vm = convtest::makeVM(
            testsupport::readFile(testsupport::binaryDir() + "/fullmodule/conv_dweller.bin"), p);
        ASSERT_TRUE(p.talk(*vm, {"What lies ahead?"}));
        longest = std::max<u64>(longest, globalLog->bytesWritten);
    }
    std::fprintf(stderr, "the longest real talk traced %llu bytes\n",
                 static_cast<unsigned long long>(longest));
    // Guards the check below, which would also pass if nothing had been traced at all.
    EXPECT_GT(longest, 1000u);
    // Asks for a hundredfold margin: a talk of 5000 bytes would need a bound above 500000.
    EXPECT_LT(longest * 100, static_cast<u64>(UWDialogVM::MAX_LOG_BYTES_PER_TURN));
}

// Grubnik as the generated level holds him, his inventory in its order: he
// gives his apple by its item id and his coins by their kind.
TEST_F(DemoPrograms, GrubnikGivesEachGiftAsHeNamesItInEitherOrder) {
    const std::string base = testsupport::binaryDir() + "/bin/";
    Config* config = coretest::makeConfig(base);
    // Set before the world is loaded, so that the level searched below is the one from the
    // generated demo module.
    config->dataPath = base + "uw1module";
    World::instance()->load();
    ASSERT_GE(World::instance()->maps.count, 1);
    Map* level = World::instance()->maps[0];
    CritterObject* grubnik = nullptr;
    // Takes the first critter of that name on the first level. The type is tested before the cast,
    // since the level's list holds other kinds of object too.
    for (int i = 0; i < level->objects.count && !grubnik; ++i)
        if (level->objects[i]->type == OBJECT_CRITTER &&
            static_cast<CritterObject*>(level->objects[i])->npcName() == "Grubnik")
            grubnik = static_cast<CritterObject*>(level->objects[i]);
    ASSERT_NE(grubnik, nullptr);

    // With both orders, a program that just handed over the next item in his inventory would give
    // the wrong gift in one of them.
    const std::vector<std::string> orders[] = {
        {"Have you an apple to spare?", "I know the word of the deep.", "cavernwright", "Farewell."},
        {"I know the word of the deep.", "cavernwright", "Have you an apple to spare?", "Farewell."},
    };
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(order.front());
        Player p;
        grubnikFor(p, 0, false, false, false);
        p.inventory.clear();
        for (ZOLTObject* item : grubnik->otherChildren)
            p.inventory.push_back(item);
        auto vm = convtest::makeVM(program("conv_grubnik.bin"), p);
        ASSERT_TRUE(p.talk(*vm, order));
        // What went into the backpack last before each of his words.
        auto giftBefore = [&](const std::string& words) -> ZOLTObject* {
            // Walks the journal in order and remembers the latest item number put into the
            // backpack. At the first spoken line with the given words, that number is looked up
            // among the backpack's objects. Null means that the words were not spoken or that no
            // gift came before them.
            std::string lastGift;
            for (const std::string& line : p.journal) {
                // The prefix is 14 characters long, so "addToBackpack 180" leaves "180", which is
                // compared with the item ids as text.
                if (line.rfind("addToBackpack ", 0) == 0)
                    lastGift = line.substr(14);
                if (line.rfind("conversation ink ", 0) == 0 && line.find(words) != std::string::npos) {
                    for (ZOLTObject* item : p.backpack)
                        if (std::to_string(item->itemId) == lastGift)
                            return item;
                    return nullptr;
                }
            }
            return nullptr;
        };
        ZOLTObject* apple = giftBefore("take my apple");
        ZOLTObject* coins = giftBefore("Take my coins");
        ASSERT_NE(apple, nullptr);
        ASSERT_NE(coins, nullptr);
        EXPECT_EQ(apple->name, "apple");
        EXPECT_EQ(coins->name, "gold coin");
        EXPECT_EQ(p.backpack.size(), 2u);
        // Looks through the whole journal, because a failed search for an item would be noted
        // there even if the talk ended well.
        for (const std::string& line : p.journal)
            EXPECT_EQ(line.find("could not find"), std::string::npos) << line;
    }
}

TEST_F(DemoPrograms, GrubnikGreetsAReturningPlayerByWhatHeDid) {
    struct Case {
        bool quest;
        const char* greeting;
    };
    // Two earlier talks are passed in and both greetings say 3, so the present talk is counted
    // before he speaks.
    for (Case c : {Case{true, "Welcome back, Avatar, friend of the deep! This is talk number 3 between us"},
                   Case{false, "Back again, Avatar? That makes 3 talks."}}) {
        Player p;
        grubnikFor(p, 2, true, true, c.quest);
        auto vm = convtest::makeVM(program("conv_grubnik.bin"), p);
        // "Tell me of the caves." is not in the first menu; it is offered after "Who are you?" has
        // been answered.
        ASSERT_TRUE(p.talk(*vm, {"Who are you?", "Tell me of the caves.", "Farewell."}));
        ASSERT_FALSE(p.said.empty());
        EXPECT_EQ(p.said[0].rfind(c.greeting, 0), 0u) << p.said[0];
        EXPECT_TRUE(p.saidSomething("I have 18 hit points left and I sleep at tile 27, 16"));
        EXPECT_TRUE(p.saidSomething("Below the stair hall lie the caves"));
        ASSERT_EQ(p.shownMenus.size(), 3u);
        // The apple has been given in both cases, so that question is gone. Without the quest flag
        // the word is still open, and its question stands second of three answers.
        std::vector<std::string> offered = {"Who are you?", "Farewell."};
        if (!c.quest)
            offered.insert(offered.begin() + 1, "I know the word of the deep.");
        EXPECT_EQ(p.shownMenus[0], offered);
        expectSubstitutedFor(p);
    }
}

TEST_F(DemoPrograms, GrubnikWeighsTheWordAndDropsGiftsAtHisFeetWhenThePackIsFull) {
    grubnik(0, false, false, false);
    host.backpackFull = true;
    auto vm = convtest::makeVM(program("conv_grubnik.bin"), host);
    // Neither the half-right "deep cavern" nor the wrong "stone" closes the question about the
    // word, so it can be picked again, even after the apple has been asked for in between.
    ASSERT_TRUE(host.talk(*vm, {"I know the word of the deep.", "deep cavern", "I know the word of the deep.",
                                "stone", "Have you an apple to spare?", "I know the word of the deep.",
                                "cavernwright", "Farewell."}));
    EXPECT_TRUE(host.saidSomething("Close, Avatar, but that is only half of the word."));
    EXPECT_TRUE(host.saidSomething("stone? No, that is not the word of the deep."));
    EXPECT_TRUE(host.saidSomething("I put the apple down at my feet."));
    EXPECT_TRUE(host.saidSomething("Your pack is full, so my coins lie at my feet"));
    // The gifts lie on the floor in the order given, the apple first.
    EXPECT_EQ(host.floor, (std::vector<ZOLTObject*>{&apple, &coins}));
    expectSubstituted();
}

TEST_F(DemoPrograms, SkargRefusesWithOneOfTwoLines) {
    // The host's random number is fixed, so each of the two lines is reached for certain: 0 gives
    // the first and 1 the second.
    for (int roll : {0, 1}) {
        Player p;
        p.npc = "Skarg";
        p.randomValue = roll;
        auto vm = convtest::makeVM(program("conv_skarg.bin"), p);
        // With an empty script, talk fails as soon as a menu or a question appears, so this also
        // shows that he asks nothing.
        ASSERT_TRUE(p.talk(*vm, {}));
        ASSERT_EQ(p.said.size(), 2u);
        EXPECT_EQ(p.said[0], roll == 0 ? "Skarg does not talk to surface crawlers. Skarg counts his coins."
                                       : "Go back up the stairs before Skarg loses his temper.");
        EXPECT_EQ(p.said[1], "Begone, little man!");
    }
    host.values.attitude = 3;
    host.said.clear();
    auto vm = convtest::makeVM(program("conv_skarg.bin"), host);
    ASSERT_TRUE(host.talk(*vm, {}));
    // The whole list is compared, so neither a refusal nor the "Begone" line may follow.
    EXPECT_EQ(host.said,
              (std::vector<std::string>{"Skarg is in a good mood. Skarg will not bite you today."}));
}

TEST_F(DemoPrograms, TrollOpensTheOakDoorAndCounts) {
    TestObject door{15, 9};
    // Doors are keyed by tile. The journal names the opened one by its item id, the 9 given above.
    host.doors[{30, 24}] = &door;
    host.npc = "troll";
    auto vm = convtest::makeVM(program("conv_troll.bin"), host);
    ASSERT_TRUE(host.talk(*vm, {}));
    EXPECT_NE(std::find(host.journal.begin(), host.journal.end(), "openDoor 9"), host.journal.end());
    EXPECT_TRUE(host.saidSomething("It swings wide open."));
    EXPECT_TRUE(host.saidSomething("Together they make 55."));
    EXPECT_TRUE(host.saidSomething("And on his left foot 4 toes"));
    EXPECT_TRUE(host.saidSomething("Troll counted down from five and is now at 0."));
    EXPECT_EQ(vm->callDepth, 0) << "the main code ends by returning";
    expectSubstituted();
}

TEST_F(DemoPrograms, FullModuleCrittersSendAwayOrNameTheirRoom) {
    const std::string code = testsupport::readFile(testsupport::binaryDir() + "/fullmodule/conv_dweller.bin");
    host.variableCount = 2;
    host.variables = {4, 0};
    // Attitude 0 gets a single line and no menu; the friendly talks below use 2.
    host.values.attitude = 0;
    auto hostile = convtest::makeVM(code, host);
    ASSERT_TRUE(host.talk(*hostile, {}));
    EXPECT_EQ(host.said, (std::vector<std::string>{"Leave me be, Avatar."}));
    // A friendly one tells the story of the halls, then answers the one of
    // nine questions chosen.
    const std::pair<const char*, const char*> replies[] = {
        {"What lies ahead?", "More rooms, more stairs, and the deep at the bottom of it all."},
        {"What is your name?", "Bragit, and I have kept this watch for many years."},
        {"Farewell.", "Go well, Avatar, and mind the stairs."},
    };
    for (auto [question, reply] : replies) {
        // A new Player per question keeps said down to the three lines of one talk: the room, the
        // story and the reply.
        Player p;
        p.variableCount = 2;
        p.variables = {4, 0};
        p.values.attitude = 2;
        auto friendly = convtest::makeVM(code, p);
        ASSERT_TRUE(p.talk(*friendly, {question}));
        ASSERT_EQ(p.said.size(), 3u) << question;
        EXPECT_EQ(p.said[0], "I keep watch over room 5 of this level, Avatar.");
        // The opening words and a least length are checked, so the middle of the story may change
        // without breaking the test.
        EXPECT_EQ(p.said[1].rfind("Sit a while and hear how these halls came to be.", 0), 0u);
        EXPECT_GT(p.said[1].size(), 1500u) << "a story of several pages";
        EXPECT_EQ(p.said[2], reply);
        ASSERT_EQ(p.shownMenus.size(), 1u);
        EXPECT_EQ(p.shownMenus[0].size(), 9u);
        EXPECT_EQ(p.shownMenus[0].back(), "Farewell.");
        expectSubstitutedFor(p);
    }
}

} // namespace
