// Textures from image files in memory and DDS saving, on the public
// interface of the Direct3D 9 face (CreateTexture, LockRect, UpdateTexture).
#include "ImageCodec.h"

#include "d3dx9.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

using namespace zolt::d3dx;

namespace {

// A reference released when it goes out of scope, unless handed on: an
// exception between creation and return must not leak the texture.
template <typename T> class Held {
  public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p_)
            p_->Release();
    }
    T** out() { return &p_; }
    T* get() const { return p_; }
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

  private:
    T* p_ = nullptr;
};

uint32_t nextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

uint32_t previousPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p * 2 <= v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// What a file gives before any choice is made: its top level, and the
// levels a DDS file holds.
struct Source {
    FileType type = FileType::TGA;
    DecodedImage decoded; // TGA, BMP
    DdsImage dds;         // DDS
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = FMT_UNKNOWN; // as stored
    uint32_t levels = 1;
    bool hasAlpha = false;
};

HRESULT readSource(const uint8_t* data, size_t size, Source& src) {
    src.type = sniffFileType(data, size);
    HRESULT hr = S_OK;
    switch (src.type) {
    case FileType::DDS:
        hr = parseDds(data, size, src.dds);
        if (FAILED(hr))
            return hr;
        src.width = src.dds.width;
        src.height = src.dds.height;
        src.format = src.dds.format;
        src.levels = static_cast<uint32_t>(src.dds.levels.size());
        src.hasAlpha = formatHasAlpha(src.format);
        return S_OK;
    case FileType::BMP:
        hr = decodeBmp(data, size, src.decoded);
        break;
    case FileType::TGA:
        hr = decodeTga(data, size, src.decoded);
        break;
    }
    if (FAILED(hr))
        return hr;
    src.width = src.decoded.image.width;
    src.height = src.decoded.image.height;
    src.format = src.decoded.fileFormat;
    src.hasAlpha = src.decoded.hasAlpha;
    return S_OK;
}

D3DXIMAGE_FILEFORMAT fileFormatOf(FileType t) {
    switch (t) {
    case FileType::DDS:
        return D3DXIFF_DDS;
    case FileType::BMP:
        return D3DXIFF_BMP;
    default:
        return D3DXIFF_TGA;
    }
}

// A texture side from the request: D3DX_DEFAULT (or 0) rounds the file's
// side up to a power of two; the NONPOW2 and FROM_FILE values keep it.
uint32_t chooseSide(UINT requested, uint32_t fileSide) {
    if (requested == 0 || requested == D3DX_DEFAULT)
        return nextPowerOfTwo(fileSide);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
        return fileSide;
    return requested;
}

// The closest format this face can fill when a request names one it cannot.
uint32_t fallbackFormat(bool alpha) {
    return alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
}

uint32_t chooseFormat(D3DFORMAT requested, const Source& src) {
    if (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE) {
        if (src.type == FileType::DDS)
            return src.format;
        return fallbackFormat(src.hasAlpha);
    }
    const uint32_t f = static_cast<uint32_t>(requested);
    if (isKnownFormat(f))
        return f;
    return fallbackFormat(formatHasAlpha(f) || src.hasAlpha);
}

void applyColourKey(Image& img, D3DCOLOR key) {
    if (key == 0)
        return;
    for (uint32_t& t : img.texels)
        if (t == key)
            t = 0;
}

