// Font files, the font cache, text metrics, alignment, batches and their
// flush, against a driver that records the draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OverlayTestSupport.h"
#include "core/Stream.h"
#include "core/XML.h"
#include "overlay/Font.h"
#include "overlay/FontManager.h"

namespace {

// The tests build their font files from this text, mostly by swapping one attribute through
// replaced(). The advances used in the expected numbers are space 6, A 7, B 8 and i 4. 'red' and
// 'i' are listed twice so that replacement by the later entry can be seen, and 'C' and '7' have no
// entry at all.
const std::string GOOD_FONT =
    "<font name=\"Test Face\" size=\"12\">\n"
    "  <texture src=\"ovtest_glyphs.tga\" cellWidth=\"8\" cellHeight=\"10\" cellsPerRow=\"4\"/>\n"
    "  <namedColors>\n"
    "    <!-- comments and text between entries are passed over -->\n"
    "    <color name=\"white\" value=\"rgb(255,255,255)\"/>\n"
    "    <color name=\"red\" value=\"rgb(200,10,20)\"/>\n"
    "    <c name=\"red\" value=\"rgb(201,11,21)\"/>\n"
    "  </namedColors>\n"
    "  <characters>\n"
    "    <char id=\" \" textureIndex=\"-1\" width=\"6\"/>\n"
    "    <char id=\"A\" textureIndex=\"0\" width=\"7\"/>\n"
    "    <char id=\"B\" textureIndex=\"5\" width=\"8\"/>\n"
    "    <x id=\"i\" textureIndex=\"2\" width=\"3\"/>\n"
    "    <char id=\"\xE9\" textureIndex=\"3\" width=\"5\"/>\n"
    "    <char id=\"i\" textureIndex=\"6\" width=\"4\"/>\n"
    "  </characters>\n"
    "</font>\n";

// Swaps the first occurrence alone, so `from` must be specific enough to hit the intended entry
// first. A `from` that isn't in the text fails the test, as the caller would otherwise load an
// unchanged font and check the wrong thing. EXPECT is used because gtest's ASSERT macros need a
// function returning void.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Fixture for all tests below: a recording driver that knows the size of the glyph texture, and
// the font manager that the tests drive directly.
class Fonts : public overlaytest::OverlayTest {
  protected:
    void SetUp() override {
        // Must come first: the base creates the config and the driver, and `driver` is null until
        // then.
        OverlayTest::SetUp();
        // The texture coordinates expected below divide by this size. Cells of 8x10 on 64x32
        // texels give steps of 0.125 in u and 0.3125 in v.
        driver->sizes["ovtest_glyphs.tga"] = {64.0f, 32.0f};
        fm = FontManager::instance();
    }
    // Writes the font file and selects it.
    bool selectWith(const std::string& name, const std::string& xml) {
        addFile(name + ".xml", xml);
        return fm->selectFont(name);
    }
    std::vector<ScreenVertex>& batch() { return batchOf(fm->currentFont); }
    std::vector<ScreenVertex>& batchOf(Font* f) {
        copy.assign(f->batchVertices.begin(), f->batchVertices.end());
        return copy;
    }
    // The x of each glyph's top-left corner in the current font's batch.
    std::vector<float> glyphXs() {
        std::vector<float> xs;
        Font* f = fm->currentFont;
        // A glyph adds four vertices, top-left first, so every fourth one marks a new glyph. A
        // space has a quad too and shows up here; tabs and characters without a width don't.
        for (int i = 0; i < f->batchVertices.count; i += 4)
            xs.push_back(f->batchVertices[i].x);
        return xs;
    }
    FontManager* fm = nullptr;
    std::vector<ScreenVertex> copy;
};

// Checks the parsed fields of a good file one by one, then overwrites the file with rubbish and
// selects the name again, which must give the same Font from the cache.
TEST_F(Fonts, GoodFileLoadsOnceWithItsFields) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    EXPECT_EQ(logLines(), std::vector<std::string>{"Loaded font 'ovtest' successfully"});
    Font* f = fm->currentFont;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fileName, base + "ovtest.xml");
    EXPECT_EQ(f->name, "Test Face");
    EXPECT_EQ(f->textureSrc, "ovtest_glyphs.tga");
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(f->cellWidth, 8);
    EXPECT_EQ(f->cellHeight, 10);
    EXPECT_EQ(f->cellsPerRow, 4);
    EXPECT_EQ(fm->lineHeight(), 12);
    EXPECT_EQ(f->glyphWidth[static_cast<unsigned char>(' ')], 6);
    EXPECT_EQ(f->glyphWidth[static_cast<unsigned char>('B')], 8) << "as wide as the cell is accepted";
    EXPECT_EQ(f->glyphWidth[static_cast<unsigned char>('i')], 4) << "a later entry replaces an earlier one";
    // The index is written as a number because plain char may be signed, and '\xE9' would then be
    // a negative index.
    EXPECT_EQ(f->glyphWidth[0xE9], 5) << "characters above 127 have their own entries";
    // 0xC9 differs from 0xE9 just in the bit that separates ASCII upper from lower case, so a zero
    // here shows that entries aren't folded together.
    EXPECT_EQ(f->glyphWidth[0xC9], 0);
    EXPECT_EQ(f->glyphWidth[static_cast<unsigned char>('C')], 0);
    // Opaque ARGB: 201, 11, 21 are C9, 0B, 15 in hex, with FF as alpha. The first 'red' entry
    // would have given 0xFFC80A14.
    EXPECT_EQ(f->getNamedColor("red"), 0xFFC90B15u) << "a later colour replaces an earlier one";
    // An unknown colour name isn't an error; it yields opaque white.
    EXPECT_EQ(f->getNamedColor("nope"), 0xFFFFFFFFu);
    EXPECT_EQ(f->getNamedColor(""), 0xFFFFFFFFu);

    // Cached: neither read again nor logged again.
    addFile("ovtest.xml", "broken");
    EXPECT_TRUE(fm->selectFont("ovtest"));
    EXPECT_EQ(fm->currentFont, f);
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(Fonts, GlyphQuadsSampleTheirCellsFromTheTexelCentre) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    Font* f = fm->currentFont;
    // One request for the whole load, however many characters the file lists.
    EXPECT_EQ(driver->sizeRequests, std::vector<std::string>{"ovtest_glyphs.tga"});
    // 'B': cell 5 of a four-cell row, so column 1, row 1 of 8x10 cells on 64x32.
    const ScreenVertex* b = f->glyphVertices['B'];
    // The half texel moves the left and top edges to the centre of the cell's first texel: uL =
    // 0.125 + 0.0078125 = 0.1328125 and vT = 0.3125 + 0.015625 = 0.328125.
    const float uL = 8.0f / 64.0f + 0.5f / 64.0f, vT = 10.0f / 32.0f + 0.5f / 32.0f;
    // The right and bottom edges are measured from the shifted ones, so the quad spans exactly the
    // glyph's 8 texels across and the cell's 10 down.
    const float uR = uL + 8.0f / 64.0f, vB = vT + 10.0f / 32.0f;
    // Corner order is top-left, top-right, bottom-left, bottom-right; the batch indices 0,1,2 and
    // 2,1,3 depend on it.
    const float want[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(b[c].u, want[c][0]) << "corner " << c;
        EXPECT_FLOAT_EQ(b[c].v, want[c][1]) << "corner " << c;
        EXPECT_EQ(b[c].rhw, 1.0f);
        EXPECT_EQ(b[c].z, 0.0f);
        // The stored glyph has no colour. Drawing puts the manager's current colour into the copy
        // that goes to the batch.
        EXPECT_EQ(b[c].diffuse, 0u);
        EXPECT_EQ(b[c].specular, 0u);
    }
    // 'i' (replaced entry, cell 6: column 2, row 1), width 4.
    EXPECT_FLOAT_EQ(f->glyphVertices['i'][0].u, 16.0f / 64.0f + 0.5f / 64.0f);
    // The right edge follows the glyph's own width of 4, not the cell's 8, so the neighbouring
    // texels of the cell stay out: 0.2578125 + 0.0625 = 0.3203125.
    EXPECT_FLOAT_EQ(f->glyphVertices['i'][3].u, 16.0f / 64.0f + 0.5f / 64.0f + 4.0f / 64.0f);
    // The space has an advance and no cell.
    for (int c = 0; c < 4; ++c) {
        // Texture index -1 means no cell, so the corners keep zero coordinates instead of ones
        // computed from a cell left of the texture.
        EXPECT_EQ(f->glyphVertices[' '][c].u, 0.0f);
        EXPECT_EQ(f->glyphVertices[' '][c].v, 0.0f);
        EXPECT_EQ(f->glyphVertices[' '][c].rhw, 1.0f);
    }
}

