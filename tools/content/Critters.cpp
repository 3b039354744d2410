#include "content/Critters.h"

#include "content/Paint.h"

namespace datagen {

namespace {
constexpr int W = 32, H = 64;
constexpr float FOOT = 62.0f; // the soles end at FOOT + 1
// The engine stands a critter's hotspot 25 units above its position, at 5.2
// units a frame pixel: about 5 pixels above the soles, so the feet touch the
// floor rather than hover over it.
constexpr float HOTSPOT_Y = FOOT + 1.0f - 5.0f;
const Rgba CLEAR{0, 0, 0, 0};
} // namespace

Image paintCritterView(const CritterLook& look, int view, int step) {
    static const float sideOf[8] = {0.0f, 0.7f, 1.0f, 0.7f, 0.0f, -0.7f, -1.0f, -0.7f};
    const float side = sideOf[view & 7];
    const bool front = view >= 3 && view <= 5;
    const bool profile = view == 2 || view == 6;
    const float bob = step ? 1.0f : 0.0f;
    const float bodyHalf = (profile ? 5.0f : 8.0f) * look.bulk;
    Image img(W, H, CLEAR);

    // legs: in profile one in front of the other, swapping with the step
    Rgba leg = look.trousers;
    if (profile) {
        float stride = step ? 3.0f : 1.5f;
        fillRect(img, 16 - stride - 2, 44, 16 - stride + 2, FOOT, shade(leg, 0.8f));
        fillRect(img, 16 + stride - 2, 44, 16 + stride + 2, FOOT, leg);
    } else {
        fillRect(img, 10.5f, 44, 15, FOOT - (step ? 1 : 0), leg);
        fillRect(img, 17, 44, 21.5f, FOOT - (step ? 0 : 1), shade(leg, 0.9f));
    }
    fillRect(img, profile ? 12 + side * 2 : 9.5f, FOOT - 2, profile ? 21 + side * 3 : 15.5f, FOOT + 1,
             rgb(50, 36, 26));
    if (!profile)
        fillRect(img, 16.5f, FOOT - 2, 22.5f, FOOT + 1, rgb(50, 36, 26));

    // body and arms
    fillEllipse(img, 16, 36 - bob, bodyHalf, 11, look.tunic);
    fillRect(img, 16 - bodyHalf * 0.8f, 42 - bob, 16 + bodyHalf * 0.8f, 46 - bob,
             shade(look.tunic, 0.7f)); // belt
    if (!profile) {
        fillEllipse(img, 16 - bodyHalf - 1.5f, 38 - bob, 2.5f, 8, shade(look.skin, 0.9f));
        fillEllipse(img, 16 + bodyHalf + 1.5f, 38 - bob, 2.5f, 8, shade(look.skin, 0.9f));
    } else {
        fillEllipse(img, 16 + side * 1.5f, 38 - bob, 2.5f, 8, shade(look.skin, 0.85f));
    }

    // head
    const float hx = 16 + side * 1.5f, hy = 17 - bob;
    if (!profile) {
        // ears; the far ear hides in three-quarter views
        if (side <= 0.1f)
            fillPolygon(img, {{hx + 5, hy - 1}, {hx + 12, hy - 5}, {hx + 6, hy + 3}}, look.skin);
        if (side >= -0.1f)
            fillPolygon(img, {{hx - 5, hy - 1}, {hx - 12, hy - 5}, {hx - 6, hy + 3}}, look.skin);
    } else {
        fillPolygon(img, {{hx - side * 3, hy - 1}, {hx - side * 10, hy - 5}, {hx - side * 3, hy + 3}},
                    look.skin);
    }
    fillEllipse(img, hx, hy, 7, 8, look.skin);
    if (front) {
        float ex = side * 2.5f;
        for (float d : {-3.0f, 3.0f}) {
            fillEllipse(img, hx + ex + d, hy - 1, 1.8f, 1.5f, rgb(250, 240, 140));
            fillRect(img, hx + ex + d - 0.5f, hy - 2, hx + ex + d + 0.5f, hy, rgb(20, 10, 10));
        }
        fillRect(img, hx + ex - 3, hy + 4, hx + ex + 3, hy + 5, rgb(70, 20, 20));
    } else if (profile) {
        fillEllipse(img, hx + side * 3.5f, hy - 1, 1.5f, 1.5f, rgb(250, 240, 140));
        fillPolygon(img, {{hx + side * 6, hy - 1}, {hx + side * 10, hy + 2}, {hx + side * 6, hy + 3}},
                    shade(look.skin, 0.85f));
    } else {
        fillEllipse(img, hx, hy - 3, 6, 4, shade(look.skin, 0.7f)); // back of the head
    }
    return img;
}

Image paintCritterDying(const CritterLook& look, int stage) {
    Image img(W, H, CLEAR);
    if (stage == 0) {
        // knees give way
        Image standing = paintCritterView(look, 4, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int sy = y - 6;
                if (sy >= 0)
                    img.set(x, y, standing.at(x, sy));
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (img.at(x, y).a)
                    img.set(x, y, shade(img.at(x, y), 0.85f));
        return img;
    }
    // slumped, then lying
    float h = stage == 1 ? 10.0f : 5.0f;
    fillEllipse(img, 16, FOOT - h, 13, h, shade(look.tunic, 0.8f));
    fillEllipse(img, stage == 1 ? 10 : 5, FOOT - h * 1.4f, 6, 5, shade(look.skin, 0.8f));
    fillRect(img, 20, FOOT - 3, 31, FOOT, shade(look.trousers, 0.8f));
    return img;
}

CritterPackImages buildCritterPack(const std::string& name, const CritterLook& look) {
    CritterPackImages out;
    out.pack.name = name;
    for (int view = 0; view < 8; ++view) {
        for (int step = 0; step < 2; ++step) {
            out.frames.push_back(paintCritterView(look, view, step));
            out.pack.frames.push_back({static_cast<float>(W), static_cast<float>(H), W / 2.0f, HOTSPOT_Y});
        }
        std::vector<i32> idle{view * 2, view * 2 + 1};
        out.pack.sequences[ANIM_SEQ_IDLE + view] = idle;
        out.pack.sequences[ANIM_SEQ_SECOND + view] = idle;
    }
    std::vector<i32> dying;
    for (int stage = 0; stage < 3; ++stage) {
        dying.push_back(static_cast<i32>(out.frames.size()));
        out.frames.push_back(paintCritterDying(look, stage));
        out.pack.frames.push_back({static_cast<float>(W), static_cast<float>(H), W / 2.0f, HOTSPOT_Y});
    }
    out.pack.sequences[ANIM_SEQ_DYING] = dying;
    return out;
}

} // namespace datagen
