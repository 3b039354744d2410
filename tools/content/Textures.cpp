/*
 * Paints surfaces pixel by pixel from noise and hashes, and many object pictures by stacking
 * filled shapes on a clear canvas. Many noise calls divide the pixel position by a feature scale
 * and pass size over that scale as the period, so where the scale divides the size the pattern
 * meets itself at the far edge. Later shapes cover earlier ones, which makes the order of calls
 * part of each drawing. Some painters start from another's result: moss grows over stone blocks,
 * the door over planks, the gravestone over one big block. No painter keeps state between calls.
 */
#include "content/Textures.h"

#include "content/Paint.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace datagen {

namespace {

// Noise of 0.5 leaves the colour alone, and amount is the whole spread: 0.5 gives factors from
// 0.75 to 1.25.
Rgba grain(Rgba c, float n, float amount) {
    return shade(c, 1.0f + (n - 0.5f) * amount);
}

} // namespace

Image paintStoneBlocks(int size, Rgba stone, Rgba mortar, int rows, int cols, int seed) {
    Image img(size, size);
    const float bh = static_cast<float>(size) / rows, bw = static_cast<float>(size) / cols;
    // Joints grow with the picture but never get thinner than 1.5 pixels: size 64 gives 1.5, size
    // 128 gives 2.
    const float joint = std::max(1.5f, size / 64.0f);
    for (int y = 0; y < size; ++y) {
        int row = static_cast<int>(y / bh);
        float fy = y - row * bh;
        // Odd rows slide by half a block. An even number of rows keeps this alternation going
        // where the tile repeats downward.
        float offset = (row % 2) * bw * 0.5f;
        for (int x = 0; x < size; ++x) {
            // Wrapping keeps a block cut by the right edge whole on the left. With size 64, two
            // columns and offset 16, x 50 becomes 2 and x 0 becomes 16, both in column 0 with the
            // same tint.
            float sx = std::fmod(x + offset, static_cast<float>(size));
            int col = static_cast<int>(sx / bw);
            float fx = sx - col * bw;
            // The period is an integer division, so size must be at least 8; a period of 0 would
            // make wrap divide by zero. The other painters have the same limit at their own scale.
            float n = fbm(x / 8.0f, y / 8.0f, size / 8, 4, seed);
            // Hashing the block instead of the pixel gives each stone one brightness, from 0.82 up
            // to 1.12.
            float tint = 0.82f + 0.3f * hashUnit(col, row, seed + 7);
            // Mortar is drawn on the left and top of each block only; the neighbour's joint closes
            // the other two sides.
            bool inJoint = fx < joint || fy < joint;
            Rgba c;
            if (inJoint) {
                c = grain(mortar, n, 0.5f);
            } else {
                c = grain(shade(stone, tint), n, 0.55f);
                // bevel: light from the top left
                if (fx < joint + 2 || fy < joint + 2)
                    c = shade(c, 1.18f);
                else if (fx > bw - 2.5f || fy > bh - 2.5f)
                    c = shade(c, 0.72f);
                float pit = noise(x / 3.0f, y / 3.0f, size / 3 > 0 ? size / 3 : 1, seed + 3);
                if (pit > 0.82f)
                    c = shade(c, 0.8f);
            }
            img.set(x, y, c);
        }
    }
    return img;
}

Image paintMossyStone(int size, int seed) {
    // The moss is mixed into finished blocks, so joints and bevels still show where the cover is
    // thin.
    Image img = paintStoneBlocks(size, rgb(118, 120, 112), rgb(60, 58, 52), 4, 2, seed);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float m = fbm(x / 16.0f, y / 16.0f, size / 16, 4, seed + 50);
            // moss gathers toward the foot of the wall
            float weight = (m - 0.45f) * 3.0f + (static_cast<float>(y) / size - 0.5f) * 0.8f;
            // With m at 0.5 the noise adds 0.15. The top row takes off 0.4, leaving no moss, while
            // the bottom row adds almost 0.4 for a cover of about 0.55.
            if (weight > 0) {
                // Finer noise varies the green between 0.7 and 1.3 times its brightness, so that
                // patches don't look flat.
                float d = noise(x / 2.0f, y / 2.0f, size / 2, seed + 51);
                img.set(x, y,
                        mix(img.at(x, y), shade(rgb(62, 104, 38), 0.7f + 0.6f * d), std::min(1.0f, weight)));
            }
        }
    }
    return img;
}

