// Screen descriptions are outside data: whatever the bytes, loading ends
// cleanly, every element lands in its array, the accept bytes stay inside the
// player's slots, and the loaded screen draws, hit-tests and queues its texts
// without touching anything beyond its own records. Texts keep at most their
// bound in bytes, and with a font of one-pixel glyphs each builds at most a
// row of the back buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Config.h"
#include "frontend/Gui.h"
#include "overlay/FontManager.h"
#include "shell/HashTableInputDriver.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/shell/FakeGfxDriver.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

class StillInput : public HashTableInputDriver {
  public:
    bool acquireKeyboard() override { return true; }
    bool acquireMouse() override { return true; }
    bool unacquireKeyboard() override { return true; }
    bool unacquireMouse() override { return true; }
    bool poll(u32) override { return true; }
};

// Checks every strip it is given.
class StripDriver : public inputtest::FakeGfxDriver {
  public:
    StripDriver() : FakeGfxDriver(800, 600) {}
    bool drawTriangleStrip(const ScreenVertex* vertices, int count) override {
        check(count == 4);
        for (int i = 0; i < count; ++i)
            check(vertices[i].rhw == 1.0f && vertices[i].z == 0.0f);
        return true;
    }
};

std::string scratch() {
    static std::string dir;
    if (dir.empty()) {
        dir = fuzzsupport::scratchDir("zolt_fuzz_gui");
        globalConfig = new Config();
        globalConfig->setDefaults();
        globalConfig->basePath = dir;
        globalConfig->dataPath = dir + "uw1module";
        globalGfxDriver = new StripDriver();
        globalInputDriver = new StillInput();
        // The default font of texts: every printable character one pixel wide.
        std::string font = "<font name=\"one\" size=\"1\"><texture src=\"one.tga\" cellWidth=\"1\" "
                           "cellHeight=\"1\" cellsPerRow=\"16\"/><characters>";
        for (int c = 33; c < 127; ++c)
            if (c != '"' && c != '&' && c != '<')
                font +=
                    "<c id=\"" + std::string(1, static_cast<char>(c)) + "\" textureIndex=\"0\" width=\"1\"/>";
        font += "<c id=\" \" textureIndex=\"-1\" width=\"1\"/></characters></font>";
        fuzzsupport::writeScratchFile(dir + "font5x6p.xml", reinterpret_cast<const uint8_t*>(font.data()),
                                      font.size());
    }
    return dir;
}

// A glyph is built only while the pen, which moves at least its width, is
// inside the back buffer's width, and its one-pixel quad reaches past 0.
const u64 GLYPHS_PER_TEXT = 800 + 1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    const std::string path = scratch() + "screen.xml";
    fuzzsupport::writeScratchFile(path, data, size);

    Gui gui;
    gui.loadScreen(path);
    check(gui.images.count >= 0 && gui.regions.count >= 0 && gui.slots.count >= 0 && gui.texts.count >= 0);
    // Elements cost bytes of the file: a screen never holds more than it
    // could have spelt out.
    const int elements = gui.images.count + gui.regions.count + gui.slots.count + gui.texts.count;
    check(static_cast<size_t>(elements) <= size);
    check(elements <= Gui::MAX_ELEMENTS);
    for (int i = 0; i < gui.texts.count; ++i) {
        check(!gui.texts[i].font.empty());
        check(gui.texts[i].msg.size() <= static_cast<size_t>(Gui::MAX_TEXT_BYTES));
    }

    FontManager* fm = FontManager::instance();
    const u64 built = fm->glyphsBuilt;
    gui.render();
    // Texts in fonts other than the one written here may build wider glyphs
    // than a pixel, which only makes fewer.
    check(fm->glyphsBuilt - built <= static_cast<u64>(gui.texts.count) * GLYPHS_PER_TEXT);
    fm->flushAll();
    const double corners[][3] = {{0, 0, 0}, {400, 300, 0}, {799, 599, 0}, {-5, 1e30, 0}};
    for (const double* p : corners) {
        globalInputDriver->setMousePosition(p);
        HotZone* zone = gui.hotZoneUnderMouse();
        check(!zone || (zone >= &gui.slots[0] && zone < &gui.slots[0] + gui.slots.count));
        gui.elementNameUnderMouse();
    }
    return 0;
}