TEST_F(Fonts, MissingTextureLeavesFiniteCoordinatesAndTheFontMeasures) {
    // With the table empty the driver answers with a default TextureSize. The load must still
    // succeed, with every coordinate at 0 rather than an infinity or NaN from the division.
    driver->sizes.clear();
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    Font* f = fm->currentFont;
    for (int c = 0; c < 256; ++c)
        for (int corner = 0; corner < 4; ++corner) {
            ASSERT_EQ(f->glyphVertices[c][corner].u, 0.0f) << c;
            ASSERT_EQ(f->glyphVertices[c][corner].v, 0.0f) << c;
        }
    // 7 + 8: advances come from the file, so layout works without the texture.
    EXPECT_EQ(fm->textWidth("AB"), 15);
}

// One way to spoil GOOD_FONT: `from` is replaced by `to`, and `reason` is the text expected after
// the dash in the logged warning.
struct BadFont {
    const char* label;
    const char* from;
    const char* to;
    const char* reason;
};

// Each row should trip exactly the check it names. 'size checked before name' breaks both
// attributes to fix the order of the checks, and the two index rows sit just outside the accepted
// range of -1 to 255. A width of 9 is one more than the cell's 8, which the good font uses for
// 'B'.
const BadFont BAD_FONTS[] = {
    {"root name", "<font name", "<fonts name", "Root tag had name 'fonts' instead of 'font'"},
    {"size zero", "size=\"12\"", "size=\"0\"",
     "Font size greater than zero must be given as attribute to the font tag"},
    {"size not a number", "size=\"12\"", "size=\"big\"",
     "Font size greater than zero must be given as attribute to the font tag"},
    {"size checked before name", "name=\"Test Face\" size=\"12\"", "name=\"\" size=\"-1\"",
     "Font size greater than zero must be given as attribute to the font tag"},
    {"empty name", "name=\"Test Face\"", "name=\"\"",
     "Non-empty font name must be given as attribute to the font tag"},
    {"no texture", "<texture src", "<textures src", "'texture' element not found"},
    {"empty src", "src=\"ovtest_glyphs.tga\"", "src=\"\"",
     "A 'src' attribute with non-empty value must be given in the texture element"},
    {"cell width zero", "cellWidth=\"8\"", "cellWidth=\"0\"",
     "A 'cellWidth' attribute with value greater than zero must be given in the texture element"},
    {"cells per row missing", " cellsPerRow=\"4\"", "",
     "A 'cellsPerRow' attribute with value greater than zero must be given in the texture element"},
    {"colour value", "rgb(200,10,20)", "hsv(1,2,3)", "Color value 'hsv(1,2,3)' not recognized"},
    {"no characters", "<characters>", "<letters>", "A container element 'characters' must be supplied"},
    {"id of two characters", "id=\"A\"", "id=\"AB\"", "Id value must be exactly one character"},
    {"empty id", "id=\"A\"", "id=\"\"", "Id value must be exactly one character"},
    {"index above 255", "textureIndex=\"5\"", "textureIndex=\"256\"", "Invalid texture index"},
    {"index below -1", "textureIndex=\"5\"", "textureIndex=\"-2\"", "Invalid texture index"},
    {"width zero", "width=\"7\"", "width=\"0\"", "Width must be greater than zero and less than cell width"},
    {"width past the cell", "width=\"7\"", "width=\"9\"",
     "Width must be greater than zero and less than cell width"},
};

