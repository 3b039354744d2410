// What a GfxTexture is inside the Direct3D 9 driver: a stable holder of one
// device texture or surface. Only graphics/ includes this; everyone else
// keeps the opaque pointer.
#pragma once

#include <d3d9.h>

struct GfxTexture {
    // Exactly one is set while the device object exists; both are null while
    // a render target or z-buffer is released for a Reset (or could not be
    // re-made), so nothing can reach a released object through the holder.
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;

    IDirect3DBaseTexture9* baseTexture() const { return texture; }
    IDirect3DResource9* resource() const {
        if (texture)
            return texture;
        return surface;
    }
};
