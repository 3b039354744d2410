#include "content/Cutscenes.h"

#include "content/Paint.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

namespace {

// A palette built from colour ramps, entry 0 black.
class PaletteBuilder {
  public:
    // n shades from `from` to `to`; returns the first entry.
    int ramp(Rgba from, Rgba to, int n) {
        if (next_ + n > 256)
            throw std::logic_error("cutscene palette is full");
        const int first = next_;
        for (int i = 0; i < n; ++i) {
            const float t = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
            const Rgba c = mix(from, to, t);
            entries_[next_++] = {c.r, c.g, c.b};
        }
        return first;
    }
    const std::array<PaletteEntry, 256>& entries() const { return entries_; }

  private:
    std::array<PaletteEntry, 256> entries_{};
    int next_ = 1;
};

// Ordered dithering between neighbouring shades of a ramp.
const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

class Canvas {
  public:
    Canvas() : px_(ANIM_PIXELS, 0) {}
    IndexedFrame frame() const { return px_; }

    void set(int x, int y, int index) {
        if (x >= 0 && x < ANIM_WIDTH && y >= 0 && y < ANIM_HEIGHT)
            px_[y * ANIM_WIDTH + x] = static_cast<u8>(index);
    }
    void fill(int index) { std::fill(px_.begin(), px_.end(), static_cast<u8>(index)); }
    void rect(int x0, int y0, int x1, int y1, int index) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, index);
    }
    int at(int x, int y) const {
        return px_[std::clamp(y, 0, ANIM_HEIGHT - 1) * ANIM_WIDTH + std::clamp(x, 0, ANIM_WIDTH - 1)];
    }
    // Shade `shade` (0..n-1, fractions dithered) of the ramp [first, first + n).
    void shaded(int x, int y, int first, int n, float shade) { set(x, y, first + dithered(shade, x, y, n)); }
    void polygon(const Polygon& poly, int index) {
        float y0 = static_cast<float>(ANIM_HEIGHT), y1 = 0.0f;
        for (auto [px, py] : poly) {
            y0 = std::min(y0, py);
            y1 = std::max(y1, py);
        }
        for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(ANIM_HEIGHT - 1, static_cast<int>(y1));
             ++y)
            for (int x = 0; x < ANIM_WIDTH; ++x)
                if (insidePolygon(poly, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
                    set(x, y, index);
    }
    void disc(int cx, int cy, int r, int index) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    set(x, y, index);
    }
    // Rows y0..y1 shaded through ramp [first, first + n) from top to bottom, dithered.
    void gradient(int y0, int y1, int first, int n) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < ANIM_WIDTH; ++x)
                set(x, y,
                    first + dithered(static_cast<float>(y - y0) / static_cast<float>(y1 - y0) * (n - 1), x, y,
                                     n));
    }
    // A rough surface: ramp shades picked by smooth noise, shifted by `scroll` pixels.
    void texture(int x0, int y0, int x1, int y1, int first, int n, int period, int seed, int scroll = 0) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float v = fbm(static_cast<float>(x - scroll), static_cast<float>(y), period, 3, seed);
                set(x, y, first + dithered(v * (n - 1), x, y, n));
            }
    }
    // Block letters 5 x 7 cells of `scale` pixels, left edge at x.
    void text(const std::string& s, int x, int y, int scale, int index);
    static int textWidth(const std::string& s, int scale) {
        return static_cast<int>(s.size()) * 6 * scale - scale;
    }
    void centredText(const std::string& s, int y, int scale, int index) {
        text(s, (ANIM_WIDTH - textWidth(s, scale)) / 2, y, scale, index);
    }

  private:
    static int dithered(float shade, int x, int y, int n) {
        const int base = static_cast<int>(std::floor(shade));
        const float frac = shade - static_cast<float>(base);
        const int s = base + (frac * 16.0f > static_cast<float>(BAYER[y & 3][x & 3]) ? 1 : 0);
        return std::clamp(s, 0, n - 1);
    }
    IndexedFrame px_;
};

// Rows of 5 bits, the top row first; bit 4 is the left column.
const u8* glyph(char c) {
    static const u8 LETTERS[26][7] = {
        {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14}, // A B C
        {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16}, // D E F
        {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},      // G H I
        {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31}, // J K L
        {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14}, // M N O
        {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17}, // P Q R
        {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14}, // S T U
        {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},  // V W X
        {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31}};                                  // Y Z
    static const u8 BLANK[7] = {};
    if (c >= 'A' && c <= 'Z')
        return LETTERS[c - 'A'];
    return BLANK;
}

