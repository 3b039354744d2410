// Drawing helpers for the generated pictures. Everything is integer hashing
// and plain float arithmetic (no sin, cos or pow), so every machine paints
// the same bytes.
#pragma once

#include "writers/Image.h"

#include <utility>
#include <vector>

namespace datagen {

class Rng {
  public:
    explicit Rng(u64 seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    u32 next();
    float unit() { return (next() >> 8) * (1.0f / 16777216.0f); } // [0, 1)
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<u32>(hi - lo + 1)); }
    bool chance(int percent) { return range(0, 99) < percent; }

  private:
    u64 state_;
};

u32 hash3(int x, int y, int seed);
float hashUnit(int x, int y, int seed);
// Value noise in [0, 1] that repeats every `period` units in x and y.
float noise(float x, float y, int period, int seed);
// Sum of octaves, each twice the frequency (and period) of the previous; [0, 1].
float fbm(float x, float y, int period, int octaves, int seed);

Rgba rgb(int r, int g, int b, int a = 255);
Rgba mix(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float factor); // multiply colour, keep alpha

using Polygon = std::vector<std::pair<float, float>>;
// Even-odd rule; a polygon of fewer than three corners holds nothing.
bool insidePolygon(const Polygon& poly, float x, float y);

// Shapes with anti-aliased edges (4 x 4 samples per pixel), blended over the image.
void fillRect(Image& img, float x0, float y0, float x1, float y1, Rgba c);
void fillEllipse(Image& img, float cx, float cy, float rx, float ry, Rgba c);
void fillPolygon(Image& img, const Polygon& poly, Rgba c);
void strokeLine(Image& img, float x0, float y0, float x1, float y1, float width, Rgba c);

} // namespace datagen
