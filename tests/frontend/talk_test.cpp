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
    // One frame as the application runs it: the update, then the drawing.
    void frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fe->update();
        fe->render();
    }
    // A program that says one text of many windows and halts.
    void writeLongSpeech(const std::string& name) {
        CodeFile f;
        f.function("print", 1);
        std::string speech;
        for (int i = 0; i < 600; ++i)
            speech += "word" + std::to_string(i) + " ";
        f.string(speech);
        print(f, 0);
        f.op(Op::EXIT);
        writeFile(name, f.bytes());
    }
    int countLines(const std::string& text) {
        int n = 0;
        for (const std::string& l : lines())
            n += l.find(text) != std::string::npos;
        return n;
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
    writeLongSpeech("long.cnv");
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversationState, CONVERSATION_WAIT_CLICK);
    ASSERT_TRUE(fe->conversationScroll->hasMore());
    int clicks = 0;
    bool lastPageDrawn = false;
    while (fe->mode == MODE_CONVERSATION && clicks < 100) {
        // What the frame before the click drew: the last page must be among it.
        lastPageDrawn = !fe->conversationScroll->hasMore();
        fe->onFirstButton(true);
        ++clicks;
        fe->update();
        if (fe->mode == MODE_CONVERSATION)
            fe->render();
    }
    EXPECT_GT(clicks, 2) << "one click per page";
    EXPECT_TRUE(lastPageDrawn) << "the last page was on screen before the end";
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Talk, OneQuickClickTurnsOnePageAndEachPageStaysUntilAClick) {
    writeLongSpeech("long.cnv");
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversationState, CONVERSATION_WAIT_CLICK);
    const int window = fe->conversationScroll->visibleLines;
    ASSERT_GT(window, 0);
    const int pages = (fe->conversationScroll->lines.count + window - 1) / window;
    ASSERT_GE(pages, 3);
    // Idle frames turn nothing.
    const int first = fe->conversationScroll->firstLine;
    frame();
    frame();
    EXPECT_EQ(fe->conversationScroll->firstLine, first);
    // Two clicks within one frame: the second would skip a page nobody saw.
    zoltDinputInjectMouseButton(0, true);
    zoltDinputInjectMouseButton(0, false);
    zoltDinputInjectMouseButton(0, true);
    zoltDinputInjectMouseButton(0, false);
    frame();
    EXPECT_EQ(fe->conversationScroll->firstLine, first + window) << "press and release turn one page";
    int shown = 2;
    while (fe->conversationScroll->hasMore()) {
        zoltDinputInjectMouseButton(0, true);
        zoltDinputInjectMouseButton(0, false);
        frame();
        ++shown;
        ASSERT_LE(shown, pages + 1);
    }
    EXPECT_EQ(fe->mode, MODE_CONVERSATION) << "the last page stays until a click";
    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    zoltDinputInjectMouseButton(1, true); // the second button pages alike
    zoltDinputInjectMouseButton(1, false);
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_TRUE(critter.talkedTo);
}

TEST_F(Talk, ScrollThatCanShowNoLineStillLetsTheConversationEnd) {
    // The conversation scroll with a font that is not there: no line height,
    // no visible line, and more text than it can ever show.
    delete fe->conversationScroll;
    const float size[2] = {328.0f, 165.0f};
    fe->conversationScroll = new TextBox(size, "no_such_font");
    ASSERT_EQ(fe->conversationScroll->visibleLines, 0);
    writeLongSpeech("long.cnv");
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversationState, CONVERSATION_WAIT_CLICK);
    ASSERT_TRUE(fe->conversationScroll->hasMore());
    fe->onFirstButton(true);
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Talk, LongComputationRunsOnAcrossFramesWithinItsBudget) {
    // Counts to 30,000 in a loop (six steps a turn), then speaks and halts.
    CodeFile f;
    f.function("print", 1);
    f.string("Done counting.");
    f.store(0x80, 0);
    const u16 loop = u16(f.code.size());
    f.op(Op::PUSHI, 0x80).op(Op::PUSHI, 0x80).op(Op::FETCH_MEM).op(Op::PUSHI, 1).op(Op::ADD).op(Op::STO);
    f.op(Op::PUSHI, 0x80).op(Op::FETCH_MEM).op(Op::PUSHI, 30000).op(Op::TSTLT);
    f.op(Op::BNE, u16(loop - (f.code.size() + 1)));
    print(f, 0);
    f.op(Op::EXIT);
    writeFile("count.cnv", f.bytes());
    fe->startConversation(&critter);
    int frames = 0;
    while (fe->dialogVM && !fe->dialogVM->halted && frames < 100) {
        const int before = fe->dialogVM->stepsWithoutPlayer;
        frame();
        ++frames;
        ASSERT_NE(fe->dialogVM, nullptr);
        EXPECT_LE(fe->dialogVM->stepsWithoutPlayer - before, FrontEnd::CONVERSATION_STEPS_PER_FRAME);
    }
    const int steps = fe->dialogVM->stepsWithoutPlayer;
    EXPECT_GT(steps, 30000 * 6);
    EXPECT_GE(frames, steps / FrontEnd::CONVERSATION_STEPS_PER_FRAME) << "no frame took more than its budget";
    EXPECT_EQ(fe->conversationState, CONVERSATION_WAIT_CLICK);
    EXPECT_EQ(fe->conversationScroll->lines.back(), " Done counting.");
    fe->onFirstButton(true);
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Talk, EndlessLoopIsStillStoppedAfterItsMillionSteps) {
    CodeFile f;
    f.op(Op::BRA, 0xFFFF); // a branch onto itself
    writeFile("endless.cnv", f.bytes());
    fe->startConversation(&critter);
    frame();
    ASSERT_NE(fe->dialogVM, nullptr);
    EXPECT_EQ(fe->dialogVM->stepsWithoutPlayer, FrontEnd::CONVERSATION_STEPS_PER_FRAME);
    EXPECT_EQ(fe->conversationState, CONVERSATION_RUNNING);
    // The frames in between do the same; jump to the last of them.
    fe->dialogVM->stepsWithoutPlayer = UWDialogVM::MAX_STEPS_WITHOUT_PLAYER - 10;
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME) << "halted without text: the conversation is over";
    EXPECT_EQ(fe->dialogVM, nullptr);
    EXPECT_EQ(countLines("steps without waiting for the player, conversation stopped"), 1);
}

TEST_F(Talk, ReturnEndingATypedAnswerIsOneKeyEvent) {
    CodeFile f;
    f.function("babl_ask", 3);
    f.op(Op::PUSHI, 0).op(Op::CALLI, 3).op(Op::POP).op(Op::EXIT);
    writeFile("ask.cnv", f.bytes());
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversationState, CONVERSATION_WAIT_TEXT);
    key(30);
    // Down and up within one poll, as a quick key press arrives.
    ASSERT_TRUE(zoltDinputInjectKey(28, true));
    ASSERT_TRUE(zoltDinputInjectKey(28, false));
    frame();
    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION) << "the typed text is unread";
    EXPECT_EQ(fe->conversationScroll->lines.back(), " a");
    EXPECT_EQ(countLines("Double event"), 0);
    fe->onFirstButton(true);
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

} // namespace
