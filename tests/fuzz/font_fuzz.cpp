// Font files are outside data: whatever the bytes, loading ends cleanly, and a
// font that loads has finite glyph quads whose batches index only their own
// vertices when drawn.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/Stream.h"
#include "overlay/Font.h"
#include "overlay/FontManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/shell/FakeGfxDriver.h"

namespace {

// The target's own checks, over every index of a batch and every glyph of a
// font: untraced, as nothing in them steers the fuzzer.
ZOLT_FUZZ_UNTRACED bool indicesInRange(const u16* indices, int indexCount, int vertexCount) {
    for (int i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

// Widths within the cell and finite texture coordinates.
ZOLT_FUZZ_UNTRACED bool glyphsSound(const Font& font) {
    for (int c = 0; c < 256; ++c) {
        if (font.glyphWidth[c] > font.cellWidth)
            return false;
        for (int corner = 0; corner < 4; ++corner) {
            const ScreenVertex& v = font.glyphVertices[c][corner];
            if (!std::isfinite(v.u) || !std::isfinite(v.v))
                return false;
        }
    }
    return true;
}

// Odd-sized inputs see a glyph texture the driver could not load.
class SizedDriver : public inputtest::FakeGfxDriver {
  public:
    SizedDriver() : FakeGfxDriver(640, 480) {}
    TextureSize getTextureSize(const std::string&) override {
        TextureSize s;
        if (!missing) {
            s.width = 256.0f;
            s.height = 128.0f;
        }
        return s;
    }
    bool drawIndexedTriangleList(const ScreenVertex*, int vertexCount, const u16* indices,
                                 int indexCount) override {
        if (!indicesInRange(indices, indexCount, vertexCount))
            std::abort();
        return true;
    }
    bool missing = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static SizedDriver* driver = new SizedDriver();
    globalGfxDriver = driver;
    driver->missing = (size & 1) != 0;

    fuzzsupport::InputStream stream(data, size);
    // On the stack: a font is a block of some 30 kB, which the allocator
    // would fill and quarantine anew for every input.
    Font fontOnStack;
    Font* font = &fontOnStack;
    if (font->load(&stream)) {
        if (font->size < 1 || font->cellWidth < 1 || font->cellsPerRow < 1 || font->name.empty() ||
            font->textureSrc.empty())
            std::abort();
        if (!glyphsSound(*font))
            std::abort();
        for (int c = 0; c < 256; ++c) {
            const float pos[2] = {static_cast<float>(c), 0.0f};
            font->addGlyph(pos, static_cast<char>(c));
        }
        font->flushBatch();
        if (font->batchVertices.count != 0 || font->batchIndices.count != 0)
            std::abort();
    }
    return 0;
}