// Fills every level of a lockable texture from the source: DDS levels of the
// right size and format are copied as they are; the others are decoded,
// resized with `filter` (level 0) or `mipFilter` (the chain) and packed.
HRESULT fillTexture(IDirect3DTexture9* tex, const Source& src, uint32_t filter, uint32_t mipFilter,
                    D3DCOLOR colourKey) {
    const DWORD levels = tex->GetLevelCount();
    Image previous;
    bool havePrevious = false;
    for (DWORD i = 0; i < levels; ++i) {
        D3DSURFACE_DESC desc{};
        HRESULT hr = tex->GetLevelDesc(i, &desc);
        if (FAILED(hr))
            return hr;
        const uint32_t format = static_cast<uint32_t>(desc.Format);
        const DdsLevel* fileLevel = nullptr;
        if (src.type == FileType::DDS && i < src.dds.levels.size() && src.dds.levels[i].width == desc.Width &&
            src.dds.levels[i].height == desc.Height)
            fileLevel = &src.dds.levels[i];
        bool rawCopy = fileLevel && format == src.format && colourKey == 0;
        // A block-compressed level whose side is no multiple of 4 is stored
        // in whole blocks, so the texture's level is the file's rounded up.
        // When the file's blocks fill it, they are the texels asked for:
        // decoding, padding and compressing them again would only lose detail.
        if (!rawCopy && src.type == FileType::DDS && i < src.dds.levels.size() && format == src.format &&
            colourKey == 0 && isDxtFormat(format)) {
            const DdsLevel& l = src.dds.levels[i];
            if ((l.width + 3) / 4 == (desc.Width + 3) / 4 && (l.height + 3) / 4 == (desc.Height + 3) / 4) {
                fileLevel = &l;
                rawCopy = true;
            }
        }

        Image current;
        const bool needImage = !rawCopy || i + 1 < levels;
        if (needImage) {
            if (fileLevel) {
                unpackSurface(src.format, fileLevel->width, fileLevel->height, fileLevel->data,
                              formatRowBytes(src.format, fileLevel->width), current);
                applyColourKey(current, colourKey);
            } else if (i == 0 || !havePrevious) {
                Image top;
                if (src.type == FileType::DDS) {
                    const DdsLevel& l = src.dds.levels[0];
                    unpackSurface(src.format, l.width, l.height, l.data, formatRowBytes(src.format, l.width),
                                  top);
                } else {
                    top = src.decoded.image;
                }
                applyColourKey(top, colourKey);
                current = resizeImage(top, desc.Width, desc.Height, filter);
            } else {
                current = resizeImage(previous, desc.Width, desc.Height, mipFilter);
            }
        }

        D3DLOCKED_RECT locked{};
        hr = tex->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        if (!locked.pBits || locked.Pitch <= 0 ||
            static_cast<size_t>(locked.Pitch) < formatRowBytes(format, desc.Width)) {
            tex->UnlockRect(i);
            return D3DERR_INVALIDCALL;
        }
        uint8_t* bits = static_cast<uint8_t*>(locked.pBits);
        if (rawCopy) {
            const size_t rowBytes = formatRowBytes(format, desc.Width);
            for (uint32_t r = 0; r < formatRowCount(format, desc.Height); ++r)
                std::copy_n(fileLevel->data + rowBytes * r, rowBytes,
                            bits + static_cast<size_t>(locked.Pitch) * r);
        } else {
            packSurface(format, current, bits, static_cast<size_t>(locked.Pitch));
        }
        tex->UnlockRect(i);
        if (needImage) {
            previous = std::move(current);
            havePrevious = true;
        }
    }
    return S_OK;
}

} // namespace

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData,
                                                   UINT SrcDataSize, UINT Width, UINT Height, UINT MipLevels,
                                                   DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                   DWORD MipFilter, D3DCOLOR ColorKey,
                                                   D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                   IDirect3DTexture9** ppTexture) {
    (void)pPalette;
    if (ppTexture)
        *ppTexture = nullptr;
    if (!pDevice || !pSrcData || SrcDataSize == 0 || !ppTexture)
        return D3DERR_INVALIDCALL;
    const uint32_t filter = Filter == D3DX_DEFAULT ? FILTER_TRIANGLE : (Filter & 0xFFu);
    const uint32_t mipFilter = MipFilter == D3DX_DEFAULT ? FILTER_BOX : (MipFilter & 0xFFu);
    if (filter < FILTER_NONE || filter > FILTER_BOX || mipFilter < FILTER_NONE || mipFilter > FILTER_BOX)
        return D3DERR_INVALIDCALL;

    try {
        Source src;
        HRESULT hr = readSource(static_cast<const uint8_t*>(pSrcData), SrcDataSize, src);
        if (FAILED(hr))
            return hr;
        if (pSrcInfo) {
            pSrcInfo->Width = src.width;
            pSrcInfo->Height = src.height;
            pSrcInfo->Depth = 1;
            pSrcInfo->MipLevels = src.levels;
            pSrcInfo->Format = static_cast<D3DFORMAT>(src.format);
            pSrcInfo->ResourceType = D3DRTYPE_TEXTURE;
            pSrcInfo->ImageFileFormat = fileFormatOf(src.type);
        }

        uint32_t format = chooseFormat(Format, src);
        uint32_t width = chooseSide(Width, src.width);
        uint32_t height = chooseSide(Height, src.height);

        // The device's limits: power-of-two and square-only sizes, the
        // largest side, mip-map support.
        D3DCAPS9 caps{};
        const bool haveCaps = SUCCEEDED(pDevice->GetDeviceCaps(&caps));
        if (haveCaps && (caps.TextureCaps & D3DPTEXTURECAPS_POW2)) {
            width = nextPowerOfTwo(width);
            height = nextPowerOfTwo(height);
        }
        if (haveCaps && (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY))
            width = height = std::max(width, height);
        const uint32_t maxW = haveCaps && caps.MaxTextureWidth ? caps.MaxTextureWidth : MAX_IMAGE_SIDE;
        const uint32_t maxH = haveCaps && caps.MaxTextureHeight ? caps.MaxTextureHeight : MAX_IMAGE_SIDE;
        if (width > maxW)
            width = (haveCaps && (caps.TextureCaps & D3DPTEXTURECAPS_POW2)) ? previousPowerOfTwo(maxW) : maxW;
        if (height > maxH)
            height =
                (haveCaps && (caps.TextureCaps & D3DPTEXTURECAPS_POW2)) ? previousPowerOfTwo(maxH) : maxH;

        auto levelsFor = [&](uint32_t fmt, uint32_t& w, uint32_t& h) {
            // A block-compressed top level holds whole 4 x 4 blocks.
            if (isDxtFormat(fmt)) {
                w = (w + 3) & ~3u;
                h = (h + 3) & ~3u;
            }
            const uint32_t full = fullMipCount(w, h);
            uint32_t levels = full;
            if (MipLevels == D3DX_FROM_FILE)
                levels = std::min(src.levels, full);
            else if (MipLevels != 0 && MipLevels != D3DX_DEFAULT)
                levels = std::min<uint32_t>(MipLevels, full);
            if (haveCaps && !(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP))
                levels = 1;
            return levels;
        };

        uint32_t w = width, h = height;
        uint32_t levels = levelsFor(format, w, h);
        // Default-pool textures cannot be locked unless dynamic: fill a
        // system-memory copy and let the device upload it.
        const bool staged = Pool == D3DPOOL_DEFAULT && !(Usage & D3DUSAGE_DYNAMIC);
        Held<IDirect3DTexture9> tex;
        hr = pDevice->CreateTexture(w, h, levels, Usage, static_cast<D3DFORMAT>(format), Pool, tex.out(),
                                    nullptr);
        if (FAILED(hr) && (hr == D3DERR_NOTAVAILABLE || hr == D3DERR_INVALIDCALL)) {
            // The device lacks the format: the nearest one it surely has.
            const uint32_t fallback = fallbackFormat(src.hasAlpha || formatHasAlpha(format));
            if (fallback != format) {
                format = fallback;
                w = width;
                h = height;
                levels = levelsFor(format, w, h);
                hr = pDevice->CreateTexture(w, h, levels, Usage, static_cast<D3DFORMAT>(format), Pool,
                                            tex.out(), nullptr);
            }
        }
        if (FAILED(hr))
            return hr;

        if (staged) {
            Held<IDirect3DTexture9> stage;
            hr = pDevice->CreateTexture(w, h, levels, 0, static_cast<D3DFORMAT>(format), D3DPOOL_SYSTEMMEM,
                                        stage.out(), nullptr);
            if (SUCCEEDED(hr)) {
                hr = fillTexture(stage.get(), src, filter, mipFilter, ColorKey);
                if (SUCCEEDED(hr))
                    hr = pDevice->UpdateTexture(stage.get(), tex.get());
            }
        } else {
            hr = fillTexture(tex.get(), src, filter, mipFilter, ColorKey);
        }
        if (FAILED(hr))
            return hr;
        *ppTexture = tex.release();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData,
                                                 UINT SrcDataSize, IDirect3DTexture9** ppTexture) {
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY* pSrcPalette) {
    (void)pSrcPalette;
    if (!pDestFile || !*pDestFile || !pSrcTexture)
        return D3DERR_INVALIDCALL;
    if (DestFormat != D3DXIFF_DDS)
        return E_NOTIMPL;
    if (pSrcTexture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    IDirect3DTexture9* tex = static_cast<IDirect3DTexture9*>(pSrcTexture);

    try {
        D3DSURFACE_DESC top{};
        HRESULT hr = tex->GetLevelDesc(0, &top);
        if (FAILED(hr))
            return hr;
        const uint32_t format = static_cast<uint32_t>(top.Format);
        if (!isKnownFormat(format))
            return D3DERR_INVALIDCALL;

        const DWORD levelCount = tex->GetLevelCount();
        std::vector<std::vector<uint8_t>> levels;
        for (DWORD i = 0; i < levelCount; ++i) {
            D3DSURFACE_DESC desc{};
            hr = tex->GetLevelDesc(i, &desc);
            if (FAILED(hr))
                return hr;
            const size_t rowBytes = formatRowBytes(format, desc.Width);
            const uint32_t rows = formatRowCount(format, desc.Height);
            std::vector<uint8_t> level(rowBytes * rows);
            D3DLOCKED_RECT locked{};
            hr = tex->LockRect(i, &locked, nullptr, D3DLOCK_READONLY);
            if (FAILED(hr))
                return hr;
            if (!locked.pBits || locked.Pitch <= 0 || static_cast<size_t>(locked.Pitch) < rowBytes) {
                tex->UnlockRect(i);
                return D3DERR_INVALIDCALL;
            }
            const uint8_t* bits = static_cast<const uint8_t*>(locked.pBits);
            for (uint32_t r = 0; r < rows; ++r)
                std::copy_n(bits + static_cast<size_t>(locked.Pitch) * r, rowBytes,
                            level.data() + rowBytes * r);
            tex->UnlockRect(i);
            levels.push_back(std::move(level));
        }
        const std::vector<uint8_t> file = buildDds(format, top.Width, top.Height, levels);

        // Written beside the target and renamed over it, so that a failed
        // write never leaves a truncated file that looks up to date.
        const std::string target = pDestFile;
        const std::string temp = target + ".tmp";
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f)
            return D3DERR_INVALIDCALL;
        const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
        const bool closed = std::fclose(f) == 0;
        if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
            std::remove(temp.c_str());
            return E_FAIL;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
