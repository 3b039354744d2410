// The optional description file of a texture image: same bare name as the
// image with ".xml", asking the compressed-texture cache for a target format
// and a number of mip levels (0 = the full chain).
#pragma once

#include <string>

namespace datagen {

struct TextureDescription {
    // "DXT1" .. "DXT5", "A8R8G8B8" or "R8G8B8"; any other name draws a warning
    std::string format;
    int mipLevels = 0;
};

std::string textureDescriptionText(const TextureDescription& description);
// wall.tga -> wall.xml
std::string textureDescriptionName(const std::string& imageName);

} // namespace datagen
