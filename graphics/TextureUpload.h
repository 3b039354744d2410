// A picture drawn on the CPU reaches a render-target texture in two steps:
// into a system-memory texture, then from there to the device's texture.
#pragma once

#include "graphics/GfxDriver.h"

// Both steps are always tried; either may fail (a texture that is missing
// shows nothing), and the result says whether both went through.
inline bool uploadPicture(GfxDriver* driver, GfxTexture* systemTexture, GfxTexture* target, const u32* pixels,
                          int width, int height) {
    const bool copied = driver->copyImageToSystemTexture(systemTexture, pixels, width, height);
    const bool uploaded = driver->copySystemTexToHWTex(systemTexture, target);
    return copied && uploaded;
}
