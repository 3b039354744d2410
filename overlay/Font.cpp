#include "overlay/Font.h"

#include <cstring>

#include "core/Log.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "core/XML.h"
#include "graphics/GfxDriver.h"
#include "overlay/FontManager.h"

namespace {

// The batch indices are 16-bit: a batch is drawn in runs of at most this many
// vertices, each run indexed from its own first vertex. A multiple of four, so
// no glyph straddles two runs.
const int VERTICES_PER_DRAW = 65536;
const int INDICES_PER_DRAW = VERTICES_PER_DRAW / 4 * 6;

// Advance widths are stored in eight bits: a wider glyph would wrap to a
// small or zero width and vanish from the text. The cell width itself needs
// no bound: it only places cells on the texture, in floats.
const int MAX_GLYPH_WIDTH = 255;

ScreenVertex defaultGlyphVertex() {
    return makeScreenVertex(0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f);
}

} // namespace

Font::Font() : namedColors(101) {
    std::memset(glyphWidth, 0, sizeof(glyphWidth));
    // By doubling copies of the first quad rather than 1,024 single stores:
    // the sanitizer and fuzzing builds then check a few copies, not every
    // vertex of every font made.
    ScreenVertex* vertices = &glyphVertices[0][0];
    const int total = 256 * 4;
    vertices[0] = defaultGlyphVertex();
    for (int filled = 1; filled < total; filled *= 2)
        std::memcpy(vertices + filled, vertices,
                    sizeof(ScreenVertex) *
                        static_cast<size_t>(filled < total - filled ? filled : total - filled));
}

bool Font::reportParseError(const std::string& text) {
    logLine("WARNING: Failed to parse font file '%s' - %s", fileName.c_str(), text.c_str());
    return false;
}

u32 Font::getNamedColor(const std::string& colorName) {
    u32 packed = Color(255.0f, 255.0f, 255.0f, 255.0f).toPacked();
    if (!colorName.empty())
        namedColors.find(colorName, packed);
    return packed;
}

void Font::addNamedColor(const std::string& colorName, const Color& colour) {
    namedColors.remove(colorName);
    namedColors.insert(colorName, colour.toPacked());
}

