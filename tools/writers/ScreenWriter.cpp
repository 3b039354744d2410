/*
 * Generates the game's screen layouts as XML and paints the pictures they show. The ScreenLayout
 * methods each append one element to the root and return it, so that callers can chain further
 * attributes; positions are in a 640 x 400 space. Backgrounds are added before whatever lies on
 * them. Layouts and pictures are tied together only by file name, so a renamed texture has to
 * change both in the screen builder and in screenImages. writeScreens stores both sets in the
 * module folder.
 */
#include "writers/ScreenWriter.h"

#include "content/Paint.h"
#include "content/Textures.h"

namespace datagen {

// An empty texture name leaves the attribute out altogether instead of writing an empty one.
XmlElement& ScreenLayout::image(const std::string& texture, int x, int y, int width, int height) {
    XmlElement& e = root_.child("image");
    if (!texture.empty())
        e.attr("texture", texture);
    return e.attr("x", x).attr("y", y).attr("width", width).attr("height", height);
}

XmlElement& ScreenLayout::region(const std::string& name, int x, int y, int width, int height) {
    return root_.child("region")
        .attr("name", name)
        .attr("x", x)
        .attr("y", y)
        .attr("width", width)
        .attr("height", height);
}

// accept is a bit mask; inventoryPanel shows how its bits are assigned.
XmlElement& ScreenLayout::invslot(int slot, int x, int y, int size, int accept) {
    return root_.child("invslot")
        .attr("slotnr", slot)
        .attr("x", x)
        .attr("y", y)
        .attr("size", size)
        .attr("accept", accept);
}

XmlElement& ScreenLayout::text(const std::string& msg, int x, int y, const std::string& font) {
    return root_.child("text").attr("font", font).attr("msg", msg).attr("x", x).attr("y", y);
}

namespace {

// The 3-D view shows through the hole of the main screen's stone frame; the
// walk zones of the front end lie inside it.
constexpr int VIEW_X = 96, VIEW_Y = 30, VIEW_W = 358, VIEW_H = 252;
// The panel area at the right, where the inventory, statistics and runes panels sit.
constexpr int PANEL_X = 462, PANEL_Y = 36, PANEL_W = 170, PANEL_H = 240;

// Shared by the layouts and by screenImages, which keeps the spelling the same on both sides.
const char* STONE = "gui_stone.tga";
const char* PARCHMENT = "gui_parchment.tga";
const char* PANEL = "gui_panel.tga";
const char* SLOT = "gui_slot.tga";
// Light paper under the scrolls and the map: ink and the answer colour read
// on it, and the small font's shadow carries its white lines.
const char* PAPER = "gui_paper.tga";
// A dark plate under the white texts of the screens (names and titles).
const char* PLATE = "gui_plate.tga";

// The stone frame around a rectangular hole.
void frame(ScreenLayout& s, int x, int y, int w, int h, int border) {
    // Top and bottom run the full width and the sides fill the height between them, so no strips
    // overlap. A frame of 356 x 256 at (100, 26) with border 6 has sides 244 high and leaves a
    // hole of 344 x 244 at (106, 32).
    s.image(STONE, x, y, w, border);
    s.image(STONE, x, y + h - border, w, border);
    s.image(STONE, x, y + border, border, h - 2 * border);
    s.image(STONE, x + w - border, y + border, border, h - 2 * border);
}

std::string mainScreen() {
    ScreenLayout s;
    // Four strips surround the view without covering it: 30 high above, 96 wide at the left, 186
    // wide from x = 454 at the right, and 118 high from y = 282 below. They follow the VIEW
    // constants, but the fixed positions further down do not.
    s.image(STONE, 0, 0, 640, VIEW_Y);
    s.image(STONE, 0, VIEW_Y, VIEW_X, VIEW_H);
    s.image(STONE, VIEW_X + VIEW_W, VIEW_Y, 640 - VIEW_X - VIEW_W, VIEW_H);
    s.image(STONE, 0, VIEW_Y + VIEW_H, 640, 400 - VIEW_Y - VIEW_H);
    s.image(PAPER, 20, 334, 600, 62);
    s.image(PLATE, 20, 4, 110, 15);
    s.region("3dview", VIEW_X, VIEW_Y, VIEW_W, VIEW_H);
    // The panel ends at (632, 276), within the right-hand strip.
    s.region("panel", PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
    const char* modes[5][2] = {{"talk", "ACTION_TALK"},
                               {"pickup", "ACTION_PICKUP"},
                               {"look", "ACTION_LOOK"},
                               {"combat", "ACTION_COMBAT"},
                               {"use", "ACTION_USE"}};
    // The buttons start at y = 52, 96, 140, 184 and 228. The last one ends at 264, still inside
    // the left strip.
    for (int i = 0; i < 5; ++i) {
        std::string m = modes[i][0];
        // The file names are put together the same way in screenImages: "talk" gives
        // gui_btn_talk.tga, and gui_btn_talk_on.tga for the lit state.
        s.image("gui_btn_" + m + ".tga", 26, 52 + i * 44, 44, 36)
            .attr("texture2", "gui_btn_" + m + "_on.tga")
            .attr("textureselect", modes[i][1])
            .attr("name", m + "toggle");
    }
    s.image("gui_paneltoggle.tga", 527, 288, 40, 28).attr("name", "paneltoggle");
    s.image("powerGem", 251, 290, 48, 36);
    s.text("_playerName_", 24, 8);
    return s.xml();
}

// Has to come first in each panel, so that the background precedes the contents.
void panelBackground(ScreenLayout& s) {
    s.image(PANEL, PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
    s.text("_playerName_", PANEL_X + 10, PANEL_Y + 8);
}

std::string inventoryPanel() {
    ScreenLayout s;
    panelBackground(s);
    // Slots 0 to 5: two columns beside the body; 6 to 13: the backpack, two rows of four.
    const int SIZE = 34;
    // The position in this list is the slot number, so the order of the three loops matters. Slots
    // 0 to 2 stand at x = 472 and 3 to 5 at x = 588, both at y = 62, 102 and 142. The backpack
    // starts at x = 469, 509, 549 and 589, in rows at y = 198 and 236.
    std::vector<std::pair<int, int>> at;
    for (int i = 0; i < 3; ++i)
        at.push_back({PANEL_X + 10, PANEL_Y + 26 + i * 40});
    for (int i = 0; i < 3; ++i)
        at.push_back({PANEL_X + PANEL_W - 10 - SIZE, PANEL_Y + 26 + i * 40});
    for (int i = 0; i < 8; ++i)
        at.push_back({PANEL_X + 7 + (i % 4) * 40, PANEL_Y + 162 + (i / 4) * 38});
    s.image("gui_body.tga", PANEL_X + 55, PANEL_Y + 26, 60, 114);
    // 14 is the 3 + 3 + 8 positions collected above. The pictures and the slots read the same list
    // and so cannot drift apart.
    for (int k = 0; k < 14; ++k)
        s.image(SLOT, at[k].first, at[k].second, SIZE, SIZE);
    // The open bag: its picture and the button that climbs out of it.
    s.image("lookingInIcon", PANEL_X + 10, PANEL_Y + 142, 18, 18).attr("condition", "lookingInContainer");
    s.image("gui_closebag.tga", PANEL_X + PANEL_W - 32, PANEL_Y + 142, 22, 18)
        .attr("condition", "lookingInContainer")
        .attr("name", "closebag");
    // Slots 0 to 5 each accept one bit of their own, for example 1 << 3 = 8 for slot 3. The
    // backpack's 0xFF includes all six of those bits.
    for (int k = 0; k < 14; ++k)
        s.invslot(k, at[k].first, at[k].second, SIZE, k < 6 ? 1 << k : 0xFF);
    return s.xml();
}

std::string statsPanel() {
    ScreenLayout s;
    panelBackground(s);
    const char* lines[] = {"Level 1 adventurer", "Strength", "Dexterity", "Intelligence",
                           "Vitality",           "Mana",     "Experience"};
    int y = PANEL_Y + 30;
    for (const char* line : lines) {
        s.text(line, PANEL_X + 14, y);
        y += 24;
    }
    return s.xml();
}

std::string runesPanel() {
    ScreenLayout s;
    panelBackground(s);
    s.text("Runes", PANEL_X + 14, PANEL_Y + 28);
    // Four rows of six: i = 23 lands in column 5, row 3, at (599, 188), and ends at (621, 216),
    // inside the panel.
    for (int i = 0; i < 24; ++i)
        s.image("gui_runestone.tga", PANEL_X + 12 + (i % 6) * 25, PANEL_Y + 50 + (i / 6) * 34, 22, 28);
    return s.xml();
}

std::string converseScreen() {
    ScreenLayout s;
    // The conversation scroll is drawn at (114, 102), 328 x 165.
    frame(s, 100, 26, 356, 256, 6);
    // Fills the frame's hole exactly. The scroll ends at (442, 267) and so lies wholly on the
    // paper, which reaches (450, 276).
    s.image(PAPER, 106, 32, 344, 244);
    s.image("gui_slot.tga", 112, 38, 56, 56);
    // 48 within the 56 of the slot leaves a margin of 4 on each side.
    s.image("npcHead", 116, 42, 48, 48);
    s.image(PLATE, 174, 51, 150, 16);
    s.text("_npcName_", 178, 56);
    return s.xml();
}

std::string mapScreen() {
    ScreenLayout s;
    // The map's colours are mostly translucent: its picture lies on paper in
    // the frame's hole.
    frame(s, 0, 0, 640, 400, 16);
    // Paper and map share one rectangle, 640 x 400 less the border of 16 on every side.
    s.image(PAPER, 16, 16, 608, 368);
    s.image("videoTexture", 16, 16, 608, 368);
    // Plate, title and close button sit on the frame's top border, clear of the map.
    s.image(PLATE, 290, 1, 60, 14);
    s.text("Map", 300, 3);
    s.image("gui_close.tga", 604, 0, 30, 16).attr("name", "closeButton");
    return s.xml();
}

std::string cutScreen() {
    ScreenLayout s;
    s.image("videoTexture", 0, 0, 640, 400);
    return s.xml();
}

// The same picture as cutScreen, confined to the rectangle of the 3-D view.
std::string cutScreenWin() {
    ScreenLayout s;
    s.image("videoTexture", VIEW_X, VIEW_Y, VIEW_W, VIEW_H);
    return s.xml();
}

Image paintParchment(int w, int h, int seed, bool border) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The noise value chooses a tone between the two colours for each pixel; paintPaper
            // and paintPanel work the same way with other colours.
            float n = fbm(static_cast<float>(x), static_cast<float>(y), 32, 3, seed);
            img.set(x, y, mix(rgb(206, 186, 142), rgb(240, 228, 196), n));
        }
    // Three nested rings painted over the noise, each brighter towards the inside: factors 1.0,
    // 1.2 and 1.4.
    if (border) {
        const Rgba edge = rgb(110, 80, 48);
        for (int i = 0; i < 3; ++i) {
            for (int x = 0; x < w; ++x) {
                img.set(x, i, shade(edge, 1.0f + 0.2f * i));
                img.set(x, h - 1 - i, shade(edge, 1.0f + 0.2f * i));
            }
            for (int y = 0; y < h; ++y) {
                img.set(i, y, shade(edge, 1.0f + 0.2f * i));
                img.set(w - 1 - i, y, shade(edge, 1.0f + 0.2f * i));
            }
        }
    }
    return img;
}

// Light enough for ink and the answer colour on its darkest fibres.
Image paintPaper(int w, int h, int seed) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float n = fbm(static_cast<float>(x), static_cast<float>(y), 32, 3, seed);
            img.set(x, y, mix(rgb(232, 220, 190), rgb(250, 244, 226), n));
        }
    return img;
}

