// Bitmap fonts: a glyph texture, rasterised from a TrueType font or drawn
// from pixel bitmaps, and the font's XML description (texture, cell grid,
// named colours, per character its cell and advance). Characters are single
// bytes, Latin-1 above 127.
#pragma once

#include "core/Types.h"
#include "writers/Image.h"

#include <string>
#include <vector>

namespace datagen {

struct NamedColor {
    std::string name;
    u8 r, g, b;
};

struct FontDesign {
    std::string name; // file name without ".xml"
    std::string ttfPath;
    int size = 16;          // the line height the engine reports
    float pixelHeight = 16; // rasterising height (ascent - descent)
    int cellHeight = 16;
    // Coverage at or above this becomes opaque and below it transparent, for
    // crisp small fonts; 0 keeps the anti-aliased coverage.
    int threshold = 0;
    std::vector<NamedColor> colors;
};

struct FontFiles {
    std::string name; // the font's name: its description is name + ".xml"
    std::string xml;
    std::string textureName; // name + "_glyphs.tga": apart from the font's own .xml
    Image texture;
};

FontFiles buildFont(const FontDesign& design);

// A pixel font: every glyph drawn on a small grid, one string per row ('#'
// set, anything else clear). Each set pixel casts a one-pixel shadow to the
// lower right, so that the font's light colours stay readable on a light
// ground and its dark ones read as slightly bold letters.
struct PixelGlyph {
    char code;
    std::vector<std::string> rows;
};

struct PixelFontDesign {
    std::string name;
    int size = 8;         // line height
    int gridWidth = 5;    // columns of every glyph's design
    int gridHeight = 6;   // rows of every glyph's design
    int spaceAdvance = 4; // pen step of ' '
    std::vector<PixelGlyph> glyphs;
    std::vector<NamedColor> colors;
};

// Glyphs are drawn from their leftmost set column; the advance is the width
// used plus the shadow column plus one clear column.
FontFiles buildPixelFont(const PixelFontDesign& design);

} // namespace datagen
