// The demo module's fonts on the real (headless) device: they load cleanly,
// and text drawn through the driver lands in the frame where its alignment
// puts it, in its colour.
#include <algorithm>
#include <cstring>

#include "FrameReadback.h"
#include "overlay/Font.h"
#include "overlay/FontManager.h"
#include "program/RunEngine.h"
#include "tests/graphics/GfxTestSupport.h"

namespace {

// Draws text with the module's three fonts through the font manager and judges it by the pixels
// read back from the frame. The fixture sets the paths, starts the engine and keeps the font
// manager. Two tests select a font, draw between beginScene and endScene, flush, and read the
// frame before it is presented. The status line test puts a capturing device in the driver
// instead, because the message function presents by itself. The selected font, colour and
// alignment are shared state on the manager, and a flush puts the alignment back to left.
const char* const MODULE_FONTS[] = {"bookmanoldstyle-16", "arial-11", "font5x6p"};

using testsupport::readBackBuffer;

// Keeps each frame as it stands when it is presented.
class PresentCapture : public RecordingDevice {
  public:
    // In `driver(driver)` the outer name is the member and the inner one the parameter. The driver
    // is kept because readBackBuffer takes it, not the device.
    PresentCapture(IDirect3DDevice9* inner, Dx9Driver* driver) : RecordingDevice(inner), driver(driver) {}
    // The copy is taken before the call is passed on, since Direct3D need not keep the back
    // buffer's contents after a present.
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override {
        frames.push_back(readBackBuffer(driver));
        return RecordingDevice::Present(source, dest, window, dirty);
    }
    Dx9Driver* driver;
    std::vector<std::vector<u32>> frames;
};

class ModuleText : public gfxtest::DriverTest {
  protected:
    // The paths have to be in the config before start() runs. If start() fails, the assertion ends
    // SetUp and the test body is skipped, so no test runs with a null `fm`.
    void SetUp() override {
        DriverTest::SetUp();
        config->basePath = testsupport::binaryDir() + "/bin/";
        config->dataPath = testsupport::binaryDir() + "/bin/uw1module";
        ASSERT_TRUE(start());
        fm = FontManager::instance();
    }

    std::vector<u32> readFrame() { return readBackBuffer(driver); }

    FontManager* fm = nullptr;
};

TEST_F(ModuleText, AllThreeFontsLoadWithoutAWarning) {
    for (const char* name : MODULE_FONTS) {
        ASSERT_TRUE(fm->selectFont(name)) << name;
        Font* f = fm->currentFont;
        EXPECT_EQ(f->textureSrc, std::string(name) + "_glyphs.tga");
        TextureSize size = driver->getTextureSize(f->textureSrc);
        EXPECT_GT(size.width, 0.0f) << name;
        EXPECT_GT(size.height, 0.0f) << name;
        EXPECT_GT(fm->lineHeight(), 0) << name;
        for (char c = 'A'; c <= 'Z'; ++c)
            EXPECT_GT(f->glyphWidth[static_cast<unsigned char>(c)], 0) << name << " " << c;
        EXPECT_GT(f->glyphWidth[static_cast<unsigned char>(' ')], 0) << name;
        EXPECT_EQ(f->getNamedColor("white"), 0xFFFFFFFFu) << name;
    }
    std::vector<std::string> loaded;
    for (const std::string& line : logLines()) {
        // rfind with position 0 can match only at the start of the line, so these three are prefix
        // tests, while "Failed" is looked for anywhere in the line.
        EXPECT_NE(line.rfind("WARNING", 0), 0u) << line;
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        EXPECT_NE(line.rfind("Error", 0), 0u) << line;
        EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
        if (line.rfind("Loaded font ", 0) == 0)
            loaded.push_back(line);
    }
    // Comparing the whole list also fixes the order and the number of loads: a font loaded twice
    // would add a fourth line.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Loaded font 'bookmanoldstyle-16' successfully",
                                                "Loaded font 'arial-11' successfully",
                                                "Loaded font 'font5x6p' successfully"}));
}

