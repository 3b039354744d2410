// The small font's glyphs, designed on a 5 x 6 grid: capitals and digits
// on rows 0 to 4, lower case from row 1 with ascenders on row 0, descenders
// on row 5.
#pragma once

#include "writers/FontWriter.h"

#include <vector>

namespace datagen {

// Every printable ASCII character but the space, in code order.
std::vector<PixelGlyph> smallFontGlyphs();

} // namespace datagen