Image paintWoodPlanks(int size, Rgba wood, int planks, bool vertical, int seed) {
    Image img(size, size);
    const float pw = static_cast<float>(size) / planks;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int u = vertical ? y : x, v = vertical ? x : y; // u along the plank, v across
            // Everything hashed or seeded with this index stays the same along the whole plank and
            // changes at the next one.
            int plank = static_cast<int>(v / pw);
            float fv = v - plank * pw;
            float tint = 0.8f + 0.35f * hashUnit(plank, 0, seed);
            // long grain: stretched noise, then banded
            float g = fbm(u / 32.0f + plank * 3.0f, v / 2.0f, size / 32, 3, seed + plank);
            // Keeping only the fraction turns smooth noise into repeated bands with a sharp edge:
            // g 0.55 gives 6.6 and so a band value of 0.6.
            float band = g * 12.0f;
            band -= std::floor(band);
            Rgba c = shade(wood, tint * (0.85f + 0.25f * band));
            c = grain(c, noise(u / 4.0f, v / 1.0f, size / 4, seed + 9), 0.25f);
            // A dark gap on one side and a softer shadow on the other make the plank look raised.
            if (fv < 1.5f)
                c = shade(c, 0.45f);
            else if (fv > pw - 1.5f)
                c = shade(c, 0.75f);
            // plank ends with nails, staggered
            int endAt = static_cast<int>(hashUnit(plank, 1, seed) * size);
            // The distance past the plank end is taken around the tile: with size 128, endAt 126
            // and u 2 it is 4, so nails beside an end near the border land on the opposite side.
            int du = ((u - endAt) % size + size) % size;
            if (du < 1)
                c = shade(c, 0.5f);
            // Nails sit 4 pixels to either side of the end, at 30 and 70 percent of the plank's
            // width. They come last because they replace the shaded wood.
            if ((du == 4 || du == size - 4) &&
                (std::abs(fv - pw * 0.3f) < 1.2f || std::abs(fv - pw * 0.7f) < 1.2f))
                c = rgb(40, 36, 34);
            img.set(x, y, c);
        }
    }
    return img;
}

// Each grid cell holds one stone centre, and a pixel belongs to the nearest centre. The distance
// to the second nearest tells how close the pixel is to the gap.
Image paintCobbles(int size, Rgba stone, int cells, int seed) {
    Image img(size, size);
    const float cs = static_cast<float>(size) / cells;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float best = 1e9f, second = 1e9f;
            int bx = 0, by = 0;
            int cx = static_cast<int>(x / cs), cy = static_cast<int>(y / cs);
            // Centres are jittered only between 0.2 and 0.8 of their cell, and the search covers
            // the pixel's own cell and its eight neighbours.
            for (int oy = -1; oy <= 1; ++oy) {
                for (int ox = -1; ox <= 1; ++ox) {
                    int gx = cx + ox, gy = cy + oy;
                    // The wrapped cell feeds the hash while the unwrapped one gives the position.
                    // A cell beyond the border therefore holds the same stone as the one at the
                    // opposite edge, which makes the tile join up.
                    int wx = (gx % cells + cells) % cells, wy = (gy % cells + cells) % cells;
                    float px = (gx + 0.2f + 0.6f * hashUnit(wx, wy, seed)) * cs;
                    float py = (gy + 0.2f + 0.6f * hashUnit(wx, wy, seed + 1)) * cs;
                    float d = (px - x) * (px - x) + (py - y) * (py - y);
                    if (d < best) {
                        // The old nearest must move down to second before best is overwritten.
                        second = best;
                        best = d;
                        bx = wx;
                        by = wy;
                    } else if (d < second) {
                        second = d;
                    }
                }
            }
            // This is zero halfway between two stones and grows inward. Squared distances are
            // enough for the search, so roots are taken only here.
            float edge = std::sqrt(second) - std::sqrt(best);
            float n = fbm(x / 6.0f, y / 6.0f, size / 6 > 0 ? size / 6 : 1, 3, seed + 5);
            Rgba c = grain(shade(stone, 0.75f + 0.4f * hashUnit(bx, by, seed + 2)), n, 0.5f);
            // Brightness falls away from the centre to suggest a round top: 1.15 at the centre,
            // 0.85 half a cell away.
            float dome = 1.15f - std::sqrt(best) / cs * 0.6f;
            c = shade(c, dome);
            // On the border the gap colour is pure; at an edge value of 1 the stone gets 0.3, and
            // just under 2 it gets almost 0.6.
            if (edge < 2.0f)
                c = mix(rgb(38, 34, 30), c, edge / 2.0f * 0.6f);
            img.set(x, y, c);
        }
    }
    return img;
}

