/*
 * Loads a screen layout from an XML file, draws its images and texts, and tells which element or
 * inventory slot lies under the mouse. Positions are scaled to the window once, in loadScreen, so
 * drawing and hit tests share the same rectangles and these keep the window size of the load.
 * Texture names and messages are stored as written and resolved only when drawn, by imageTexture
 * and textMessage, so that placeholders follow the state of the game. The lenient parsers turn
 * missing or malformed numbers into usable values, so a bad attribute does not stop a load. A load
 * adds to the lists and does not empty them first.
 */
#include "frontend/Gui.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/Color.h"
#include "core/Log.h"
#include "core/MathUtils.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "core/XML.h"
#include "frontend/FrontEnd.h"
#include "frontend/PanelSet.h"
#include "graphics/GfxDriver.h"
#include "objects/ZOLTObject.h"
#include "overlay/FontManager.h"
#include "shell/InputInterface.h"
#include "world/Player.h"

namespace {

// The action modes that "textureselect" names, by their ActionMode values.
struct NamedActionMode {
    const char* name;
    int mode;
};
// The numbers must stay in step with the action modes. A "textureselect" not listed here matches
// no mode, and its image keeps its first texture.
const NamedActionMode ACTION_MODE_NAMES[] = {
    {"ACTION_TALK", 1}, {"ACTION_PICKUP", 2}, {"ACTION_LOOK", 3}, {"ACTION_COMBAT", 4}, {"ACTION_USE", 5},
};

// Returns the index after leading spaces and at most one sign: 3 for "  -5". Both parsers look at
// the character just before that index to find the sign. The cast is needed because isspace is
// undefined for negative values.
size_t skipSpaceAndSign(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    return i;
}

// False past the end of the string, so the scanning loops need no bounds test of their own.
bool isDigit(const std::string& s, size_t i) {
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// An attribute of "image" that is present but empty keeps its default, as a
// missing one does.
float imageFloat(XML::Element* e, const char* name, float fallback) {
    const std::string v = e->getAttributeValue(name);
    return v.empty() ? fallback : parseLenientFloat(v);
}
// A channel left out counts as 255, so an image without colours is drawn opaque white. Other
// values keep their low eight bits: 256 becomes 0 and -1 becomes 255.
int imageByte(XML::Element* e, const char* name) {
    const std::string v = e->getAttributeValue(name);
    return v.empty() ? 255 : (parseLenientInt(v) & 0xFF);
}

float attributeFloat(XML::Element* e, const char* name) {
    return parseLenientFloat(e->getAttributeValue(name));
}

} // namespace

// Gives 0, 0 when there is no input driver. The driver fills three values, of which the third is
// not used here.
void mousePosition(float& x, float& y) {
    double mouse[3] = {0.0, 0.0, 0.0};
    if (globalInputDriver)
        globalInputDriver->getMousePosition(mouse);
    x = static_cast<float>(mouse[0]);
    y = static_cast<float>(mouse[1]);
}

// Reads the longest decimal number at the start of the text and ignores the rest: "12.5px" gives
// 12.5 and ".5" gives 0.5. Text without a digit, such as "" or "-.", gives 0.
float parseLenientFloat(const std::string& text) {
    const size_t begin = skipSpaceAndSign(text, 0);
    size_t i = begin;
    bool digits = false;
    while (isDigit(text, i)) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (isDigit(text, i)) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is looked at through a second index and taken only when a digit follows, so
        // "3em" reads as 3 and "3e2" as 300.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (isDigit(text, j)) {
            while (isDigit(text, j))
                ++j;
            i = j;
        }
    }
    // Only the decimal prefix reaches strtof, so no hexadecimal, "inf" or
    // "nan" spelling is taken from the file.
    size_t start = begin;
    // begin lies after the sign, so step back to include it; without this "-4" would read as 4.
    if (start > 0 && (text[start - 1] == '+' || text[start - 1] == '-'))
        --start;
    const std::string prefix = text.substr(start, i - start);
    // strtof expects the decimal point of the current C locale, so this relies on one that uses
    // '.'.
    return std::strtof(prefix.c_str(), nullptr);
}

