// Texture description files: an optional XML file beside an image (its bare
// name with ".xml") naming the compressed format and mip-level count of the
// image's cache file.
#pragma once

#include <d3d9.h>
#include <string>

#include "core/Types.h"

// "DXT1" to "DXT5", "A8R8G8B8", "R8G8B8" (case matters); 0 for anything else,
// which keeps the image's own format.
D3DFORMAT textureFormatFromName(const std::string& name);

// The longest mip chain the cache asks for; larger counts are clamped.
const int MAX_TEXTURE_MIP_LEVELS = 15;

struct TextureDescription {
    D3DFORMAT format = (D3DFORMAT)0; // 0: the image's own format
    int mipLevels = 0;               // 0: the full chain
};

// Reads a description from the bytes of its file (named description in log
// lines). The "format" child's "name" and the "mipmap" child's "numLevels";
// a missing element keeps the value in out. An unknown format name and a
// file that does not parse are logged; false only for the latter.
bool readTextureDescription(const u8* data, u32 size, const std::string& description,
                            TextureDescription& out);
