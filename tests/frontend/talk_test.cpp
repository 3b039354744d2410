// Talking with a critter on the demo module, through the real input poll:
// the machine's text in the conversation scroll, a menu answered with a
// number key, a typed answer, the click on the last text and the critter's
// variables written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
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
        EXPECT_EQ(fe->conversation.dialogVM, nullptr);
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
    // Metered: the machine's work in the frame (while the machine outlives
    // it) and the bytes the log got.
    void frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const UWDialogVM* vm = fe->conversation.dialogVM;
        const i64 workBefore = vm ? vm->work : 0;
        const u64 logBefore = globalLog->bytesWritten;
        fe->update();
        fe->render();
        if (vm && vm == fe->conversation.dialogVM) {
            meter.mostWork = std::max(meter.mostWork, vm->work - workBefore);
            ++meter.framesOfWork;
        }
        meter.mostLogBytes = std::max(meter.mostLogBytes, globalLog->bytesWritten - logBefore);
        ++meter.frames;
    }
    struct FrameMeter {
        i64 mostWork = 0;
        int framesOfWork = 0;
        u64 mostLogBytes = 0;
        int frames = 0;
    } meter;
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
    static std::string words(int first, int count) {
        std::string out;
        for (int i = first; i < first + count; ++i)
            out += "word" + std::to_string(i) + " ";
        return out;
    }
    // Prints the texts (string 0 up), then asks: a menu of `answers`
    // answers ("Answer 1" ...) or, with none, a typed question; the choice
    // goes into variable 0 and the program says "Done" and halts.
    void writeTextsThenQuestion(const std::string& name, const std::vector<std::string>& texts, int answers) {
        CodeFile f;
        f.function("print", 1).function("babl_menu", 2).function("babl_ask", 3);
        for (const std::string& t : texts)
            f.string(t);
        for (int i = 0; i < answers; ++i)
            f.string("Answer " + std::to_string(i + 1));
        f.string("Done");
        for (size_t i = 0; i < texts.size(); ++i)
            print(f, u16(i));
        if (answers > 0) {
            for (int i = 0; i < answers; ++i)
                f.store(u16(0x50 + i), u16(texts.size() + i));
            f.store(u16(0x50 + answers), 0);
            f.op(Op::PUSHI, 0x50).op(Op::PUSHI, 1).op(Op::CALLI, 2).op(Op::POP).op(Op::POP);
        } else {
            f.op(Op::PUSHI, 0).op(Op::CALLI, 3).op(Op::POP);
        }
        f.op(Op::PUSHI, 0).op(Op::PUSH_REG).op(Op::STO);
        print(f, u16(texts.size() + answers));
        f.op(Op::EXIT);
        writeFile(name, f.bytes());
    }
    // A press and its release, in two frames.
    void click() {
        zoltDinputInjectMouseButton(0, true);
        frame();
        zoltDinputInjectMouseButton(0, false);
        frame();
    }
    // The lines the conversation scroll's window shows now.
    std::vector<std::string> window(TextBox* box) {
        std::vector<std::string> out;
        for (int i = box->firstLine; i < std::min(box->lines.count, box->firstLine + box->visibleLines); ++i)
            out.push_back(box->lines[i]);
        return out;
    }
    // Every line the window shows from now on, as the player clicks through
    // its pages while the conversation is in `state`.
    std::vector<std::string> pageThrough(TextBox* box, ConversationState state) {
        std::vector<std::string> seen = window(box);
        for (int clicks = 0; box->hasMore() && clicks < 100; ++clicks) {
            click();
            EXPECT_EQ(fe->conversation.conversationState, state);
            for (const std::string& l : window(box))
                seen.push_back(l);
        }
        return seen;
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
    ASSERT_NE(fe->conversation.dialogVM, nullptr);
    EXPECT_EQ(fe->conversation.npcHeadTexture, "head17.tga");
    EXPECT_EQ(fe->conversation.npcNameText, "Bragit");

    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    EXPECT_EQ(text(fe->conversation.conversationScroll), std::vector<std::string>{" Hello traveller"});
    EXPECT_EQ(text(fe->messageScroll), (std::vector<std::string>{" 1.  Yes", " 2.  No"}));
    EXPECT_FALSE(fe->conversation.textUnacknowledged) << "a menu is read as it is answered";
    fe->render();
    EXPECT_EQ(text(fe->messageScroll), (std::vector<std::string>{" 1.  Yes", " 2.  No"}))
        << "drawing while an answer is awaited leaves the answers, not the typing prompt";

    key(11); // 0 never answers
    key(4);  // 3: no such answer
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    ASSERT_NE(fe->conversation.answers, nullptr);
    key(3); // 2: "No"
    EXPECT_EQ(fe->conversation.answers, nullptr);
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_TEXT);
    EXPECT_EQ(text(fe->conversation.conversationScroll),
              (std::vector<std::string>{" Hello traveller", " No"}));
    EXPECT_EQ(fe->conversation.conversationScroll->colors.back(), UI_PALETTE[2]);
    EXPECT_EQ(fe->conversation.dialogVM->memory[0], 2);

    // a, 1, Space, left Shift + B, Backspace, then Return.
    key(30);
    key(2);
    key(57);
    ASSERT_TRUE(zoltDinputInjectKey(42, true));
    frame();
    key(48);
    EXPECT_EQ(fe->conversation.typedText, "a1 B");
    ASSERT_TRUE(zoltDinputInjectKey(42, false));
    frame();
    fe->render();
    EXPECT_EQ(text(fe->messageScroll),
              (std::vector<std::string>{" (Type in a string. End with return.)", " ", " a1 B_"}));
    key(14);
    EXPECT_EQ(fe->conversation.typedText, "a1 ");
    key(28);
    // The typed text went to the machine, which printed and halted.
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    ASSERT_NE(fe->conversation.dialogVM, nullptr);
    EXPECT_TRUE(fe->conversation.dialogVM->halted);
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    const u16 typedIndex = fe->conversation.dialogVM->memory[1];
    ASSERT_LT(typedIndex, fe->conversation.dialogVM->stringPool.count);
    EXPECT_EQ(fe->conversation.dialogVM->stringPool[typedIndex], "a1 ");
    EXPECT_EQ(text(fe->conversation.conversationScroll),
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
    EXPECT_EQ(fe->conversation.dialogVM, nullptr);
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
    EXPECT_EQ(fe->conversation.dialogVM, nullptr);
    EXPECT_TRUE(critter.talkedTo);
    EXPECT_EQ(critter.privateVariables[0], 99);
}