struct Box {
    int x0, y0, x1, y1; // inclusive-exclusive
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

TEST_F(ModuleText, AlignedTextLandsInItsBoxesInItsColour) {
    for (const char* name : MODULE_FONTS) {
        ASSERT_TRUE(fm->selectFont(name)) << name;
        const std::string text = "HIH";
        // textWidth measures with the selected font, so the boxes are worked out again for each
        // font.
        const int width = fm->textWidth(text);
        const int cell = fm->currentFont->cellHeight;
        // The edge checks at the end allow 3 pixels on each side. In a text of 6 pixels or less
        // those allowances would span the whole box and prove little.
        ASSERT_GT(width, 6);
        // Left at x 40, centred on 160 and right-aligned to 280, one above
        // the other.
        const Box left{40, 20, 40 + width, 20 + cell};
        // The half is an integer and the full width is added back, so an odd width loses nothing:
        // 41 gives x 140 to 181.
        const Box centre{160 - width / 2, 90, 160 - width / 2 + width, 90 + cell};
        const Box right{280 - width, 160, 280, 160 + cell};

        ASSERT_TRUE(driver->beginScene());
        driver->clear(Color(0.0f, 0.0f, 0.0f, 255.0f), CLEAR_ALL);
        fm->setColor("white");
        fm->drawText(40, 20, text);
        // The first text is not flushed yet. It must still come out left-aligned and white, so
        // changing alignment and colour here may affect only later drawText calls.
        fm->alignment = ALIGN_CENTER;
        fm->setColor("red");
        fm->drawText(160, 90, text);
        fm->flushAll();
        EXPECT_EQ(fm->alignment, ALIGN_LEFT);
        // The flush has just reset the alignment, so it is set again for the third text.
        fm->alignment = ALIGN_RIGHT;
        fm->setColor("white");
        fm->drawText(280, 160, text);
        fm->flushAll();
        driver->endScene();
        std::vector<u32> frame = readFrame();
        driver->present();
        ASSERT_EQ(frame.size(), static_cast<size_t>(driver->width * driver->height));

        const Box boxes[] = {left, centre, right};
        int lit[3] = {0, 0, 0};
        // Start values beyond any real column: the first lit pixel replaces both. A text that
        // draws nothing keeps them and fails the edge checks too.
        int minX[3] = {1 << 20, 1 << 20, 1 << 20}, maxX[3] = {-1, -1, -1};
        for (int y = 0; y < driver->height; ++y)
            for (int x = 0; x < driver->width; ++x) {
                const u32 p = frame[static_cast<size_t>(y * driver->width + x)];
                // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is
                // ignored.
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Faint edge pixels do not count as ink: (31, 31, 31) sums to 93 and is skipped,
                // (32, 32, 32) sums to 96 and is checked.
                if (r + g + b < 96)
                    continue;
                // Stays -1 when no box holds the pixel. The boxes start 70 rows apart, so with
                // cells up to 70 high at most one can match.
                int in = -1;
                for (int i = 0; i < 3; ++i)
                    if (boxes[i].contains(x, y))
                        in = i;
                ASSERT_GE(in, 0) << name << ": ink outside every text box at (" << x << ", " << y << ")";
                ++lit[in];
                minX[in] = std::min(minX[in], x);
                maxX[in] = std::max(maxX[in], x);
                // Box 1 is the red text. (200, 40, 40) passes, while (200, 100, 100) fails because
                // 200 is not greater than 200.
                if (in == 1)
                    EXPECT_GT(r, 2 * g) << name << ": the centred text is red at (" << x << ", " << y << ")";
                else
                    EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 8)
                        << name << ": white (or grey at an edge) at (" << x << ", " << y << ")";
            }
        for (int i = 0; i < 3; ++i) {
            // Integer arithmetic from left to right: a cell height of 11 gives 33 / 2 = 16, so at
            // least 17 lit pixels are needed.
            EXPECT_GT(lit[i], 3 * cell / 2) << name << " text " << i;
            // The outer strokes of 'H' stand within a few pixels of the box
            // edges, so a shift by the alignment would show.
            EXPECT_LE(minX[i] - boxes[i].x0, 3) << name << " text " << i;
            // x1 is exclusive, so the last column of the box is x1 - 1.
            EXPECT_LE(boxes[i].x1 - 1 - maxX[i], 3) << name << " text " << i;
        }
    }
}

