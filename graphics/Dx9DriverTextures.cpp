// Textures by name, system textures, render targets, z-buffers and the
// temporary default render target.
#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "core/FileDatabase.h"
#include "core/Log.h"
#include "core/ModuleAllowance.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "graphics/Dx9Driver.h"
#include "graphics/GfxTexture.h"

namespace {

const char* const TEMPORARY_DEFAULT_TARGET = "temporaryDefaultRenderTarget";

// A DDS file starts with its 4-byte magic and a 124-byte header.
const u32 DDS_HEADER_BYTES = 128;
const u32 DDS_MIP_COUNT_OFFSET = 28;

// What one level holds, by its format (a DXT block of 4 x 4 pixels takes 8
// or 16 bytes; the others are kept as 32-bit texels).
u64 levelBytes(D3DFORMAT format, u64 w, u64 h) {
    switch (format) {
    case D3DFMT_DXT1:
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    default:
        return w * h * 4;
    }
}

// What a texture's levels hold.
u64 bytesOf(IDirect3DTexture9* texture) {
    u64 total = 0;
    const DWORD levels = texture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(texture->GetLevelDesc(level, &desc)))
            total += levelBytes(desc.Format, desc.Width, desc.Height);
    }
    return total;
}

UINT nextPowerOfTwo(UINT v) {
    UINT p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

} // namespace

bool Dx9Driver::weighTexture(const void* data, u32 size, UINT levels, D3DFORMAT format,
                             TextureWeight& weight) {
    D3DXIMAGE_INFO info;
    if (!data || !device || FAILED(D3DXGetImageInfoFromFileInMemory(data, size, &info)))
        return false;
    // The sizes the texture calls are given (D3DX_DEFAULT): the file's,
    // rounded up to powers of two; then the device's rules.
    UINT w = nextPowerOfTwo(info.Width), h = nextPowerOfTwo(info.Height);
    D3DFORMAT kept = format;
    if (kept == D3DFMT_UNKNOWN)
        kept = info.ImageFileFormat == D3DXIFF_DDS ? info.Format : D3DFMT_A8R8G8B8;
    UINT count = levels;
    if (FAILED(D3DXCheckTextureRequirements(device, &w, &h, &count, 0, &kept, D3DPOOL_MANAGED)))
        return false;
    weight.levelBytes = 0;
    for (UINT level = 0; level < count; ++level)
        weight.levelBytes += levelBytes(kept, std::max(1u, w >> level), std::max(1u, h >> level));
    weight.held = TEXTURE_COPIES * weight.levelBytes;
    const u64 top = static_cast<u64>(w) * h * 4;
    weight.making = weight.held + top + top / 4 + size;
    return true;
}

bool Dx9Driver::chargeTexture(const TextureWeight& weight) {
    if (weight.held > MAX_TEXTURE_BYTES - std::min(textureBytes, MAX_TEXTURE_BYTES))
        return false;
    if (!ModuleAllowance::instance().charge(weight.making))
        return false;
    textureBytes += weight.held;
    textureAllowanceBytes += weight.making;
    return true;
}

void Dx9Driver::settleTexture(const TextureWeight& weight, bool made) {
    const u64 back = made ? weight.making - weight.held : weight.making;
    ModuleAllowance::instance().release(back);
    textureAllowanceBytes -= std::min(back, textureAllowanceBytes);
    if (!made)
        textureBytes -= std::min(weight.held, textureBytes);
}