TEST_F(Talk, NoFileOrAWrongFirstByteGivesNoConversation) {
    const int messages = fe->messageScroll->lines.count;
    fe->conversation.npcNameText = "Other";
    fe->startConversation(&critter); // no file named: nothing at all
    EXPECT_EQ(fe->conversation.npcNameText, "Other");
    critter.setConversationFile("missing.cnv");
    fe->startConversation(&critter);
    EXPECT_EQ(fe->conversation.npcNameText, "Bragit") << "set even when the file fails";
    std::string bytes = CodeFile().op(Op::EXIT).bytes();
    bytes[0] = 1;
    writeFile("wrong.cnv", bytes);
    fe->startConversation(&critter);
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->conversation.dialogVM, nullptr);
    EXPECT_EQ(fe->messageScroll->lines.count, messages);
    EXPECT_FALSE(critter.talkedTo);
}

TEST_F(Talk, LongLastTextIsPagedToItsEndBeforeTheConversationEnds) {
    writeLongSpeech("long.cnv");
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    ASSERT_TRUE(fe->conversation.conversationScroll->hasMore());
    int clicks = 0;
    bool lastPageDrawn = false;
    while (fe->mode == MODE_CONVERSATION && clicks < 100) {
        // What the frame before the click drew: the last page must be among it.
        lastPageDrawn = !fe->conversation.conversationScroll->hasMore();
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
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    const int window = fe->conversation.conversationScroll->visibleLines;
    ASSERT_GT(window, 0);
    const int pages = (fe->conversation.conversationScroll->lines.count + window - 1) / window;
    ASSERT_GE(pages, 3);
    // Idle frames turn nothing.
    const int first = fe->conversation.conversationScroll->firstLine;
    frame();
    frame();
    EXPECT_EQ(fe->conversation.conversationScroll->firstLine, first);
    // Two clicks within one frame: the second would skip a page nobody saw.
    zoltDinputInjectMouseButton(0, true);
    zoltDinputInjectMouseButton(0, false);
    zoltDinputInjectMouseButton(0, true);
    zoltDinputInjectMouseButton(0, false);
    frame();
    EXPECT_EQ(fe->conversation.conversationScroll->firstLine, first + window)
        << "press and release turn one page";
    int shown = 2;
    while (fe->conversation.conversationScroll->hasMore()) {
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
    delete fe->conversation.conversationScroll;
    const float size[2] = {328.0f, 165.0f};
    fe->conversation.conversationScroll = new TextBox(size, "no_such_font");
    ASSERT_EQ(fe->conversation.conversationScroll->visibleLines, 0);
    writeLongSpeech("long.cnv");
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    ASSERT_TRUE(fe->conversation.conversationScroll->hasMore());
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
    while (fe->conversation.dialogVM && !fe->conversation.dialogVM->halted && frames < 100) {
        const int before = fe->conversation.dialogVM->stepsWithoutPlayer;
        frame();
        ++frames;
        ASSERT_NE(fe->conversation.dialogVM, nullptr);
        EXPECT_LE(fe->conversation.dialogVM->stepsWithoutPlayer - before,
                  FrontEnd::CONVERSATION_STEPS_PER_FRAME);
    }
    const int steps = fe->conversation.dialogVM->stepsWithoutPlayer;
    EXPECT_GT(steps, 30000 * 6);
    EXPECT_GE(frames, steps / FrontEnd::CONVERSATION_STEPS_PER_FRAME) << "no frame took more than its budget";
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    EXPECT_EQ(fe->conversation.conversationScroll->lines.back(), " Done counting.");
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
    ASSERT_NE(fe->conversation.dialogVM, nullptr);
    EXPECT_EQ(fe->conversation.dialogVM->stepsWithoutPlayer, FrontEnd::CONVERSATION_STEPS_PER_FRAME);
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_RUNNING);
    // The frames in between do the same; jump to the last of them.
    fe->conversation.dialogVM->stepsWithoutPlayer = UWDialogVM::MAX_STEPS_WITHOUT_PLAYER - 10;
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME) << "halted without text: the conversation is over";
    EXPECT_EQ(fe->conversation.dialogVM, nullptr);
    EXPECT_EQ(countLines("steps without waiting for the player, conversation stopped"), 1);
}