Image paintDirt(int size, int seed) {
    Image img(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float n = fbm(x / 16.0f, y / 16.0f, size / 16, 5, seed);
            // Hashed per pixel without smoothing, so about 3 percent of the pixels become single
            // specks of grit.
            float p = hashUnit(x, y, seed + 3);
            Rgba c = mix(rgb(74, 56, 38), rgb(128, 100, 70), n);
            if (p > 0.97f)
                c = rgb(150, 140, 128); // grit
            img.set(x, y, c);
        }
    }
    return img;
}

Image paintRoughCeiling(int size, int seed) {
    Image img(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float n = fbm(x / 16.0f, y / 16.0f, size / 16, 5, seed);
            // The distance from the middle value is near zero only along the contour where the
            // noise crosses 0.5, so a small threshold leaves thin winding lines.
            float crack = std::abs(fbm(x / 32.0f, y / 32.0f, size / 32, 3, seed + 9) - 0.5f);
            Rgba c = mix(rgb(44, 42, 40), rgb(96, 92, 86), n);
            if (crack < 0.015f)
                c = shade(c, 0.5f);
            img.set(x, y, c);
        }
    }
    return img;
}

Image paintMarble(int size, int seed) {
    Image img(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Each term is 0 in the first half and 1 in the second, so the top right and bottom
            // left quarters are dark.
            bool dark = ((x * 2 / size) + (y * 2 / size)) % 2 == 1;
            // Adding part of y to x slants the pattern. Dark quarters use another seed, so veins
            // break at the joints as on separate slabs.
            float v = fbm(x / 24.0f + y / 48.0f, y / 24.0f, size / 24 > 0 ? size / 24 : 1, 4,
                          seed + (dark ? 5 : 0));
            float vein = std::abs(v - 0.5f);
            Rgba base = dark ? rgb(70, 72, 84) : rgb(214, 208, 196);
            Rgba c = shade(base, 0.9f + 0.2f * v);
            // The vein colour is full where the noise is exactly 0.5 and fades to nothing at a
            // distance of 0.02.
            if (vein < 0.02f)
                c = mix(c, dark ? rgb(150, 150, 164) : rgb(120, 110, 100), 1.0f - vein / 0.02f);
            // Matches columns and rows 0 and size / 2, one dark joint line before each slab; size
            // must be at least 2.
            if (x % (size / 2) == 0 || y % (size / 2) == 0)
                c = shade(c, 0.6f);
            img.set(x, y, c);
        }
    }
    return img;
}

Image paintWater(int size, int frame, int frames, int seed) {
    Image img(size, size);
    // Pixels moved by this frame: size 64 with 8 frames gives steps of 8, and frame 0 is
    // unshifted.
    const float shift = static_cast<float>(size) / frames * frame;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // two layers drifting in different directions; a full cycle of
            // frames moves each by whole periods, so the loop is seamless
            float a = fbm((x + shift) / 16.0f, y / 16.0f, size / 16, 3, seed);
            float b = fbm(x / 16.0f, (y - shift) / 16.0f, size / 16, 3, seed + 40);
            float s = (a + b) * 0.5f;
            Rgba c = mix(rgb(16, 52, 92), rgb(40, 110, 150), s);
            // Highlights follow the lines where both layers nearly agree. They begin at a
            // difference under 0.0375 and reach a mix of 0.6 when the layers are equal.
            float ridge = 1.0f - std::abs(a - b) * 8.0f;
            if (ridge > 0.7f)
                c = mix(c, rgb(170, 210, 230), (ridge - 0.7f) * 2.0f);
            img.set(x, y, c);
        }
    }
    return img;
}