GfxTexture* Dx9Driver::getTexture(const std::string& name) {
    if (name.empty())
        return nullptr;
    GfxTexture* entry = nullptr;
    if (textures.find(name, entry))
        return entry;

    IDirect3DTexture9* texture = nullptr;
    // Each texture is weighed by its file's header and charged before it is
    // decoded: one that would pass what the allowance has left fails as a
    // file that does not decode does.
    TextureWeight weight;
    // The identity of the file the lookup opens (its canonical path): every
    // name that resolves to one file, however spelled, shares its texture,
    // found before the file is read again.
    std::string opened;
    if (compressedTexturesEnabled) {
        std::string cacheName = removeExtension(getFileName(name)) + ".dds";
        if (FileDatabase::instance()->exists(cacheName)) {
            opened = resolveInputPath(cacheName);
            if (!opened.empty() && texturesByFile.find(opened, entry)) {
                textures.insert(name, entry);
                return entry;
            }
            FileInStream file(cacheName);
            // The mip count is read from the header only when there is one.
            if (file.isValid() && file.size >= DDS_HEADER_BYTES) {
                UINT levels = file.buffer[DDS_MIP_COUNT_OFFSET];
                if (levels == 0)
                    levels = 1;
                if (weighTexture(file.buffer, file.size, levels, D3DFMT_UNKNOWN, weight) &&
                    chargeTexture(weight)) {
                    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
                        device, file.buffer, file.size, D3DX_DEFAULT, D3DX_DEFAULT, levels, 0, D3DFMT_UNKNOWN,
                        D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
                    if (FAILED(hr)) {
                        texture = nullptr;
                        settleTexture(weight, false);
                    }
                }
            }
        }
    }
    if (!texture) {
        opened = resolveInputPath(name);
        // A file that decoded, or failed to, before is not read again: each
        // name still writes its own failure line.
        if (!opened.empty() && texturesByFile.find(opened, entry)) {
            if (!entry)
                logLine("WARNING: Failed to create texture '%s'", name.c_str());
            textures.insert(name, entry);
            return entry;
        }
        FileInStream file(name);
        if (file.isValid() && weighTexture(file.buffer, file.size, D3DX_DEFAULT, D3DFMT_UNKNOWN, weight) &&
            chargeTexture(weight)) {
            if (FAILED(D3DXCreateTextureFromFileInMemory(device, file.buffer, file.size, &texture))) {
                texture = nullptr;
                settleTexture(weight, false);
            }
        }
    }
    if (texture) {
        settleTexture(weight, true);
        // A device without the format asked for keeps a larger one: the
        // difference is charged too, or the texture is not kept.
        const u64 held = TEXTURE_COPIES * bytesOf(texture);
        if (held > weight.held) {
            const TextureWeight extra{0, held - weight.held, held - weight.held};
            if (!chargeTexture(extra)) {
                texture->Release();
                texture = nullptr;
                settleTexture(TextureWeight{0, weight.held, weight.held}, false);
            }
        }
    }
    if (!texture)
        logLine("WARNING: Failed to create texture '%s'", name.c_str());

    if (texture) {
        entry = new GfxTexture();
        entry->texture = texture;
        ownedTextures.add(entry);
    }
    if (!opened.empty())
        texturesByFile.insert(opened, entry);
    textures.insert(name, entry);
    return entry;
}

TextureSize Dx9Driver::getTextureSize(const std::string& name) {
    getTexture(name);
    TextureSize size;
    GfxTexture* entry = nullptr;
    if (!textures.find(name, entry) || !entry || !entry->texture)
        return size;
    if (entry->texture->GetType() != D3DRTYPE_TEXTURE)
        return size;
    D3DSURFACE_DESC desc;
    if (FAILED(entry->texture->GetLevelDesc(0, &desc)))
        return size;
    size.width = static_cast<float>(desc.Width);
    size.height = static_cast<float>(desc.Height);
    return size;
}

GfxTexture* Dx9Driver::createSystemTexture(int w, int h) {
    IDirect3DTexture9* texture = nullptr;
    if (w < 1 || h < 1 ||
        FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture, nullptr))) {
        logLine("ERROR - could not create system texture");
        return nullptr;
    }
    // Owned by the caller, like the texture itself.
    GfxTexture* entry = new GfxTexture();
    entry->texture = texture;
    return entry;
}

bool Dx9Driver::copyImageToSystemTexture(GfxTexture* target, const u32* pixels, int w, int h) {
    if (!target || !target->texture)
        return false;
    IDirect3DTexture9* texture = target->texture;
    D3DLOCKED_RECT locked;
    HRESULT hr = texture->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) {
        reportDxError("copyImageToSystemTexture", hr);
        return false;
    }
    // Never write past the texture, whatever size the caller claims.
    D3DSURFACE_DESC desc;
    int rows = h, columns = w;
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
        if (rows > static_cast<int>(desc.Height))
            rows = desc.Height;
        if (columns > static_cast<int>(desc.Width))
            columns = desc.Width;
    } else {
        rows = 0;
    }
    if (pixels && columns > 0) {
        u8* bits = static_cast<u8*>(locked.pBits);
        for (int y = 0; y < rows; ++y)
            std::memcpy(bits + static_cast<size_t>(y) * locked.Pitch, pixels + static_cast<size_t>(y) * w,
                        static_cast<size_t>(columns) * 4);
    }
    texture->UnlockRect(0);
    return true;
}