TEST_F(Talk, FrameOfHeavyBuiltinsStopsAtItsWorkBudget) {
    // Each call walks two lists of 1,000 words, far fewer steps than the
    // frame's budget of steps allows; it counts its calls in memory[0x0300].
    const int wordsPerCall = 2 * 1000;
    writeFile("likes.cnv", convtest::crafted::likesLoop(0x0400 + 1000).bytes());
    fe->startConversation(&critter);
    frame();
    ASSERT_NE(fe->conversation.dialogVM, nullptr);
    const int calls = fe->conversation.dialogVM->memory[0x0300];
    EXPECT_GT(calls, 0);
    EXPECT_LE(calls, FrontEnd::CONVERSATION_WORK_PER_FRAME / wordsPerCall + 1)
        << "every word taken in is work of the frame";
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_RUNNING);
    frame();
    EXPECT_GT(fe->conversation.dialogVM->memory[0x0300], calls) << "the next frame goes on";
    // The machine stops it by its work without the player; then the traces
    // shown are paged and the talk ends.
    for (int frames = 0; fe->mode == MODE_CONVERSATION && frames < 2000; ++frames) {
        if (fe->conversation.conversationState == CONVERSATION_WAIT_CLICK)
            click();
        else
            frame();
    }
    EXPECT_EQ(fe->mode, MODE_GAME);
}

