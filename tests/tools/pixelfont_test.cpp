// The small font as the generator draws it: every printable ASCII character
// its own glyph, as the texture and description show it to the engine.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content/PixelFont.h"
#include "writers/FontWriter.h"

namespace {

using namespace datagen;

// A character's place in the texture: cell counts 7x7-texel cells, 16 to a row, and is -1 where
// there is no picture.
struct Entry {
    int cell, width;
};

// The characters' cells and widths in file order.
std::vector<Entry> entries(const std::string& xml) {
    std::vector<Entry> out;
    // Matches only where width directly follows textureIndex; the optional minus lets the space's
    // -1 through. An entry missed here makes the count of 95 below fail.
    static const std::regex re("textureIndex=\"(-?[0-9]+)\" width=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
    return out;
}

FontFiles smallFont() {
    PixelFontDesign design;
    design.name = "font5x6p";
    design.glyphs = smallFontGlyphs();
    design.colors = {{"white", 255, 255, 255}};
    return buildPixelFont(design);
}

TEST(SmallFont, EveryPrintableCharacterHasAGlyphOfItsOwn) {
    const std::vector<PixelGlyph> glyphs = smallFontGlyphs();
    ASSERT_EQ(glyphs.size(), 94u);
    for (size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_EQ(glyphs[i].code, static_cast<char>(33 + i)) << "glyph " << i;

    const FontFiles font = smallFont();
    EXPECT_NE(font.xml.find("cellWidth=\"7\" cellHeight=\"7\""), std::string::npos);
    const std::vector<Entry> chars = entries(font.xml);
    // The space comes first, then the 94 glyphs, so chars[i] belongs to glyphs[i - 1] and to the
    // character 32 + i.
    ASSERT_EQ(chars.size(), 95u);
    EXPECT_EQ(chars[0].cell, -1) << "the space has an advance only";
    EXPECT_EQ(chars[0].width, 4);
    // What the engine draws of each character: the texels of its cell within
    // its width. No two may look alike.
    std::set<std::string> seen;
    for (size_t i = 1; i < chars.size(); ++i) {
        const char c = static_cast<char>(32 + i);
        ASSERT_GE(chars[i].cell, 1) << c;
        // Stops the test before the texels are read: a width over 7 would run into the
        // neighbouring cell.
        ASSERT_LE(chars[i].width, 7) << c;
        // Cell 18 is column 2 of row 1, so its top left texel is at 14, 7.
        const int x0 = (chars[i].cell % 16) * 7, y0 = (chars[i].cell / 16) * 7;
        std::string look;
        int lit = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < chars[i].width; ++x) {
                const Rgba t = font.texture.at(x0 + x, y0 + y);
                // Glyph and shadow are both opaque; red tells them apart, 255 in the white glyph
                // and 0 in its shadow.
                const bool glyph = t.a == 255 && t.r == 255;
                look += t.a == 0 ? '.' : glyph ? '#' : 's';
                lit += glyph;
            }
        look += "/" + std::to_string(chars[i].width);
        EXPECT_GT(lit, 0) << c;
        EXPECT_TRUE(seen.insert(look).second) << "'" << c << "' looks like an earlier character";
    }
}

TEST(SmallFont, GlyphsStartAtTheirFirstColumnAndCastAShadowToTheLowerRight) {
    const FontFiles font = smallFont();
    const std::vector<Entry> chars = entries(font.xml);
    const std::vector<PixelGlyph> glyphs = smallFontGlyphs();
    for (size_t i = 1; i < chars.size(); ++i) {
        const PixelGlyph& g = glyphs[i - 1];
        int first = 5, last = -1;
        for (const std::string& row : g.rows)
            for (int x = 0; x < 5; ++x)
                if (row[x] == '#')
                    first = std::min(first, x), last = std::max(last, x);
        // Columns 1 to 3 give 3 - 1 + 3 = 5: three drawn, one for the shadow, one clear.
        EXPECT_EQ(chars[i].width, last - first + 3) << g.code << ": used width, shadow and one clear column";
        const int x0 = (chars[i].cell % 16) * 7, y0 = (chars[i].cell / 16) * 7;
        // Whether the design has a '#' at this texel, with x counted from the glyph's first used
        // column. The bounds are checked before the row is indexed, because the shadow check
        // passes x - 1 and y - 1, which reach -1, and the seventh cell row has no design row.
        auto designed = [&](int x, int y) {
            const int gx = x + first;
            return x >= 0 && y >= 0 && y < 6 && gx < 5 && g.rows[y][gx] == '#';
        };
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const Rgba t = font.texture.at(x0 + x, y0 + y);
                // The glyph is asked first: a texel both drawn and lower right of a drawn one must
                // be white, not shadow.
                if (designed(x, y))
                    EXPECT_TRUE(t.a == 255 && t.r == 255) << g.code << " at " << x << "," << y;
                else if (designed(x - 1, y - 1))
                    EXPECT_TRUE(t.a == 255 && t.r == 0) << g.code << " shadow at " << x << "," << y;
                else
                    EXPECT_EQ(t.a, 0) << g.code << " at " << x << "," << y;
            }
    }
}

TEST(SmallFont, MalformedDesignsAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"#####", "#...#", "#####"},                             // too few rows
        {"#####", "#...#", "#....#", "#...#", "#...#", "....."}, // a row too wide
        {".....", ".....", ".....", ".....", ".....", "....."},  // nothing drawn
    };
    // A failure prints the number of rows: 3 is the first design, 6 either of the others.
    for (const auto& rows : bad) {
        PixelFontDesign design;
        design.name = "bad";
        design.glyphs = {{'A', rows}};
        EXPECT_THROW(buildPixelFont(design), std::runtime_error) << rows.size();
    }
}

} // namespace
