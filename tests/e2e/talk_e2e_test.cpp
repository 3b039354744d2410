// The real program, headless on the demo module, as a player talks with
// Grubnik: a few steps toward him across the great room, talk mode, a click
// on him, menu answers by number key, a typed word, the long farewell paged
// to its end; then a second talk with its changed greeting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

struct Box {
    int x0, y0, x1, y1;
};
// Where the screens put things at 640 x 400.
const Box CONVERSATION_SCROLL{114, 102, 442, 275};
const Box BACKPACK{466, 195, 630, 275};
const Box VIEW{100, 30, 450, 280};
const Box HEAD{112, 38, 170, 96}; // the critter's head on the conversation screen

struct Frame : testsupport::CapturedFrame {
    // Pure white is the "[MORE]" below a page with more to come.
    int pureWhite(const Box& b) const {
        return count([](testsupport::Rgb p) { return p.r == 255 && p.g == 255 && p.b == 255; }, b.x0, b.y0,
                     b.x1, b.y1);
    }
    // Pixels light in every channel: the name on its dark plate.
    int light(const Box& b) const {
        int n = 0;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) {
                const testsupport::Rgb p = at(x, y);
                n += p.r > 200 && p.g > 200 && p.b > 200;
            }
        return n;
    }
    int differing(const Frame& o, const Box& b) const {
        int n = 0;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) {
                const testsupport::Rgb p = at(x, y), q = o.at(x, y);
                n += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return n;
    }
};

