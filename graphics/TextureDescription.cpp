/*
 * Turns a small XML description into a texture format and mip count for the caller. The bytes are
 * parsed into a temporary document, the two child elements are copied into out, and the document
 * is freed before returning. Values already in out act as defaults, except after a parse failure,
 * which resets them.
 */
#include "graphics/TextureDescription.h"

#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/XML.h"

D3DFORMAT textureFormatFromName(const std::string& name) {
    if (name == "DXT1")
        return D3DFMT_DXT1;
    if (name == "DXT2")
        return D3DFMT_DXT2;
    if (name == "DXT3")
        return D3DFMT_DXT3;
    if (name == "DXT4")
        return D3DFMT_DXT4;
    if (name == "DXT5")
        return D3DFMT_DXT5;
    if (name == "A8R8G8B8")
        return D3DFMT_A8R8G8B8;
    if (name == "R8G8B8")
        return D3DFMT_R8G8B8;
    return D3DFMT_UNKNOWN;
}

bool readTextureDescription(const u8* data, u32 size, const std::string& description,
                            TextureDescription& out) {
    // Gives the parser a real address to go with size 0 when data is null.
    static const u8 empty = 0;
    if (!data)
        size = 0;
    XML::Parser* parser = XML::Parser::instance();
    XML::Document* document = nullptr;
    try {
        document =
            parser->parseDocument(data ? data : &empty, static_cast<int>(size), XML::defaultNodeFactory);
    } catch (const XML::Exception& e) {
        logLine("WARNING: Failed to parse texture XML file %s - error is %s", description.c_str(),
                e.message.c_str());
        out = TextureDescription();
        return false;
    }
    // A root that is not a container leaves out untouched and still counts as success.
    XML::ContainerElement* root = dynamic_cast<XML::ContainerElement*>(document->root);
    if (root) {
        // Either element may be missing: what is not said keeps its value.
        if (XML::Element* format = root->findChildElement("format")) {
            std::string value = format->getAttributeValue("name");
            // An unknown name overwrites the earlier format with 0 rather than keeping it.
            out.format = textureFormatFromName(value);
            if (out.format == D3DFMT_UNKNOWN)
                logLine("WARNING: Texture XML file '%s' contained an unknown format name %s",
                        description.c_str(), value.c_str());
        }
        if (XML::Element* mipmap = root->findChildElement("mipmap")) {
            int levels = stringToInt(mipmap->getAttributeValue("numLevels"));
            // Clamped to 0..15: -3 becomes 0 (the full chain), 40 becomes 15.
            if (levels < 0)
                levels = 0;
            if (levels > MAX_TEXTURE_MIP_LEVELS)
                levels = MAX_TEXTURE_MIP_LEVELS;
            out.mipLevels = levels;
        }
    }
    delete document;
    return true;
}