void Canvas::text(const std::string& s, int x, int y, int scale, int index) {
    for (char c : s) {
        const u8* rows = glyph(c);
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (rows[r] & (16 >> col))
                    rect(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, index);
        x += 6 * scale;
    }
}

// One animation: its palette, its speed and `frames` pictures, picture k drawn by draw(canvas, k).
template <class Draw>
CutsceneFile animate(std::string name, const PaletteBuilder& palette, int framesPerSecond, int frames,
                     Draw draw) {
    CutsceneFile f{std::move(name), {}};
    f.animation.palette = palette.entries();
    f.animation.framesPerSecond = framesPerSecond;
    for (int k = 0; k < frames; ++k) {
        Canvas c;
        draw(c, k);
        f.animation.frames.push_back(c.frame());
    }
    return f;
}

// The title card: a still night-blue field, the name rising into place and
// brightening from the dark.
CutsceneFile splash() {
    PaletteBuilder pal;
    const int sky = pal.ramp(rgb(8, 10, 40), rgb(40, 24, 90), 24);
    const int gold = pal.ramp(rgb(40, 30, 10), rgb(255, 214, 90), 16);
    const int line = pal.ramp(rgb(90, 80, 140), rgb(200, 190, 240), 4);
    const int frames = 30;
    return animate("splash.lpf", pal, 25, frames, [&](Canvas& c, int k) {
        c.gradient(0, ANIM_HEIGHT, sky, 24);
        const int shade = std::min(15, k * 16 / 20);
        const int rise = (frames - 1 - k) * 2;
        c.centredText("ZOLT", 50 + rise, 12, gold + shade);
        const int half = std::min(140, k * 6);
        c.rect(160 - half, 146, 160 + half, 149, line + std::min(3, k / 6));
        if (k >= 18)
            c.centredText("THE DEEP HALLS", 160, 2, gold + std::min(15, (k - 18) * 2));
    });
}

// Dawn over the hills: the sun climbs while clouds drift across.
CutsceneFile introDawn() {
    PaletteBuilder pal;
    const int sky = pal.ramp(rgb(60, 40, 90), rgb(250, 170, 110), 32);
    const int cloud = pal.ramp(rgb(150, 110, 130), rgb(255, 240, 230), 16);
    const int sun = pal.ramp(rgb(255, 230, 120), rgb(255, 250, 200), 2);
    const int hill = pal.ramp(rgb(20, 50, 20), rgb(80, 140, 60), 16);
    return animate("intro_dawn.lpf", pal, 15, 36, [&](Canvas& c, int k) {
        c.gradient(0, 130, sky, 32);
        c.disc(220, 150 - k * 2, 22, sun + (k & 1));
        // the clouds: only their brighter parts show over the sky
        for (int y = 20; y < 70; ++y)
            for (int x = 0; x < ANIM_WIDTH; ++x) {
                const float v = fbm(static_cast<float>(x - k * 4), static_cast<float>(y), 48, 3, 201);
                if (v > 0.55f)
                    c.set(x, y, cloud + std::min(15, static_cast<int>((v - 0.55f) * 40.0f)));
            }
        for (int x = 0; x < ANIM_WIDTH; ++x) {
            // broad swells with smaller bumps on them, from noise rather than sine so every
            // machine draws the same outline
            const float swell = noise(static_cast<float>(x) / 64.0f, 0.0f, 64, 203);
            const float bump = noise(static_cast<float>(x) / 20.0f, 0.0f, 64, 204);
            const int top = 118 + static_cast<int>(28.0f * (swell - 0.5f) + 12.0f * (bump - 0.5f));
            for (int y = top; y < ANIM_HEIGHT; ++y) {
                const float v = fbm(static_cast<float>(x), static_cast<float>(y), 16, 3, 202);
                c.set(x, y, hill + std::clamp(static_cast<int>(v * 15.0f) - (y - top) / 12, 0, 15));
            }
        }
    });
}

