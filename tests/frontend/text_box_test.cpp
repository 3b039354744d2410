// Text boxes: wrapping to the width with the fixed-width test font, the
// window that follows new text and waits at long additions, paging, clearing,
// and what render adds to the font batch (lines in their colours, "[MORE]").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEndTestSupport.h"
#include "frontend/TextBox.h"
#include "tests/core/CoreTestSupport.h"

namespace {

const Color INK(60.0f, 40.0f, 32.0f, 255.0f);
const Color WHITE(252.0f, 252.0f, 252.0f, 255.0f);

class TextBoxes : public frontendtest::FrontEndTest {
  protected:
    // A box as wide as `columns` glyphs and as high as `rows` lines.
    TextBox make(int columns, int rows) {
        const float size[2] = {float(columns * frontendtest::GLYPH_WIDTH),
                               float(rows * frontendtest::LINE_HEIGHT)};
        return TextBox(size, "fixed");
    }
    static std::vector<std::string> lines(const TextBox& box) {
        return std::vector<std::string>(box.lines.begin(), box.lines.end());
    }

    // Rows of the batch: y, glyph count, colour of the row's first glyph, x.
    struct Row {
        float y;
        int glyphs;
        u32 colour;
        float x;
        bool operator==(const Row& o) const {
            return y == o.y && glyphs == o.glyphs && colour == o.colour && x == o.x;
        }
    };
    std::vector<Row> renderedRows(TextBox& box, float x, float y) {
        const float pos[2] = {x, y};
        fm->flushAll(); // only this render's glyphs
        box.render(pos);
        std::vector<Row> rows;
        for (const Glyph& g : batchedGlyphs("fixed")) {
            if (rows.empty() || rows.back().y != g.y)
                rows.push_back({g.y, 0, g.colour, g.x});
            EXPECT_EQ(g.colour, rows.back().colour) << "one colour per line";
            ++rows.back().glyphs;
        }
        return rows;
    }
};

TEST_F(TextBoxes, WindowHeightInWholeLines) {
    const float size[2] = {100.0f, 35.9f};
    TextBox box(size, "fixed");
    EXPECT_EQ(box.visibleLines, 3);
    EXPECT_EQ(box.font, "fixed");
    EXPECT_EQ(box.width, 100.0f);
    EXPECT_EQ(box.height, 35.9f);
    EXPECT_EQ(box.firstLine, 0);
    EXPECT_EQ(box.pageLimit, 0);
    EXPECT_EQ(box.lines.count, 0);
    EXPECT_EQ(fm->alignment, ALIGN_LEFT);
    EXPECT_EQ(fm->color, 0xFFFFFFFFu) << "white by name";
}

TEST_F(TextBoxes, MissingFontShowsNoLineInsteadOfDividingByZero) {
    const float size[2] = {100.0f, 50.0f};
    TextBox box(size, "nosuchfont");
    EXPECT_EQ(box.visibleLines, 0);
    box.addText("one two", INK);
    EXPECT_EQ(lines(box), (std::vector<std::string>{" one two"}));
    EXPECT_TRUE(box.hasMore());
    std::vector<Row> rows = renderedRows(box, 0.0f, 0.0f);
    EXPECT_TRUE(rows.empty());
}

struct WrapCase {
    const char* name;
    int columns;
    std::string text;
    std::vector<std::string> expected;
};

TEST_F(TextBoxes, WrapsWordsToTheWidth) {
    const std::vector<WrapCase> cases = {
        {"one line with a leading space", 40, "You see the ceiling.", {" You see the ceiling."}},
        {"newline separates words only", 40, "first\nsecond", {" first second"}},
        {"empty text is one blank line", 40, "", {" "}},
        {"double space keeps an empty word", 40, "a  b", {" a  b"}},
        // " aaa bbb" is 8 columns; "ccc" would make 12.
        {"continuation lines have no leading space", 10, "aaa bbb ccc ddd", {" aaa bbb", "ccc ddd"}},
        {"exactly the width fits", 8, "aaa bbb", {" aaa bbb"}},
        {"one column short wraps", 7, "aaa bbb", {" aaa", "bbb"}},
        {"overlong first word follows an empty line", 5, "abcdefgh xy", {"", "abcdefgh", "xy"}},
        {"overlong word later stands alone", 6, "ab abcdefgh", {" ab", "abcdefgh"}},
        {"trailing newline adds a trailing space", 40, "end\n", {" end "}},
    };
    for (const WrapCase& c : cases) {
        TextBox box = make(c.columns, 20);
        box.addText(c.text, INK);
        EXPECT_EQ(lines(box), c.expected) << c.name;
        ASSERT_EQ(box.colors.count, box.lines.count) << c.name;
        for (int i = 0; i < box.colors.count; ++i)
            EXPECT_EQ(box.colors[i], INK) << c.name << " line " << i;
    }
}

// Laying out a text costs time linear in its length, also when the font
// measures nothing (a missing font, or one without a space): such a text
// stays on one line, which is measured once, not again for every word.
TEST_F(TextBoxes, LayoutMeasuresEachCharacterOnceWhateverTheFontMeasures) {
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "word ";
    for (const char* font : {"fixed", "nosuchfont"}) {
        const float size[2] = {40.0f * frontendtest::GLYPH_WIDTH, 5.0f * frontendtest::LINE_HEIGHT};
        TextBox box(size, font);
        const u64 before = fm->advancesMeasured;
        box.addText(text, INK);
        EXPECT_LE(fm->advancesMeasured - before, 3 * text.size()) << font;
        EXPECT_GE(box.lines.count, 1) << font;
    }
}

// Past its bound a box drops its oldest lines that have been read; the
// window and its limit move with them, and the count of dropped lines lets
// an owner move its own line numbers.
TEST_F(TextBoxes, OldestReadLinesGoPastTheBound) {
    TextBox box = make(40, 3);
    for (int i = 0; i < 5000; ++i)
        box.addText("line " + std::to_string(i), INK);
    EXPECT_LE(box.lines.count, TextBox::MAX_LINES + TextBox::TRIM_LINES);
    EXPECT_GE(box.lines.count, TextBox::MAX_LINES);
    EXPECT_EQ(box.colors.count, box.lines.count);
    EXPECT_EQ(box.linesDropped, 5000 - box.lines.count);
    EXPECT_EQ(box.lines[box.lines.count - 1], " line 4999");
    EXPECT_EQ(box.lines[0], " line " + std::to_string(box.linesDropped));
    EXPECT_EQ(box.firstLine, box.lines.count - 3) << "the window shows the newest lines";
    EXPECT_FALSE(box.hasMore());
}

// Lines not yet read are never dropped: an addition that would leave more of
// them than the box keeps is left out, with one warning for the run.
TEST_F(TextBoxes, LinesNotYetReadStayAndTextPastThemIsLeftOut) {
    TextBox box = make(40, 3);
    coretest::CapturedLog log;
    box.keepFrom = 0; // the owner has had none read
    for (int i = 0; i < 2500; ++i)
        box.addText("line " + std::to_string(i), INK);
    EXPECT_EQ(box.lines.count, TextBox::MAX_LINES);
    EXPECT_EQ(box.lines[0], " line 0");
    EXPECT_EQ(box.linesDropped, 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARNING: TextBox - 2000 lines wait to be read; a text "
                                                     "of 1 lines is left out"}));
    const i32 limit = box.pageLimit, first = box.firstLine;
    box.addText("left out", INK);
    EXPECT_EQ(box.pageLimit, limit) << "a text left out leaves the window as it was";
    EXPECT_EQ(box.firstLine, first);
    // Once they have been read the box takes text again.
    box.keepFrom = TextBox::MAX_LINES;
    box.addText("after", INK);
    EXPECT_EQ(box.lines[box.lines.count - 1], " after");
}

