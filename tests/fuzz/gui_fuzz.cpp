// Screen descriptions are outside data: whatever the bytes, loading ends
// cleanly, every element lands in its array, the accept bytes stay inside the
// player's slots, and the loaded screen draws, hit-tests and queues its texts
// without touching anything beyond its own records.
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
    }
    return dir;
}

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
    for (int i = 0; i < gui.texts.count; ++i)
        check(!gui.texts[i].font.empty());

    gui.render();
    FontManager::instance()->flushAll();
    const double corners[][3] = {{0, 0, 0}, {400, 300, 0}, {799, 599, 0}, {-5, 1e30, 0}};
    for (const double* p : corners) {
        globalInputDriver->setMousePosition(p);
        HotZone* zone = gui.hotZoneUnderMouse();
        check(!zone || (zone >= &gui.slots[0] && zone < &gui.slots[0] + gui.slots.count));
        gui.elementNameUnderMouse();
    }
    return 0;
}
