// Texture description files are outside data: whatever the bytes, the reader
// must end cleanly with a known format (or none) and a bounded level count.
#include <cstdint>
#include <cstdlib>

#include "graphics/TextureDescription.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    TextureDescription out;
    readTextureDescription(data, static_cast<u32>(size), "fuzz.xml", out);
    if (out.mipLevels < 0 || out.mipLevels > MAX_TEXTURE_MIP_LEVELS)
        std::abort();
    switch (out.format) {
    case D3DFMT_UNKNOWN:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_R8G8B8:
        break;
    default:
        std::abort();
    }
    return 0;
}