// The heaviest step of the machine: a built-in that takes two lists reaching
// the end of memory, each word taken and traced, and searched for the end.
constexpr i64 MOST_WORK_OF_ONE_STEP =
    2 * (2 * UWDialogVM::MEMORY_WORDS + UWDialogVM::MEMORY_WORDS / UWDialogVM::WORK_CHARS) + 64;

TEST_F(Talk, CraftedFloodsStayBoundedAndTheTalkEnds) {
    struct Row {
        const char* name;
        CodeFile file;
        std::vector<std::string> warnings; // each written once
    };
    const Row rows[] = {
        {"a menu of every word to the end of memory, each growing",
         convtest::crafted::menuFlood(),
         {"WARNING: UWDialogVM - list of 'babl_menu' at 0400 has no end marker",
          "WARNING: UWDialogVM - more than 65536 characters of text since the player's last answer, the rest "
          "dropped"}},
        {"a growing text said over and over",
         convtest::crafted::growingSpeech(),
         {"WARNING: UWDialogVM - more than 65536 characters of text since the player's last answer, the rest "
          "dropped"}},
        {"likes and dislikes of memory never stored to",
         convtest::crafted::likesLoop(),
         {"WARNING: UWDialogVM - more than 1000 trace lines since the player's last answer, the rest dropped",
          "WARNING: UWDialogVM - more than 100000 log lines since the player's last answer, the rest not "
          "written"}},
    };
    for (const Row& row : rows) {
        writeFile("flood.cnv", row.file.bytes());
        const int logged = int(lines().size());
        fe->startConversation(&critter);
        ASSERT_EQ(fe->mode, MODE_CONVERSATION) << row.name;
        meter = FrameMeter();
        size_t mostText = 0;
        int frames = 0;
        for (; fe->mode == MODE_CONVERSATION && frames < 3000; ++frames) {
            if (fe->conversation.conversationState == CONVERSATION_WAIT_CLICK)
                click();
            else if (fe->conversation.conversationState == CONVERSATION_WAIT_ANSWER)
                key(2);
            else
                frame();
            size_t text = 0;
            for (TextBox* box : {fe->conversation.conversationScroll, fe->messageScroll})
                for (int i = 0; i < box->lines.count; ++i)
                    text += box->lines[i].size();
            mostText = std::max(mostText, text);
        }
        EXPECT_EQ(fe->mode, MODE_GAME) << row.name;
        // No frame stalls: the frame stops taking steps once its work is
        // spent, so it does at most its budget and the step that spent it;
        // and the log gets at most a turn's bytes, with the warnings beside
        // them.
        EXPECT_GT(meter.framesOfWork, 0) << row.name;
        EXPECT_LE(meter.mostWork, FrontEnd::CONVERSATION_WORK_PER_FRAME + MOST_WORK_OF_ONE_STEP) << row.name;
        EXPECT_LE(meter.mostLogBytes, u64(UWDialogVM::MAX_LOG_BYTES_PER_TURN) + 64 * 1024) << row.name;
        // Each text in each scroll, with the space that begins its first line.
        EXPECT_LE(mostText,
                  2u * (UWDialogVM::MAX_TEXT_PER_TURN + UWDialogVM::MAX_TRACE_LINES_PER_TURN) + 4096)
            << row.name;
        const std::vector<std::string> all = lines();
        for (const std::string& warning : row.warnings)
            EXPECT_EQ(std::count(all.begin() + logged, all.end(), warning), 1) << row.name << ": " << warning;
    }
}

TEST_F(Talk, ReturnEndingATypedAnswerIsOneKeyEvent) {
    CodeFile f;
    f.function("babl_ask", 3);
    f.op(Op::PUSHI, 0).op(Op::CALLI, 3).op(Op::POP).op(Op::EXIT);
    writeFile("ask.cnv", f.bytes());
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_TEXT);
    key(30);
    // Down and up within one poll, as a quick key press arrives.
    ASSERT_TRUE(zoltDinputInjectKey(28, true));
    ASSERT_TRUE(zoltDinputInjectKey(28, false));
    frame();
    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION) << "the typed text is unread";
    EXPECT_EQ(fe->conversation.conversationScroll->lines.back(), " a");
    EXPECT_EQ(countLines("Double event"), 0);
    fe->onFirstButton(true);
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