// Dark leather with a lighter rim: the panels' labels are white.
Image paintPanel(int w, int h, int seed) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float n = fbm(static_cast<float>(x), static_cast<float>(y), 24, 3, seed);
            img.set(x, y, mix(rgb(44, 36, 30), rgb(70, 58, 48), n));
        }
    const Rgba edge = rgb(130, 100, 64);
    // Two rings, the inner one dimmed to 0.75, so that the rim fades into the leather.
    for (int i = 0; i < 2; ++i) {
        for (int x = 0; x < w; ++x) {
            img.set(x, i, shade(edge, 1.0f - 0.25f * i));
            img.set(x, h - 1 - i, shade(edge, 1.0f - 0.25f * i));
        }
        for (int y = 0; y < h; ++y) {
            img.set(i, y, shade(edge, 1.0f - 0.25f * i));
            img.set(w - 1 - i, y, shade(edge, 1.0f - 0.25f * i));
        }
    }
    return img;
}

// Light top and left edges against dark bottom and right ones make the plate look raised.
Image paintPlate(int w, int h) {
    Image img(w, h, rgb(34, 28, 24));
    for (int x = 0; x < w; ++x) {
        img.set(x, 0, rgb(96, 80, 60));
        img.set(x, h - 1, rgb(16, 12, 10));
    }
    for (int y = 0; y < h; ++y) {
        img.set(0, y, rgb(96, 80, 60));
        img.set(w - 1, y, rgb(16, 12, 10));
    }
    return img;
}

