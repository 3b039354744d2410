#include "writers/CursorWriter.h"

#include "content/Paint.h"

namespace datagen {

namespace {

constexpr float R2 = 0.70710677f; // cos and sin of 45 degrees, written out to stay exact

const Rgba OUTLINE = rgb(16, 12, 8);

// Fills the polygon and draws its edges dark, so the cursor reads over any floor.
void outlined(Image& img, const Polygon& poly, Rgba fill) {
    fillPolygon(img, poly, fill);
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& a = poly[i];
        const auto& b = poly[(i + 1) % poly.size()];
        strokeLine(img, a.first, a.second, b.first, b.second, 1.4f, OUTLINE);
    }
}

// An arrow pointing along (dx, dy) (a unit vector), centred on (cx, cy).
Polygon arrow(float cx, float cy, float dx, float dy, float len) {
    // In arrow space: u along the direction, v across it.
    const float shape[][2] = {{1.0f, 0.0f},    {0.1f, 0.62f},  {0.1f, 0.24f}, {-0.9f, 0.24f},
                              {-0.9f, -0.24f}, {0.1f, -0.24f}, {0.1f, -0.62f}};
    Polygon p;
    for (const auto& s : shape) {
        float u = s[0] * len, v = s[1] * len;
        p.push_back({cx + u * dx - v * dy, cy + u * dy + v * dx});
    }
    return p;
}

void crosshair(Image& img, Rgba c) {
    const float m = CURSOR_SIZE / 2.0f;
    for (float w : {3.4f, 1.6f}) {
        Rgba ink = w > 2.0f ? OUTLINE : c;
        strokeLine(img, m, 4.0f, m, m - 3.0f, w, ink);
        strokeLine(img, m, m + 3.0f, m, CURSOR_SIZE - 4.0f, w, ink);
        strokeLine(img, 4.0f, m, m - 3.0f, m, w, ink);
        strokeLine(img, m + 3.0f, m, CURSOR_SIZE - 4.0f, m, w, ink);
    }
    fillEllipse(img, m, m, 1.6f, 1.6f, OUTLINE);
    fillEllipse(img, m, m, 0.9f, 0.9f, c);
}

// The classic slanted pointer with its tip at (tx, ty).
Polygon pointer(float tx, float ty, float scale) {
    const float shape[][2] = {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12.5f}, {12, 12.5f}};
    Polygon p;
    for (const auto& s : shape)
        p.push_back({tx + s[0] * scale, ty + s[1] * scale});
    return p;
}

// A hand with the first finger raised (open = false: a fist, for carrying).
void hand(Image& img, bool open, Rgba skin) {
    const Rgba dark = OUTLINE;
    auto box = [&](float x0, float y0, float x1, float y1) {
        fillRect(img, x0 - 1, y0 - 1, x1 + 1, y1 + 1, dark);
    };
    auto fill = [&](float x0, float y0, float x1, float y1) { fillRect(img, x0, y0, x1, y1, skin); };
    // palm, then fingers, each a dark box first so that they keep their outline
    float top = open ? 4.0f : 13.0f;
    box(9, 15, 25, 28);
    box(10, top, 14, 17);
    for (int f = 0; f < 3; ++f)
        box(14.0f + f * 4.0f, 12.0f, 18.0f + f * 4.0f, 17.0f);
    box(5, 16, 10, 20);
    fill(9, 15, 25, 28);
    fill(10, top, 14, 17);
    for (int f = 0; f < 3; ++f)
        fill(14.0f + f * 4.0f, 12.0f, 17.0f + f * 4.0f, 17.0f);
    fill(5, 16, 10, 20);
    fillRect(img, 11, 15.5f, 24, 16.5f, shade(skin, 0.7f));
}

} // namespace

std::string cursorFileName(int index) {
    return "uw1cursor" + std::to_string(index) + ".tga";
}

std::string powerGemFileName(int frame) {
    return "powerGem" + std::to_string(frame) + ".tga";
}