// A spoiled file must log two lines, the warning with its reason and then the failure, and must
// leave no font selected.
TEST_F(Fonts, EachBadFileLogsItsReasonThenTheFailure) {
    int n = 0;
    for (const BadFont& bad : BAD_FONTS) {
        std::string xml = replaced(GOOD_FONT, bad.from, bad.to);
        // The closing tag has to be renamed along with the opening one, here and for the root
        // below. Otherwise the XML is no longer well formed and the parser's error would hide the
        // reason under test.
        if (std::string(bad.from) == "<characters>")
            xml = replaced(xml, "</characters>", "</letters>");
        if (std::string(bad.from) == "<font name")
            xml = replaced(xml, "</font>", "</fonts>");
        // Every case needs a name of its own, since a failed name stays failed in the cache and
        // would neither be parsed nor logged again.
        const std::string name = "bad" + std::to_string(n++);
        const size_t before = logLines().size();
        EXPECT_FALSE(selectWith(name, xml)) << bad.label;
        EXPECT_EQ(fm->currentFont, nullptr) << bad.label;
        std::vector<std::string> lines = logLines();
        // The log keeps the lines of the earlier cases, so those are dropped before comparing.
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
        EXPECT_EQ(lines, (std::vector<std::string>{"WARNING: Failed to parse font file '" + base + name +
                                                       ".xml' - " + bad.reason,
                                                   "Failed to load font '" + name + "'"}))
            << bad.label;
    }
}

