// Talking with a critter on the demo module, through the real input poll:
// the machine's text in the conversation scroll, a menu answered with a
// number key, a typed answer, the click on the last text and the critter's
// variables written back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AppTestSupport.h"
#include "conversation/UWDialogVM.h"
#include "frontend/TextBox.h"
#include "objects/CritterObject.h"
#include "shell/InputEvent.h"
#include "tests/conversation/ConversationTestSupport.h"
#include "zolt_platform/dinput_testing.h"

namespace {

using apptest::GameTest;
using convtest::CodeFile;
using convtest::Op;

class Talk : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        fe = FrontEnd::instance();
        fe->mode = MODE_GAME;
        critter.setNpcName("Bragit");
        critter.setHeadImage("head17.tga");
        critter.privateVariables.add(7);
        critter.privateVariables.add(8);
    }
    void TearDown() override {
        // The front end outlives the test; it must not keep this critter's
        // machine.
        EXPECT_EQ(fe->dialogVM, nullptr);
        GameTest::TearDown();
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::writeFile(dir.file(name), bytes));
        critter.setConversationFile(name);
    }
    // A key down and up through the input driver, each seen by one update.
    void key(unsigned dik) {
        ASSERT_TRUE(zoltDinputInjectKey(dik, true));
        frame();
        ASSERT_TRUE(zoltDinputInjectKey(dik, false));
        frame();
    }
    void frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fe->update();
    }
    std::vector<std::string> text(TextBox* box) {
        std::vector<std::string> out;
        for (int i = 0; i < box->lines.count; ++i)
            out.push_back(box->lines[i]);
        return out;
    }
    static void print(CodeFile& f, u16 string) {
        f.op(Op::PUSHI, string).op(Op::PUSHI, 1).op(Op::CALLI, 1).op(Op::POP).op(Op::POP);
    }

    FrontEnd* fe = nullptr;
    CritterObject critter;
};

TEST_F(Talk, MenuTypedAnswerAndTheClickOnTheLastText) {
    CodeFile f;
    f.function("print", 1).function("babl_menu", 2).function("babl_ask", 3);
    f.string("Hello traveller").string("Yes").string("No").string("Farewell");
    print(f, 0);
    f.store(0x50, 1).store(0x51, 2).store(0x52, 0);
    f.op(Op::PUSHI, 0x50).op(Op::PUSHI, 1).op(Op::CALLI, 2).op(Op::POP).op(Op::POP);
    f.op(Op::PUSHI, 0).op(Op::PUSH_REG).op(Op::STO); // variable 0 = the answer
    f.op(Op::PUSHI, 0).op(Op::CALLI, 3).op(Op::POP);
    f.op(Op::PUSHI, 1).op(Op::PUSH_REG).op(Op::STO); // variable 1 = the typed text
    print(f, 3);
    f.op(Op::EXIT);
    writeFile("talk.cnv", f.bytes());

    fe->startConversation(&critter);
    ASSERT_EQ(fe->mode, MODE_CONVERSATION);
    ASSERT_NE(fe->dialogVM, nullptr);
    EXPECT_EQ(fe->npcHeadTexture, "head17.tga");
    EXPECT_EQ(fe->npcNameText, "Bragit");

    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    EXPECT_EQ(fe->conversationState, CONVERSATION_WAIT_ANSWER);
    EXPECT_EQ(text(fe->conversationScroll), std::vector<std::string>{" Hello traveller"});
    EXPECT_EQ(text(fe->messageScroll), (std::vector<std::string>{" 1.  Yes", " 2.  No"}));
    EXPECT_FALSE(fe->textUnacknowledged) << "a menu is read as it is answered";
    fe->render();
    EXPECT_EQ(text(fe->messageScroll), (std::vector<std::string>{" 1.  Yes", " 2.  No"}))
        << "drawing while an answer is awaited leaves the answers, not the typing prompt";

    key(11); // 0 never answers
    key(4);  // 3: no such answer
    EXPECT_EQ(fe->conversationState, CONVERSATION_WAIT_ANSWER);
    ASSERT_NE(fe->answers, nullptr);
    key(3); // 2: "No"
    EXPECT_EQ(fe->answers, nullptr);
    EXPECT_EQ(fe->conversationState, CONVERSATION_WAIT_TEXT);
    EXPECT_EQ(text(fe->conversationScroll), (std::vector<std::string>{" Hello traveller", " No"}));
    EXPECT_EQ(fe->conversationScroll->colors.back(), UI_PALETTE[2]);
    EXPECT_EQ(fe->dialogVM->memory[0], 2);

    // a, 1, Space, left Shift + B, Backspace, then Return.
    key(30);
    key(2);
    key(57);
    ASSERT_TRUE(zoltDinputInjectKey(42, true));
    frame();
    key(48);
    EXPECT_EQ(fe->typedText, "a1 B");
    ASSERT_TRUE(zoltDinputInjectKey(42, false));
    frame();
    fe->render();
    EXPECT_EQ(text(fe->messageScroll),
              (std::vector<std::string>{" (Type in a string. End with return.)", " ", " a1 B_"}));
    key(14);
    EXPECT_EQ(fe->typedText, "a1 ");
    key(28);
    // The typed text went to the machine, which printed and halted.
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    ASSERT_NE(fe->dialogVM, nullptr);
    EXPECT_TRUE(fe->dialogVM->halted);
    EXPECT_EQ(fe->conversationState, CONVERSATION_WAIT_CLICK);
    const u16 typedIndex = fe->dialogVM->memory[1];
    ASSERT_LT(typedIndex, fe->dialogVM->stringPool.count);
    EXPECT_EQ(fe->dialogVM->stringPool[typedIndex], "a1 ");
    EXPECT_EQ(text(fe->conversationScroll),
              (std::vector<std::string>{" Hello traveller", " No", " a1 ", " Farewell"}));
    frame();
    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION) << "the last text waits for a click";
    EXPECT_FALSE(critter.talkedTo);

    zoltDinputInjectMouseButton(0, true);
    frame();
    zoltDinputInjectMouseButton(0, false);
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->dialogVM, nullptr);
    EXPECT_TRUE(critter.talkedTo);
    EXPECT_EQ(critter.privateVariables[0], 2);
    EXPECT_EQ(critter.privateVariables[1], typedIndex);
}

