/*
 * Holds the table that maps each supported D3D surface format to its memory size, its uses and its
 * OpenGL storage and transfer formats. Callers look up a row with findFormat, then pass it to
 * levelLayout for the memory layout of one level or to glStorage for the internal format to
 * allocate. The table is constant, so these functions share no changing state.
 */
#include "Formats.h"

namespace zolt_d3d9 {

namespace {

// Packed D3D formats are little-endian words with the first-named channel in
// the high bits, which is OpenGL's BGRA order with the _REV packed types.
const FormatInfo FORMATS[] = {
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 4, 0, false, false, true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    // An RGB internal format makes OpenGL sample and blend the missing
    // alpha as 1, as D3D does for the X formats.
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 4, 0, false, false, true, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 4, 0, false, false, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 4, 0, false, false, true, GL_RGB8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {D3DFMT_R8G8B8, "R8G8B8", 3, 0, false, false, false, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE},
    {D3DFMT_R5G6B5, "R5G6B5", 2, 0, false, false, true, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 2, 0, false, false, true, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 2, 0, false, false, true, GL_RGB5_A1, GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 2, 0, false, false, true, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 2, 0, false, false, false, GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {D3DFMT_A8, "A8", 1, 0, false, false, false, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {D3DFMT_L8, "L8", 1, 0, false, false, false, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {D3DFMT_A8L8, "A8L8", 2, 0, false, false, false, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA,
     GL_UNSIGNED_BYTE},
    {D3DFMT_DXT1, "DXT1", 0, 8, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
    {D3DFMT_DXT2, "DXT2", 0, 16, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {D3DFMT_DXT3, "DXT3", 0, 16, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {D3DFMT_DXT4, "DXT4", 0, 16, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {D3DFMT_DXT5, "DXT5", 0, 16, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {D3DFMT_D16, "D16", 2, 0, true, false, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT,
     GL_UNSIGNED_SHORT},
    {D3DFMT_D24X8, "D24X8", 4, 0, true, false, false, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT,
     GL_UNSIGNED_INT},
    {D3DFMT_D24S8, "D24S8", 4, 0, true, true, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8},
    {D3DFMT_D32, "D32", 4, 0, true, false, false, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
};

} // namespace

// The pointer refers to a row of the static table, so it stays valid and must not be freed.
const FormatInfo* findFormat(D3DFORMAT format) {
    for (const FormatInfo& f : FORMATS)
        if (f.format == format)
            return &f;
    return nullptr;
}

// The buffer formats are named by hand because they have no row in the surface table.
const char* formatName(D3DFORMAT format) {
    if (format == D3DFMT_INDEX16)
        return "INDEX16";
    if (format == D3DFMT_INDEX32)
        return "INDEX32";
    if (format == D3DFMT_VERTEXDATA)
        return "VERTEXDATA";
    const FormatInfo* f = findFormat(format);
    return f ? f->name : "UNKNOWN";
}

LevelLayout levelLayout(const FormatInfo& info, UINT width, UINT height) {
    LevelLayout l{};
    if (info.blockBytes) {
        // Sizes round up to whole 4x4 blocks, with at least one each way. A 5x5 DXT1 level has 2
        // by 2 blocks of 8 bytes: pitch 16, 2 rows, 32 bytes.
        UINT bw = (width + 3) / 4, bh = (height + 3) / 4;
        l.pitch = (bw ? bw : 1) * info.blockBytes;
        l.rows = bh ? bh : 1;
        l.rowPixels = 0;
    } else {
        // The padding is counted in pixels, not bytes, because GL_UNPACK_ROW_LENGTH is a pixel
        // count. A 5 pixel wide R5G6B5 row becomes 9 pixels, a pitch of 18 bytes.
        l.rowPixels = width + 4;
        l.pitch = l.rowPixels * info.bytesPerPixel;
        l.rows = height;
    }
    // Widened before multiplying, so the product is computed in size_t rather than UINT.
    l.size = size_t(l.pitch) * l.rows;
    return l;
}

GLenum glStorage(const FormatInfo& info, bool renderTarget) {
    if (!renderTarget || info.bytesPerPixel != 2)
        return info.glInternal;
    // Only the two formats with alpha get RGBA8. The others get RGB8, which has no stored alpha
    // and so reads back as 1.
    return info.format == D3DFMT_A1R5G5B5 || info.format == D3DFMT_A4R4G4B4 ? GL_RGBA8 : GL_RGB8;
}

bool isDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5;
}

} // namespace zolt_d3d9
