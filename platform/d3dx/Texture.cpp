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

// What a file gives before any choice is made: its header, the levels a
// DDS file holds, and the bytes its texels are decoded from once their size
// is known.
struct Source {
    ImageInfo info;
    DdsImage dds; // DDS
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// A DDS file's header is parsed once, for its levels and its description.
HRESULT readSource(const uint8_t* data, size_t size, Source& src) {
    src.data = data;
    src.size = size;
    if (sniffFileType(data, size) != FileType::DDS)
        return readImageInfo(data, size, src.info);
    const HRESULT hr = parseDds(data, size, src.dds);
    if (SUCCEEDED(hr))
        describeDds(src.dds, src.info);
    return hr;
}

// The file's top level, decoded straight to the size asked for: a file
// larger than the texture is never held whole. A run-length TGA keeps its
// runs for the shrink, which sums a run in one step; the other files halve
// on the way when they are twice the size or more.
HRESULT decodeTop(const Source& src, uint32_t width, uint32_t height, uint32_t filter, D3DCOLOR colourKey,
                  Image& out) {
    DecodedImage meta;
    if (src.info.type == FileType::TGA) {
        ResizingSink sink(out, width, height, filter, colourKey);
        return decodeTgaRows(src.data, src.size, sink, meta);
    }
    if (src.info.type == FileType::BMP) {
        ShrinkingSinks sinks(out, src.info.width, src.info.height, width, height, filter, colourKey);
        return decodeBmpRows(src.data, src.size, sinks.sink(), meta, &src.info);
    }
    const DdsLevel& l = src.dds.levels[0];
    const uint32_t format = src.info.format;
    // A shrink that averages whole blocks needs no texel decoded.
    if (filter != FILTER_NONE && filter != FILTER_POINT &&
        shrinkDxtByBlocks(format, l, width, height, colourKey, out))
        return S_OK;
    // One row of blocks (or of texels) at a time.
    const uint32_t strip = isDxtFormat(format) ? 4 : 1;
    const size_t rowBytes = formatRowBytes(format, l.width);
    ShrinkingSinks sinks(out, l.width, l.height, width, height, filter, colourKey);
    RowSink& sink = sinks.sink();
    if (!sink.begin(l.width, l.height))
        return E_OUTOFMEMORY;
    Image rows;
    for (uint32_t y = 0; y < l.height; y += strip) {
        const uint32_t n = std::min(strip, l.height - y);
        unpackSurface(format, l.width, n, l.data + rowBytes * (y / strip), rowBytes, rows);
        for (uint32_t k = 0; k < n; ++k)
            sink.row(y + k, rows.texels.data() + static_cast<size_t>(k) * l.width);
    }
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

void describe(const ImageInfo& info, D3DXIMAGE_INFO& out) {
    out.Width = info.width;
    out.Height = info.height;
    out.Depth = 1;
    out.MipLevels = info.levels;
    out.Format = static_cast<D3DFORMAT>(info.format);
    out.ResourceType = D3DRTYPE_TEXTURE;
    out.ImageFileFormat = fileFormatOf(info.type);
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

uint32_t chooseFormat(D3DFORMAT requested, const ImageInfo& src) {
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

// A texture's size and levels fitted to the device: power-of-two and
// square-only sizes, the largest side, whole 4 x 4 blocks for a
// block-compressed top level, mip-map support. levels 0 asks for the full
// chain.
struct Fitted {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
};

Fitted fitToDevice(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t levels,
                   uint32_t format) {
    D3DCAPS9 caps{};
    const bool haveCaps = device && SUCCEEDED(device->GetDeviceCaps(&caps));
    const bool pow2 = haveCaps && (caps.TextureCaps & D3DPTEXTURECAPS_POW2);
    if (pow2) {
        width = nextPowerOfTwo(width);
        height = nextPowerOfTwo(height);
    }
    if (haveCaps && (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY))
        width = height = std::max(width, height);
    const uint32_t maxW = haveCaps && caps.MaxTextureWidth ? caps.MaxTextureWidth : MAX_IMAGE_SIDE;
    const uint32_t maxH = haveCaps && caps.MaxTextureHeight ? caps.MaxTextureHeight : MAX_IMAGE_SIDE;
    if (width > maxW)
        width = pow2 ? previousPowerOfTwo(maxW) : maxW;
    if (height > maxH)
        height = pow2 ? previousPowerOfTwo(maxH) : maxH;
    if (isDxtFormat(format)) {
        width = (width + 3) & ~3u;
        height = (height + 3) & ~3u;
    }
    const uint32_t full = fullMipCount(width, height);
    Fitted fitted{width, height, levels == 0 ? full : std::min(levels, full)};
    if (haveCaps && !(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP))
        fitted.levels = 1;
    return fitted;
}

// The file's level that fills level i of the texture, if any; raw when its
// bytes are the level's as they are. A texture smaller than the file's top
// level (a file past the device's largest side) starts from the file's own
// level of its size, `first`, when the file's chain has one.
const DdsLevel* fileLevelFor(const Source& src, DWORD i, const D3DSURFACE_DESC& desc, D3DCOLOR colourKey,
                             bool& raw, size_t first = 0) {
    raw = false;
    if (src.info.type != FileType::DDS || first + i >= src.dds.levels.size())
        return nullptr;
    const uint32_t format = static_cast<uint32_t>(desc.Format);
    const DdsLevel& l = src.dds.levels[first + i];
    const bool sameBytes = format == src.info.format && colourKey == 0;
    if (l.width == desc.Width && l.height == desc.Height) {
        raw = sameBytes;
        return &l;
    }
    // A block-compressed level whose side is no multiple of 4 is stored in
    // whole blocks, so the texture's level is the file's rounded up. When
    // the file's blocks fill it, they are the texels asked for: decoding,
    // padding and compressing them again would only lose detail.
    if (sameBytes && isDxtFormat(format) && (l.width + 3) / 4 == (desc.Width + 3) / 4 &&
        (l.height + 3) / 4 == (desc.Height + 3) / 4) {
        raw = true;
        return &l;
    }
    return nullptr;
}

// Fills every level of a lockable texture from the source: DDS levels of the
// right size and format are copied as they are; the others are decoded,
// resized with `filter` (level 0) or `mipFilter` (the chain) and packed.
HRESULT fillTexture(IDirect3DTexture9* tex, const Source& src, uint32_t filter, uint32_t mipFilter,
                    D3DCOLOR colourKey) {
    const uint32_t srcFormat = src.info.format;
    const DWORD levels = tex->GetLevelCount();
    D3DSURFACE_DESC top{};
    HRESULT hr = tex->GetLevelDesc(0, &top);
    if (FAILED(hr))
        return hr;
    size_t first = 0;
    if (src.info.type == FileType::DDS && (top.Width < src.info.width || top.Height < src.info.height)) {
        bool raw = false;
        for (size_t k = 1; k < src.dds.levels.size(); ++k)
            if (fileLevelFor(src, 0, top, colourKey, raw, k)) {
                first = k;
                break;
            }
    }
    Image previous;
    bool havePrevious = false;
    for (DWORD i = 0; i < levels; ++i) {
        D3DSURFACE_DESC desc{};
        hr = tex->GetLevelDesc(i, &desc);
        if (FAILED(hr))
            return hr;
        const uint32_t format = static_cast<uint32_t>(desc.Format);
        bool rawCopy = false;
        const DdsLevel* fileLevel = fileLevelFor(src, i, desc, colourKey, rawCopy, first);
        // A level copied from the file is decoded only for a next level that
        // is made from it.
        bool nextRaw = false;
        D3DSURFACE_DESC nextDesc{};
        if (rawCopy && i + 1 < levels && SUCCEEDED(tex->GetLevelDesc(i + 1, &nextDesc)))
            fileLevelFor(src, i + 1, nextDesc, colourKey, nextRaw, first);

        Image current;
        const bool needImage = !rawCopy || (i + 1 < levels && !nextRaw);
        if (needImage) {
            if (fileLevel) {
                unpackSurface(srcFormat, fileLevel->width, fileLevel->height, fileLevel->data,
                              formatRowBytes(srcFormat, fileLevel->width), current);
                applyColourKey(current, colourKey);
            } else if (i == 0 || !havePrevious) {
                hr = decodeTop(src, desc.Width, desc.Height, filter, colourKey, current);
                if (FAILED(hr))
                    return hr;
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
        if (pSrcInfo)
            describe(src.info, *pSrcInfo);

        uint32_t format = chooseFormat(Format, src.info);
        const uint32_t width = chooseSide(Width, src.info.width);
        const uint32_t height = chooseSide(Height, src.info.height);
        uint32_t wantedLevels = 0;
        if (MipLevels == D3DX_FROM_FILE)
            wantedLevels = src.info.levels;
        else if (MipLevels != D3DX_DEFAULT)
            wantedLevels = MipLevels;

        Fitted fitted = fitToDevice(pDevice, width, height, wantedLevels, format);
        uint32_t w = fitted.width, h = fitted.height, levels = fitted.levels;
        // Default-pool textures cannot be locked unless dynamic: fill a
        // system-memory copy and let the device upload it.
        const bool staged = Pool == D3DPOOL_DEFAULT && !(Usage & D3DUSAGE_DYNAMIC);
        Held<IDirect3DTexture9> tex;
        hr = pDevice->CreateTexture(w, h, levels, Usage, static_cast<D3DFORMAT>(format), Pool, tex.out(),
                                    nullptr);
        if (FAILED(hr) && (hr == D3DERR_NOTAVAILABLE || hr == D3DERR_INVALIDCALL)) {
            // The device lacks the format: the nearest one it surely has.
            const uint32_t fallback = fallbackFormat(src.info.hasAlpha || formatHasAlpha(format));
            if (fallback != format) {
                format = fallback;
                fitted = fitToDevice(pDevice, width, height, wantedLevels, format);
                w = fitted.width;
                h = fitted.height;
                levels = fitted.levels;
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

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize,
                                                D3DXIMAGE_INFO* pSrcInfo) {
    if (!pSrcData || SrcDataSize == 0 || !pSrcInfo)
        return D3DERR_INVALIDCALL;
    ImageInfo info;
    const HRESULT hr = readImageInfo(static_cast<const uint8_t*>(pSrcData), SrcDataSize, info);
    if (FAILED(hr))
        return hr;
    describe(info, *pSrcInfo);
    return S_OK;
}

HRESULT WINAPI D3DXCheckTextureRequirements(IDirect3DDevice9* pDevice, UINT* pWidth, UINT* pHeight,
                                            UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat,
                                            D3DPOOL Pool) {
    (void)Usage;
    (void)Pool;
    if (!pDevice)
        return D3DERR_INVALIDCALL;
    const UINT wantedWidth = pWidth && *pWidth != 0 && *pWidth != D3DX_DEFAULT ? *pWidth : 256;
    const UINT wantedHeight = pHeight && *pHeight != 0 && *pHeight != D3DX_DEFAULT ? *pHeight : 256;
    const UINT wantedLevels = pNumMipLevels && *pNumMipLevels != D3DX_DEFAULT ? *pNumMipLevels : 0;
    uint32_t format = FMT_A8R8G8B8;
    if (pFormat && *pFormat != D3DFMT_UNKNOWN) {
        const uint32_t f = static_cast<uint32_t>(*pFormat);
        format = isKnownFormat(f) ? f : fallbackFormat(formatHasAlpha(f));
    }
    const Fitted fitted = fitToDevice(pDevice, wantedWidth, wantedHeight, wantedLevels, format);
    if (pWidth)
        *pWidth = fitted.width;
    if (pHeight)
        *pHeight = fitted.height;
    if (pNumMipLevels)
        *pNumMipLevels = fitted.levels;
    if (pFormat)
        *pFormat = static_cast<D3DFORMAT>(format);
    return S_OK;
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