// Advance widths are kept in eight bits: a glyph of 256 would wrap to an
// invisible glyph with no advance, so widths are bounded at load. Cells may be
// as wide as the file says: they only place the glyphs on the texture.
TEST_F(Fonts, WideGlyphsKeepTheirWidthOrFailTheLoad) {
    // In the two failing rows the glyph fits its cell, so the cell-width check passes and the 255
    // limit alone rejects it. 4097 and the largest int show that the cell width has no such bound.
    const struct {
        int cellWidth;
        int width;
        std::string reason; // empty: the font loads
    } cases[] = {
        {255, 255, ""},
        {4096, 255, ""},
        {300, 256, "Width must be at most 255"},
        {1000, 512, "Width must be at most 255"},
        {4097, 7, ""},
        {2147483647, 255, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string label =
            "cell " + std::to_string(c.cellWidth) + ", glyph " + std::to_string(c.width);
        // The second swap can't hit cellWidth, whose W is upper case; it finds the entry of 'A'.
        // 'B' keeps its width of 8, which the sums below rely on.
        const std::string xml = replaced(
            replaced(GOOD_FONT, "cellWidth=\"8\"", "cellWidth=\"" + std::to_string(c.cellWidth) + "\""),
            "width=\"7\"", "width=\"" + std::to_string(c.width) + "\"");
        const std::string name = "wide" + std::to_string(n++);
        const size_t before = logLines().size();
        const bool loaded = selectWith(name, xml);
        EXPECT_EQ(loaded, c.reason.empty()) << label;
        if (!c.reason.empty()) {
            std::vector<std::string> lines = logLines();
            lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
            EXPECT_EQ(lines, (std::vector<std::string>{"WARNING: Failed to parse font file '" + base + name +
                                                           ".xml' - " + c.reason,
                                                       "Failed to load font '" + name + "'"}))
                << label;
            continue;
        }
        // The mismatch is already recorded above. Going on would dereference a null currentFont.
        if (!loaded)
            continue;
        EXPECT_EQ(fm->glyphAdvance('A', 0), c.width) << label;
        // The sum shows that the width survived its eight-bit storage: 255 + 8 = 263.
        EXPECT_EQ(fm->textWidth("AB"), c.width + 8) << label;
        fm->drawText(0, 0, "AB");
        Font* f = fm->currentFont;
        // Guards the indexing below. Both glyphs are on screen, as 'B' starts at 255 at most and
        // the back buffer is 1024 wide.
        ASSERT_EQ(f->batchVertices.count, 8) << label;
        // Vertices 0 and 1 are the top corners of 'A', so their distance is the drawn width.
        EXPECT_EQ(f->batchVertices[1].x - f->batchVertices[0].x, static_cast<float>(c.width)) << label;
        EXPECT_EQ(f->batchVertices[4].x, static_cast<float>(c.width)) << label << ": B after A";
        // B's cell lies one cell to the right of A's.
        EXPECT_EQ(f->batchVertices[4].u, static_cast<float>(c.cellWidth) / 64.0f + 0.5f / 64.0f) << label;
        // Even the largest cell width stays finite here: 2147483647 / 64 is about 33.5 million.
        for (const ScreenVertex& v : f->batchVertices)
            EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v)) << label;
        f->batchVertices.count = 0;
        f->batchIndices.count = 0;
    }
}

TEST_F(Fonts, SelfClosedCharactersIsNoContainer) {
    size_t from = GOOD_FONT.find("  <characters>");
    // 13 is the length of the closing tag, so `to` points just past it and the rest of the file,
    // with the font's end tag, is kept.
    size_t to = GOOD_FONT.find("</characters>") + 13;
    std::string xml = GOOD_FONT.substr(0, from) + "  <characters/>" + GOOD_FONT.substr(to);
    EXPECT_FALSE(selectWith("selfclosed", xml));
    EXPECT_EQ(logLines().front(), "WARNING: Failed to parse font file '" + base +
                                      "selfclosed.xml' - A container element 'characters' must be supplied");
}

// Asks the XML parser itself for its message first, so the expected log line follows the parser's
// wording instead of repeating it here.
TEST_F(Fonts, ParserErrorIsReportedWithItsMessage) {
    const std::string xml = "<?xml version=\"1.0\"?>\n" + GOOD_FONT;
    std::string message;
    InStream bytes(xml.data(), static_cast<u32>(xml.size()));
    try {
        // The delete frees the document should the parser accept the text; the assertion below
        // then stops the test, as there is no message to compare.
        delete XML::Parser::instance()->parse(bytes, nullptr);
    } catch (const XML::Exception& e) {
        message = e.message;
    }
    ASSERT_FALSE(message.empty()) << "the parser takes no prolog";
    EXPECT_FALSE(selectWith("prolog", xml));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"WARNING: Failed to parse font file '" + base +
                                                        "prolog.xml' - XML exception: " + message,
                                                    "Failed to load font 'prolog'"}));
}

TEST_F(Fonts, MissingFileFailsOnceWithoutAParseAndStaysFailed) {
    EXPECT_FALSE(fm->selectFont("nosuchfont"));
    // A single line: with no file to read there is no parse and so no warning with a reason.
    EXPECT_EQ(logLines(), std::vector<std::string>{"Failed to load font 'nosuchfont'"});
    addFile("nosuchfont.xml", GOOD_FONT);
    EXPECT_FALSE(fm->selectFont("nosuchfont")) << "a failed name stays failed";
    EXPECT_EQ(logLines().size(), 1u);
    // Starts from a non-null value that no real font has, so the check can tell a stored null from
    // a find that left the variable alone.
    Font* cached = reinterpret_cast<Font*>(1);
    ASSERT_TRUE(fm->fonts.find("nosuchfont", cached));
    EXPECT_EQ(cached, nullptr);
}

// Without a current font, measuring gives 0 and drawing is a no-op; neither may fall back on the
// font selected before.
TEST_F(Fonts, EmptyNameLeavesNoCurrentFontAndTextDoesNothing) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    EXPECT_FALSE(fm->selectFont(""));
    EXPECT_EQ(fm->currentFont, nullptr);
    EXPECT_EQ(fm->lineHeight(), 0);
    EXPECT_EQ(fm->textWidth("AB"), 0);
    EXPECT_EQ(fm->glyphAdvance('A', 0), 0);
    fm->drawText(0, 0, "AB");
    drawTextf(fm, 0, 0, "%s", "AB");
    Font* f = nullptr;
    // The earlier font is still cached, so its batch can be checked for text that went to it by
    // mistake.
    ASSERT_TRUE(fm->fonts.find("ovtest", f));
    EXPECT_EQ(f->batchVertices.count, 0);
}

