// The D3DX face of the platform layer: textures from image files in memory
// (TGA, BMP, DDS) with D3DX's size, mip-chain and format rules, DDS saving,
// the shader assembler with its include interface, and the buffer object.
// Our own declarations: only what the engine calls.
#pragma once

#include "d3d9.h"
#include "wintypes.h"

// Sizes, mip counts and filters: "choose for me".
#define D3DX_DEFAULT ((UINT)-1)
// Like D3DX_DEFAULT for sizes, but without rounding up to a power of two.
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
// Take the value from the file: sizes, mip count, and (as a D3DFORMAT) the format.
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

// Image filters (the low byte) and their flag bits.
#define D3DX_FILTER_NONE 1u
#define D3DX_FILTER_POINT 2u
#define D3DX_FILTER_LINEAR 3u
#define D3DX_FILTER_TRIANGLE 4u
#define D3DX_FILTER_BOX 5u
#define D3DX_FILTER_MIRROR_U 0x00010000u
#define D3DX_FILTER_MIRROR_V 0x00020000u
#define D3DX_FILTER_MIRROR_W 0x00040000u
#define D3DX_FILTER_MIRROR 0x00070000u
#define D3DX_FILTER_DITHER 0x00080000u

// D3DX's own result codes.
#define D3DXERR_CANNOTMODIFYINDEXBUFFER ((HRESULT)0x88760B54)
#define D3DXERR_INVALIDMESH ((HRESULT)0x88760B55)
#define D3DXERR_CANNOTATTRSORT ((HRESULT)0x88760B56)
#define D3DXERR_SKINNINGNOTSUPPORTED ((HRESULT)0x88760B57)
#define D3DXERR_TOOMANYINFLUENCES ((HRESULT)0x88760B58)
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)
#define D3DXERR_LOADEDMESHASNODATA ((HRESULT)0x88760B5A)
#define D3DXERR_DUPLICATENAMEDFRAGMENT ((HRESULT)0x88760B5B)
#define D3DXERR_CANNOTREMOVELASTITEM ((HRESULT)0x88760B5C)

typedef enum _D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

// What a file holds, as read from it (before any size or format choice).
typedef struct _D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

// A block of bytes handed out by D3DX (assembled code, error text).
// {8BA5FB08-5195-40E2-AC58-0D989C3A0102}
struct ID3DXBuffer : public IUnknown {
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual DWORD STDMETHODCALLTYPE GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;
extern const IID IID_ID3DXBuffer;

// A new buffer of NumBytes zero bytes, reference count 1.
HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

typedef enum _D3DXINCLUDE_TYPE {
    D3DXINC_LOCAL = 0,  // #include "name"
    D3DXINC_SYSTEM = 1, // #include <name>
    D3DXINC_FORCE_DWORD = 0x7fffffff
} D3DXINCLUDE_TYPE;

// Supplies the text of #include'd files. Not reference counted. Open hands
// out data that stays valid until the matching Close; pParentData is the
// data of the including file (null for the top-level source).
struct ID3DXInclude {
    virtual HRESULT STDMETHODCALLTYPE Open(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName,
                                           LPCVOID pParentData, LPCVOID* ppData, UINT* pBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(LPCVOID pData) = 0;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

// A preprocessor definition; an array of them ends with a { null, null } entry.
typedef struct _D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
} D3DXMACRO;

// Assembler flags (accepted; they change nothing in the emitted tokens).
#define D3DXSHADER_DEBUG 0x00000001u
#define D3DXSHADER_SKIPVALIDATION 0x00000002u
#define D3DXSHADER_SKIPOPTIMIZATION 0x00000004u

// Assembles vs_1_1 .. vs_3_0 / ps_1_1 .. ps_3_0 assembly text into shader
// tokens. On success *ppShader gets the token buffer; on failure, when
// ppErrorMsgs is not null, *ppErrorMsgs gets the error text (NUL-terminated,
// one "name(line): error: ..." line per fault) and the result is
// D3DXERR_INVALIDDATA, also when an include could not be opened.
HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                  LPD3DXBUFFER* ppErrorMsgs);

// What a TGA, BMP or DDS file in memory holds (its size, stored format and,
// for a DDS, its levels), read from its header without decoding a texel, so
// that a caller can weigh a texture before making it. A file that is
// malformed or of an unsupported kind gives D3DXERR_INVALIDDATA.
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// The size, levels and format a texture of the wanted ones gets on the
// device, as the texture calls below fit them: power-of-two and square-only
// sizes, the largest side, whole 4 x 4 blocks for a DXTn top level, the mip
// levels it can hold (0 or D3DX_DEFAULT: the full chain). A null or
// D3DX_DEFAULT size is 256; a null or D3DFMT_UNKNOWN format is A8R8G8B8,
// one this face cannot fill the nearest of A8R8G8B8 / X8R8G8B8.
HRESULT WINAPI D3DXCheckTextureRequirements(IDirect3DDevice9* pDevice, UINT* pWidth, UINT* pHeight,
                                            UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat,
                                            D3DPOOL Pool);

// A texture from a TGA, BMP or DDS file in memory, with every default: sizes
// from the file rounded up to powers of two, the full mip chain, usage 0, the
// file's format, the managed pool, triangle filter and box-filtered mips.
HRESULT WINAPI D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData,
                                                 UINT SrcDataSize, IDirect3DTexture9** ppTexture);

// The same with every choice given. Width/Height: 0 or D3DX_DEFAULT round the
// file's size up to a power of two, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE
// keep it. MipLevels: 0 or D3DX_DEFAULT the full chain, D3DX_FROM_FILE the
// file's count. Format: D3DFMT_UNKNOWN or D3DFMT_FROM_FILE the file's own
// (a DDS keeps its format; TGA and BMP images with alpha give A8R8G8B8, the
// others, 24-bit ones among them, X8R8G8B8); a DXTn format compresses; a
// format this loader cannot fill, or one the device lacks, becomes the
// nearest of A8R8G8B8 / X8R8G8B8. Sizes are then fitted to the device (its
// largest side; whole 4 x 4 blocks for a DXTn top level); a file larger than
// the texture is decoded straight to its size, never held whole. ColorKey: 0 for
// none, else texels of that opaque colour become transparent black. pSrcInfo,
// when not null, receives what the file holds. pPalette is not written (no
// palettised textures are made). A file that is malformed or of an
// unsupported kind gives D3DXERR_INVALIDDATA; a failed device call, its result.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData,
                                                   UINT SrcDataSize, UINT Width, UINT Height, UINT MipLevels,
                                                   DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                   DWORD MipFilter, D3DCOLOR ColorKey,
                                                   D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                   IDirect3DTexture9** ppTexture);

// Writes every level of a lockable 2-D texture (A8R8G8B8, X8R8G8B8, A8B8G8R8,
// X8B8G8R8, R8G8B8 or DXT1..DXT5) as a standard DDS file. The file appears
// whole or not at all: a failed save leaves an existing file unchanged. Only
// D3DXIFF_DDS is supported (E_NOTIMPL for the others).
HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY* pSrcPalette);