bool Dx9Driver::copySystemTexToHWTex(GfxTexture* source, GfxTexture* destination) {
    if (!source || !destination || !source->texture || !destination->texture)
        return false;
    HRESULT hr = device->UpdateTexture(source->texture, destination->texture);
    if (FAILED(hr)) {
        reportDxError("copySystemTexToHWTex", hr);
        return false;
    }
    return true;
}

GfxTexture* Dx9Driver::createRenderTarget(const std::string& name, int w, int h) {
    return createRenderTarget(name, w, h, D3DFMT_A8R8G8B8);
}

GfxTexture* Dx9Driver::createRenderTarget(const std::string& name, int w, int h, D3DFORMAT format) {
    // The record, not the table, knows a render target: its name is out of
    // the table while the device objects are released for a Reset.
    RenderTargetRecord* record = nullptr;
    for (RenderTargetRecord* r : renderTargetRecords)
        if (r->name == name)
            record = r;
    GfxTexture* entry = nullptr;
    if (record) {
        // A render target whose re-creation failed is tried again; while
        // released, the restore makes it.
        if (record->target->texture || objectsReleased)
            return record->target;
    } else if (textures.find(name, entry)) {
        if (entry)
            return entry;
        // A remembered failed image load is no render target.
        textures.remove(name);
    }

    IDirect3DTexture9* texture = nullptr;
    // While released, a new default-pool texture would make the pending
    // Reset fail; the record alone is kept and the restore makes it.
    if (!objectsReleased) {
        if (w < 1 || h < 1 ||
            FAILED(device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture,
                                         nullptr))) {
            logLine("ERROR - could not create rendertarget '%s'", name.c_str());
            return nullptr;
        }
    } else if (w < 1 || h < 1) {
        logLine("ERROR - could not create rendertarget '%s'", name.c_str());
        return nullptr;
    }
    if (record) {
        record->target->texture = texture;
        // States that hold the target compare equal to what the device had
        // before: the next send must go out whole to bind the new texture.
        if (texture)
            appliedValid = false;
        return record->target;
    }
    entry = new GfxTexture();
    entry->texture = texture;
    ownedTextures.add(entry);
    if (!objectsReleased)
        textures.insert(name, entry);
    record = new RenderTargetRecord();
    record->name = name;
    record->width = w;
    record->height = h;
    record->format = format;
    record->target = entry;
    renderTargetRecords.add(record);
    return entry;
}

GfxTexture* Dx9Driver::createZBuffer(const std::string& name, int w, int h) {
    for (ZBufferRecord* record : zBufferRecords)
        if (record->name == name)
            return record->surface;
    IDirect3DSurface9* surface = nullptr;
    // While released the record alone is kept, as for render targets.
    if (w < 1 || h < 1 ||
        (!objectsReleased && FAILED(device->CreateDepthStencilSurface(w, h, D3DFMT_D24S8, D3DMULTISAMPLE_NONE,
                                                                      0, TRUE, &surface, nullptr)))) {
        logLine("ERROR - could not create zBuffer '%s'", name.c_str());
        return nullptr;
    }
    ZBufferRecord* record = new ZBufferRecord();
    record->name = name;
    record->width = w;
    record->height = h;
    record->surface = new GfxTexture();
    record->surface->surface = surface;
    zBufferRecords.add(record);
    return record->surface;
}

void Dx9Driver::useTemporaryDefaultRenderTarget(bool use) {
    if (!use) {
        defaultRenderTarget = backBuffer;
    } else {
        GfxTexture* target = nullptr;
        if (!textures.find(TEMPORARY_DEFAULT_TARGET, target)) {
            logLine("Created 'temporaryDefaultRenderTarget'");
            target = createRenderTarget(TEMPORARY_DEFAULT_TARGET, width, height);
        }
        if (target && target->texture) {
            IDirect3DSurface9* surface = nullptr;
            if (SUCCEEDED(target->texture->GetSurfaceLevel(0, &surface)) && surface) {
                // The texture keeps the surface alive; the driver holds no
                // reference of its own.
                defaultRenderTarget = surface;
                surface->Release();
            } else {
                logLine("ERROR: Failed to get defaultRenderTarget surface from texture");
            }
        }
    }
    applyRenderTarget(nullptr, 0);
    // The device now has the default target at 0.
    appliedState.renderTargets[0] = nullptr;
    setRenderTarget("", 0);
}