Image paintLava(int size, int frame, int frames, int seed) {
    Image img(size, size);
    const float shift = static_cast<float>(size) / frames * frame;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float heat = fbm((x + shift * 0.5f) / 16.0f, (y + shift) / 16.0f, size / 16, 4, seed);
            // The crust ignores the shift, so it stays in place while the heat moves beneath it.
            float crust = fbm(x / 8.0f, y / 8.0f, size / 8, 3, seed + 20);
            // Stretches the contrast around 0.5: heat below about 0.14 is plain dark red and above
            // about 0.86 plain yellow, since mix clamps its factor.
            Rgba c = mix(rgb(150, 20, 0), rgb(255, 200, 40), heat * 1.4f - 0.2f);
            // Crust starts to show at 0.6 and covers the glow completely from 0.85.
            if (crust > 0.6f)
                c = mix(c, rgb(40, 20, 16), (crust - 0.6f) * 4.0f);
            img.set(x, y, c);
        }
    }
    return img;
}

// Alpha starts at zero, so only what a painter draws becomes visible.
static Image clear(int w, int h) {
    return Image(w, h, Rgba{0, 0, 0, 0});
}

Image paintKey(Rgba metal) {
    Image img = clear(64, 64);
    Rgba dark = shade(metal, 0.55f);
    // The smaller bright disc on top of this one leaves a dark rim 2 pixels wide.
    fillEllipse(img, 20, 32, 13, 13, dark);
    fillEllipse(img, 20, 32, 11, 11, metal);
    fillEllipse(img, 20, 32, 5, 5, Rgba{0, 0, 0, 0});
    // punch the hole through: blending cannot remove alpha, so set it
    for (int y = 26; y <= 38; ++y)
        for (int x = 14; x <= 26; ++x)
            if ((x - 20) * (x - 20) + (y - 32) * (y - 32) <= 20)
                img.set(x, y, Rgba{0, 0, 0, 0});
    // The shaft starts at 31, inside the ring that reaches to 33, so no gap opens between them.
    fillRect(img, 31, 29, 58, 35, dark);
    fillRect(img, 31, 30, 58, 34, metal);
    fillRect(img, 46, 35, 50, 44, metal);
    fillRect(img, 53, 35, 57, 41, metal);
    fillRect(img, 32, 30, 58, 31, shade(metal, 1.3f));
    return img;
}

Image paintBook(Rgba cover) {
    Image img = clear(64, 64);
    // The darker, slightly larger outline goes first and remains visible as a border around the
    // cover.
    fillPolygon(img, {{12, 14}, {48, 8}, {54, 50}, {18, 56}}, shade(cover, 0.6f));
    fillPolygon(img, {{14, 14}, {48, 10}, {52, 48}, {18, 53}}, cover);
    fillPolygon(img, {{18, 53}, {52, 48}, {53, 51}, {19, 56}}, rgb(232, 224, 200)); // page edges
    fillPolygon(img, {{24, 22}, {42, 19}, {43, 23}, {25, 26}}, rgb(220, 180, 60));  // title plate
    strokeLine(img, 16, 15, 20, 53, 2.5f, shade(cover, 0.4f));                      // spine
    return img;
}

Image paintCoins() {
    Image img = clear(64, 64);
    Rgba gold = rgb(230, 186, 60), rim = rgb(150, 110, 30);
    // Coins higher in the pile come later in the list and so lie over the lower ones.
    const float spots[][2] = {{20, 48}, {34, 50}, {46, 47}, {27, 42}, {40, 41}, {33, 35}};
    for (auto& s : spots) {
        fillEllipse(img, s[0], s[1], 9, 5, rim);
        // Smaller and one pixel higher than the rim: both tops meet at s[1] - 5, and 2 pixels of
        // rim show below as the coin's thickness.
        fillEllipse(img, s[0], s[1] - 1, 8, 4, gold);
        fillEllipse(img, s[0] - 2, s[1] - 2, 3, 1.5f, rgb(255, 240, 170));
    }
    return img;
}

