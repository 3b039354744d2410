// The single entry point of text drawing: fonts loaded by name on first use
// and cached (failures too), the current font, colour, alignment and tab
// width, and the per-font batches that flushAll sends to the screen.
#pragma once

#include <string>

#include "core/Compiler.h"
#include "core/HashTable.h"
#include "core/Types.h"
#include "overlay/TextAlignment.h"

class Font;

class FontManager {
  public:
    // Made on the first call, never destroyed.
    static FontManager* instance();

    // Makes the font current, loading "<name>.xml" on first use. False for
    // an empty name (no current font afterwards) or a font that failed.
    bool selectFont(const std::string& name);
    // A handle that stays valid for the whole run; the font is loaded when
    // needed without changing the current font. Holds null for a failed font.
    Font** getFontHandle(const std::string& name);
    // The current font's named colour becomes the drawing colour; nothing
    // happens without a current font.
    void setColor(const std::string& colorName);

    // The current font's size; 0 without one.
    int lineHeight();
    // The advance of c with the pen x pixels from the start of the text; a
    // tab reaches the next tab stop strictly after x.
    int glyphAdvance(char c, int x);
    // Advances measured since the manager was made: what text layout costs.
    u64 advancesMeasured = 0;
    // The advance of the first length characters (all for -1).
    int textWidth(const std::string& s, int length = -1);
    // Adds the characters first..last (-1: to the end) at (x, y), aligned by
    // the whole text's width, to the current font's batch. Only glyphs that
    // reach into the back buffer are built: a glyph wholly outside it shows
    // no pixel, and the pen only moves right, so building ends at its right
    // edge. Centred and right-aligned text is still measured whole, and
    // text that starts left of the buffer is stepped through up to its edge.
    void drawText(int x, int y, const std::string& s, int first = 0, int last = -1);
    // Glyph quads built since the manager was made: what drawing costs.
    u64 glyphsBuilt = 0;
    void drawTextAt(const float pos[2], const std::string& s, int first, int last);
    // Draws every font's batch with the 2-D render state, one draw per font,
    // and puts the alignment back to left.
    void flushAll();

    // Requested name -> font; a failed load is kept as null.
    HashTable<std::string, Font*> fonts;
    HashTable<std::string, Font**> handles;
    // Packed 0xAARRGGBB, sampled per glyph; screens and text boxes write it
    // directly.
    u32 color = 0;
    Font* currentFont = nullptr;
    // A tab stop every tabWidth space widths.
    int tabWidth = 2;
    // Set by callers before drawing; every flushAll resets it.
    TextAlignment alignment = ALIGN_LEFT;
    // Flush after every drawText (the window manager's drawing).
    bool flushEachDraw = false;

  private:
    FontManager();
    ~FontManager() = default;
};

// printf-style drawText with the current font; the formatted text holds at
// most 1024 characters (longer ones are cut).
void drawTextf(FontManager* fontManager, int x, int y, const char* format, ...) ZOLT_PRINTF_FORMAT(4, 5);
