// A scrolling box of word-wrapped text lines, each in the colour it was added
// with: the message scroll and the conversation scroll. The window follows
// the newest text, but stops at the first line of an addition longer than the
// box until nextPage; "[MORE]" stands below the window while lines remain
// under it. A box keeps at most MAX_LINES lines (a run more before it trims)
// and MAX_BYTES characters of text: past them the oldest lines that have been
// read go, and an addition that would leave more lines or characters than
// that waiting to be read is left out, with one warning for a run of them
// and another each time the count left out has doubled.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Types.h"

class TextBox {
  public:
    // size: width and height in back-buffer pixels; fixed for the box's life.
    TextBox(const float size[2], const std::string& fontName);

    // Word-wrapped to the width: the first line of every addition begins with
    // a space, words are never split, and a newline separates words like a
    // space without ending the line.
    void addText(const std::string& text, Color colour);
    // pos: the top-left corner in back-buffer pixels. The glyphs join the
    // font's batch and appear at the next flush.
    void render(const float pos[2]);
    bool hasMore() const;
    // Down until the newest line shows, but never past pageLimit.
    void scrollDown();
    // One window further, then scrollDown.
    void nextPage();
    // Empties the box and returns the window to line 0; pageLimit stays until
    // the next addition resets it.
    void clear();

    // Far more than a game's talk or its messages say between two looks;
    // the player never scrolls back.
    static constexpr i32 MAX_LINES = 2000;
    static constexpr i32 TRIM_LINES = 256;
    // Characters of text, all lines together: a window shows at most a few
    // thousand, and what a game says between two looks is far less. A text
    // longer than this on its own is left out (of a word that long only the
    // first few hundred characters could ever show).
    static constexpr i64 MAX_BYTES = i64(1) << 20;
    static constexpr i32 NO_HOLD = 0x7FFFFFFF;

    std::string font;
    float width;
    float height;
    i32 firstLine = 0;
    i32 visibleLines = 0;
    i32 pageLimit = 0;
    Array<std::string> lines;
    Array<Color> colors; // one per line, same index
    // Lines from keepFrom on are still to be read (the owner's hold; the
    // window's first line holds too): none of them is dropped, and dropped
    // lines move it down with the rest.
    i32 keepFrom = NO_HOLD;
    // Lines dropped from the front since the box was made: an owner that
    // keeps line indices of its own moves them by the change.
    i64 linesDropped = 0;
    // The characters the lines hold.
    i64 bytes = 0;
    // Texts left out since the box was made, and their count at the last
    // warning about them.
    i64 textsLeftOut = 0;
    i64 textsLeftOutWarned = 0;

  private:
    // After an addition of the lines from before on: false when it was left
    // out; else the oldest read lines go past the bound.
    bool keepWithin(i32 before);
    bool refusing = false;
    void selectFontWhite();
    void appendLine(const std::string& line, const Color& colour);
    // Drops the last lines from `from` on.
    void dropFrom(i32 from);
};
