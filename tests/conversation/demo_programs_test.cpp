// The generated demo module's conversation programs run on the machine with
// a recording host that answers as a player would: every path of Grubnik's
// talk, Skarg's refusals, the troll's door and counting, and the program of
// the full-size module's critters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConversationTestSupport.h"
#include "TestSupport.h"

namespace {

using convtest::RecordingHost;
using convtest::TestObject;

// A host whose player answers from a script: a menu answer by its text, a
// typed text.
class Player : public RecordingHost {
  public:
    void showAnswers(Array<AnswerItem*>* menu) override {
        std::vector<std::string> texts;
        for (int i = 0; i < menu->count; ++i)
            texts.push_back((*menu)[i]->text);
        shownMenus.push_back(texts);
        RecordingHost::showAnswers(menu);
        pendingMenu = menu;
    }
    void beginTextInput() override {
        RecordingHost::beginTextInput();
        pendingText = true;
    }
    void addConversationText(const std::string& text, const Color& colour) override {
        RecordingHost::addConversationText(text, colour);
        if (colour == UWDialogVM::INK)
            said.push_back(text);
    }

    // Steps until the machine halts, answering each menu and question from
    // the script; false when the script runs out first.
    bool talk(UWDialogVM& vm, std::vector<std::string> script) {
        size_t next = 0;
        for (int steps = 0; steps < 200000; ++steps) {
            if (pendingMenu) {
                if (next == script.size())
                    return false;
                const std::string want = script[next++];
                bool found = false;
                for (int i = 0; i < pendingMenu->count && !found; ++i)
                    if ((*pendingMenu)[i]->text == want) {
                        vm.resultRegister = (*pendingMenu)[i]->value;
                        found = true;
                    }
                EXPECT_TRUE(found) << "no answer " << want;
                pendingMenu = nullptr;
            } else if (pendingText) {
                if (next == script.size())
                    return false;
                vm.resultRegister = vm.addString(script[next++]);
                pendingText = false;
            }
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

    Array<AnswerItem*>* pendingMenu = nullptr;
    bool pendingText = false;
    std::vector<std::vector<std::string>> shownMenus;
    std::vector<std::string> said;
};

std::string program(const std::string& name) {
    return testsupport::readFile(testsupport::binaryDir() + "/bin/uw1module/" + name);
}

class DemoPrograms : public ::testing::Test {
  protected:
    void grubnik(int visits, bool appleGiven, bool talkedTo, bool quest) {
        grubnikFor(host, visits, appleGiven, talkedTo, quest);
    }
    void grubnikFor(Player& host, int visits, bool appleGiven, bool talkedTo, bool quest) {
        host.npc = "Grubnik";
        host.variableCount = 4;
        host.variables = {u16(visits), u16(appleGiven), 3, 0};
        host.values.talkedTo = talkedTo;
        host.values.hp = 18;
        host.values.homeX = 27;
        host.values.homeY = 16;
        if (quest)
            host.questFlags[5] = 1;
        host.inventory = {&apple, &coins};
    }
    // Every text shown had its codes replaced.
    void expectSubstituted() { expectSubstitutedFor(host); }
    static void expectSubstitutedFor(const Player& host) {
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
    ASSERT_TRUE(host.talk(
        *vm, {"Have you an apple to spare?", "I know the word of the deep.", "CavernWright", "Farewell."}));
    ASSERT_FALSE(host.said.empty());
    EXPECT_EQ(host.said[0].rfind("Hello there, Avatar! I am Grubnik, keeper of this great room.", 0), 0u)
        << host.said[0];
    EXPECT_TRUE(host.saidSomething("Here, Avatar, take my apple."));
    EXPECT_TRUE(host.saidSomething("Cavernwright it is! Only friends of the deep know that word."));
    EXPECT_EQ(host.said.back().rfind("Farewell then, Avatar.", 0), 0u);
    EXPECT_TRUE(host.saidSomething("Grubnik will be here.")) << "the long farewell is whole";
    expectSubstituted();
    // The menu offers only what may still be asked.
    ASSERT_EQ(host.shownMenus.size(), 3u);
    EXPECT_EQ(host.shownMenus[0], (std::vector<std::string>{"Who are you?", "Have you an apple to spare?",
                                                            "I know the word of the deep.", "Farewell."}));
    EXPECT_EQ(host.shownMenus[1],
              (std::vector<std::string>{"Who are you?", "I know the word of the deep.", "Farewell."}));
    EXPECT_EQ(host.shownMenus[2], (std::vector<std::string>{"Who are you?", "Farewell."}));
    EXPECT_EQ(host.questFlags[5], 1);
    EXPECT_EQ(host.backpack, (std::vector<ZOLTObject*>{&apple, &coins}));
    EXPECT_TRUE(host.inventory.empty());
    vm->storeGlobals();
    EXPECT_EQ(host.variables[0], 1) << "one talk counted";
    EXPECT_EQ(host.variables[1], 1) << "the apple is given";
}

TEST_F(DemoPrograms, GrubnikGreetsAReturningPlayerByWhatHeDid) {
    struct Case {
        bool quest;
        const char* greeting;
    };
    for (Case c : {Case{true, "Welcome back, Avatar, friend of the deep! This is talk number 3 between us"},
                   Case{false, "Back again, Avatar? That makes 3 talks."}}) {
        Player p;
        grubnikFor(p, 2, true, true, c.quest);
        auto vm = convtest::makeVM(program("conv_grubnik.bin"), p);
        ASSERT_TRUE(p.talk(*vm, {"Who are you?", "Tell me of the caves.", "Farewell."}));
        ASSERT_FALSE(p.said.empty());
        EXPECT_EQ(p.said[0].rfind(c.greeting, 0), 0u) << p.said[0];
        EXPECT_TRUE(p.saidSomething("I have 18 hit points left and I sleep at tile 27, 16"));
        EXPECT_TRUE(p.saidSomething("Below the stair hall lie the caves"));
        ASSERT_EQ(p.shownMenus.size(), 3u);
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
    ASSERT_TRUE(host.talk(*vm, {"I know the word of the deep.", "deep cavern", "I know the word of the deep.",
                                "stone", "Have you an apple to spare?", "I know the word of the deep.",
                                "cavernwright", "Farewell."}));
    EXPECT_TRUE(host.saidSomething("Close, Avatar, but that is only half of the word."));
    EXPECT_TRUE(host.saidSomething("stone? No, that is not the word of the deep."));
    EXPECT_TRUE(host.saidSomething("I put the apple down at my feet."));
    EXPECT_TRUE(host.saidSomething("Your pack is full, so my coins lie at my feet"));
    EXPECT_EQ(host.floor, (std::vector<ZOLTObject*>{&apple, &coins}));
    expectSubstituted();
}

TEST_F(DemoPrograms, SkargRefusesWithOneOfTwoLines) {
    for (int roll : {0, 1}) {
        Player p;
        p.npc = "Skarg";
        p.randomValue = roll;
        auto vm = convtest::makeVM(program("conv_skarg.bin"), p);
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
    EXPECT_EQ(host.said,
              (std::vector<std::string>{"Skarg is in a good mood. Skarg will not bite you today."}));
}

TEST_F(DemoPrograms, TrollOpensTheOakDoorAndCounts) {
    TestObject door{15, 9};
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
    host.values.attitude = 0;
    auto hostile = convtest::makeVM(code, host);
    ASSERT_TRUE(host.talk(*hostile, {}));
    EXPECT_EQ(host.said, (std::vector<std::string>{"Leave me be, Avatar."}));
    host.said.clear();
    host.values.attitude = 2;
    auto friendly = convtest::makeVM(code, host);
    ASSERT_TRUE(host.talk(*friendly, {"What lies ahead?"}));
    EXPECT_EQ(host.said,
              (std::vector<std::string>{"I keep watch over room 5 of this level, Avatar.",
                                        "More rooms, more stairs, and the deep at the bottom of it all."}));
}

} // namespace