// The gate of the dungeon: a portcullis rises between two flickering torches.
CutsceneFile introGate() {
    PaletteBuilder pal;
    const int stone = pal.ramp(rgb(40, 38, 36), rgb(140, 132, 120), 24);
    const int dark = pal.ramp(rgb(4, 4, 8), rgb(24, 20, 30), 4);
    const int iron = pal.ramp(rgb(50, 50, 60), rgb(120, 120, 140), 4);
    const int flame = pal.ramp(rgb(200, 60, 10), rgb(255, 240, 120), 12);
    return animate("intro_gate.lpf", pal, 15, 36, [&](Canvas& c, int k) {
        c.texture(0, 0, ANIM_WIDTH, ANIM_HEIGHT, stone, 24, 24, 301);
        c.rect(110, 50, 210, ANIM_HEIGHT, dark);
        c.texture(110, 50, 210, ANIM_HEIGHT, dark, 4, 12, 302);
        const int lift = k * 4;
        for (int bx = 114; bx < 210; bx += 12)
            c.rect(bx, 50, bx + 4, ANIM_HEIGHT - lift, iron + 2);
        for (int by = 60; by < ANIM_HEIGHT - lift; by += 16)
            c.rect(110, by, 210, by + 3, iron + 1);
        for (int torchX : {70, 250}) {
            c.rect(torchX - 3, 90, torchX + 3, 120, iron);
            for (int y = 50; y < 92; ++y)
                for (int x = torchX - 12; x <= torchX + 12; ++x) {
                    const float dx = static_cast<float>(x - torchX) / 12.0f;
                    const float h = static_cast<float>(92 - y) / 42.0f;
                    const float v =
                        fbm(static_cast<float>(x), static_cast<float>(y + k * 5), 8, 2, 303 + torchX);
                    if (dx * dx + h * h * (0.6f + v) < 1.0f - h * 0.3f)
                        c.set(x, y,
                              flame + std::clamp(static_cast<int>((1.0f - h) * 11.0f * v + 2.0f), 0, 11));
                }
        }
    });
}

// Into the deep: the words climb out of the dark while crystals glimmer.
CutsceneFile introDeep() {
    PaletteBuilder pal;
    const int rock = pal.ramp(rgb(6, 8, 16), rgb(40, 44, 70), 16);
    const int glow = pal.ramp(rgb(60, 40, 120), rgb(200, 170, 255), 8);
    const int letters = pal.ramp(rgb(120, 100, 60), rgb(250, 230, 160), 4);
    return animate("intro_deep.lpf", pal, 15, 36, [&](Canvas& c, int k) {
        c.texture(0, 0, ANIM_WIDTH, ANIM_HEIGHT, rock, 16, 32, 401);
        for (int i = 0; i < 40; ++i) {
            const int x = static_cast<int>(hash3(i, 0, 402) % ANIM_WIDTH);
            const int y = static_cast<int>(hash3(i, 1, 402) % ANIM_HEIGHT);
            const int phase = static_cast<int>((hash3(i, 2, 402) + k) % 8);
            c.disc(x, y, 1 + phase / 3, glow + (phase < 4 ? phase * 2 : (7 - phase) * 2));
        }
        const int y = ANIM_HEIGHT - k * 4;
        c.centredText("ENTER", y, 6, letters + 3);
        c.centredText("THE DEEP", y + 54, 6, letters + 2);
    });
}

// One still per gravestone: its stone under a sky of its own colour.
CutsceneFile graves() {
    PaletteBuilder pal;
    const int skies[GRAVE_PICTURES] = {
        pal.ramp(rgb(20, 70, 40), rgb(120, 200, 130), 16), // dusk over green fields
        pal.ramp(rgb(10, 20, 70), rgb(70, 110, 210), 16),  // a blue night with a moon
        pal.ramp(rgb(90, 20, 10), rgb(240, 120, 60), 16)}; // a red sunset
    const int grass = pal.ramp(rgb(20, 40, 20), rgb(60, 90, 40), 8);
    const int stone = pal.ramp(rgb(90, 90, 96), rgb(190, 190, 200), 8);
    const int moon = pal.ramp(rgb(240, 240, 220), rgb(240, 240, 220), 1);
    const int carved = pal.ramp(rgb(40, 40, 50), rgb(40, 40, 50), 1);
    const char* names[GRAVE_PICTURES] = {"HILD", "OSWIN", "GRUK"};
    return animate("graves.lpf", pal, 10, GRAVE_PICTURES, [&](Canvas& c, int g) {
        c.gradient(0, 150, skies[g], 16);
        if (g == 1)
            c.disc(250, 40, 16, moon);
        c.texture(0, 150, ANIM_WIDTH, ANIM_HEIGHT, grass, 8, 16, 501); // the same ground under all three
        if (g == 0 || g == 1)
            c.disc(160, 60, 50, stone + 4); // a rounded top
        c.texture(110, 60, 210, 170, stone, 8, 12, 502 + g);
        if (g == 1) {
            c.rect(155, 70, 165, 100, carved); // a cross
            c.rect(145, 78, 175, 86, carved);
        }
        c.centredText(names[g], 110, 3, carved);
    });
}