// The reverse of paintPlate: dark at the top and left, light at the bottom and right, so the slot
// looks sunken.
Image paintSlot() {
    Image img(32, 32, rgb(40, 32, 24, 200));
    for (int i = 0; i < 32; ++i) {
        img.set(i, 0, rgb(20, 14, 10));
        img.set(0, i, rgb(20, 14, 10));
        img.set(i, 31, rgb(170, 140, 100));
        img.set(31, i, rgb(170, 140, 100));
    }
    return img;
}

// A stone button with a symbol of its action; lit (on) when its mode is chosen.
Image paintButton(int symbol, bool on) {
    // The last argument depends on the symbol and not on the state, so the plain and lit versions
    // of a button differ only in colour.
    Image img =
        paintStoneBlocks(32, on ? rgb(150, 130, 80) : rgb(104, 100, 94), rgb(60, 56, 50), 1, 1, 20 + symbol);
    const Rgba ink = on ? rgb(255, 236, 150) : rgb(226, 220, 204);
    const Rgba dark = rgb(20, 16, 12);
    // The numbers follow the order of the modes list in screenImages. Most shapes are drawn twice,
    // first larger in dark and then smaller in ink, which leaves a dark outline around the symbol.
    switch (symbol) {
    case 0: // talk: a speech bubble
        fillEllipse(img, 16, 14, 11, 8, dark);
        fillEllipse(img, 16, 14, 9.5f, 6.5f, ink);
        fillPolygon(img, {{10, 19}, {8, 27}, {16, 20}}, ink);
        break;
    case 1: // pick up: an open hand
        fillRect(img, 9, 14, 23, 26, dark);
        fillRect(img, 10, 15, 22, 25, ink);
        // Fingers 2.2 wide at a pitch of 3.2, which leaves gaps of 1 between them.
        for (int f = 0; f < 4; ++f)
            fillRect(img, 10.0f + f * 3.2f, 6, 12.2f + f * 3.2f, 15, ink);
        break;
    case 2: // look: an eye
        fillEllipse(img, 16, 16, 12, 7, dark);
        fillEllipse(img, 16, 16, 10.5f, 5.5f, ink);
        fillEllipse(img, 16, 16, 4, 4, rgb(60, 90, 140));
        fillEllipse(img, 16, 16, 1.8f, 1.8f, dark);
        break;
    case 3: // combat: a sword
        strokeLine(img, 8, 25, 24, 7, 3.5f, dark);
        strokeLine(img, 8, 25, 24, 7, 2.0f, ink);
        strokeLine(img, 9, 17, 16, 24, 2.5f, rgb(180, 140, 60));
        break;
    // Reached for symbol 4, and for any other number without a case.
    default: // use: a cog
        fillEllipse(img, 16, 16, 10, 10, dark);
        fillEllipse(img, 16, 16, 8.5f, 8.5f, ink);
        fillEllipse(img, 16, 16, 3.5f, 3.5f, dark);
        break;
    }
    return img;
}

