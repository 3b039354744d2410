// One 2-D screen of the front end, read from a "guicomps" XML file: textured
// images, named regions, inventory-slot hot zones and texts, in file order.
// Positions are written in the 640x400 layout and converted once, at load,
// into back-buffer pixels; a screen is loaded after the graphics driver knows
// its back-buffer size and never rescaled.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Types.h"
#include "frontend/Rect.h"
#include "graphics/VertexFormats.h"

struct GuiImage {
    std::string texture;
    // Drawn instead of texture while the action mode textureselect names
    // ("ACTION_TALK" ... "ACTION_USE") is on.
    std::string texture2;
    std::string textureselect;
    // "lookingInContainer": shown only while the panels have an open bag.
    std::string condition;
    // Reported by elementNameUnderMouse; empty keeps the image out of it.
    std::string name;
    Rect rect;
    // Triangle strip: top-left, top-right, bottom-left, bottom-right.
    ScreenVertex vertices[4] = {};
};

struct GuiRect {
    std::string name;
    Rect rect;
};

struct HotZone {
    i32 slot = 0; // a player inventory slot number
    Rect rect;
};

struct GuiText {
    std::string font;
    // "_playerName_" and "_npcName_" stand for those names.
    std::string msg;
    float x = 0.0f;
    float y = 0.0f;
};

class Gui {
  public:
    Gui() = default;
    ~Gui() = default;

    // Appends the file's elements; failures go to the log only, and the
    // screen keeps what it held. Writes each "invslot"'s accept byte into the
    // player's slot.
    void loadScreen(const std::string& fileName);
    // Every shown image, then every text (queued into the font batches). The
    // caller sets blending, depth and fog; the screen sets only sampler 0.
    void render();
    // At the input driver's mouse position: the first hot zone in file order
    // that contains it, or null.
    HotZone* hotZoneUnderMouse();
    // The first region containing the mouse; else the first named image
    // containing it; else "". Regions come before images whatever the file
    // order.
    std::string elementNameUnderMouse();

    // Whether the image is drawn while the panels have (or lack) an open bag.
    static bool imageShown(const GuiImage& image, bool bagOpen);
    // The texture an image binds: texture2 when textureselect names the
    // action mode, then the special names (lookingInIcon, playerBody,
    // playerHead, npcHead, powerGem) of a name without an extension.
    static std::string imageTexture(const GuiImage& image, int actionMode, int powerGem,
                                    const std::string& npcHeadImage);
    // The text a GuiText shows: its message, or the name its placeholder
    // stands for.
    static std::string textMessage(const GuiText& text, const std::string& npcName);

    // Every element is drawn or tested every frame: the largest real screen
    // holds 34, and a screen of this many full-screen images still draws in
    // a fraction of a second.
    static constexpr int MAX_ELEMENTS = 256;
    // A text element is one line, and a back buffer is at most 8,192 pixels
    // wide: of a text of glyphs at least a pixel wide that starts inside it,
    // nothing past this many bytes shows (a font's glyphs of no width could
    // hide more behind them). A longer message is cut to it, with one
    // warning for the screen.
    static constexpr int MAX_TEXT_BYTES = 8192;

    Array<GuiImage> images;
    Array<GuiRect> regions;
    Array<HotZone> slots;
    Array<GuiText> texts;
    // Different after every load of any screen, so that a user reports once
    // per load what it finds wrong in the screen rather than once per frame.
    u32 loadStamp = 0;
};

// Lenient number reading of screen attributes: leading whitespace, an
// optional sign, then the longest decimal prefix (with fraction and exponent
// for floats, digits only for integers); 0 without a digit; the rest ignored.
// The pointer in back-buffer pixels (in the cursor mouse mode); (0, 0)
// without an input driver.
void mousePosition(float& x, float& y);

float parseLenientFloat(const std::string& text);
int parseLenientInt(const std::string& text);