// The view from the caves: a cavern over a still lake. Stalactites hang from
// the roof, clusters of crystals on the far shore light the rock around them,
// and the water mirrors all of it, broken by ripples.
void caveLake(Canvas& c, int rock, int crystal, int lake, int seed) {
    constexpr int SHORE = 112; // the far shore's waterline
    struct Cluster {
        float x, height;
        int count;
    };
    const Cluster clusters[] = {{72, 50, 5}, {214, 36, 4}, {284, 24, 3}};
    auto glow = [&](float x, float y) {
        float g = 0.0f;
        for (const Cluster& k : clusters) {
            const float dx = (x - k.x) / (k.height * 1.7f);
            const float dy = (y - (SHORE - k.height * 0.5f)) / (k.height * 1.4f);
            g += std::max(0.0f, 1.0f - (dx * dx + dy * dy));
        }
        return std::min(1.0f, g);
    };
    auto fx = [](int v) { return static_cast<float>(v); };

    // The far wall, darker toward the roof, lit around the crystals.
    for (int y = 0; y < SHORE; ++y)
        for (int x = 0; x < ANIM_WIDTH; ++x) {
            float s = 2.0f + 6.0f * fbm(fx(x) / 14.0f, fx(y) / 10.0f, 64, 3, seed);
            if (y < 40)
                s *= 0.6f + 0.4f * fx(y) / 40.0f;
            c.shaded(x, y, rock, 16, std::min(15.0f, s + 7.0f * glow(fx(x), fx(y))));
        }
    // Stalactites, lit on their left flank.
    for (int k = 0; k < 34; ++k) {
        const int x0 = static_cast<int>(hash3(k, 0, seed) % ANIM_WIDTH);
        const float half = 2.0f + fx(static_cast<int>(hash3(k, 1, seed) % 6));
        const float length = 10.0f + fx(static_cast<int>(hash3(k, 2, seed) % 36));
        for (int y = 0; y < static_cast<int>(length); ++y)
            for (int x = x0 - static_cast<int>(half); x <= x0 + static_cast<int>(half); ++x) {
                const float reach = half * (1.0f - fx(y) / length);
                if (std::abs(fx(x - x0)) > reach)
                    continue;
                const float lit = x < x0 ? 4.0f : 0.0f;
                c.shaded(x, y, rock, 16, std::min(15.0f, 2.5f + lit + 6.0f * glow(fx(x), fx(y))));
            }
    }
    // The far shore: a low bank of dark rock along the waterline.
    for (int x = 0; x < ANIM_WIDTH; ++x) {
        const float top = SHORE - 4.0f - 8.0f * noise(fx(x) / 18.0f, 0.0f, 64, seed + 3) -
                          3.0f * noise(fx(x) / 5.0f, 0.0f, 64, seed + 4);
        for (int y = static_cast<int>(top); y < SHORE; ++y)
            c.shaded(x, y, rock, 16,
                     3.0f + 4.0f * fbm(fx(x) / 4.0f, fx(y) / 3.0f, 64, 2, seed + 5) +
                         6.0f * glow(fx(x), fx(y)));
    }
    // The crystals: pointed prisms fanning out of each cluster, a light face and a shadowed one.
    for (const Cluster& k : clusters) {
        for (int i = 0; i < k.count; ++i) {
            const float offset = (fx(i) - fx(k.count - 1) / 2.0f) * k.height * 0.22f;
            const float x = k.x + offset;
            const float h = k.height * (i == k.count / 2 ? 1.0f : 0.45f + 0.35f * hashUnit(i, 3, seed));
            const float w = 2.0f + k.height / 16.0f;
            const float lean = offset * 0.45f;
            const float base = SHORE - 1.0f, shoulder = base - h + w * 1.6f;
            c.polygon({{x - w, base}, {x, base + 1.0f}, {x + lean, base - h}, {x - w + lean, shoulder}},
                      crystal + 9 + i % 3);
            c.polygon({{x, base + 1.0f}, {x + w, base}, {x + w + lean, shoulder}, {x + lean, base - h}},
                      crystal + 4 + i % 3);
        }
    }
    // The lake: the scene above mirrored at the waterline, its rows shifted by
    // ripples that widen toward the near side, and a bright seam where water meets rock.
    for (int y = SHORE; y < ANIM_HEIGHT; ++y) {
        const float t = fx(y - SHORE) / fx(ANIM_HEIGHT - SHORE);
        for (int x = 0; x < ANIM_WIDTH; ++x) {
            const float ripple = fbm(fx(x) / 24.0f, fx(y) / 1.5f, 64, 3, seed + 7);
            const int from =
                c.at(x + static_cast<int>((ripple - 0.5f) * (4.0f + 14.0f * t)), 2 * SHORE - 1 - y);
            float s = from >= crystal && from < crystal + 12 ? 9.0f + 0.5f * fx(from - crystal)
                                                             : 0.55f * fx(from - rock);
            s = s * (1.0f - 0.35f * t) + 1.0f;
            if (ripple > 0.62f)
                s += (ripple - 0.62f) * 12.0f;
            if (y == SHORE)
                s = 6.0f + 8.0f * glow(fx(x), fx(y));
            c.shaded(x, y, lake, 16, std::clamp(s, 0.0f, 15.0f));
        }
    }
}

