/*
 * Copies surface pixels out through a read-only lock, writes them as a PNG when the build has the
 * writer, and draws a texture across the back buffer. Both readers take four bytes per pixel and
 * clear the top one, so colours compare without regard to alpha. Callers keep sizes and
 * coordinates inside the surface.
 */
#include "FrameReadback.h"

#include <cstring>

#ifdef ZOLT_TEST_HAVE_PNG
#include <stb/stb_image_write.h>
#endif

namespace testsupport {

std::vector<u32> readSurface(IDirect3DSurface9* surface, int width, int height) {
    std::vector<u32> pixels;
    D3DLOCKED_RECT locked;
    if (surface == nullptr || FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            u32 v;
            // Rows are Pitch bytes apart, which can be more than width * 4: with a Pitch of 4096,
            // pixel (2, 1) is at 4096 + 8 = 4104.
            std::memcpy(&v, static_cast<const u8*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            pixels.push_back(v & 0x00FFFFFF);
        }
    surface->UnlockRect();
    return pixels;
}

std::vector<u32> readBackBuffer(Dx9Driver* driver) {
    return readSurface(driver->backBuffer, driver->width, driver->height);
}

u32 backBufferPixel(Dx9Driver* driver, int x, int y) {
    D3DLOCKED_RECT locked;
    if (driver->backBuffer == nullptr ||
        FAILED(driver->backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return UNREADABLE_PIXEL;
    u32 v;
    std::memcpy(&v, static_cast<const u8*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    driver->backBuffer->UnlockRect();
    return v & 0x00FFFFFF;
}

bool writePng(const std::string& path, const std::vector<u32>& pixels, int width, int height) {
    // The count must match exactly, since the writer takes width * height pixels from the buffer.
    if (pixels.empty() || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
#ifdef ZOLT_TEST_HAVE_PNG
    std::vector<u8> rgb;
    rgb.reserve(pixels.size() * 3);
    for (u32 p : pixels) {
        rgb.push_back(static_cast<u8>(p >> 16));
        rgb.push_back(static_cast<u8>(p >> 8));
        rgb.push_back(static_cast<u8>(p));
    }
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
#else
    (void)path;
    return false;
#endif
}

void drawTextureOver(Dx9Driver* driver, GfxTexture* texture, float width, float height,
                     const Color& background) {
    // Comes before the settings below, which a later reset would undo.
    driver->resetState();
    driver->cullMode = CULL_NONE;
    driver->zBufferType = ZBUFFER_OFF;
    driver->samplerStages[0].texture = texture;
    driver->samplerStages[0].filter = FILTER_POINT;
    driver->dirty = true;
    driver->clear(background, CLEAR_ALL);
    const u32 white = 0xFFFFFFFF;
    // Strip order is top left, top right, bottom left, bottom right; the last two numbers run from
    // 0 to 1 with the corners, stretching the whole texture over the rectangle.
    ScreenVertex quad[4] = {{0, 0, 0.5f, 1, white, 0, 0, 0},
                            {width, 0, 0.5f, 1, white, 0, 1, 0},
                            {0, height, 0.5f, 1, white, 0, 0, 1},
                            {width, height, 0.5f, 1, white, 0, 1, 1}};
    driver->drawTriangleStrip(quad, 4);
}

} // namespace testsupport
