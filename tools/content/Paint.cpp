/*
 * Turns integer hashes into smooth repeating noise and fills anti-aliased shapes into an image.
 * hash3 gives a value for a lattice point, hashUnit scales it, noise interpolates between four of
 * them and fbm layers noise. The shape functions hand an inside test and a bounding box to
 * fillCoverage, which samples and blends; a line becomes a polygon first. Apart from Rng no state
 * is kept, so equal arguments give equal numbers.
 */
#include "content/Paint.h"

#include <algorithm>
#include <cmath>

namespace datagen {

// The state must not be zero, since shifts and xors would keep it zero. The multiplication
// scrambles only the output and is not stored.
u32 Rng::next() {
    // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<u32>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

// The unsigned casts make negative coordinates and overflow wrap instead of being undefined.
u32 hash3(int x, int y, int seed) {
    u32 h = static_cast<u32>(x) * 0x8DA6B343u ^ static_cast<u32>(y) * 0xD8163841u ^
            static_cast<u32>(seed) * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    h *= 0xC2B2AE35u;
    h ^= h >> 15;
    return h;
}

float hashUnit(int x, int y, int seed) {
    // 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1 is never
    // reached.
    return (hash3(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

static int wrap(int v, int period) {
    // % keeps the sign of v: for v -1 and period 8, m is -1, which becomes 7.
    int m = v % period;
    return m < 0 ? m + period : m;
}

float noise(float x, float y, int period, int seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Both corners wrap, so with period 8 the cell at 7 blends into column 0.
    int x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
    int y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
    float a = hashUnit(x0, y0, seed), b = hashUnit(x1, y0, seed);
    float c = hashUnit(x0, y1, seed), d = hashUnit(x1, y1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fbm(float x, float y, int period, int octaves, int seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += noise(x, y, period, seed + o * 101) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        // Doubling the period along with the coordinates keeps each octave repeating over the same
        // distance.
        period *= 2;
        weight *= 0.5f;
    }
    // Four octaves weigh 0.9375 together; the division restores the full range and needs at least
    // one octave.
    return sum / total;
}

static u8 clampByte(float v) {
    return static_cast<u8>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

Rgba rgb(int r, int g, int b, int a) {
    return Rgba{static_cast<u8>(std::clamp(r, 0, 255)), static_cast<u8>(std::clamp(g, 0, 255)),
                static_cast<u8>(std::clamp(b, 0, 255)), static_cast<u8>(std::clamp(a, 0, 255))};
}

Rgba mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return Rgba{clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t),
                clampByte(a.b + (b.b - a.b) * t), clampByte(a.a + (b.a - a.a) * t)};
}

Rgba shade(Rgba c, float f) {
    return Rgba{clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f), c.a};
}

template <class Inside>
static void fillCoverage(Image& img, float x0, float y0, float x1, float y1, Rgba c, Inside inside) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))),
        iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(img.width() - 1, static_cast<int>(std::ceil(x1)));
    int iy1 = std::min(img.height() - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4))
                        ++hits;
            if (hits == 0)
                continue;
            Rgba d = c;
            // 8 hits of 16 turn alpha 255 into 127.
            d.a = static_cast<u8>(c.a * hits / 16);
            img.blend(x, y, d);
        }
    }
}

void fillRect(Image& img, float x0, float y0, float x1, float y1, Rgba c) {
    fillCoverage(img, x0, y0, x1, y1, c,
                 [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void fillEllipse(Image& img, float cx, float cy, float rx, float ry, Rgba c) {
    fillCoverage(img, cx - rx, cy - ry, cx + rx, cy + ry, c, [=](float x, float y) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    });
}

bool insidePolygon(const Polygon& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        auto [xi, yi] = poly[i];
        auto [xj, yj] = poly[j];
        // The first test skips horizontal edges, so yj - yi is never zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

void fillPolygon(Image& img, const Polygon& poly, Rgba c) {
    if (poly.size() < 3)
        return;
    float x0 = poly[0].first, x1 = x0, y0 = poly[0].second, y1 = y0;
    for (auto [px, py] : poly) {
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
    }
    fillCoverage(img, x0, y0, x1, y1, c, [&poly](float x, float y) { return insidePolygon(poly, x, y); });
}

void strokeLine(Image& img, float x0, float y0, float x1, float y1, float width, Rgba c) {
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction to divide out.
    if (len <= 0)
        return;
    float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    fillPolygon(img, {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
}

} // namespace datagen