// Reads leading digits as parseLenientFloat does, without fraction or exponent: "-12abc" gives
// -12, "7.9" gives 7 and text without digits gives 0.
int parseLenientInt(const std::string& text) {
    size_t i = skipSpaceAndSign(text, 0);
    const bool negative = i > 0 && text[i - 1] == '-';
    long long value = 0;
    // A number beyond int saturates instead of wrapping.
    while (isDigit(text, i)) {
        // Once the value is above 2147483648 further digits are skipped, so it never exceeds
        // 21474836489 and long long cannot overflow. The clamps at the end then bring it into the
        // range of int.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Reads the file's "guicomps" root and adds an entry for each known child in file order. When the
// file cannot be read or has another root, it logs the reason and leaves the lists as they were.
// The graphics driver must exist, as its size gives the scale.
void Gui::loadScreen(const std::string& fileName) {
    static u32 loads = 0;
    // The counter is shared by all Gui objects, so loads of different screens get different stamps
    // too. A load that fails below has already taken a new one.
    loadStamp = ++loads;
    // The factors are 1/640 and 1/400, so the file's coordinates are those of a 640 by 400 screen.
    // In a 1280 by 800 window both scales are 2, and x = 100 lands at 200.
    const float sx = static_cast<float>(static_cast<unsigned>(globalGfxDriver->width)) * 0.0015625f;
    const float sy = static_cast<float>(static_cast<unsigned>(globalGfxDriver->height)) * 0.0025f;

    XML::Document* document = nullptr;
    FileInStream* stream = new FileInStream(fileName);
    if (stream->isValid()) {
        try {
            XML::Parser* parser = XML::Parser::instance();
            document = parser->parse(*stream, XML::defaultNodeFactory);
        } catch (const XML::Exception& e) {
            logLine("ERROR: Gui::loadScreen - %s", e.message.c_str());
            document = nullptr;
        }
    }
    // Placed after the try block so that the stream is freed after a caught parse error as well.
    delete stream;

    XML::Element* root = document ? dynamic_cast<XML::Element*>(document->root) : nullptr;
    if (!root) {
        logLine("ERROR: Gui::loadScreen - could not parse the XML file");
        // The document may be null here, when the file did not open or parse; deleting null has no
        // effect.
        delete document;
        return;
    }
    if (root->name != "guicomps") {
        logLine("Root tag had name '%s' instead of 'guicomps'", root->name.c_str());
        delete document;
        return;
    }

    int textsCut = 0;
    XML::ContainerElement* container = dynamic_cast<XML::ContainerElement*>(root);
    const int childCount = container ? container->children.count : 0;
    for (int i = 0; i < childCount; ++i) {
        // Children that are not elements are passed over.
        XML::Element* e = dynamic_cast<XML::Element*>(container->children[i]);
        if (!e)
            continue;
        const bool element =
            e->name == "text" || e->name == "region" || e->name == "invslot" || e->name == "image";
        // The limit covers the four lists together, entries of earlier loads included. Unknown
        // tags are not counted and do not trigger it.
        if (element && images.count + regions.count + slots.count + texts.count >= MAX_ELEMENTS) {
            logLine("WARNING: Gui::loadScreen - '%s' holds more than %i elements; the rest are left out",
                    fileName.c_str(), MAX_ELEMENTS);
            // Leaves the loop only, so the warning about cut texts is still given and the document
            // is still freed.
            break;
        }
        if (e->name == "text") {
            GuiText text;
            text.font = e->getAttributeValue("font");
            if (text.font.empty())
                text.font = "font5x6p";
            text.msg = e->getAttributeValue("msg");
            if (text.msg.size() > static_cast<size_t>(MAX_TEXT_BYTES)) {
                text.msg.resize(MAX_TEXT_BYTES);
                ++textsCut;
            }
            text.x = attributeFloat(e, "x") * sx;
            text.y = attributeFloat(e, "y") * sy;
            texts.add(text);
        } else if (e->name == "region") {
            GuiRect region;
            region.name = e->getAttributeValue("name");
            const float x = attributeFloat(e, "x");
            const float y = attributeFloat(e, "y");
            // The far corner is the sum in file units and is scaled afterwards: x 10 and width 20
            // at scale 2 give 20 to 60.
            region.rect = {x * sx, y * sy, (x + attributeFloat(e, "width")) * sx,
                           (y + attributeFloat(e, "height")) * sy};
            regions.add(region);
        } else if (e->name == "invslot") {
            HotZone zone;
            zone.slot = parseLenientInt(e->getAttributeValue("slotnr"));
            const float x = attributeFloat(e, "x");
            const float y = attributeFloat(e, "y");
            const float size = attributeFloat(e, "size");
            // A square in the file, but the two axes scale separately, so the zone is square on
            // screen only when both scales are equal.
            zone.rect = {x * sx, y * sy, (x + size) * sx, (y + size) * sy};
            // A slot number the player has no slot for writes nothing; the
            // zone still counts.
            if (zone.slot >= 0 && zone.slot < Player::SLOT_COUNT)
                Player::instance()->slots[zone.slot].accept =
                    static_cast<u8>(parseLenientInt(e->getAttributeValue("accept")) & 0xFF);
            slots.add(zone);
        } else if (e->name == "image") {
            GuiImage image;
            image.texture = e->getAttributeValue("texture");
            image.texture2 = e->getAttributeValue("texture2");
            image.textureselect = e->getAttributeValue("textureselect");
            image.condition = e->getAttributeValue("condition");
            image.name = e->getAttributeValue("name");
            const u32 colour = Color(float(imageByte(e, "r")), float(imageByte(e, "g")),
                                     float(imageByte(e, "b")), float(imageByte(e, "a")))
                                   .toPacked();
            const float x = imageFloat(e, "x", 0.0f);
            const float y = imageFloat(e, "y", 0.0f);
            const float w = imageFloat(e, "width", 0.0f);
            const float h = imageFloat(e, "height", 0.0f);
            const float leftU = imageFloat(e, "leftU", 0.0f);
            const float rightU = imageFloat(e, "rightU", 1.0f);
            const float topV = imageFloat(e, "topV", 0.0f);
            const float botV = imageFloat(e, "botV", 1.0f);
            image.rect = {x * sx, y * sy, (x + w) * sx, (y + h) * sy};
            // Corners run top left, top right, bottom left, bottom right, the order in which four
            // vertices of a triangle strip fill a rectangle. The texture coordinates below must
            // keep the same order.
            const float xs[4] = {image.rect.x1, image.rect.x2, image.rect.x1, image.rect.x2};
            const float ys[4] = {image.rect.y1, image.rect.y1, image.rect.y2, image.rect.y2};
            const float us[4] = {leftU, rightU, leftU, rightU};
            const float vs[4] = {topV, topV, botV, botV};
            for (int k = 0; k < 4; ++k)
                image.vertices[k] = makeScreenVertex(xs[k], ys[k], 0.0f, colour, us[k], vs[k]);
            images.add(image);
        }
    }
    if (textsCut > 0)
        logLine("WARNING: Gui::loadScreen - '%s': %i texts longer than %i bytes are cut to that length",
                fileName.c_str(), textsCut, MAX_TEXT_BYTES);
    delete document;
}

// "lookingInContainer" is the only condition known; an image with another one, or with none, is
// shown.
bool Gui::imageShown(const GuiImage& image, bool bagOpen) {
    return image.condition != "lookingInContainer" || bagOpen;
}

// Works in two steps: the action mode chooses between the image's two names, then a name without
// an extension is looked up as a placeholder. A second texture can therefore be a placeholder too.
std::string Gui::imageTexture(const GuiImage& image, int actionMode, int powerGem,
                              const std::string& npcHeadImage) {
    std::string t = image.texture;
    if (!image.textureselect.empty()) {
        for (const NamedActionMode& named : ACTION_MODE_NAMES)
            if (image.textureselect == named.name && actionMode == named.mode)
                t = image.texture2;
    }
    if (!getExtension(t).empty())
        return t;
    // Without an open bag the placeholder itself is returned, as is a name that matches none of
    // these; render asks for it as a texture name.
    if (t == "lookingInIcon") {
        if (ZOLTObject* bag = PanelSet::instance()->openBag)
            t = bag->textureName;
    } else if (t == "playerBody") {
        t = Player::instance()->bodyTextureName();
    } else if (t == "playerHead") {
        t = Player::instance()->headTextureName();
    } else if (t == "npcHead") {
        t = npcHeadImage;
    } else if (t == "powerGem") {
        // A powerGem of 7 gives "powerGem7.tga", so a texture is needed for each value updateGame
        // can set, 0 to 13.
        t = "powerGem" + intToString(powerGem) + ".tga";
    }
    return t;
}

// A placeholder is replaced only when it is the whole message; inside a longer text it is drawn as
// written.
std::string Gui::textMessage(const GuiText& text, const std::string& npcName) {
    if (text.msg == "_playerName_")
        return Player::instance()->name();
    if (text.msg == "_npcName_")
        return npcName;
    return text.msg;
}

// Draws the images in list order, so a later one covers an earlier one, and then the texts on top
// of them all. The values taken from the front end are read once, so the whole screen is drawn
// from the same state.
void Gui::render() {
    FrontEnd* frontEnd = FrontEnd::instance();
    const int actionMode = frontEnd->actionMode;
    const int powerGem = frontEnd->game.powerGem;
    const std::string npcHeadImage = frontEnd->npcHeadImage();
    const std::string npcName = frontEnd->npcName();

    GfxDriver* driver = globalGfxDriver;
    for (int i = 0; i < images.count; ++i) {
        const GuiImage& image = images[i];
        // Only the condition asks the panels, so screens without it never
        // make them.
        if (image.condition == "lookingInContainer" && !imageShown(image, PanelSet::instance()->openBag))
            continue;
        const std::string t = imageTexture(image, actionMode, powerGem, npcHeadImage);
        driver->samplerStages[0].tileU = false;
        driver->dirty = true;
        driver->samplerStages[0].tileV = false;
        driver->dirty = true;
        driver->samplerStages[0].filter = FILTER_POINT;
        driver->dirty = true;
        driver->setTexture(t, 0);
        driver->drawTriangleStrip(image.vertices, 4);
    }

    FontManager* fm = FontManager::instance();
    for (int i = 0; i < texts.count; ++i) {
        const GuiText& text = texts[i];
        fm->selectFont(text.font);
        fm->color = UI_PALETTE[UI_WHITE].toPacked();
        fm->alignment = ALIGN_LEFT;
        // The scaled position is a float; saturatingToInt bounds a huge coordinate from the file,
        // which a plain cast could not convert.
        fm->drawText(saturatingToInt(text.x), saturatingToInt(text.y), textMessage(text, npcName), 0, -1);
    }
}

// Returns the first slot in list order that contains the pointer, or null. The pointer leads into
// the slots list, so it should not be kept across another load.
HotZone* Gui::hotZoneUnderMouse() {
    float x, y;
    mousePosition(x, y);
    for (int i = 0; i < slots.count; ++i)
        if (slots[i].rect.contains(x, y))
            return &slots[i];
    return nullptr;
}

// Regions are asked before images, so a region wins where the two overlap, and within each list
// the earlier entry wins. Images without a name are skipped and do not hide named ones behind
// them. An empty string means nothing was found.
std::string Gui::elementNameUnderMouse() {
    float x, y;
    mousePosition(x, y);
    for (int i = 0; i < regions.count; ++i)
        if (regions[i].rect.contains(x, y))
            return regions[i].name;
    for (int i = 0; i < images.count; ++i)
        if (!images[i].name.empty() && images[i].rect.contains(x, y))
            return images[i].name;
    return std::string();
}
