// One bitmap font: a texture of glyph cells on a grid, its per-character
// advance widths and prebuilt glyph quads, named colours, and the batch of
// glyphs drawn with it since the last flush. Fonts are loaded and owned by
// the FontManager and live to the end of the process.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Color.h"
#include "core/HashTable.h"
#include "core/Types.h"
#include "graphics/VertexFormats.h"

class InStream;

class Font {
  public:
    Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads the font description from the stream and builds the glyph quads
    // against the size of the glyph texture. False, after one warning line
    // with the reason, when the description is unusable.
    bool load(InStream* stream);
    // Logs why the file cannot be used; always false.
    bool reportParseError(const std::string& text);

    // White for an empty name or one the font does not define.
    u32 getNamedColor(const std::string& name);
    // Replaces an existing entry of that name.
    void addNamedColor(const std::string& name, const Color& colour);

    // Appends the glyph's quad at pos (top-left) in the manager's current
    // colour; characters without a width add nothing.
    void addGlyph(const float pos[2], char c);
    // Draws the batch with this font's texture and empties it (the storage
    // stays for the next frame).
    void flushBatch();

    std::string fileName;
    std::string textureSrc;
    std::string name;
    int size = 0;
    int cellsPerRow = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    // Indexed by the character's unsigned value.
    u8 glyphWidth[256];
    // Top-left, top-right, bottom-left, bottom-right.
    ScreenVertex glyphVertices[256][4];
    HashTable<std::string, u32> namedColors;
    Array<ScreenVertex> batchVertices;
    Array<u16> batchIndices;
};