// A handle is the address of a Font pointer that callers may keep. It has to stay valid while the
// cache grows, and asking for one mustn't change the selected font.
TEST_F(Fonts, HandlesStayAndLeaveTheCurrentFont) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    Font* current = fm->currentFont;
    addFile("other.xml", replaced(GOOD_FONT, "size=\"12\"", "size=\"20\""));
    Font** h = fm->getFontHandle("other");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(*h, nullptr);
    EXPECT_EQ((*h)->size, 20);
    EXPECT_EQ(fm->currentFont, current) << "the current font is restored";
    EXPECT_EQ(fm->getFontHandle("other"), h);
    Font** missing = fm->getFontHandle("missingfont");
    // A font that fails to load still gets a handle, but one that points to null. Callers have to
    // test the pointer behind the handle, not the handle.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(*missing, nullptr);
    EXPECT_EQ(fm->currentFont, current);
    // Many more handles grow the table; the first ones keep their place.
    for (int i = 0; i < 400; ++i)
        fm->getFontHandle("missing" + std::to_string(i));
    EXPECT_EQ(fm->getFontHandle("other"), h);
    EXPECT_EQ((*h)->size, 20);
    // A cached font gives its handle without logging again.
    const size_t lines = logLines().size();
    Font** cachedHandle = fm->getFontHandle("ovtest");
    EXPECT_EQ(*cachedHandle, current);
    EXPECT_EQ(logLines().size(), lines);
}

// setColor resolves the name at once in the current font and stores the result in fm->color, so it
// needs a font to be selected first.
TEST_F(Fonts, ColourComesFromTheCurrentFontOnly) {
    fm->setColor("red");
    EXPECT_EQ(fm->color, 0u) << "no current font: nothing changes";
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    fm->drawText(0, 0, "A");
    EXPECT_EQ(fm->currentFont->batchVertices[0].diffuse, 0u) << "text drawn before any colour is 0";
    fm->setColor("red");
    EXPECT_EQ(fm->color, 0xFFC90B15u);
    // An unknown name replaces the red with white; it doesn't leave the previous colour in place.
    fm->setColor("unknown");
    EXPECT_EQ(fm->color, 0xFFFFFFFFu);
}

// One call of glyphAdvance: the character, the pen's distance from the start of the text, the tab
// width in spaces and the advance expected.
struct Advance {
    char c;
    int x;
    int tabWidth;
    int want;
};

TEST_F(Fonts, GlyphAdvancesAndTabStops) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    // With w = space width * tab width, a tab advances w - x % w. At x = 13, w = 12 this is 12 - 1
    // = 11; at x = -5 the remainder is -5, giving 17. A w of 0 must be caught before the remainder
    // is taken. Other characters ignore x.
    const Advance cases[] = {
        {'\t', 0, 2, 12},  // space width 6, a stop every 12
        {'\t', 13, 2, 11}, // to the stop at 24
        {'\t', 12, 2, 12}, // strictly after x
        {'\t', -5, 2, 17}, // the truncating remainder: between w and 2w
        {'\t', 5, 3, 13},  // stops every 18
        {'\t', 7, 0, 0},   // no tab stops: no advance
        {'A', 100, 2, 7},  {'C', 0, 2, 0}, {static_cast<char>(0xE9), 0, 2, 5},
    };
    for (const Advance& a : cases) {
        fm->tabWidth = a.tabWidth;
        EXPECT_EQ(fm->glyphAdvance(a.c, a.x), a.want)
            << int(a.c) << " at " << a.x << " tab width " << a.tabWidth;
    }
}

TEST_F(Fonts, TabWithoutASpaceInTheFontAdvancesNothing) {
    ASSERT_TRUE(
        selectWith("nospace", replaced(GOOD_FONT, "<char id=\" \" textureIndex=\"-1\" width=\"6\"/>", "")));
    // The missing space has width 0, so the distance between stops is 0 as well, whatever the tab
    // width is.
    EXPECT_EQ(fm->glyphAdvance('\t', 3), 0);
    // 7 + 0 + 8.
    EXPECT_EQ(fm->textWidth("A\tB"), 15);
    fm->drawText(0, 0, "\tA");
    EXPECT_EQ(glyphXs(), std::vector<float>{0.0f});
}

