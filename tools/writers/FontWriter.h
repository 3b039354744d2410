// Bitmap fonts: a glyph texture rasterised from a TrueType font and the
// font's XML description (texture, cell grid, named colours, per character
// its cell and advance). Characters are single bytes, Latin-1 above 127.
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

struct FontSpec {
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
    std::string xml;
    std::string textureName; // name + "_glyphs.tga": apart from the font's own .xml
    Image texture;
};

FontFiles buildFont(const FontSpec& spec);

} // namespace datagen
