// A texture named once and resolved through globalGfxDriver at construction
// (loadNow) or on the first bind. Held by world materials and game objects;
// each owner deletes its handles.
#pragma once

#include <string>

struct GfxTexture;

class TextureHandle {
  public:
    TextureHandle(const std::string& name, bool loadNow);
    ~TextureHandle();
    TextureHandle(const TextureHandle&) = delete;
    TextureHandle& operator=(const TextureHandle&) = delete;

    // The texture goes into the wanted state's stage; a failed load binds
    // no texture.
    void bind(int stage);

    // Not looked up yet.
    static GfxTexture* const UNRESOLVED;

    GfxTexture* handle;
    std::string name;
};
