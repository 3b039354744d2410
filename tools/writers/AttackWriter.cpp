#include "writers/AttackWriter.h"

#include "content/Paint.h"

#include <cmath>
#include <stdexcept>

namespace datagen {

Bytes encodeAttack(const std::vector<AttackRow>& rows) {
    if (rows.size() != ATTACK_ROWS)
        throw std::invalid_argument("an attack file has exactly 28 rows");
    ByteWriter w;
    for (const AttackRow& r : rows) {
        w.cstring(r.image);
        w.f32v(r.x1);
        w.f32v(r.y1);
        w.f32v(r.x2);
        w.f32v(r.y2);
    }
    return w.take();
}

std::vector<std::string> attackWeapons() {
    return {"sword", "axe", "mace", "fist"};
}

std::string attackImageName(const std::string& weapon, int pose) {
    return "atk_" + weapon + "_" + std::to_string(pose) + ".tga";
}

namespace {

// Where each pose points, grip to tip, x right and y down: upright, leaning
// right by steps, leaning left by steps, then level to the left.
const int POSE_DIRECTION[ATTACK_POSES][2] = {{0, -10},  {4, -10},   {10, -10}, {10, -4},
                                             {-4, -10}, {-10, -10}, {-10, -4}, {-10, 0}};

// The overlay's origin on the 640 x 400 layout; the file's y axis points up.
constexpr float ORIGIN_X = 95, ORIGIN_Y = 260;

struct Pose {
    int pose;
    float gripX, gripY; // where the grip appears on the layout
};

AttackRow rowFor(const std::string& weapon, const Pose& p) {
    const float half = ATTACK_IMAGE_SIZE / 2.0f;
    AttackRow r;
    r.image = attackImageName(weapon, p.pose);
    r.x1 = p.gripX - half - ORIGIN_X;
    r.y1 = ORIGIN_Y - (p.gripY - half);
    // The second position follows the swing a little further.
    r.x2 = r.x1 - 6;
    r.y2 = r.y1 + 4;
    return r;
}

} // namespace

std::vector<AttackRow> attackRows(const std::string& weapon) {
    // Per attack type (0 middle, 1 high, 2 low): four charge poses drawing the
    // weapon back to the right, then five strike poses swinging it across the view.
    const Pose charge[3][4] = {
        {{1, 372, 262}, {2, 384, 258}, {3, 396, 256}, {3, 404, 254}},
        {{1, 372, 258}, {1, 382, 248}, {2, 392, 240}, {2, 400, 234}},
        {{1, 372, 266}, {3, 384, 268}, {3, 394, 270}, {3, 400, 270}},
    };
    const Pose strike[3][5] = {
        {{3, 380, 246}, {2, 346, 238}, {0, 306, 236}, {5, 262, 240}, {7, 224, 250}},
        {{1, 370, 226}, {0, 340, 220}, {4, 300, 226}, {5, 264, 240}, {6, 236, 256}},
        {{3, 376, 266}, {2, 340, 252}, {1, 304, 240}, {0, 276, 236}, {4, 250, 244}},
    };
    std::vector<AttackRow> rows;
    for (int t = 0; t < 3; ++t) {
        for (const Pose& p : charge[t])
            rows.push_back(rowFor(weapon, p));
        for (const Pose& p : strike[t])
            rows.push_back(rowFor(weapon, p));
    }
    rows.push_back(rowFor(weapon, {1, 366, 262}));
    return rows;
}

Image paintAttackPose(const std::string& weapon, int pose) {
    const float S = ATTACK_IMAGE_SIZE, c = S / 2.0f;
    Image img(ATTACK_IMAGE_SIZE, ATTACK_IMAGE_SIZE, Rgba{0, 0, 0, 0});
    // sqrt is correctly rounded everywhere, so the direction is the same on every machine.
    const float ax = static_cast<float>(POSE_DIRECTION[pose][0]),
                ay = static_cast<float>(POSE_DIRECTION[pose][1]);
    const float len = std::sqrt(ax * ax + ay * ay);
    const float dx = ax / len, dy = ay / len; // towards the tip
    const float nx = -dy, ny = dx;            // across
    auto at = [&](float along, float across) {
        return std::pair<float, float>{c + dx * along + nx * across, c + dy * along + ny * across};
    };
    auto bar = [&](float from, float to, float width, Rgba colour) {
        auto a = at(from, 0), b = at(to, 0);
        strokeLine(img, a.first, a.second, b.first, b.second, width, colour);
    };
    const Rgba dark = rgb(24, 18, 14), wood = rgb(120, 78, 40), steel = rgb(196, 202, 210),
               leather = rgb(90, 56, 30), skin = rgb(214, 168, 128);
    if (weapon == "sword") {
        bar(-12, 42, 7.5f, dark);
        bar(-12, 0, 5, leather);
        bar(0, 40, 5.5f, steel);
        bar(2, 38, 1.2f, rgb(240, 244, 250));
        Polygon guard = {at(-1, -11), at(-1, 11), at(3, 11), at(3, -11)};
        fillPolygon(img, guard, dark);
        Polygon inner = {at(0, -10), at(0, 10), at(2, 10), at(2, -10)};
        fillPolygon(img, inner, rgb(190, 150, 60));
    } else if (weapon == "axe") {
        bar(-16, 40, 6.5f, dark);
        bar(-16, 40, 4.5f, wood);
        Polygon head = {at(24, -2), at(40, -2), at(44, 16), at(20, 18)};
        fillPolygon(img, head, dark);
        Polygon blade = {at(25, -1), at(39, -1), at(42, 15), at(22, 16.5f)};
        fillPolygon(img, blade, steel);
    } else if (weapon == "mace") {
        bar(-16, 30, 6.5f, dark);
        bar(-16, 30, 4.5f, wood);
        auto ball = at(34, 0);
        for (int k = 0; k < 4; ++k) {
            const float s[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            auto tip = at(34 + s[k][0] * 13, s[k][1] * 13);
            strokeLine(img, ball.first, ball.second, tip.first, tip.second, 3, dark);
        }
        fillEllipse(img, ball.first, ball.second, 9.5f, 9.5f, dark);
        fillEllipse(img, ball.first, ball.second, 8, 8, rgb(140, 140, 150));
    } else {
        // fist: the forearm from the grip back, the knuckles at the front
        bar(-30, 8, 14, dark);
        bar(-30, 8, 12, skin);
        auto fist = at(14, 0);
        fillEllipse(img, fist.first, fist.second, 12, 12, dark);
        fillEllipse(img, fist.first, fist.second, 10.5f, 10.5f, skin);
        for (int k = -1; k <= 1; ++k) {
            auto a = at(20, k * 5.0f), b = at(10, k * 5.0f);
            strokeLine(img, a.first, a.second, b.first, b.second, 1, shade(skin, 0.6f));
        }
    }
    return img;
}

void writeAttacks(ModuleFolder& folder) {
    for (const std::string& weapon : attackWeapons()) {
        folder.write(weapon + ".atk", encodeAttack(attackRows(weapon)));
        for (int p = 0; p < ATTACK_POSES; ++p)
            folder.write(attackImageName(weapon, p), encodeTga(paintAttackPose(weapon, p), 32));
    }
}

} // namespace datagen