Image paintGem(Rgba colour) {
    Image img = clear(64, 64);
    // The full outline is painted dark; the two facets above cover its upper part, leaving the
    // rest as the shaded underside.
    fillPolygon(img, {{32, 18}, {48, 30}, {32, 52}, {16, 30}}, shade(colour, 0.6f));
    fillPolygon(img, {{32, 18}, {48, 30}, {32, 34}}, colour);
    fillPolygon(img, {{32, 18}, {32, 34}, {16, 30}}, shade(colour, 1.35f));
    fillPolygon(img, {{26, 24}, {31, 21}, {29, 28}}, rgb(255, 255, 255, 200));
    return img;
}

Image paintBottle() {
    Image img = clear(64, 64);
    Rgba glass = rgb(60, 130, 70, 230);
    fillEllipse(img, 32, 44, 12, 14, glass);
    // The neck reaches down to 34 while the body begins at 30, so the two join without a gap.
    fillRect(img, 28, 14, 36, 34, glass);
    fillRect(img, 27, 10, 37, 15, rgb(120, 80, 50));
    fillRect(img, 25, 36, 28, 50, rgb(190, 240, 190, 160));
    return img;
}

Image paintApple() {
    Image img = clear(64, 64);
    // Two overlapping discs, 12 pixels apart, give the outline its dip at the stalk and at the
    // base.
    fillEllipse(img, 26, 38, 13, 14, rgb(180, 30, 24));
    fillEllipse(img, 38, 38, 13, 14, rgb(200, 40, 30));
    fillEllipse(img, 24, 33, 4, 5, rgb(240, 120, 110));
    strokeLine(img, 32, 26, 35, 16, 2.5f, rgb(90, 60, 30));
    fillEllipse(img, 40, 19, 6, 3, rgb(60, 140, 40));
    return img;
}

Image paintChest() {
    Image img = clear(64, 64);
    Rgba wood = rgb(120, 76, 40), band = rgb(70, 70, 76);
    fillRect(img, 8, 28, 56, 56, wood);
    // Centred on the top edge of the box, so the upper half rises as a curved lid. The dark strip
    // that follows marks where lid and box meet.
    fillEllipse(img, 32, 28, 24, 10, shade(wood, 1.15f));
    fillRect(img, 8, 28, 56, 30, shade(wood, 0.6f));
    for (float bx : {14.0f, 46.0f})
        fillRect(img, bx, 19, bx + 5, 56, band);
    fillRect(img, 28, 30, 36, 40, rgb(200, 170, 60));
    fillRect(img, 31, 33, 33, 37, rgb(30, 24, 20));
    for (int y = 36; y < 56; y += 6)
        fillRect(img, 8, y, 56, y + 1, shade(wood, 0.7f));
    return img;
}

Image paintBag() {
    Image img = clear(64, 64);
    Rgba cloth = rgb(150, 120, 80);
    fillEllipse(img, 32, 42, 20, 17, cloth);
    fillPolygon(img, {{24, 26}, {40, 26}, {36, 16}, {28, 16}}, shade(cloth, 0.9f));
    // The tie covers the seam between the round body and the neck, which meet around row 25.
    fillRect(img, 26, 24, 38, 28, rgb(90, 60, 40));
    fillEllipse(img, 26, 40, 6, 9, shade(cloth, 1.15f));
    return img;
}

Image paintBarrel() {
    Image img = clear(64, 64);
    Rgba wood = rgb(130, 84, 44);
    // The ellipse reaches 2 pixels past the straight body on both sides and shows there as the
    // bulge. The hoops below are as wide as the ellipse.
    fillEllipse(img, 32, 34, 20, 26, shade(wood, 0.8f));
    fillRect(img, 14, 12, 50, 58, wood);
    for (int x = 16; x < 50; x += 6)
        fillRect(img, x, 12, x + 1, 58, shade(wood, 0.6f));
    for (float y : {16.0f, 33.0f, 51.0f})
        fillRect(img, 12, y, 52, y + 3, rgb(70, 70, 72));
    fillEllipse(img, 32, 12, 18, 4, shade(wood, 1.2f));
    return img;
}