void putFloat(std::string& out, float v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

void putInt(std::string& out, int v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
}

// The place the game keeps between runs: the great room of level 1, five
// tiles east of Grubnik, looking west at him.
std::string greatRoomSettings() {
    std::string s;
    putInt(s, 5);
    for (float v : {32.5f * 375.0f, 755.0f, 16.5f * 375.0f, -1.0f, 0.0f, 0.0f, 320.0f, 200.0f, 0.0f, 2800.0f})
        putFloat(s, v);
    putInt(s, 0);
    return s;
}

// The script, each command a set time after the one before (20 ms per unit
// of gap), in turns of up to 200 ms each followed by a frame: the player walks
// and falls by the clock in steps of at most a tenth of a second, so gaps
// counted in frames alone would walk him further the slower the frames come,
// and gaps timed alone would walk him less; and every command's effect is
// drawn before the next one comes. The walk of two turns lasts 0.4 to 0.6 s
// when frames come evenly, which leaves Grubnik ahead of him.
class Script {
  public:
    Script& at(int gap, const std::string& command) {
        const int turns = std::max(1, gap / 10);
        text_ += testsupport::afterTurns(turns, gap * 20 / turns, command);
        return *this;
    }
    Script& type(const std::string& word) {
        for (char c : word)
            at(1, std::string("key press ") + static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        return *this;
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// Lines beginning with each prefix in turn, others between them; the index
// after the last one found, or -1.
int prefixesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes) {
    size_t at = 0;
    for (const std::string& p : prefixes) {
        while (at < lines.size() && lines[at].rfind(p, 0) != 0)
            ++at;
        if (at == lines.size()) {
            ADD_FAILURE() << "no line \"" << p << "...\" where expected";
            return -1;
        }
        ++at;
    }
    return static_cast<int>(at);
}

TEST(PlayerTalk, WithGrubnikTwiceThroughMenusATypedWordAndPages) {
    testsupport::ProgramRun program;
    program.write("config.cfg",
                  "*fullscreen 0\n*screen_width 640\n*screen_height 400\n*vsync 0\n*stickySettings 1\n");
    program.write("zolt_settings.stk", greatRoomSettings());
    Script s;
    s.at(5, "mouse click left") // past the splash
        .at(3, "capture before.png")
        .at(5, "key down W") // a step or two toward him
        .at(20, "key up W")
        .at(4, "capture walked.png")
        .at(1, "key down Left Shift") // talk mode
        .at(1, "key press F2")
        .at(1, "key up Left Shift")
        .at(1, "mouse to 320 205")
        .at(2, "mouse click right") // on Grubnik
        .at(4, "capture greeting.png")
        .at(2, "key press 2") // "Have you an apple to spare?"
        .at(4, "key press 2") // "I know the word of the deep."
        .at(4, "capture asked.png")
        .type("cavernwright")
        .at(1, "key press Return")
        .at(4, "key press 2") // "Farewell."
        .at(4, "capture page1.png")
        .at(1, "mouse click left")
        .at(4, "capture page2.png")
        .at(1, "mouse click left")
        .at(4, "capture after.png")
        .at(1, "mouse click right") // the second talk
        .at(4, "capture second.png")
        .at(1, "key press 2") // "Farewell."
        .at(4, "mouse click left")
        .at(3, "mouse click left")
        .at(3, "mouse click left")
        .at(4, "capture final.png")
        .at(2, "close");
    ASSERT_EQ(program.run(s.text()), 0) << program.err();
    const std::string& err = program.err();

    const std::vector<std::string> lines = program.log();
    // What Grubnik said, and what his answers did, in the order of the talk.
    EXPECT_GT(
        prefixesInOrder(lines, {"storing game global npc_talkedto=0 at stack=18", "Printing: Hello there, ",
                                "waiting for a selection and we have 4 options", "in_take_from_npc: ID = 180",
                                "Printing: Here, ", "waiting for a selection and we have 3 options",
                                "in_set_quest - flag 5 = 1", "in_take_from_npc: ID = 1012",
                                "Printing: Cavernwright it is! Only friends of the deep know that word.",
                                "waiting for a selection and we have 2 options", "Printing: Farewell then, ",
                                "Did not set 'npc_talkedto' to 0",
                                // the second talk: the flag set in the first one changes the greeting
                                "storing game global npc_talkedto=1 at stack=18", "in_get_quest(5) == 1",
                                "Printing: Welcome back, ", "waiting for a selection and we have 2 options",
                                "Printing: Farewell then, ", "Did not set 'npc_talkedto' to 1"}),
        0);
    int talks = 0;
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("Double event"), std::string::npos) << l;
        EXPECT_TRUE(l.rfind("ERROR", 0) != 0) << l;
        if (l.rfind("Printing: Welcome back, ", 0) == 0) {
            EXPECT_NE(l.find("friend of the deep! This is talk number 2 between us"), std::string::npos) << l;
        }
        talks += l == "dump of constant pool:";
    }
    EXPECT_EQ(talks, 2);

    Frame before, walked, greeting, page1, page2, after, second, final;
    for (auto [frame, name] : {std::pair{&before, "before.png"},
                               {&walked, "walked.png"},
                               {&greeting, "greeting.png"},
                               {&page1, "page1.png"},
                               {&page2, "page2.png"},
                               {&after, "after.png"},
                               {&second, "second.png"},
                               {&final, "final.png"}}) {
        ASSERT_TRUE(frame->load(program.file(name))) << name << "\n" << err;
        ASSERT_EQ(frame->w, 640);
        ASSERT_EQ(frame->h, 400);
    }
    const int scroll =
        (CONVERSATION_SCROLL.x1 - CONVERSATION_SCROLL.x0) * (CONVERSATION_SCROLL.y1 - CONVERSATION_SCROLL.y0);
    // While the player stands, Grubnik's idle animation goes on by the clock,
    // so two views of the same place taken at other times differ in up to
    // his sprite's pixels (about a thousand where the walk leaves him); a
    // step or a screen over the view changes most of it.
    const int sameView = (VIEW.x1 - VIEW.x0) * (VIEW.y1 - VIEW.y0) / 20;
    EXPECT_GT(before.differing(walked, VIEW), 1000) << "the walk changes the view";
    // The conversation box covers the 3-D view while they talk.
    EXPECT_GT(before.differing(greeting, CONVERSATION_SCROLL), scroll / 2);
    // The farewell fills more than a page: its first page says so, the click
    // shows the next, which is its last; each stays until the click.
    EXPECT_GT(page1.pureWhite(CONVERSATION_SCROLL), 20) << "[MORE] under the first page";
    EXPECT_EQ(page2.pureWhite(CONVERSATION_SCROLL), 0) << "no [MORE] under the last page";
    EXPECT_GT(page1.differing(page2, CONVERSATION_SCROLL), 1000);
    EXPECT_LT(greeting.differing(page2, HEAD), 50) << "the last page is drawn on the conversation screen";
    EXPECT_GT(page2.differing(after, CONVERSATION_SCROLL), scroll / 2);
    // Back in the game: the view again, the apple and the coins in the backpack.
    EXPECT_LT(walked.differing(after, VIEW), sameView);
    EXPECT_GT(before.differing(after, BACKPACK), 400) << "the gifts lie in the backpack";
    // The second greeting differs from the first.
    EXPECT_GT(greeting.differing(second, CONVERSATION_SCROLL), 500);
    EXPECT_LT(after.differing(final, VIEW), sameView) << "the second talk ended too";
}

// The full-size module's watchman, two tiles ahead of the player's start:
// his story fills several pages of the conversation scroll and comes before
// a menu of nine questions, more than the message scroll shows at once.
TEST(PlayerTalk, FullModuleWatchmansStoryAndLongMenuArePagedBeforeAnAnswer) {
    const Box MESSAGE_SCROLL{28, 340, 610, 400};
    const Box NAME_PLATE{176, 52, 322, 66};
    testsupport::ProgramRun program;
    program.write("config.cfg",
                  "*fullscreen 0\n*screen_width 640\n*screen_height 400\n*vsync 0\n*datapath \"" +
                      testsupport::binaryDir() + "/fullmodule\"\n");
    constexpr int CLICKS = 8;
    Script s;
    s.at(5, "mouse click left") // past the splash
        .at(10, "capture start.png")
        .at(1, "key down Left Shift") // talk mode
        .at(1, "key press F2")
        .at(1, "key up Left Shift")
        .at(1, "mouse to 265 205")
        .at(2, "mouse click right") // on the watchman
        .at(4, "capture page0.png")
        .at(1, "key press 1") // not taken: the story has pages unread
        .at(1, "key press 9");
    for (int i = 1; i <= CLICKS; ++i)
        s.at(4, "mouse click left").at(4, "capture page" + std::to_string(i) + ".png");
    s.at(2, "key press 9") // seen on the menu's last page: taken
        .at(4, "capture reply.png")
        .at(2, "mouse click left")
        .at(4, "capture after.png")
        .at(2, "close");
    ASSERT_EQ(program.run(s.text()), 0) << program.err();

    const std::vector<std::string> lines = program.log();
    EXPECT_GT(
        prefixesInOrder(lines, {"Printing: I keep watch over room 1 of this level, ",
                                "Printing: Sit a while and hear how these halls came to be.",
                                "waiting for a selection and we have 9 options", "Printing: Go well, "}),
        0);
    int selections = 0;
    for (const std::string& l : lines) {
        EXPECT_EQ(l.rfind("Printing: More rooms, more stairs", 0), std::string::npos)
            << "answer 1 was taken: " << l;
        EXPECT_TRUE(l.rfind("ERROR", 0) != 0) << l;
        selections += l == "waiting for a selection and we have 9 options";
    }
    EXPECT_EQ(selections, 3) << "three digits pressed, one answer taken";

    Frame start, after, reply, page[CLICKS + 1];
    ASSERT_TRUE(start.load(program.file("start.png"))) << program.err();
    ASSERT_TRUE(after.load(program.file("after.png")));
    ASSERT_TRUE(reply.load(program.file("reply.png")));
    for (int i = 0; i <= CLICKS; ++i)
        ASSERT_TRUE(page[i].load(program.file("page" + std::to_string(i) + ".png"))) << i;
    EXPECT_GT(page[0].light(NAME_PLATE), 20) << "the watchman's name on the plate";
    // The story: [MORE] under every page but its last, each page new.
    int storyPages = 1;
    while (storyPages <= CLICKS && page[storyPages - 1].pureWhite(CONVERSATION_SCROLL) > 20)
        ++storyPages;
    EXPECT_GE(storyPages, 3) << "a story of several pages";
    ASSERT_LT(storyPages, CLICKS - 1) << "clicks left to page the menu";
    for (int i = 1; i < storyPages; ++i)
        EXPECT_GT(page[i - 1].differing(page[i], CONVERSATION_SCROLL), 1000) << "page " << i;
    for (int i = storyPages; i <= CLICKS; ++i)
        EXPECT_EQ(page[i - 1].pureWhite(CONVERSATION_SCROLL), 0) << "the last page stays: " << i;
    // The menu: its first page with [MORE] while the story is read, then one
    // click shows its last page, the next its first again.
    for (int i = 0; i < storyPages; ++i)
        EXPECT_GT(page[i].pureWhite(MESSAGE_SCROLL), 5) << "menu's first page under story page " << i;
    EXPECT_EQ(page[storyPages].pureWhite(MESSAGE_SCROLL), 0) << "the menu's last page";
    EXPECT_GT(page[storyPages - 1].differing(page[storyPages], MESSAGE_SCROLL), 300);
    EXPECT_GT(page[storyPages + 1].pureWhite(MESSAGE_SCROLL), 5) << "back to the menu's first page";
    EXPECT_LT(page[storyPages - 1].differing(page[storyPages + 1], MESSAGE_SCROLL), 50);
    // The answer's reply, then the game again.
    EXPECT_GT(page[CLICKS].differing(reply, CONVERSATION_SCROLL), 500);
    const int scroll =
        (CONVERSATION_SCROLL.x1 - CONVERSATION_SCROLL.x0) * (CONVERSATION_SCROLL.y1 - CONVERSATION_SCROLL.y0);
    EXPECT_GT(reply.differing(after, CONVERSATION_SCROLL), scroll / 2) << "back on the game screen";
}

} // namespace