TEST_F(Talk, CodeThatHaltsAtOnceEndsInTheFrameItStarted) {
    CodeFile f;
    f.store(0, 99).op(Op::EXIT);
    writeFile("quiet.cnv", f.bytes());
    fe->startConversation(&critter);
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    fe->updateConversation();
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->dialogVM, nullptr);
    EXPECT_TRUE(critter.talkedTo);
    EXPECT_EQ(critter.privateVariables[0], 99);
}

TEST_F(Talk, NoFileOrAWrongFirstByteGivesNoConversation) {
    const int messages = fe->messageScroll->lines.count;
    fe->npcNameText = "Other";
    fe->startConversation(&critter); // no file named: nothing at all
    EXPECT_EQ(fe->npcNameText, "Other");
    critter.setConversationFile("missing.cnv");
    fe->startConversation(&critter);
    EXPECT_EQ(fe->npcNameText, "Bragit") << "set even when the file fails";
    std::string bytes = CodeFile().op(Op::EXIT).bytes();
    bytes[0] = 1;
    writeFile("wrong.cnv", bytes);
    fe->startConversation(&critter);
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->dialogVM, nullptr);
    EXPECT_EQ(fe->messageScroll->lines.count, messages);
    EXPECT_FALSE(critter.talkedTo);
}

TEST_F(Talk, LongLastTextIsPagedToItsEndBeforeTheConversationEnds) {
    CodeFile f;
    f.function("print", 1);
    // One text of many windows: each new text shows its own first lines.
    std::string speech;
    for (int i = 0; i < 600; ++i)
        speech += "word" + std::to_string(i) + " ";
    f.string(speech);
    print(f, 0);
    f.op(Op::EXIT);
    writeFile("long.cnv", f.bytes());
    fe->startConversation(&critter);
    fe->updateConversation();
    ASSERT_EQ(fe->conversationState, CONVERSATION_WAIT_CLICK);
    ASSERT_TRUE(fe->conversationScroll->hasMore());
    int clicks = 0;
    while (fe->mode == MODE_CONVERSATION && clicks < 100) {
        EXPECT_TRUE(fe->conversationScroll->hasMore() || fe->textUnacknowledged);
        fe->onFirstButton(true);
        ++clicks;
        fe->updateConversation();
    }
    EXPECT_GT(clicks, 2) << "one click per page";
    EXPECT_FALSE(fe->conversationScroll->hasMore()) << "the last page was shown";
    EXPECT_EQ(fe->mode, MODE_GAME);
}

} // namespace