Image paintSkull() {
    Image img = clear(64, 64);
    Rgba bone = rgb(224, 218, 196);
    // Cranium first, then the jaw block over its lower part, so that sockets, nose and tooth lines
    // lie on top of both.
    fillEllipse(img, 32, 32, 18, 17, bone);
    fillRect(img, 22, 40, 42, 54, bone);
    fillEllipse(img, 25, 34, 5, 6, rgb(30, 24, 20));
    fillEllipse(img, 39, 34, 5, 6, rgb(30, 24, 20));
    fillPolygon(img, {{32, 40}, {35, 46}, {29, 46}}, rgb(40, 30, 26));
    for (int x = 24; x < 42; x += 4)
        fillRect(img, x, 49, x + 1, 54, rgb(120, 110, 96));
    return img;
}

Image paintChair() {
    Image img = clear(64, 64);
    Rgba wood = rgb(110, 70, 40);
    // The back posts go first because the seat has to cross them. The front legs start at the
    // seat's lower edge and stand further apart.
    fillRect(img, 18, 6, 23, 58, shade(wood, 0.85f));
    fillRect(img, 42, 6, 47, 58, shade(wood, 0.85f));
    fillRect(img, 18, 8, 47, 12, wood);
    fillRect(img, 18, 18, 47, 21, wood);
    fillRect(img, 14, 34, 51, 40, shade(wood, 1.2f));
    fillRect(img, 14, 40, 18, 60, wood);
    fillRect(img, 47, 40, 51, 60, wood);
    return img;
}

Image paintTorch(int frame) {
    // square like the billboard it is drawn on, the torch in the middle
    Image img = clear(64, 64);
    // Centres a design 32 units wide in the 64 pixel picture.
    const float o = 16;
    fillRect(img, o + 13, 34, o + 19, 63, rgb(90, 60, 34));
    fillRect(img, o + 11, 32, o + 21, 36, rgb(60, 60, 64));
    static const float sway[] = {0.0f, 1.5f, -1.0f, 2.0f};
    // The sway repeats after four frames and the height alternates between 22 and 25. The frame
    // must not be negative, as it indexes the table.
    float s = sway[frame % 4];
    float h = 22.0f + (frame % 2) * 3.0f;
    // The three flames share a base line, but inner tips sway less. In frame 1 the tips are at
    // rows 8, 15.5 and 23, and at x 33.5, 32.9 and 32.45.
    fillPolygon(img, {{o + 9, 33}, {o + 23, 33}, {o + 16 + s, 33 - h}}, rgb(230, 90, 20, 230));
    fillPolygon(img, {{o + 11.5f, 33}, {o + 20.5f, 33}, {o + 16 + s * 0.6f, 33 - h * 0.7f}},
                rgb(255, 180, 40, 240));
    fillPolygon(img, {{o + 14, 33}, {o + 18, 33}, {o + 16 + s * 0.3f, 33 - h * 0.4f}},
                rgb(255, 250, 200, 255));
    return img;
}

Image paintLever(bool up) {
    Image img(64, 64, rgb(92, 90, 86));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            img.set(x, y, shade(img.at(x, y), 0.85f + 0.3f * fbm(x / 8.0f, y / 8.0f, 8, 3, 77)));
    fillRect(img, 20, 20, 44, 44, rgb(50, 48, 46));
    fillRect(img, 22, 22, 42, 42, rgb(70, 66, 60));
    // Both handles start 2 pixels beyond the centre, on the side away from the knob, and the disc
    // painted last hides that end as a pivot.
    if (up) {
        strokeLine(img, 32, 34, 32, 6, 5, rgb(150, 110, 60));
        fillEllipse(img, 32, 7, 5, 5, rgb(180, 30, 30));
    } else {
        strokeLine(img, 32, 30, 32, 58, 5, rgb(150, 110, 60));
        fillEllipse(img, 32, 57, 5, 5, rgb(30, 150, 40));
    }
    fillEllipse(img, 32, 32, 4, 4, rgb(30, 30, 30));
    return img;
}