TEST_F(Fonts, TextWidthOfPrefixes) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    struct {
        const char* s;
        // -1 measures the whole string, other negative lengths measure nothing, and a length past
        // the end is cut to it.
        int length;
        // Tabs depend on the width so far: "A\t" is 7 + 5 = 12, "AAB\t" is 22 + 2 = 24, and "\tA"
        // is 12 + 7 = 19.
        int want;
    } cases[] = {
        {"AB", -1, 15}, {"AB", 1, 7},    {"AB", 0, 0},      {"AB", -2, 0},   {"AB", 9, 15},
        {"", -1, 0},    {"A\t", -1, 12}, {"AAB\t", -1, 24}, {"\tA", -1, 19},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fm->textWidth(c.s, c.length), c.want) << '"' << c.s << "\" " << c.length;
}

TEST_F(Fonts, AlignmentShiftsByTheWholeTextWidth) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    // "ABA" is 22 wide; "AB A" 28.
    struct {
        TextAlignment alignment;
        const char* s;
        // Indices of the first and last character to draw, both inclusive; a last of -1 means the
        // end of the text.
        int first, last;
        // Expected pens. Centring "ABA" at 100 shifts by 22 / 2 = 11 to 89, and right alignment by
        // the full 22 to 78; from there each glyph adds its advance.
        std::vector<float> xs;
    } cases[] = {
        {ALIGN_LEFT, "ABA", 0, -1, {100, 107, 115}},
        {ALIGN_CENTER, "ABA", 0, -1, {89, 96, 104}},
        {ALIGN_RIGHT, "ABA", 0, -1, {78, 85, 93}},
        {ALIGN_CENTER, "AB A", 0, -1, {86, 93, 101, 107}}, // the space's quad samples no cell
        {ALIGN_CENTER, "A", 0, -1, {97}},                  // 7 / 2 rounds toward zero
        {ALIGN_RIGHT, "ABA", 1, 1, {78}},                  // measured whole, drawn from the pen's start
        {ALIGN_LEFT, "ABA", 1, 40, {100, 108}},            // last cut to the end
        {ALIGN_LEFT, "ABA", -3, 0, {100}},                 // first before the text starts at it
        {ALIGN_LEFT, "ABA", 2, 1, {}},
        {ALIGN_LEFT, "ABA", 5, -1, {}},
        {ALIGN_LEFT, "", 0, -1, {}},
    };
    for (const auto& c : cases) {
        fm->alignment = c.alignment;
        fm->drawText(100, 50, c.s, c.first, c.last);
        EXPECT_EQ(glyphXs(), c.xs) << '"' << c.s << "\" alignment " << c.alignment << " " << c.first << ".."
                                   << c.last;
        // The cases share one font, so glyphXs() would otherwise report the glyphs of earlier
        // cases too.
        fm->currentFont->batchVertices.count = 0;
        fm->currentFont->batchIndices.count = 0;
    }
}

TEST_F(Fonts, TabStopsUnderCentringCountFromTheUnshiftedX) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    // "A\tB" is 7 + 5 + 8 = 20 wide, so the pen starts 10 left of x. The tab is
    // measured at pen - x = -3: 12 - (-3 % 12) = 15, landing 12 right of x.
    fm->alignment = ALIGN_CENTER;
    fm->drawText(200, 0, "A\tB");
    // 'A' moves the pen from 190 to 197 and the tab's 15 takes it to 212. The width used for
    // centring counted the tab as 5, because measuring starts at 0 and not at -10.
    EXPECT_EQ(glyphXs(), (std::vector<float>{190, 212}));
}

TEST_F(Fonts, GlyphQuadGeometryColourAndIndices) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    fm->setColor("red");
    fm->drawText(10, 20, "A");
    fm->setColor("white");
    fm->drawText(30, 40, "B");
    Font* f = fm->currentFont;
    ASSERT_EQ(f->batchVertices.count, 8);
    // Quads are as wide as the glyph, 7 or 8, and as high as the cell, 10, which is less than the
    // line height of 12.
    const float pos[8][2] = {{10, 20}, {17, 20}, {10, 30}, {17, 30}, {30, 40}, {38, 40}, {30, 50}, {38, 50}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f->batchVertices[i].x, pos[i][0]) << i;
        EXPECT_EQ(f->batchVertices[i].y, pos[i][1]) << i;
        EXPECT_EQ(f->batchVertices[i].z, 0.0f);
        // Changing the colour between two draws leaves vertices already in the batch as they were.
        EXPECT_EQ(f->batchVertices[i].diffuse, i < 4 ? 0xFFC90B15u : 0xFFFFFFFFu)
            << "colour sampled per glyph";
        EXPECT_EQ(f->batchVertices[i].u, f->glyphVertices[i < 4 ? 65 : 66][i % 4].u); // 'A', 'B'
    }
    // Two triangles per glyph, 0,1,2 and 2,1,3, sharing the diagonal; the second glyph's indices
    // are the same plus 4.
    const std::vector<u16> want = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_EQ(std::vector<u16>(f->batchIndices.begin(), f->batchIndices.end()), want);
}