// The shapes mirror each other about x = 16, the middle of the picture, with a gap of 2 between
// the legs.
Image paintBodyOutline() {
    Image img(32, 64, Rgba{0, 0, 0, 0});
    const Rgba c = rgb(120, 96, 70, 160);
    fillEllipse(img, 16, 8, 6, 7, c);
    fillRect(img, 8, 16, 24, 38, c);
    fillRect(img, 3, 17, 8, 36, c);
    fillRect(img, 24, 17, 29, 36, c);
    fillRect(img, 9, 38, 15, 62, c);
    fillRect(img, 17, 38, 23, 62, c);
    return img;
}

// Draws a cross for closing a screen, or else an upward arrow for leaving a bag. cross counts as 0
// or 1 in the last argument of paintStoneBlocks, giving 40 or 41.
Image paintSmallButton(bool cross) {
    Image img = paintStoneBlocks(32, rgb(110, 104, 96), rgb(60, 56, 50), 1, 1, 40 + cross);
    const Rgba ink = rgb(236, 226, 200);
    if (cross) {
        strokeLine(img, 9, 9, 23, 23, 3.0f, ink);
        strokeLine(img, 23, 9, 9, 23, 3.0f, ink);
    } else {
        fillPolygon(img, {{16, 6}, {26, 18}, {20, 18}, {20, 26}, {12, 26}, {12, 18}, {6, 18}}, ink);
    }
    return img;
}