// The characters a box holds, summed over its lines.
i64 charactersHeld(const TextBox& box) {
    i64 n = 0;
    for (const std::string& line : box.lines)
        n += static_cast<i64>(line.size());
    return n;
}

// Past its bound in characters a box drops its oldest lines that have been
// read, as it does past its line bound; a single text longer than the bound
// is left out with a warning.
TEST_F(TextBoxes, OldestReadCharactersGoPastTheByteBound) {
    TextBox box = make(40, 3);
    coretest::CapturedLog log;
    const std::string word(100000, 'w');
    for (int i = 0; i < 30; ++i) {
        box.addText(word + std::to_string(i), INK);
        ASSERT_EQ(box.bytes, charactersHeld(box)) << i;
        ASSERT_LE(box.bytes, TextBox::MAX_BYTES) << i;
    }
    EXPECT_EQ(box.lines[box.lines.count - 1], word + "29") << "a word wider than the box stands alone";
    EXPECT_EQ(box.lines[box.lines.count - 2], "");
    EXPECT_GT(box.linesDropped, 0);
    EXPECT_EQ(box.firstLine, box.lines.count - 3) << "the window shows the newest lines";
    EXPECT_TRUE(log.lines().empty()) << "nothing unread was left out";

    // One text longer than the whole bound.
    const i32 lines = box.lines.count;
    box.addText(std::string(TextBox::MAX_BYTES + 10, 'x'), INK);
    EXPECT_EQ(box.lines.count, lines);
    EXPECT_EQ(box.bytes, charactersHeld(box));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("WARNING: TextBox - ", 0), 0u) << log.lines()[0];
    box.clear();
    EXPECT_EQ(box.bytes, 0);
}