// Text waits in the batch of its own font until flushAll, which draws each cached font's batch in
// one state meant for flat overlays.
TEST_F(Fonts, FlushDrawsOncePerFontInTheFlatState) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    Font* first = fm->currentFont;
    driver->sizes["second_glyphs.tga"] = {32.0f, 32.0f};
    ASSERT_TRUE(selectWith("second", replaced(GOOD_FONT, "ovtest_glyphs.tga", "second_glyphs.tga")));
    Font* second = fm->currentFont;
    // Goes to 'second', which is current at this point. The later draws go to 'ovtest', so both
    // batches are pending together.
    fm->drawText(0, 0, "AB");
    fm->selectFont("ovtest");
    fm->drawText(0, 0, "A");
    fm->drawText(0, 20, "BB");
    fm->alignment = ALIGN_RIGHT;
    // The state is set to the opposite of what the flush needs, so the values recorded below must
    // come from the flush itself.
    driver->blending = false;
    driver->zBufferType = ZBUFFER_ON;
    driver->fogMode = FOG_FIXED_FUNCTION;
    const int capacity = first->batchVertices.capacity;

    fm->flushAll();
    ASSERT_EQ(driver->draws.size(), 2u);
    // In the cache's order, whatever the order of drawing.
    std::vector<Font*> order;
    for (auto it = fm->fonts.iterate(); it.isValid(); it.next())
        order.push_back(it.value());
    for (size_t i = 0; i < 2; ++i) {
        const overlaytest::RecordedDraw& d = driver->draws[i];
        Font* f = order[i];
        EXPECT_EQ(d.kind, "indexed");
        EXPECT_EQ(d.texture, driver->textureFor(f->textureSrc));
        // 'ovtest' holds "A" and "BB", three glyphs with 4 vertices and 6 indices each: 12 and 18.
        // 'second' holds two glyphs: 8 and 12.
        EXPECT_EQ(d.vertices.size(), f == first ? 12u : 8u);
        EXPECT_EQ(d.indices.size(), f == first ? 18u : 12u);
        EXPECT_TRUE(d.blending);
        EXPECT_EQ(d.zBufferType, ZBUFFER_OFF);
        EXPECT_EQ(d.fogMode, FOG_OFF);
        EXPECT_EQ(d.filter, FILTER_POINT);
        EXPECT_FALSE(d.lighting);
    }
    EXPECT_EQ(first->batchVertices.count, 0);
    EXPECT_EQ(first->batchIndices.count, 0);
    EXPECT_EQ(second->batchVertices.count, 0);
    EXPECT_EQ(first->batchVertices.capacity, capacity) << "the storage stays";
    // The flush puts the alignment back to left, unlike the settings that stay.
    EXPECT_EQ(fm->alignment, ALIGN_LEFT);
    EXPECT_EQ(fm->currentFont, first) << "the font, colour and tab width stay";

    // Text drawn after a flush starts a fresh batch.
    fm->drawText(0, 0, "A");
    driver->draws.clear();
    fm->flushAll();
    // Still one draw per cached font, although 'second' has nothing pending; its draw carries no
    // vertices.
    ASSERT_EQ(driver->draws.size(), 2u);
    size_t drawn = 0;
    for (const auto& d : driver->draws)
        drawn += d.vertices.size();
    // Just the one new glyph: nothing from the first flush is sent again.
    EXPECT_EQ(drawn, 4u);
}

// In this mode drawText flushes by itself, and the alignment is reset with it, so it has to be set
// again before each text that isn't left-aligned.
TEST_F(Fonts, FlushEachDrawSendsEveryTextAtOnce) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    fm->flushEachDraw = true;
    fm->alignment = ALIGN_CENTER;
    fm->drawText(100, 0, "AB");
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].vertices.size(), 8u);
    EXPECT_EQ(fm->alignment, ALIGN_LEFT);
}

TEST_F(Fonts, BatchPastSixteenBitIndicesIsDrawnInRuns) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    // 16,385 glyphs: one more than 65,536 vertices hold, on a back buffer
    // wide enough to show them all.
    driver->width = 16385 * 7;
    fm->drawText(0, 0, std::string(16385, 'A'));
    fm->flushAll();
    ASSERT_EQ(driver->draws.size(), 2u);
    const auto& a = driver->draws[0];
    const auto& b = driver->draws[1];
    // 16384 * 4 vertices is the most that 16-bit indices 0 to 65535 can address; with 6 indices
    // per glyph that makes 98304.
    EXPECT_EQ(a.vertices.size(), 65536u);
    EXPECT_EQ(a.indices.size(), 98304u);
    EXPECT_EQ(b.vertices.size(), 4u);
    // The second run counts its vertices from 0 again, so its indices restart as well.
    EXPECT_EQ(b.indices, (std::vector<u16>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(b.vertices[0].x, 16384.0f * 7.0f) << "the last glyph, where the pen put it";
    for (size_t i = 0; i < a.indices.size(); ++i)
        ASSERT_LT(a.indices[i], a.vertices.size()) << i;
    EXPECT_EQ(a.indices[a.indices.size() - 1], 65535);
}

// Formats into text of bounded length: what goes beyond 1024 characters is dropped and the rest is
// drawn as usual.
TEST_F(Fonts, FormattedTextIsCutAt1024Characters) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    drawTextf(fm, 5, 6, "%s%d", "AB", 7);
    EXPECT_EQ(glyphXs(), (std::vector<float>{5, 12})) << "'7' has no glyph";
    fm->currentFont->batchVertices.count = 0;
    // The back buffer is widened so that the count below reflects the cut of the text and not
    // glyphs skipped past the right edge.
    driver->width = 3000 * 7; // every glyph of the text would show
    drawTextf(fm, 0, 0, "%s", std::string(3000, 'A').c_str());
    EXPECT_EQ(fm->currentFont->batchVertices.count, 1024 * 4);
}