Image paintPanelToggle() {
    Image img = paintStoneBlocks(32, rgb(110, 104, 96), rgb(60, 56, 50), 1, 1, 45);
    // Two triangles pointing away from each other, left and right.
    fillPolygon(img, {{6, 16}, {14, 8}, {14, 24}}, rgb(236, 226, 200));
    fillPolygon(img, {{26, 16}, {18, 8}, {18, 24}}, rgb(236, 226, 200));
    return img;
}

Image paintRuneStone(int seed) {
    Image img(32, 32, Rgba{0, 0, 0, 0});
    fillEllipse(img, 16, 16, 14, 15, rgb(30, 26, 22));
    fillEllipse(img, 16, 16, 12.5f, 13.5f, rgb(126, 122, 116));
    strokeLine(img, 16, 7, 16, 25, 2.0f, rgb(40, 36, 32));
    // The seed shifts only the end of the side stroke, between y = 8 and 10.
    strokeLine(img, 16, 12, 22, 8 + seed % 3, 2.0f, rgb(40, 36, 32));
    return img;
}

} // namespace

// Pairs of file name and XML text. The layouts are built afresh on every call.
std::vector<std::pair<std::string, std::string>> screenFiles() {
    return {{"converse.xml", converseScreen()},   {"mainscreen.xml", mainScreen()},
            {"mapscreen.xml", mapScreen()},       {"cutScreen.xml", cutScreen()},
            {"cutScreenWin.xml", cutScreenWin()}, {"panelinv.xml", inventoryPanel()},
            {"panelstat.xml", statsPanel()},      {"panelrune.xml", runesPanel()}};
}

std::vector<std::pair<std::string, Image>> screenImages() {
    std::vector<std::pair<std::string, Image>> out;
    out.push_back({STONE, paintStoneBlocks(128, rgb(112, 108, 100), rgb(56, 52, 46), 4, 2, 31)});
    out.push_back({PARCHMENT, paintParchment(128, 64, 32, false)});
    out.push_back({PANEL, paintPanel(64, 96, 33)});
    out.push_back({PAPER, paintPaper(128, 64, 34)});
    out.push_back({PLATE, paintPlate(64, 16)});
    out.push_back({SLOT, paintSlot()});
    // The index is passed to paintButton as the symbol, so this order must match its cases: 3 is
    // "combat" and gets the sword. The names must also match those in mainScreen.
    const char* modes[] = {"talk", "pickup", "look", "combat", "use"};
    for (int i = 0; i < 5; ++i) {
        out.push_back({"gui_btn_" + std::string(modes[i]) + ".tga", paintButton(i, false)});
        out.push_back({"gui_btn_" + std::string(modes[i]) + "_on.tga", paintButton(i, true)});
    }
    out.push_back({"gui_paneltoggle.tga", paintPanelToggle()});
    out.push_back({"gui_body.tga", paintBodyOutline()});
    out.push_back({"gui_closebag.tga", paintSmallButton(false)});
    out.push_back({"gui_close.tga", paintSmallButton(true)});
    // A single picture serves all 24 stones of the runes panel.
    out.push_back({"gui_runestone.tga", paintRuneStone(1)});
    return out;
}

// The folder refuses a name it already holds, so a second call on the same folder throws, as would
// two entries whose names differ only in case.
void writeScreens(ModuleFolder& folder) {
    for (const auto& [name, xml] : screenFiles())
        folder.write(name, xml);
    for (const auto& [name, image] : screenImages())
        folder.write(name, encodeTga(image, 32));
}

} // namespace datagen