// Characters not yet read are never dropped: an addition that would leave
// more of them than the box keeps is left out, with one warning for the run
// (a trap that fires its text again and again costs one line of the log).
TEST_F(TextBoxes, CharactersNotYetReadStayAndTextPastThemIsLeftOut) {
    TextBox box = make(40, 3);
    coretest::CapturedLog log;
    box.keepFrom = 0; // the owner has had none read
    const std::string word(100000, 'w');
    for (int i = 0; i < 40; ++i)
        box.addText(word, INK);
    EXPECT_EQ(box.lines.count, 20) << "ten texts of an empty line and the word";
    EXPECT_EQ(box.bytes, 1000000);
    EXPECT_EQ(box.bytes, charactersHeld(box));
    EXPECT_EQ(box.linesDropped, 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARNING: TextBox - 1000000 characters wait to be read; "
                                                     "a text of 100000 characters is left out"}));
    const i32 limit = box.pageLimit, first = box.firstLine;
    box.addText(word, INK);
    EXPECT_EQ(box.pageLimit, limit) << "a text left out leaves the window as it was";
    EXPECT_EQ(box.firstLine, first);
    // Once they have been read the box takes text again, and a new run of
    // refusals warns again.
    box.keepFrom = TextBox::NO_HOLD;
    while (box.hasMore())
        box.nextPage();
    box.addText("after", INK);
    EXPECT_EQ(box.lines[box.lines.count - 1], " after");
    EXPECT_LE(box.bytes, TextBox::MAX_BYTES);
    EXPECT_EQ(box.bytes, charactersHeld(box));
}

// Texts left out one at a time between texts that fit (a trap firing its
// text again and again while other messages come) warn when their count
// reaches 1, 2, 4, 8, ...: a few lines of the log say how much is lost.
TEST_F(TextBoxes, TextsLeftOutOneAtATimeWarnAsTheirCountDoubles) {
    TextBox box = make(40, 3);
    coretest::CapturedLog log;
    box.keepFrom = 0;
    box.addText(std::string(1000000, 'w'), INK);
    for (int i = 0; i < 20; ++i) {
        box.addText(std::string(100000, 'x'), INK);
        box.addText("short", INK);
    }
    EXPECT_EQ(box.textsLeftOut, 20);
    EXPECT_EQ(box.lines.count, 2 + 20);
    std::vector<std::string> expected;
    for (int n : {1, 2, 4, 8, 16})
        expected.push_back("WARNING: TextBox - " + std::to_string(1000000 + 6 * (n - 1)) +
                           " characters wait to be read; a text of 100000 characters is left out" +
                           (n > 1 ? ", " + std::to_string(n) + " texts in all" : ""));
    EXPECT_EQ(log.lines(), expected);
}

// Wrapping measures a word only as far as the box is wide, and drawing
// builds only the glyphs of a line that reach into the back buffer (1024
// pixels, 6 a glyph): a word of a million characters costs a row.
TEST_F(TextBoxes, AWordWiderThanTheBoxCostsItsWidth) {
    TextBox box = make(40, 3);
    const std::string word(1000000, 'w');
    const u64 measured = fm->advancesMeasured;
    box.addText("ab " + word + " cd", INK);
    EXPECT_LE(fm->advancesMeasured - measured, 3u * 42u);
    ASSERT_EQ(box.lines.count, 3);
    EXPECT_EQ(box.lines[0], " ab");
    EXPECT_EQ(box.lines[1], word);
    EXPECT_EQ(box.lines[2], "cd");
    const u64 built = fm->glyphsBuilt;
    std::vector<Row> rows = renderedRows(box, 0.0f, 0.0f);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].glyphs, 1024 / 6 + 1) << "the last glyph starts inside at 1020";
    EXPECT_EQ(fm->glyphsBuilt - built, 3u + 171u + 2u);
}