Image paintPlaque() {
    Image img(64, 64, rgb(60, 40, 20));
    fillRect(img, 3, 3, 61, 61, rgb(170, 120, 50));
    fillRect(img, 6, 6, 58, 58, rgb(196, 150, 70));
    for (int line = 0; line < 6; ++line) {
        float y = 14 + line * 7.5f;
        // The hash varies the line length from 27 to 40. The remainder is at most 13, so the
        // unsigned subtraction can't wrap.
        float len = 40 - (hash3(line, 0, 5) % 14);
        fillRect(img, 12, y, 12 + len, y + 2, rgb(110, 70, 30));
    }
    for (float cx : {9.0f, 55.0f})
        for (float cy : {9.0f, 55.0f})
            fillEllipse(img, cx, cy, 2, 2, rgb(90, 80, 70));
    return img;
}

Image paintPainting() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            Rgba c = mix(rgb(90, 130, 200), rgb(230, 190, 150), y / 70.0f); // evening sky
            // The second coordinate is fixed, so the height depends on the column alone and forms
            // a skyline between rows 70 and 84.
            float hill = 70 + 14 * fbm(x / 32.0f, 0.5f, 4, 3, 31);
            float far = 60 + 20 * fbm(x / 24.0f, 3.5f, 6, 3, 32);
            // The far range is coloured before the near hill, which then covers it wherever both
            // apply.
            if (y > far)
                c = mix(rgb(90, 100, 120), rgb(70, 80, 96), (y - far) / 30.0f);
            if (y > hill)
                c = mix(rgb(60, 110, 50), rgb(30, 70, 30), (y - hill) / 50.0f);
            c = shade(c, 0.92f + 0.16f * hashUnit(x / 2, y / 2, 9)); // brush texture
            img.set(x, y, c);
        }
    }
    // The sun ends at row 49, above the highest possible ridge at row 60, so painting it after the
    // land is harmless.
    fillEllipse(img, 92, 40, 9, 9, rgb(255, 230, 160));
    // frame
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Distance to the nearest border: 0 and 1 give a dark outer edge, 2 to 5 alternating
            // gold lines, 6 and 7 a dark inner edge.
            int d = std::min(std::min(x, y), std::min(127 - x, 127 - y));
            if (d < 8)
                img.set(x, y,
                        shade(rgb(170, 120, 40), d < 2 ? 0.6f : (d < 6 ? 1.0f + 0.05f * (d % 2) : 0.7f)));
        }
    return img;
}

Image paintWoodDoor() {
    Image img = paintWoodPlanks(128, rgb(124, 80, 44), 5, true, 61);
    for (float y : {18.0f, 104.0f}) {
        fillRect(img, 0, y, 128, y + 9, rgb(58, 58, 62));
        // Five rivets per band, at x 8, 32, 56, 80 and 104, centred in the band's height of 9.
        for (float x = 8; x < 128; x += 24)
            fillEllipse(img, x, y + 4.5f, 2.2f, 2.2f, rgb(150, 150, 156));
    }
    fillEllipse(img, 110, 64, 6, 6, rgb(60, 56, 50));
    fillEllipse(img, 110, 64, 4, 4, rgb(190, 160, 70));
    return img;
}

Image paintIronBars() {
    Image img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float n = fbm(x / 8.0f, y / 8.0f, 8, 3, 91);
            // Nearly 0 at the two middle columns and 0.98 at the sides, so the light falls off
            // evenly like on a round bar.
            float across = std::abs(x - 31.5f) / 32.0f; // rounded bar
            img.set(x, y, mix(rgb(40, 40, 46), rgb(130, 128, 136), (1.0f - across) * (0.6f + 0.5f * n)));
            if (hashUnit(x, y, 92) > 0.96f)
                img.set(x, y, rgb(120, 70, 40)); // rust
        }
    return img;
}

Image paintGravestone() {
    // One row and one column make a single slab, with its joint along the top and left only.
    Image img = paintStoneBlocks(64, rgb(130, 130, 134), rgb(120, 120, 124), 1, 1, 101);
    // the gravestone shows the texture from v 0.26 down
    fillRect(img, 29, 20, 35, 46, rgb(70, 70, 74));
    // The crossbar; this and the upright begin at row 20 or lower, inside the shown part, which
    // starts near row 16.6.
    fillRect(img, 21, 26, 43, 31, rgb(70, 70, 74));
    for (int line = 0; line < 2; ++line)
        fillRect(img, 16, 50 + line * 6, 48, 52 + line * 6, rgb(80, 80, 84));
    return img;
}

