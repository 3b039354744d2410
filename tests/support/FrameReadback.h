// Reading what the headless device drew back into memory, for tests that
// check pixels, and keeping a frame as a PNG file to look at.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "graphics/Dx9Driver.h"

namespace testsupport {

// What a single-pixel read gives when the surface cannot be locked; no read
// that succeeds gives it (the alpha byte is always cleared).
constexpr u32 UNREADABLE_PIXEL = 0xDEADBEEF;

// The whole surface, 0x00RRGGBB row by row; empty when it cannot be locked.
std::vector<u32> readSurface(IDirect3DSurface9* surface, int width, int height);

// The driver's back buffer as drawn so far (call between endScene and
// present), 0x00RRGGBB row by row; empty when it cannot be locked.
std::vector<u32> readBackBuffer(Dx9Driver* driver);

// Back-buffer pixel (x, y) as 0x00RRGGBB, or UNREADABLE_PIXEL.
u32 backBufferPixel(Dx9Driver* driver, int x, int y);

// Inside a scene: clears to `background` and draws `texture` unfiltered
// over the back buffer's rectangle (0, 0)-(width, height), as the screens
// show the video texture.
void drawTextureOver(Dx9Driver* driver, GfxTexture* texture, float width, float height,
                     const Color& background);

// Writes 0x00RRGGBB pixels as an RGB PNG file. False when nothing was
// written (no pixels, no PNG writer in this build, or the file failed).
bool writePng(const std::string& path, const std::vector<u32>& pixels, int width, int height);

} // namespace testsupport