// A glyph is built only when its quad reaches into the back buffer (1024 x
// 768 here); 'A' is 7 wide and its cell 10 high. Text past the right edge
// is not even measured: the pen only moves right.
TEST_F(Fonts, OnlyGlyphsReachingTheBackBufferAreBuilt) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    struct {
        const char* name;
        TextAlignment alignment;
        int x, y;
        std::string s;
        // Pens of the glyphs that are kept. Right-aligned "AAA" at 3 starts at 3 - 21 = -18, and
        // of -18, -11 and -4 only the last reaches past x = 0. With the tab from 1013, the second
        // 'A' would start at 1020 + 5 = 1025, beyond the edge.
        std::vector<float> xs;
    } cases[] = {
        {"inside", ALIGN_LEFT, 100, 50, "AB", {100, 107}},
        {"the last column still shows", ALIGN_LEFT, 1017, 0, "AAA", {1017}},
        {"one pixel into the last column", ALIGN_LEFT, 1023, 0, "AA", {1023}},
        {"at the right edge", ALIGN_LEFT, 1024, 0, "A", {}},
        {"ending at the left edge", ALIGN_LEFT, -7, 0, "AA", {0}},
        {"one pixel over the left edge", ALIGN_LEFT, -6, 0, "A", {-6}},
        {"right-aligned off the left", ALIGN_RIGHT, 3, 0, "AAA", {-4}},
        {"centred over the right edge", ALIGN_CENTER, 1024, 0, "AAAA", {1010, 1017}},
        {"a tab carries the pen past the edge", ALIGN_LEFT, 1013, 0, "A\tA", {1013}},
        {"a tab stop inside", ALIGN_LEFT, 1000, 0, "A\tA", {1000, 1012}},
        {"the cell ends at the top", ALIGN_LEFT, 0, -10, "A", {}},
        {"one row over the top", ALIGN_LEFT, 0, -9, "A", {0}},
        {"the last row", ALIGN_LEFT, 0, 767, "A", {0}},
        {"below the bottom", ALIGN_LEFT, 0, 768, "A", {}},
        {"far off", ALIGN_LEFT, 2000000000, -2000000000, "AB", {}},
    };
    for (const auto& c : cases) {
        fm->alignment = c.alignment;
        // The counter runs on across draws, so each case compares the difference.
        const u64 built = fm->glyphsBuilt;
        fm->drawText(c.x, c.y, c.s);
        EXPECT_EQ(glyphXs(), c.xs) << c.name;
        EXPECT_EQ(fm->glyphsBuilt - built, c.xs.size()) << c.name;
        fm->currentFont->batchVertices.count = 0;
        fm->currentFont->batchIndices.count = 0;
    }

    // A word of a million characters costs what one row of the screen holds.
    const std::string word(1000000, 'B');
    const u64 built = fm->glyphsBuilt;
    const u64 measured = fm->advancesMeasured;
    // Relies on the left alignment kept from the last case: any other alignment needs the width of
    // the whole word, and all million characters would be measured.
    fm->drawText(0, 0, word);
    EXPECT_EQ(fm->glyphsBuilt - built, 128u) << "1024 / 8";
    EXPECT_EQ(fm->currentFont->batchVertices.count, 128 * 4);
    EXPECT_LE(fm->advancesMeasured - measured, 128u);
    fm->currentFont->batchVertices.count = 0;
    fm->currentFont->batchIndices.count = 0;
    // Below the screen nothing of it is built or measured.
    fm->drawText(0, 5000, word);
    // `built` and `measured` aren't read anew, so unchanged totals show that this draw added
    // nothing.
    EXPECT_EQ(fm->glyphsBuilt - built, 128u);
    EXPECT_LE(fm->advancesMeasured - measured, 128u);
}

TEST_F(Fonts, DrawTextAtTruncatesTowardZero) {
    ASSERT_TRUE(selectWith("ovtest", GOOD_FONT));
    // Rounding down would give -3 for the first value. At -2 the 7-wide 'A' still reaches into the
    // back buffer, so its quad is built and can be checked.
    const float pos[2] = {-2.7f, 9.9f};
    fm->drawTextAt(pos, "A", 0, -1);
    EXPECT_EQ(fm->currentFont->batchVertices[0].x, -2.0f);
    EXPECT_EQ(fm->currentFont->batchVertices[0].y, 9.0f);
}

} // namespace