Image paintCursor(int index) {
    Image img(CURSOR_SIZE, CURSOR_SIZE, Rgba{0, 0, 0, 0});
    const float m = CURSOR_SIZE / 2.0f;
    const Rgba gold = rgb(240, 200, 80), white = rgb(245, 240, 228), skin = rgb(236, 196, 150);
    // Walk directions of cursors 1 to 8 (x right, y down); 0 has none.
    const float dir[9][2] = {{0, 0},  {0, -1}, {0, 1},     {-R2, R2}, {R2, R2},
                             {-1, 0}, {1, 0},  {-R2, -R2}, {R2, -R2}};
    switch (index) {
    case 0:
        crosshair(img, white);
        break;
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
        outlined(img, arrow(m, m, dir[index][0], dir[index][1], 13.0f), gold);
        break;
    case 3:
    case 4:
        // The lower corners only turn: a paler arrow
        outlined(img, arrow(m, m, dir[index][0], dir[index][1], 11.0f), rgb(200, 180, 130));
        break;
    case 9:
        hand(img, true, skin);
        break;
    case 10:
        hand(img, false, skin);
        break;
    case 11:
        outlined(img, pointer(2.0f, 2.0f, 1.25f), white);
        break;
    case 12:
        crosshair(img, rgb(230, 60, 40));
        break;
    case 13:
        outlined(img, pointer(2.0f, 2.0f, 1.25f), gold);
        break;
    default:
        outlined(img, pointer(2.0f, 2.0f, 1.25f), rgb(120, 200, 240));
        break;
    }
    // The engine drops the outermost ring; keep it clear so nothing is cut off.
    for (int i = 0; i < CURSOR_SIZE; ++i) {
        img.set(i, 0, Rgba{0, 0, 0, 0});
        img.set(i, CURSOR_SIZE - 1, Rgba{0, 0, 0, 0});
        img.set(0, i, Rgba{0, 0, 0, 0});
        img.set(CURSOR_SIZE - 1, i, Rgba{0, 0, 0, 0});
    }
    return img;
}

Image paintPowerGem(int frame) {
    Image img(POWER_GEM_WIDTH, POWER_GEM_HEIGHT, Rgba{0, 0, 0, 0});
    const float t = static_cast<float>(frame) / (POWER_GEM_FRAMES - 1);
    const float cx = POWER_GEM_WIDTH / 2.0f, cy = POWER_GEM_HEIGHT / 2.0f;
    const Polygon outer = {{2, cy}, {9, 2}, {23, 2}, {30, cy}, {23, 22}, {9, 22}};
    const Polygon table = {{8, cy}, {12, 7}, {20, 7}, {24, cy}, {20, 17}, {12, 17}};
    // From a cold, nearly black gem to a blazing one.
    Rgba body = mix(rgb(40, 16, 20), rgb(230, 40, 30), t);
    Rgba face = mix(rgb(60, 24, 28), rgb(255, 220, 120), t);
    fillPolygon(img, outer, rgb(20, 16, 14));
    const Polygon inner = {{3.5f, cy}, {10, 3.5f}, {22, 3.5f}, {28.5f, cy}, {22, 20.5f}, {10, 20.5f}};
    fillPolygon(img, inner, body);
    fillPolygon(img, table, face);
    fillEllipse(img, cx - 3, cy - 3, 1.5f, 1.2f, mix(face, rgb(255, 255, 255), 0.3f + 0.5f * t));
    return img;
}

Image paintHardwareCursor() {
    Image img(CURSOR_SIZE, CURSOR_SIZE, Rgba{0, 0, 0, 0});
    const float tip = static_cast<float>(HARDWARE_CURSOR_HOT_SPOT);
    outlined(img, pointer(tip, tip, 1.3f), rgb(245, 240, 228));
    return img;
}

void writeCursorImages(ModuleFolder& folder) {
    for (int i = 0; i < CURSOR_COUNT; ++i)
        folder.write(cursorFileName(i), encodeTga(paintCursor(i), 32));
    for (int f = 0; f < POWER_GEM_FRAMES; ++f)
        folder.write(powerGemFileName(f), encodeTga(paintPowerGem(f), 32));
    folder.write(HARDWARE_CURSOR_FILE, encodeTga(paintHardwareCursor(), 32));
}

} // namespace datagen
