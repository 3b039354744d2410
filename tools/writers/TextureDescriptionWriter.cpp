/*
 * Builds a small XML document from a format name and a mip level count, and derives its file name
 * from the image's.
 */
#include "writers/TextureDescriptionWriter.h"

#include "writers/XmlWriter.h"

#include <stdexcept>

namespace datagen {

std::string textureDescriptionText(const TextureDescription& description) {
    static const char* known[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "A8R8G8B8", "R8G8B8"};
    bool ok = false;
    for (const char* k : known)
        ok = ok || description.format == k;
    if (!ok)
        throw std::invalid_argument("unknown texture format " + description.format);
    XmlElement root("texture");
    root.child("format").attr("name", description.format);
    root.child("mipmap").attr("numLevels", description.mipLevels);
    return root.text();
}

std::string textureDescriptionName(const std::string& imageName) {
    // Only the last dot counts: "a.b.tga" gives "a.b.xml", while "wall" just gains the ending.
    size_t dot = imageName.rfind('.');
    return (dot == std::string::npos ? imageName : imageName.substr(0, dot)) + ".xml";
}

} // namespace datagen