Image paintInvisible() {
    return clear(8, 8);
}

Image paintGoblinHead(Rgba skin) {
    // This background is opaque, unlike the clear canvas of the object sprites.
    Image img(64, 64, rgb(40, 34, 30));
    // The ears come before the face, which hides their inner ends.
    fillEllipse(img, 10, 26, 9, 5, shade(skin, 0.85f)); // ears
    fillEllipse(img, 54, 26, 9, 5, shade(skin, 0.85f));
    fillEllipse(img, 32, 34, 20, 24, skin);
    fillEllipse(img, 24, 28, 5, 4, rgb(250, 240, 150));
    fillEllipse(img, 40, 28, 5, 4, rgb(250, 240, 150));
    fillEllipse(img, 24, 28, 2, 3, rgb(20, 10, 10));
    fillEllipse(img, 40, 28, 2, 3, rgb(20, 10, 10));
    fillPolygon(img, {{32, 30}, {37, 42}, {27, 42}}, shade(skin, 0.7f));
    fillRect(img, 22, 48, 42, 51, rgb(60, 20, 20));
    // The fangs hang from the mouth's upper edge and end 2 pixels below its lower one.
    fillPolygon(img, {{25, 48}, {28, 48}, {26.5f, 53}}, rgb(240, 240, 220));
    fillPolygon(img, {{36, 48}, {39, 48}, {37.5f, 53}}, rgb(240, 240, 220));
    strokeLine(img, 18, 20, 28, 23, 2, shade(skin, 0.5f));
    strokeLine(img, 46, 20, 36, 23, 2, shade(skin, 0.5f));
    return img;
}

// A troll's broad head: a heavy brow over small red eyes, a flat nose, a
// jutting jaw with two tusks, small ears and a tuft of hair, sunk between
// hunched shoulders.
Image paintTrollHead(Rgba skin) {
    Image img(64, 64, rgb(40, 34, 30));
    const Rgba dark = shade(skin, 0.72f), tusk = rgb(232, 226, 200);
    fillEllipse(img, 32, 62, 31, 12, shade(skin, 0.8f)); // shoulders
    fillEllipse(img, 7, 33, 4, 6, dark);                 // ears
    fillEllipse(img, 57, 33, 4, 6, dark);
    fillEllipse(img, 32, 32, 25, 22, skin);
    fillEllipse(img, 32, 46, 22, 12, shade(skin, 0.9f)); // the jaw
    // Only the first entry names std::pair; the list's element type is deduced from it and the
    // braced entries follow.
    for (auto [x, y] : {std::pair{16.0f, 38.0f}, {47.0f, 42.0f}, {40.0f, 16.0f}, {21.0f, 18.0f}})
        fillEllipse(img, x, y, 1.8f, 1.6f, dark); // warts
    fillEllipse(img, 32, 24, 24, 5.5f, dark);     // brow ridge
    for (float x : {22.0f, 42.0f}) {
        fillEllipse(img, x, 30, 4, 2.8f, rgb(30, 16, 12));
        fillEllipse(img, x, 30, 1.8f, 1.8f, rgb(230, 80, 30));
    }
    fillEllipse(img, 32, 37, 7, 5, shade(skin, 0.8f)); // nose
    fillEllipse(img, 29, 39, 1.5f, 1.2f, rgb(30, 20, 16));
    fillEllipse(img, 35, 39, 1.5f, 1.2f, rgb(30, 20, 16));
    fillRect(img, 17, 48, 47, 51, rgb(60, 24, 20)); // mouth
    // The tusks stand on the mouth's lower edge at 51 and point up to 39, so they must follow the
    // mouth and jaw.
    fillPolygon(img, {{18, 51}, {24, 51}, {21, 39}}, tusk);
    fillPolygon(img, {{40, 51}, {46, 51}, {43, 39}}, tusk);
    // Tips are spaced 3.5 apart and roots 2.5, so the five strands fan out: the first leans 2
    // pixels left, the last 2 right.
    for (int i = 0; i < 5; ++i)
        strokeLine(img, 27.0f + i * 2.5f, 12, 25.0f + i * 3.5f, 5, 1.5f, rgb(50, 40, 30));
    return img;
}

} // namespace datagen
