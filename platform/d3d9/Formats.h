// What the face knows of each surface format: its memory layout as the
// application sees it through LockRect, and how OpenGL stores it.
#pragma once

// d3d9.h first: it names the calling conventions before gl.h would.
#include "d3d9.h"

#include "Gl.h"

#include <cstddef>
#include <cstdint>

namespace zolt_d3d9 {

struct FormatInfo {
    D3DFORMAT format;
    const char* name;
    UINT bytesPerPixel; // 0 for block-compressed formats
    UINT blockBytes;    // bytes of one 4x4 block, 0 for uncompressed formats
    bool depth;
    bool stencil;
    bool renderTarget; // usable as a colour render target
    GLenum glInternal;
    GLenum glFormat; // 0 for compressed formats
    GLenum glType;
};

// Null for a format the face does not implement.
const FormatInfo* findFormat(D3DFORMAT format);
const char* formatName(D3DFORMAT format);

// Layout of one level as LockRect hands it out. Rows are padded past their
// pixels so that callers must honour the pitch, as on real hardware.
struct LevelLayout {
    UINT pitch;     // bytes between rows (block rows for DXTn)
    UINT rows;      // pixel rows, or block rows for DXTn
    size_t size;    // pitch * rows
    UINT rowPixels; // GL_UNPACK_ROW_LENGTH for uncompressed formats
};
LevelLayout levelLayout(const FormatInfo& info, UINT width, UINT height);

// The OpenGL storage of a surface: render targets of the 16-bit formats are
// kept in 8 bits a channel, which every driver can draw into; their pixels
// still read and write in the D3D layout.
GLenum glStorage(const FormatInfo& info, bool renderTarget);

// Formats a device accepts as back buffer or adapter mode.
bool isDisplayFormat(D3DFORMAT format);

} // namespace zolt_d3d9