// The words "word<first>" up to "word<first + count - 1>" all among the lines.
::testing::AssertionResult allWordsAmong(const std::vector<std::string>& lines, int first, int count) {
    std::set<std::string> tokens;
    for (const std::string& l : lines) {
        size_t at = 0;
        while (at < l.size()) {
            size_t end = l.find(' ', at);
            if (end == std::string::npos)
                end = l.size();
            tokens.insert(l.substr(at, end - at));
            at = end + 1;
        }
    }
    for (int i = first; i < first + count; ++i)
        if (!tokens.count("word" + std::to_string(i)))
            return ::testing::AssertionFailure() << "word" << i << " was never on screen";
    return ::testing::AssertionSuccess();
}

TEST_F(Talk, ReleaseNeitherTurnsAPageNorEndsTheTalk) {
    writeLongSpeech("long.cnv");
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    ASSERT_TRUE(fe->conversation.conversationScroll->hasMore());
    int pages = 0;
    while (fe->conversation.conversationScroll->hasMore() && pages < 100) {
        const int before = fe->conversation.conversationScroll->firstLine;
        zoltDinputInjectMouseButton(0, true);
        frame();
        const int pressed = fe->conversation.conversationScroll->firstLine;
        EXPECT_GT(pressed, before) << "the press turns the page";
        zoltDinputInjectMouseButton(0, false);
        frame();
        EXPECT_EQ(fe->conversation.conversationScroll->firstLine, pressed)
            << "its release, a frame later, turns none";
        ++pages;
    }
    EXPECT_GE(pages, 2);
    // On the last page a release alone (its press went to the game screen)
    // does not end the talk; a press does.
    fe->onFirstButton(false);
    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    fe->onSecondButton(false);
    frame();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    fe->onFirstButton(true);
    frame();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Talk, LongTextBeforeAMenuIsPagedBeforeTheMenuTakesAnswers) {
    writeTextsThenQuestion("menu.cnv", {words(0, 600)}, 2);
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    ASSERT_TRUE(fe->conversation.conversationScroll->hasMore());
    EXPECT_EQ(text(fe->messageScroll), (std::vector<std::string>{" 1.  Answer 1", " 2.  Answer 2"}))
        << "the menu is shown at once";
    key(2); // 1: not while the text has pages unread
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    ASSERT_NE(fe->conversation.answers, nullptr);
    EXPECT_TRUE(
        allWordsAmong(pageThrough(fe->conversation.conversationScroll, CONVERSATION_WAIT_ANSWER), 0, 600));
    EXPECT_FALSE(fe->conversation.conversationScroll->hasMore());
    ASSERT_NE(fe->conversation.answers, nullptr) << "paging chooses nothing";
    key(3); // 2
    EXPECT_EQ(fe->conversation.answers, nullptr);
    ASSERT_NE(fe->conversation.dialogVM, nullptr);
    EXPECT_EQ(fe->conversation.dialogVM->memory[0], 2);
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    EXPECT_EQ(window(fe->conversation.conversationScroll).back(), " Done");
    click();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Talk, LongTextBeforeATypedQuestionIsPagedBeforeTheAnswerIsTyped) {
    writeTextsThenQuestion("ask.cnv", {words(0, 600)}, 0);
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_TEXT);
    ASSERT_TRUE(fe->conversation.conversationScroll->hasMore());
    key(30); // a
    key(28); // Return
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_TEXT);
    EXPECT_EQ(fe->conversation.typedText, "") << "no typing while the text has pages unread";
    EXPECT_TRUE(
        allWordsAmong(pageThrough(fe->conversation.conversationScroll, CONVERSATION_WAIT_TEXT), 0, 600));
    key(30);
    EXPECT_EQ(fe->conversation.typedText, "a");
    key(28);
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    // The echo and the last text come under the last page shown.
    EXPECT_FALSE(fe->conversation.conversationScroll->hasMore());
    const std::vector<std::string> last = window(fe->conversation.conversationScroll);
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2], " a");
    EXPECT_EQ(last.back(), " Done");
    click();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Talk, TextsPrintedInOneRunAreAllShownBeforeTheQuestion) {
    // The machine prints all three between two frames; each new text moved
    // the window on to itself, past the unread pages of the one before.
    writeTextsThenQuestion("three.cnv", {words(0, 300), words(300, 300), "word600"}, 2);
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    EXPECT_EQ(fe->conversation.conversationScroll->firstLine, 0) << "the window waits at the first text";
    EXPECT_TRUE(
        allWordsAmong(pageThrough(fe->conversation.conversationScroll, CONVERSATION_WAIT_ANSWER), 0, 601));
    key(2);
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_CLICK);
    click();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Talk, MenuLongerThanTheScrollIsPagedAndAnAnswerIsTakenOnceSeen) {
    writeTextsThenQuestion("nine.cnv", {"Choose."}, 9);
    fe->startConversation(&critter);
    frame();
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    TextBox* menu = fe->messageScroll;
    ASSERT_GT(menu->visibleLines, 0);
    ASSERT_LT(menu->visibleLines, 9) << "the menu must not fit for this test";
    std::vector<std::string> firstPage = window(menu);
    ASSERT_FALSE(firstPage.empty());
    EXPECT_EQ(firstPage.front(), " 1.  Answer 1") << "the menu shows from its first answer";
    EXPECT_TRUE(menu->hasMore());
    key(10); // 9: not on screen yet
    EXPECT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    ASSERT_NE(fe->conversation.answers, nullptr);
    click();
    EXPECT_EQ(window(menu).back(), " 9.  Answer 9");
    EXPECT_FALSE(menu->hasMore());
    click(); // from the last page back to the first
    EXPECT_EQ(window(menu), firstPage);
    key(10); // 9 has been seen: taken
    EXPECT_EQ(fe->conversation.answers, nullptr);
    ASSERT_NE(fe->conversation.dialogVM, nullptr);
    EXPECT_EQ(fe->conversation.dialogVM->memory[0], 9);
    click();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

// A story, then a count that runs over several frames, then one more line
// and a menu: while the count runs the story's first page stays, and no line
// leaves the window before the player has paged past it.
TEST_F(Talk, PagesWaitForThePlayerWhileATurnRunsOverSeveralFrames) {
    CodeFile f;
    f.function("print", 1).function("babl_menu", 2);
    f.string(words(0, 300)).string("word300").string("Answer 1").string("Answer 2");
    print(f, 0);
    f.store(0x80, 0);
    const u16 loop = u16(f.code.size());
    f.op(Op::PUSHI, 0x80).op(Op::PUSHI, 0x80).op(Op::FETCH_MEM).op(Op::PUSHI, 1).op(Op::ADD).op(Op::STO);
    f.op(Op::PUSHI, 0x80).op(Op::FETCH_MEM).op(Op::PUSHI, 10000).op(Op::TSTLT);
    f.op(Op::BNE, u16(loop - (f.code.size() + 1)));
    print(f, 1);
    f.store(0x50, 2).store(0x51, 3).store(0x52, 0);
    f.op(Op::PUSHI, 0x50).op(Op::PUSHI, 1).op(Op::CALLI, 2).op(Op::POP).op(Op::POP);
    f.op(Op::EXIT);
    writeFile("story.cnv", f.bytes());
    fe->startConversation(&critter);
    TextBox* box = fe->conversation.conversationScroll;
    int running = 0;
    while (fe->conversation.conversationState == CONVERSATION_RUNNING && running < 100) {
        frame();
        ++running;
        EXPECT_EQ(box->firstLine, 0) << "frame " << running;
    }
    ASSERT_GT(running, 2) << "the count must run over several frames for this test";
    ASSERT_EQ(fe->conversation.conversationState, CONVERSATION_WAIT_ANSWER);
    ASSERT_TRUE(box->hasMore()) << "the story must not fit for this test";
    EXPECT_EQ(box->firstLine, 0) << "the window waits at the story's first line";
    EXPECT_TRUE(allWordsAmong(pageThrough(box, CONVERSATION_WAIT_ANSWER), 0, 301));
    key(2);
    click();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

} // namespace