bool Font::load(InStream* stream) {
    fileName = stream->getFullName();

    XML::Document* document = nullptr;
    try {
        document = XML::Parser::instance()->parse(*stream, nullptr);
    } catch (const XML::Exception& e) {
        return reportParseError("XML exception: " + e.message);
    }
    // The document owns the whole tree; every way out below frees it.
    struct DocumentOwner {
        XML::Document* document;
        ~DocumentOwner() { delete document; }
    } owner{document};

    // The parser makes every root a container; a document without one reads
    // as a root of no name.
    XML::ContainerElement* root = document ? dynamic_cast<XML::ContainerElement*>(document->root) : nullptr;
    if (!root)
        return reportParseError("Root tag had name '' instead of 'font'");
    if (root->name != "font")
        return reportParseError("Root tag had name '" + root->name + "' instead of 'font'");

    name = root->getAttributeValue("name");
    size = stringToInt(root->getAttributeValue("size"));
    if (size < 1)
        return reportParseError("Font size greater than zero must be given as attribute to the font tag");
    if (name.empty())
        return reportParseError("Non-empty font name must be given as attribute to the font tag");

    XML::Element* texture = root->findChildElement("texture");
    if (!texture)
        return reportParseError("'texture' element not found");
    textureSrc = texture->getAttributeValue("src");
    cellWidth = stringToInt(texture->getAttributeValue("cellWidth"));
    cellHeight = stringToInt(texture->getAttributeValue("cellHeight"));
    cellsPerRow = stringToInt(texture->getAttributeValue("cellsPerRow"));
    if (textureSrc.empty())
        return reportParseError(
            "A 'src' attribute with non-empty value must be given in the texture element");
    if (cellWidth < 1)
        return reportParseError(
            "A 'cellWidth' attribute with value greater than zero must be given in the texture element");
    if (cellsPerRow < 1)
        return reportParseError(
            "A 'cellsPerRow' attribute with value greater than zero must be given in the texture element");

    if (XML::ContainerElement* colors = root->findChildContainer("namedColors")) {
        for (XML::Node* child : colors->children) {
            XML::Element* entry = dynamic_cast<XML::Element*>(child);
            if (!entry)
                continue;
            std::string value = entry->getAttributeValue("value");
            Color colour;
            if (!parseColor(value, colour))
                return reportParseError("Color value '" + value + "' not recognized");
            addNamedColor(entry->getAttributeValue("name"), colour);
        }
    }

    XML::ContainerElement* characters = root->findChildContainer("characters");
    if (!characters)
        return reportParseError("A container element 'characters' must be supplied");

    int cellIndex[256];
    for (int c = 0; c < 256; ++c) {
        cellIndex[c] = -1;
        glyphWidth[c] = 0;
    }
    for (XML::Node* child : characters->children) {
        XML::Element* entry = dynamic_cast<XML::Element*>(child);
        if (!entry)
            continue;
        std::string id = entry->getAttributeValue("id");
        if (id.size() != 1)
            return reportParseError("Id value must be exactly one character");
        int index = stringToInt(entry->getAttributeValue("textureIndex"));
        if (index < -1 || index > 255)
            return reportParseError("Invalid texture index");
        int width = stringToInt(entry->getAttributeValue("width"));
        if (width < 1 || width > cellWidth)
            return reportParseError("Width must be greater than zero and less than cell width");
        if (width > MAX_GLYPH_WIDTH)
            return reportParseError("Width must be at most 255");
        const unsigned char c = static_cast<unsigned char>(id[0]);
        cellIndex[c] = index;
        glyphWidth[c] = static_cast<u8>(width);
    }

    TextureSize textureSize;
    if (globalGfxDriver)
        textureSize = globalGfxDriver->getTextureSize(textureSrc);
    const float W = textureSize.width;
    const float H = textureSize.height;
    // Without its texture (the driver has logged why) the font still measures
    // text; its glyphs keep texture coordinates 0 rather than infinities.
    const bool haveTexture = W > 0.0f && H > 0.0f;

    for (int c = 0; c < 256; ++c) {
        const int t = cellIndex[c];
        if (t == -1 || !haveTexture)
            continue;
        const int col = t % cellsPerRow;
        const int row = t / cellsPerRow;
        // In floats: the cell sizes come from the file and their products
        // with the cell position may not fit an int.
        const float uLeft = static_cast<float>(cellWidth) * static_cast<float>(col) / W + 0.5f / W;
        const float vTop = static_cast<float>(cellHeight) * static_cast<float>(row) / H + 0.5f / H;
        const float uRight = uLeft + static_cast<float>(glyphWidth[c]) / W;
        const float vBottom = vTop + static_cast<float>(cellHeight) / H;
        const float us[4] = {uLeft, uRight, uLeft, uRight};
        const float vs[4] = {vTop, vTop, vBottom, vBottom};
        for (int corner = 0; corner < 4; ++corner) {
            ScreenVertex& v = glyphVertices[c][corner];
            v = defaultGlyphVertex();
            v.u = us[corner];
            v.v = vs[corner];
        }
    }
    return true;
}

void Font::addGlyph(const float pos[2], char c) {
    const unsigned char index = static_cast<unsigned char>(c);
    const int w = glyphWidth[index];
    if (w == 0)
        return;
    const float x = pos[0];
    const float y = pos[1];
    const float xs[4] = {x, x + static_cast<float>(w), x, x + static_cast<float>(w)};
    const float ys[4] = {y, y, y + static_cast<float>(cellHeight), y + static_cast<float>(cellHeight)};
    const u32 colour = FontManager::instance()->color;
    const int b = batchVertices.count;
    for (int corner = 0; corner < 4; ++corner) {
        ScreenVertex v = glyphVertices[index][corner];
        v.x = xs[corner];
        v.y = ys[corner];
        v.z = 0.0f;
        v.diffuse = colour;
        batchVertices.add(v);
    }
    // Relative to the run of VERTICES_PER_DRAW vertices the glyph falls in.
    const u16 r = static_cast<u16>(b % VERTICES_PER_DRAW);
    const u16 pattern[6] = {r, u16(r + 1), u16(r + 2), u16(r + 2), u16(r + 1), u16(r + 3)};
    for (u16 i : pattern)
        batchIndices.add(i);
}

void Font::flushBatch() {
    if (globalGfxDriver) {
        globalGfxDriver->setTexture(textureSrc, 0);
        // One draw for any ordinary amount of text; only a batch past what
        // 16-bit indices reach takes more.
        int firstVertex = 0;
        int firstIndex = 0;
        do {
            int vertices = batchVertices.count - firstVertex;
            int indices = batchIndices.count - firstIndex;
            if (vertices > VERTICES_PER_DRAW)
                vertices = VERTICES_PER_DRAW;
            if (indices > INDICES_PER_DRAW)
                indices = INDICES_PER_DRAW;
            globalGfxDriver->drawIndexedTriangleList(batchVertices.data + firstVertex, vertices,
                                                     batchIndices.data + firstIndex, indices);
            firstVertex += vertices;
            firstIndex += indices;
        } while (firstVertex < batchVertices.count);
    }
    batchVertices.count = 0;
    batchIndices.count = 0;
}