TEST_F(TextBoxes, EachLineKeepsItsColour) {
    TextBox box = make(40, 5);
    box.addText("ink text", INK);
    box.addText("white text", WHITE);
    ASSERT_EQ(box.colors.count, 2);
    EXPECT_EQ(box.colors[0], INK);
    EXPECT_EQ(box.colors[1], WHITE);
}

TEST_F(TextBoxes, SingleLinesIntoAFullBoxMoveTheWindowByOne) {
    TextBox box = make(40, 3);
    for (int i = 0; i < 3; ++i)
        box.addText("line " + std::to_string(i), INK);
    EXPECT_EQ(box.firstLine, 0);
    EXPECT_FALSE(box.hasMore());
    box.addText("line 3", INK);
    EXPECT_EQ(box.firstLine, 1);
    EXPECT_EQ(box.pageLimit, 3);
    EXPECT_FALSE(box.hasMore());
    box.addText("line 4", INK);
    EXPECT_EQ(box.firstLine, 2);
    EXPECT_FALSE(box.hasMore()) << "the newest line is at the bottom";
}

TEST_F(TextBoxes, LongAdditionWaitsAtItsFirstLineAndPages) {
    TextBox box = make(4, 3); // " w0" fits, " w0 w1" does not: one word a line
    box.addText("o1", INK);
    box.addText("o2", INK);
    // Nine lines: three windows.
    box.addText("w0 w1 w2 w3 w4 w5 w6 w7 w8", WHITE);
    ASSERT_EQ(box.lines.count, 11);
    EXPECT_EQ(box.lines[2], " w0");
    EXPECT_EQ(box.lines[3], "w1");
    EXPECT_EQ(box.firstLine, 2) << "the window stops at the addition's first line";
    EXPECT_EQ(box.pageLimit, 2);
    EXPECT_TRUE(box.hasMore());
    box.nextPage();
    EXPECT_EQ(box.firstLine, 5);
    EXPECT_TRUE(box.hasMore());
    box.nextPage();
    EXPECT_EQ(box.firstLine, 8);
    EXPECT_FALSE(box.hasMore());
    box.nextPage();
    EXPECT_EQ(box.firstLine, 8) << "never beyond the last window";
}

TEST_F(TextBoxes, NextAdditionMovesOnWhetherReadOrNot) {
    TextBox box = make(4, 2);
    box.addText("a0 a1 a2 a3 a4 a5", INK);
    EXPECT_EQ(box.firstLine, 0);
    EXPECT_TRUE(box.hasMore());
    box.addText("b0", INK);
    EXPECT_EQ(box.pageLimit, 6);
    EXPECT_EQ(box.firstLine, 5) << "the newest line shows at the bottom";
    EXPECT_FALSE(box.hasMore());
}

TEST_F(TextBoxes, RenderDrawsTheWindowThenMore) {
    TextBox box = make(4, 2);
    box.addText("a0 a1", INK);
    box.addText("b0 b1 b2", WHITE);
    ASSERT_EQ(box.firstLine, 2);
    ASSERT_TRUE(box.hasMore());
    std::vector<Row> rows = renderedRows(box, 28.7f, 340.9f);
    const std::vector<Row> expected = {
        {340.0f, 3, WHITE.toPacked(), 28.0f}, // " b0"
        {350.0f, 2, WHITE.toPacked(), 28.0f}, // "b1"
        {360.0f, 6, 0xFFFFFFFFu, 28.0f},      // "[MORE]" in pure white
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(TextBoxes, RenderWithoutMoreShowsOnlyLines) {
    TextBox box = make(40, 3);
    box.addText("You see the ceiling.", INK);
    std::vector<Row> rows = renderedRows(box, 10.0f, 20.0f);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{20.0f, 21, INK.toPacked(), 10.0f}));
}

TEST_F(TextBoxes, ClearEmptiesAndShowsNothing) {
    TextBox box = make(4, 2);
    box.addText("a0 a1 a2 a3 a4", INK);
    box.nextPage();
    ASSERT_GT(box.firstLine, 0);
    const int limit = box.pageLimit;
    box.clear();
    EXPECT_EQ(box.lines.count, 0);
    EXPECT_EQ(box.colors.count, 0);
    EXPECT_EQ(box.firstLine, 0);
    EXPECT_EQ(box.pageLimit, limit);
    EXPECT_FALSE(box.hasMore());
    EXPECT_TRUE(renderedRows(box, 0.0f, 0.0f).empty());
    box.addText("x", INK);
    EXPECT_EQ(box.pageLimit, 0) << "the next addition resets the limit";
    EXPECT_EQ(box.firstLine, 0);
}

} // namespace