// Glyphs outside the back buffer are not built, and the frame is the one
// every glyph of the texts would have drawn: texts cut by every edge, each
// font, drawn once through drawText and once glyph by glyph at the pen
// positions drawText moves through.
TEST_F(ModuleText, TextsCutByTheEdgesDrawTheSameFrameWithFewerGlyphs) {
    const std::string text = "The quick brown fox jumps over the lazy dog, HIH again\tand again";
    struct Place {
        int x, y;
        TextAlignment alignment;
    };
    const int w = driver->width, h = driver->height;
    // Besides texts cut by one edge, the list has some starting just past the bottom or right
    // edge, one ending at x 25 so that most of it is off to the left, and one far away at -5000.
    const Place places[] = {
        {-37, 10, ALIGN_LEFT},        {w - 60, 30, ALIGN_LEFT},   {w / 2, -5, ALIGN_CENTER},
        {w / 2, h - 6, ALIGN_CENTER}, {40, h + 3, ALIGN_LEFT},    {w + 2, 60, ALIGN_LEFT},
        {25, 80, ALIGN_RIGHT},        {w + 90, 100, ALIGN_RIGHT}, {-5000, -3, ALIGN_LEFT}};
    // Uses EXPECT rather than ASSERT throughout, because a fatal assertion returns without a value
    // and this lambda returns a pair.
    auto draw = [&](bool everyGlyph) {
        EXPECT_TRUE(driver->beginScene());
        driver->clear(Color(0.0f, 0.0f, 0.0f, 255.0f), CLEAR_ALL);
        u64 glyphs = 0;
        for (const char* name : MODULE_FONTS) {
            EXPECT_TRUE(fm->selectFont(name)) << name;
            fm->setColor("white");
            Font* f = fm->currentFont;
            for (const Place& p : places) {
                fm->alignment = p.alignment;
                if (!everyGlyph) {
                    // glyphsBuilt is a running count, so the difference around the call gives the
                    // glyphs of this one text.
                    const u64 before = fm->glyphsBuilt;
                    fm->drawText(p.x, p.y, text);
                    glyphs += fm->glyphsBuilt - before;
                    continue;
                }
                // The pen as drawText moves it, every glyph added.
                float pen = static_cast<float>(p.x);
                // The width is halved as an integer before the conversion: 41 moves the pen by 20,
                // not 20.5. Half a pixel here could change the frame.
                if (p.alignment == ALIGN_CENTER)
                    pen -= static_cast<float>(fm->textWidth(text) / 2);
                else if (p.alignment == ALIGN_RIGHT)
                    pen -= static_cast<float>(fm->textWidth(text));
                for (char c : text) {
                    const float pos[2] = {pen, static_cast<float>(p.y)};
                    f->addGlyph(pos, c);
                    // Characters of zero width are passed to addGlyph as well but are left out of
                    // the count.
                    glyphs += f->glyphWidth[static_cast<unsigned char>(c)] > 0;
                    // The offset counts from p.x, not from the start of the text, so a centred
                    // text 100 wide begins at -50. It is passed because the advance may depend on
                    // it, as for the tab in this text.
                    pen += static_cast<float>(fm->glyphAdvance(c, static_cast<int>(pen - p.x)));
                }
            }
            // Between fonts: the alignment goes back to left at every flush.
            fm->flushAll();
        }
        driver->endScene();
        std::vector<u32> frame = readFrame();
        driver->present();
        return std::make_pair(frame, glyphs);
    };
    const auto every = draw(true);
    const auto clipped = draw(false);
    ASSERT_EQ(every.first.size(), static_cast<size_t>(w * h));
    int lit = 0;
    for (u32 p : every.first)
        lit += (p & 0x00FFFFFF) != 0;
    EXPECT_GT(lit, 1000) << "the texts show";
    // Whole 32-bit pixels are compared, top byte included, whereas the count above masks that byte
    // out.
    EXPECT_TRUE(every.first == clipped.first) << "the same picture";
    EXPECT_LT(clipped.second, every.second / 2) << "only the glyphs that show are built";
    // Zero would also satisfy the line above, so this rules out a clipped pass that builds
    // nothing.
    EXPECT_GT(clipped.second, 0u);
}

TEST_F(ModuleText, StatusLineIsWhiteTextAt25x25OnBlack) {
    // The capture wraps the device the driver holds now, so it is built before the driver is
    // pointed at it. The fixture's recorder follows, so that both use the same device.
    PresentCapture* capture = new PresentCapture(driver->device, driver);
    driver->device = capture;
    recorder = capture;
    globalFontManager = FontManager::instance();
    const std::string text = "Compressing texture 3 of 108 (planks.bmp)";
    showStatusMessage(text);
    // The message function must present exactly once, and the frame is the one captured at that
    // moment.
    ASSERT_EQ(capture->frames.size(), 1u);
    const std::vector<u32>& frame = capture->frames[0];
    ASSERT_EQ(frame.size(), static_cast<size_t>(driver->width * driver->height));

    ASSERT_NE(fm->currentFont, nullptr);
    EXPECT_EQ(fm->currentFont->textureSrc, "bookmanoldstyle-16_glyphs.tga");
    EXPECT_EQ(fm->color, 0xFFFFFFFFu) << "white stays selected";
    EXPECT_EQ(fm->alignment, ALIGN_LEFT);
    // The whole line fits the 320-pixel frame only in part; ink stays within
    // the line's box from (25, 25).
    const Box line{25, 25, 25 + fm->textWidth(text), 25 + fm->currentFont->cellHeight};
    int lit = 0, minX = 1 << 20, minY = 1 << 20;
    for (int y = 0; y < driver->height; ++y)
        for (int x = 0; x < driver->width; ++x) {
            const u32 p = frame[static_cast<size_t>(y * driver->width + x)];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Stricter than a brightness threshold: the faintest pixel counts as ink, and the
            // background must be zero in all 32 bits, top byte included.
            if (p == 0)
                continue;
            ASSERT_TRUE(line.contains(x, y)) << "ink outside the status line at (" << x << ", " << y << ")";
            EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 8) << "white at (" << x << ", " << y << ")";
            ++lit;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
        }
    EXPECT_GT(lit, 200);
    EXPECT_LE(minX - 25, 3) << "the 'C' starts at the line's left edge";
    EXPECT_LE(minY - 25, 8) << "capitals reach near the cell's top";
    // A second line reuses the cached font: no second load.
    showStatusMessage("again");
    size_t loads = 0;
    // Adds 1 for each line that equals the message exactly.
    for (const std::string& l : logLines())
        loads += l == "Loaded font 'bookmanoldstyle-16' successfully";
    EXPECT_EQ(loads, 1u);
    EXPECT_EQ(capture->frames.size(), 2u);
}

} // namespace