// The view through a window, one per level: a meadow under a clear sky from
// the halls, a crystal lake in a cavern from the caves.
CutsceneFile windows(int levelCount) {
    PaletteBuilder pal;
    const int sky = pal.ramp(rgb(90, 150, 230), rgb(190, 220, 250), 16);
    const int meadow = pal.ramp(rgb(50, 110, 40), rgb(130, 190, 80), 16);
    const int rock = pal.ramp(rgb(14, 8, 22), rgb(104, 76, 128), 16);
    const int crystal = pal.ramp(rgb(130, 50, 190), rgb(250, 200, 255), 12);
    const int lake = pal.ramp(rgb(64, 14, 92), rgb(214, 130, 245), 16);
    const int frame = pal.ramp(rgb(60, 56, 50), rgb(60, 56, 50), 1);
    return animate("window.lpf", pal, 10, levelCount, [&](Canvas& c, int level) {
        if (level % 2 == 0) {
            c.gradient(0, 120, sky, 16);
            c.texture(0, 120, ANIM_WIDTH, ANIM_HEIGHT, meadow, 16, 24, 601 + level);
        } else {
            caveLake(c, rock, crystal, lake, 611 + level);
        }
        // the window's own mullions, the same in every view
        c.rect(0, 0, ANIM_WIDTH, 6, frame);
        c.rect(0, ANIM_HEIGHT - 6, ANIM_WIDTH, ANIM_HEIGHT, frame);
        c.rect(0, 0, 6, ANIM_HEIGHT, frame);
        c.rect(ANIM_WIDTH - 6, 0, ANIM_WIDTH, ANIM_HEIGHT, frame);
        c.rect(157, 0, 163, ANIM_HEIGHT, frame);
        c.rect(0, 97, ANIM_WIDTH, 103, frame);
    });
}

} // namespace

std::vector<Cutscene> demoCutscenes(int levelCount) {
    return {{"splash", {splash()}},
            {"intro", {introDawn(), introGate(), introDeep()}},
            {"graves", {graves()}},
            {"window", {windows(levelCount)}}};
}

void writeCutscenes(ModuleFolder& folder, const std::vector<Cutscene>& shows) {
    for (const Cutscene& show : shows) {
        std::vector<std::string> names;
        for (const CutsceneFile& file : show.files) {
            folder.write(file.name, encodeLpf(file.animation));
            names.push_back(file.name);
        }
        folder.write(show.name + ".cut", encodeCutList(names));
    }
}

Image paintWindow(int size) {
    Image img(size, size, rgb(70, 66, 60));
    const int border = size / 10, bar = size / 24;
    for (int y = border; y < size - border; ++y)
        for (int x = border; x < size - border; ++x) {
            const bool mullion = std::abs(x - size / 2) < bar || std::abs(y - size / 2) < bar;
            const bool lead = (x - border) % (size / 6) < 1 || (y - border) % (size / 6) < 1;
            const float v = hashUnit(x / 3, y / 3, 701);
            if (mullion)
                img.set(x, y, rgb(80, 76, 70));
            else if (lead)
                img.set(x, y, rgb(40, 40, 44));
            else
                img.set(x, y, rgb(140 + static_cast<int>(v * 30), 180 + static_cast<int>(v * 30), 210));
        }
    return img;
}

} // namespace datagen
