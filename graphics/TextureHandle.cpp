/*
 * Looks a texture up by name at most once, then writes the result into the driver's sampler stage
 * and marks the state dirty.
 */
#include "graphics/TextureHandle.h"

#include <cstdint>

#include "graphics/GfxDriver.h"

GfxTexture* const TextureHandle::UNRESOLVED = reinterpret_cast<GfxTexture*>(static_cast<intptr_t>(-1));

TextureHandle::TextureHandle(const std::string& name, bool loadNow) : handle(UNRESOLVED), name(name) {
    if (loadNow)
        handle = globalGfxDriver->getTexture(name);
}

TextureHandle::~TextureHandle() = default;

void TextureHandle::bind(int stage) {
    // Comes before the stage check, so even an out-of-range stage resolves the texture.
    if (handle == UNRESOLVED)
        handle = globalGfxDriver->getTexture(name);
    if (stage < 0 || stage >= GfxDriverState::SAMPLER_STAGES)
        return;
    globalGfxDriver->samplerStages[stage].texture = handle;
    globalGfxDriver->dirty = true;
}
