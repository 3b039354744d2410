// Image resizing for D3DX's size rules and mip chains, on a whole image or
// on rows as a reader decodes them. Separable: each destination row gathers
// its weighted source rows into one float row, which is then filtered
// across, so memory stays at a few source rows.
#include "ImageCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>

namespace zolt::d3dx {

namespace {

struct Taps {
    uint32_t first = 0;
    std::vector<float> weights;
};

// The source texels (and weights summing to 1) behind each destination texel
// along one axis.
std::vector<Taps> axisTaps(uint32_t srcSize, uint32_t dstSize, uint32_t filter) {
    std::vector<Taps> taps(dstSize);
    const double scale = static_cast<double>(srcSize) / dstSize;
    for (uint32_t i = 0; i < dstSize; ++i) {
        Taps& t = taps[i];
        if (filter == FILTER_POINT) {
            t.first = std::min<uint32_t>(srcSize - 1, static_cast<uint32_t>((i + 0.5) * scale));
            t.weights = {1.0f};
        } else if (scale >= 1.0) {
            // Shrinking (or same size): the average of the covered texels,
            // partial ones by their covered fraction.
            const double lo = i * scale;
            const double hi = std::min<double>(srcSize, (i + 1) * scale);
            const uint32_t k0 = static_cast<uint32_t>(lo);
            const uint32_t k1 = std::min<uint32_t>(srcSize, static_cast<uint32_t>(std::ceil(hi)));
            t.first = k0;
            for (uint32_t k = k0; k < std::max(k1, k0 + 1); ++k) {
                const double cover = std::min<double>(hi, k + 1.0) - std::max<double>(lo, k);
                t.weights.push_back(static_cast<float>(std::max(0.0, cover) / scale));
            }
        } else {
            // Growing: linear interpolation between the two nearest centres.
            const double c = (i + 0.5) * scale - 0.5;
            const double fl = std::floor(c);
            const double f = c - fl;
            const int64_t k = static_cast<int64_t>(fl);
            const uint32_t a = static_cast<uint32_t>(std::clamp<int64_t>(k, 0, srcSize - 1));
            const uint32_t b = static_cast<uint32_t>(std::clamp<int64_t>(k + 1, 0, srcSize - 1));
            t.first = std::min(a, b);
            if (a == b) {
                t.weights = {1.0f};
            } else {
                t.weights = {static_cast<float>(1.0 - f), static_cast<float>(f)};
            }
        }
    }
    return taps;
}

uint32_t toChannel(float v) {
    const float r = std::floor(v + 0.5f);
    return static_cast<uint32_t>(std::clamp(r, 0.0f, 255.0f));
}

// One source row, weighted, into a row of four float channels per texel.
void accumulate(float* row, const uint32_t* s, uint32_t count, float w) {
    decodeCounters().weighedTexels += count;
    for (uint32_t x = 0; x < count; ++x) {
        const uint32_t t = s[x];
        row[4 * x + 0] += w * static_cast<float>((t >> 24) & 0xFF);
        row[4 * x + 1] += w * static_cast<float>((t >> 16) & 0xFF);
        row[4 * x + 2] += w * static_cast<float>((t >> 8) & 0xFF);
        row[4 * x + 3] += w * static_cast<float>(t & 0xFF);
    }
}

// A gathered float row, filtered across into one destination row.
void filterAcross(const std::vector<Taps>& across, const float* row, uint32_t* d) {
    for (size_t x = 0; x < across.size(); ++x) {
        const Taps& h = across[x];
        float c[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < h.weights.size(); ++k) {
            const float* p = &row[4 * (h.first + k)];
            for (int ch = 0; ch < 4; ++ch)
                c[ch] += h.weights[k] * p[ch];
        }
        d[x] = (toChannel(c[0]) << 24) | (toChannel(c[1]) << 16) | (toChannel(c[2]) << 8) | toChannel(c[3]);
    }
}

void noteImage(const Image& image) {
    DecodeCounters& counters = decodeCounters();
    counters.largestImage = std::max<uint64_t>(counters.largestImage, image.texels.size());
}

// Whether dst is half of src, or both are 1.
bool halves(uint32_t src, uint32_t dst) {
    return (src == 1 && dst == 1) || (dst != 0 && src == 2 * dst);
}

// The halving of rows, in two steps: a row's texels (two across, or one)
// added into 16-bit lanes, red and blue in `rb`, alpha and green in `ag`,
// one word each to a destination texel, and the sums rounded into texels;
// the second row of a pair adds to the sums of the first, so neither is
// copied. Four texels' sum fits in a lane. The loops go in runs of a fixed
// length so that the compiler may use vector code.
template <bool acrossX, bool add>
void sumHalves(const uint32_t* __restrict texels, uint32_t* __restrict rb, uint32_t* __restrict ag,
               uint32_t width) {
    constexpr uint32_t RUN = 16;
    // Two texels side by side are read as one 64-bit word, their lanes
    // masked together and the two halves added.
    constexpr uint64_t lanes = 0x00FF00FF00FF00FFull;
    const auto pair = [texels](uint32_t k) {
        uint64_t v;
        std::memcpy(&v, texels + 2 * static_cast<size_t>(k), sizeof v);
        return v;
    };
    uint32_t x = 0;
    for (; x + RUN <= width; x += RUN)
        for (uint32_t k = x; k < x + RUN; ++k) {
            uint32_t r, a;
            if constexpr (acrossX) {
                const uint64_t v = pair(k), l = v & lanes, h = (v >> 8) & lanes;
                r = static_cast<uint32_t>(l) + static_cast<uint32_t>(l >> 32);
                a = static_cast<uint32_t>(h) + static_cast<uint32_t>(h >> 32);
            } else {
                r = texels[k] & 0x00FF00FFu;
                a = (texels[k] >> 8) & 0x00FF00FFu;
            }
            rb[k] = (add ? rb[k] : 0) + r;
            ag[k] = (add ? ag[k] : 0) + a;
        }
    for (; x < width; ++x) {
        const uint32_t t0 = texels[acrossX ? 2 * x : x], t1 = acrossX ? texels[2 * x + 1] : 0;
        rb[x] = (add ? rb[x] : 0) + (t0 & 0x00FF00FFu) + (t1 & 0x00FF00FFu);
        ag[x] = (add ? ag[x] : 0) + ((t0 >> 8) & 0x00FF00FFu) + ((t1 >> 8) & 0x00FF00FFu);
    }
}

void roundHalves(const uint32_t* __restrict rb, const uint32_t* __restrict ag, uint32_t* __restrict d,
                 uint32_t width, uint32_t shift) {
    constexpr uint32_t lanes = 0x00FF00FFu, RUN = 16;
    const uint32_t half = ((1u << shift) >> 1) * 0x00010001u;
    uint32_t x = 0;
    for (; x + RUN <= width; x += RUN)
        for (uint32_t k = x; k < x + RUN; ++k)
            d[k] = (((rb[k] + half) >> shift) & lanes) | ((((ag[k] + half) >> shift) & lanes) << 8);
    for (; x < width; ++x)
        d[x] = (((rb[x] + half) >> shift) & lanes) | ((((ag[x] + half) >> shift) & lanes) << 8);
}

template <bool acrossX> void sumHalvesOf(const uint32_t* texels, uint32_t* sums, uint32_t width, bool add) {
    if (add)
        sumHalves<acrossX, true>(texels, sums, sums + width, width);
    else
        sumHalves<acrossX, false>(texels, sums, sums + width, width);
}

// A row, or two rows (the first at top, the second below it), halved into
// d; sums holds two words for each texel of d.
void halveRows(bool acrossX, const uint32_t* top, const uint32_t* bottom, uint32_t* sums, uint32_t* d,
               uint32_t width) {
    for (const uint32_t* t : {top, bottom})
        if (t)
            (acrossX ? sumHalvesOf<true> : sumHalvesOf<false>)(t, sums, width, t == bottom);
    roundHalves(sums, sums + width, d, width, (acrossX ? 1 : 0) + (bottom ? 1 : 0));
}

// A whole image shrunk to half on the axes asked for: the average of each
// 2 x 2 (or 2 x 1) texels rounded half up, as the whole-number shrink gives it.
void halveImage(const Image& src, Image& dst, bool acrossX, bool acrossY, uint32_t width, uint32_t height) {
    dst.width = width;
    dst.height = height;
    dst.texels.resize(static_cast<size_t>(width) * height);
    noteImage(dst);
    std::vector<uint32_t> sums(2 * static_cast<size_t>(width));
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* top = src.texels.data() + static_cast<size_t>(acrossY ? 2 * y : y) * src.width;
        halveRows(acrossX, top, acrossY ? top + src.width : nullptr, sums.data(),
                  dst.texels.data() + static_cast<size_t>(y) * width, width);
    }
    decodeCounters().summedTexels += static_cast<uint64_t>(src.width) * src.height;
}

} // namespace

DecodeCounters& decodeCounters() {
    static DecodeCounters counters;
    return counters;
}

bool ImageSink::begin(uint32_t width, uint32_t height) {
    const size_t count = static_cast<size_t>(width) * height;
    if (count > maxTexels_)
        return false;
    out_.texels.assign(count, 0);
    out_.width = width;
    out_.height = height;
    noteImage(out_);
    return true;
}

void ImageSink::row(uint32_t y, const uint32_t* texels) {
    if (y < out_.height)
        std::copy_n(texels, out_.width, out_.texels.begin() + static_cast<size_t>(y) * out_.width);
}

Image resizeImage(const Image& src, uint32_t width, uint32_t height, uint32_t filter) {
    filter &= 0xFFu;
    Image dst;
    const bool empty = width == 0 || height == 0 || src.width == 0 || src.height == 0;
    if (!empty && filter != FILTER_NONE && width == src.width && height == src.height) {
        dst = src;
        return dst;
    }
    const bool averaged = !empty && filter != FILTER_NONE && filter != FILTER_POINT;
    if (averaged && halves(src.width, width) && halves(src.height, height)) {
        // One step down a mip chain.
        halveImage(src, dst, width != src.width, height != src.height, width, height);
        return dst;
    }
    if (averaged && width <= src.width && height <= src.height) {
        // A shrink averages in whole numbers, as a decode shrinks its rows;
        // the sink makes the image it fills.
        ResizingSink sink(dst, width, height, filter, 0);
        sink.begin(src.width, src.height);
        for (uint32_t y = 0; y < src.height; ++y)
            sink.row(y, src.texels.data() + static_cast<size_t>(y) * src.width);
        return dst;
    }
    dst.width = width;
    dst.height = height;
    dst.texels.assign(static_cast<size_t>(width) * height, 0);
    if (empty)
        return dst;
    if (filter == FILTER_NONE) {
        const uint32_t w = std::min(width, src.width);
        const uint32_t h = std::min(height, src.height);
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(src.texels.begin() + static_cast<size_t>(y) * src.width, w,
                        dst.texels.begin() + static_cast<size_t>(y) * width);
        return dst;
    }
    const std::vector<Taps> across = axisTaps(src.width, width, filter);
    const std::vector<Taps> down = axisTaps(src.height, height, filter);
    std::vector<float> row(static_cast<size_t>(src.width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const Taps& v = down[y];
        for (size_t k = 0; k < v.weights.size(); ++k)
            accumulate(row.data(), src.texels.data() + static_cast<size_t>(v.first + k) * src.width,
                       src.width, v.weights[k]);
        filterAcross(across, row.data(), dst.texels.data() + static_cast<size_t>(y) * width);
    }
    return dst;
}

namespace {

// Along an axis of src texels shrunk to dst, measured in units of which a
// source texel covers dst / g and a destination texel src / g (g their
// greatest common divisor): each weight is the length, in those units, that
// a source and a destination texel share, so the weights of a destination
// texel sum to src / g. Dividing by g changes no average: the rounding half
// up lands on the same whole number.
struct Units {
    uint32_t source = 1; // what a source texel covers
    uint32_t dest = 1;   // what a destination texel covers
};

Units unitsOf(uint32_t src, uint32_t dst) {
    const uint32_t g = std::gcd(src, dst);
    return {dst / g, src / g};
}

// A source row feeds at most two destination rows: `to` with `weight`, and
// the next with what is left of its units.
struct AxisSpread {
    std::vector<uint32_t> to, weight;
};

AxisSpread spreadAxis(uint32_t src, Units u) {
    AxisSpread out;
    out.to.resize(src);
    out.weight.resize(src);
    for (uint32_t k = 0; k < src; ++k) {
        const uint64_t start = static_cast<uint64_t>(k) * u.source;
        const uint64_t j = start / u.dest;
        out.to[k] = static_cast<uint32_t>(j);
        out.weight[k] = static_cast<uint32_t>(std::min<uint64_t>(start + u.source, (j + 1) * u.dest) - start);
    }
    return out;
}

// The source texels under one destination texel: first and last, shared in
// part (by their weights; the last weighs nothing when it is the first), and
// those between wholly (a source texel's units each).
struct Cover {
    uint32_t first = 0, last = 0, firstWeight = 0, lastWeight = 0;
};

std::vector<Cover> coverAxis(uint32_t dst, Units u) {
    std::vector<Cover> covers(dst);
    for (uint32_t x = 0; x < dst; ++x) {
        const uint64_t lo = static_cast<uint64_t>(x) * u.dest, hi = lo + u.dest;
        const uint64_t first = lo / u.source, last = (hi - 1) / u.source;
        const auto shared = [&](uint64_t k) {
            return std::min((k + 1) * u.source, hi) - std::max(k * u.source, lo);
        };
        covers[x] = {static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                     static_cast<uint32_t>(shared(first)),
                     static_cast<uint32_t>(last > first ? shared(last) : 0)};
    }
    return covers;
}

// A row, weighted, into its columns' sums, one 32-bit sum per channel (a
// destination row's stay below 255 x its units, far below the limit). The
// sums never overlap the row and go in runs of a fixed length, so the
// compiler may use vector code; the first row assigns, so no sum is ever
// cleared. A weight that is a power of two is a shift, cheaper in vector
// code than a multiply: a whole row weighs a source row's units, which a
// power-of-two destination side makes a power of two.
template <bool first, bool shifted>
void addRow(const uint32_t* __restrict texels, uint32_t weight, uint32_t* __restrict c0,
            uint32_t* __restrict c1, uint32_t* __restrict c2, uint32_t* __restrict c3, uint32_t columns) {
    const uint32_t shift = static_cast<uint32_t>(std::countr_zero(weight));
    constexpr uint32_t RUN = 16;
    uint32_t x = 0;
    for (; x + RUN <= columns; x += RUN)
        for (uint32_t k = x; k < x + RUN; ++k) {
            const uint32_t t = texels[k];
            const uint32_t v0 = t >> 24, v1 = (t >> 16) & 0xFFu, v2 = (t >> 8) & 0xFFu, v3 = t & 0xFFu;
            c0[k] = (first ? 0 : c0[k]) + (shifted ? v0 << shift : weight * v0);
            c1[k] = (first ? 0 : c1[k]) + (shifted ? v1 << shift : weight * v1);
            c2[k] = (first ? 0 : c2[k]) + (shifted ? v2 << shift : weight * v2);
            c3[k] = (first ? 0 : c3[k]) + (shifted ? v3 << shift : weight * v3);
        }
    for (; x < columns; ++x) {
        const uint32_t t = texels[x];
        c0[x] = (first ? 0 : c0[x]) + weight * (t >> 24);
        c1[x] = (first ? 0 : c1[x]) + weight * ((t >> 16) & 0xFFu);
        c2[x] = (first ? 0 : c2[x]) + weight * ((t >> 8) & 0xFFu);
        c3[x] = (first ? 0 : c3[x]) + weight * (t & 0xFFu);
    }
}

// A sum divided by a whole number of units, rounded half up, in fixed point:
// with a reciprocal of enough bits the quotient is the exact one for every
// sum below 2^58 (far above 255 x the largest weight), and one multiply
// costs far less than a division.
class Divider {
  public:
    explicit Divider(uint64_t divisor) : half_(divisor / 2) {
        // The quotient is the high word of the product, shifted: exact for
        // sums below 2^SUM_BITS, and the reciprocal still fits in a word.
        constexpr int SUM_BITS = 58;
        const int bits = std::bit_width(divisor);
        powerOfTwo_ = std::has_single_bit(divisor);
        log2_ = bits - 1;
        shift_ = std::max(0, SUM_BITS + bits - 64);
        const unsigned __int128 one = 1;
        reciprocal_ = static_cast<uint64_t>(((one << (64 + shift_)) + divisor - 1) / divisor);
    }
    uint32_t rounded(uint64_t sum) const { return powerOfTwo_ ? shifted(sum) : multiplied(sum); }
    // The two ways of rounded(), for loops that choose once.
    bool powerOfTwo() const { return powerOfTwo_; }
    uint32_t shifted(uint64_t sum) const { return static_cast<uint32_t>((sum + half_) >> log2_); }
    uint32_t multiplied(uint64_t sum) const {
        const unsigned __int128 product = static_cast<unsigned __int128>(sum + half_) * reciprocal_;
        return static_cast<uint32_t>(static_cast<uint64_t>(product >> 64) >> shift_);
    }

  private:
    uint64_t half_;
    uint64_t reciprocal_ = 0;
    int shift_ = 0;
    bool powerOfTwo_ = false;
    int log2_ = 0;
};

} // namespace

// Each destination row gathers its source rows while they arrive, and is
// finished once the last of them has come: with rows in order only the two
// or three rows being gathered are held.
struct ResizingSink::State {
    uint32_t srcWidth = 0;
    uint32_t srcHeight = 0;
    std::vector<Taps> across;
    // For each source row, the destination rows it feeds and its weight in
    // each: entries [firstUse[y], firstUse[y + 1]).
    std::vector<uint32_t> firstUse;
    std::vector<uint32_t> useRow;
    std::vector<float> useWeight;
    std::vector<uint32_t> rowsMissing; // per destination row
    std::vector<int32_t> gathering;    // per destination row: its buffer, or -1
    std::vector<std::vector<float>> buffers;
    std::vector<int32_t> freeBuffers;
    std::vector<uint32_t> keyed; // a row with its colour key applied
    // A shrink on both axes averages the covered texels in whole numbers
    // (see Units): the float path's texels, without its per-texel weights,
    // and the same whichever way the rows come.
    bool box = false;
    Units unitsAcross, unitsDown;
    AxisSpread boxDown;
    std::vector<Cover> boxAcross;
    bool threeColumns = false; // no destination texel covers more than three columns
    // A destination row being gathered. Rows given as texels are summed
    // column by column (weighted); rows given as runs are summed
    // straight into the destination's columns, as the difference of each
    // column's sums from the one before (`steps`, wrapping arithmetic,
    // summed from the left when the row is finished): a run adds to a range
    // of columns by changing two steps.
    struct Gather {
        std::vector<uint32_t> channels[4]; // per source column
        std::vector<uint64_t> steps;       // four channels per destination column, and one past
        bool texels = false, runs = false;
    };
    std::vector<Gather> gathers;
    std::vector<int32_t> freeGathers;
    std::vector<uint32_t> line; // runs spread into a row, for the other paths

    // Destination row j's gather, begun on its first source row; null once
    // the row is finished.
    Gather* gatherFor(uint32_t j);
};

ResizingSink::ResizingSink(Image& out, uint32_t width, uint32_t height, uint32_t filter, uint32_t colourKey)
    : out_(out), width_(width), height_(height), filter_(filter & 0xFFu), colourKey_(colourKey) {}

ResizingSink::~ResizingSink() = default;

bool ResizingSink::begin(uint32_t width, uint32_t height) {
    out_.width = width_;
    out_.height = height_;
    out_.texels.assign(static_cast<size_t>(width_) * height_, 0);
    noteImage(out_);
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.srcWidth = width;
    s.srcHeight = height;
    s.keyed.resize(colourKey_ != 0 ? width : 0);
    const bool resampled = filter_ != FILTER_NONE && (width != width_ || height != height_) && width_ > 0 &&
                           height_ > 0 && width > 0 && height > 0;
    if (!resampled)
        return true;
    // Past this side a column's lanes or a sum could overflow (no reader
    // makes such an image).
    constexpr uint32_t MAX_BOX_SIDE = 1u << 24;
    if (filter_ != FILTER_POINT && width_ <= width && height_ <= height && width <= MAX_BOX_SIDE &&
        height <= MAX_BOX_SIDE) {
        s.box = true;
        s.unitsAcross = unitsOf(width, width_);
        s.unitsDown = unitsOf(height, height_);
        s.boxAcross = coverAxis(width_, s.unitsAcross);
        s.threeColumns = std::all_of(s.boxAcross.begin(), s.boxAcross.end(),
                                     [](const Cover& c) { return c.last - c.first <= 2; });
        s.boxDown = spreadAxis(height, s.unitsDown);
        s.rowsMissing.assign(height_, 0);
        for (uint32_t y = 0; y < height; ++y) {
            ++s.rowsMissing[s.boxDown.to[y]];
            if (s.boxDown.weight[y] < s.unitsDown.source)
                ++s.rowsMissing[s.boxDown.to[y] + 1];
        }
        s.gathering.assign(height_, -1);
        return true;
    }
    s.across = axisTaps(width, width_, filter_);
    const std::vector<Taps> down = axisTaps(height, height_, filter_);
    s.firstUse.assign(static_cast<size_t>(height) + 1, 0);
    for (const Taps& t : down)
        for (size_t k = 0; k < t.weights.size(); ++k)
            if (t.first + k < height)
                ++s.firstUse[t.first + k + 1];
    for (uint32_t y = 0; y < height; ++y)
        s.firstUse[y + 1] += s.firstUse[y];
    s.useRow.resize(s.firstUse[height]);
    s.useWeight.resize(s.firstUse[height]);
    std::vector<uint32_t> next(s.firstUse.begin(), s.firstUse.end() - 1);
    s.rowsMissing.assign(height_, 0);
    for (uint32_t j = 0; j < height_; ++j) {
        const Taps& t = down[j];
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const size_t y = t.first + k;
            if (y >= height)
                continue;
            s.useRow[next[y]] = j;
            s.useWeight[next[y]] = t.weights[k];
            ++next[y];
            ++s.rowsMissing[j];
        }
    }
    s.gathering.assign(height_, -1);
    return true;
}

bool ResizingSink::takesRuns() const {
    return state_ && state_->box;
}

void ResizingSink::runs(uint32_t y, const Run* runs, size_t count) {
    State& s = *state_;
    if (y >= s.srcHeight)
        return;
    if (!s.box) {
        s.line.assign(s.srcWidth, 0);
        for (size_t i = 0; i < count; ++i)
            if (runs[i].x < s.srcWidth)
                std::fill_n(s.line.begin() + runs[i].x, std::min(runs[i].count, s.srcWidth - runs[i].x),
                            runs[i].texel);
        row(y, s.line.data());
        return;
    }
    const uint32_t j = s.boxDown.to[y], weight = s.boxDown.weight[y];
    gatherRuns(j, weight, runs, count);
    if (weight < s.unitsDown.source)
        gatherRuns(j + 1, s.unitsDown.source - weight, runs, count);
}

void ResizingSink::row(uint32_t y, const uint32_t* texels) {
    State& s = *state_;
    if (y >= s.srcHeight)
        return;
    if (colourKey_ != 0) {
        for (uint32_t x = 0; x < s.srcWidth; ++x)
            s.keyed[x] = texels[x] == colourKey_ ? 0 : texels[x];
        texels = s.keyed.data();
    }
    if (s.box) {
        const uint32_t j = s.boxDown.to[y], weight = s.boxDown.weight[y];
        gatherRow(j, weight, texels);
        if (weight < s.unitsDown.source)
            gatherRow(j + 1, s.unitsDown.source - weight, texels);
        return;
    }
    if (s.firstUse.empty()) {
        // The same size, or no filter: the rows are copied where they fit.
        if (y < height_)
            std::copy_n(texels, std::min(width_, s.srcWidth),
                        out_.texels.begin() + static_cast<size_t>(y) * width_);
        return;
    }
    for (uint32_t u = s.firstUse[y]; u < s.firstUse[y + 1]; ++u) {
        const uint32_t j = s.useRow[u];
        if (s.rowsMissing[j] == 0)
            continue; // a row handed in twice gathers nothing more
        if (s.gathering[j] < 0) {
            if (s.freeBuffers.empty()) {
                s.buffers.emplace_back(static_cast<size_t>(s.srcWidth) * 4, 0.0f);
                s.gathering[j] = static_cast<int32_t>(s.buffers.size() - 1);
            } else {
                s.gathering[j] = s.freeBuffers.back();
                s.freeBuffers.pop_back();
                std::fill(s.buffers[s.gathering[j]].begin(), s.buffers[s.gathering[j]].end(), 0.0f);
            }
        }
        std::vector<float>& buffer = s.buffers[s.gathering[j]];
        accumulate(buffer.data(), texels, s.srcWidth, s.useWeight[u]);
        if (--s.rowsMissing[j] == 0) {
            filterAcross(s.across, buffer.data(), out_.texels.data() + static_cast<size_t>(j) * width_);
            s.freeBuffers.push_back(s.gathering[j]);
            s.gathering[j] = -1;
        }
    }
}

ResizingSink::State::Gather* ResizingSink::State::gatherFor(uint32_t j) {
    State& s = *this;
    if (s.rowsMissing[j] == 0)
        return nullptr; // a row handed in twice gathers nothing more
    if (s.gathering[j] < 0) {
        if (s.freeGathers.empty()) {
            s.gathers.emplace_back();
            s.gathering[j] = static_cast<int32_t>(s.gathers.size() - 1);
        } else {
            s.gathering[j] = s.freeGathers.back();
            s.freeGathers.pop_back();
        }
        State::Gather& g = s.gathers[s.gathering[j]];
        g.texels = false;
        g.runs = false;
    }
    return &s.gathers[s.gathering[j]];
}

void ResizingSink::gatherRow(uint32_t j, uint32_t weight, const uint32_t* texels) {
    State& s = *state_;
    State::Gather* g = s.gatherFor(j);
    if (!g)
        return;
    const uint32_t columns = s.srcWidth;
    if (g->channels[0].size() != columns)
        for (std::vector<uint32_t>& c : g->channels)
            c.resize(columns);
    uint32_t* c[4] = {g->channels[0].data(), g->channels[1].data(), g->channels[2].data(),
                      g->channels[3].data()};
    const bool shifted = std::has_single_bit(weight);
    if (g->texels) {
        if (shifted)
            addRow<false, true>(texels, weight, c[0], c[1], c[2], c[3], columns);
        else
            addRow<false, false>(texels, weight, c[0], c[1], c[2], c[3], columns);
    } else if (shifted) {
        addRow<true, true>(texels, weight, c[0], c[1], c[2], c[3], columns);
    } else {
        addRow<true, false>(texels, weight, c[0], c[1], c[2], c[3], columns);
    }
    g->texels = true;
    decodeCounters().summedTexels += columns;
    if (--s.rowsMissing[j] == 0)
        finishRow(j);
}

void ResizingSink::gatherRuns(uint32_t j, uint32_t weight, const Run* runs, size_t count) {
    State& s = *state_;
    State::Gather* g = s.gatherFor(j);
    if (!g)
        return;
    if (!g->runs) {
        // Zero already unless new: finishing a row clears what it reads.
        g->steps.resize((static_cast<size_t>(width_) + 1) * 4, 0);
        g->runs = true;
    }
    uint64_t* steps = g->steps.data();
    const uint64_t p = s.unitsAcross.source, q = s.unitsAcross.dest;
    // The run's texel, weighted by w, added to the columns [from, to).
    const auto add = [steps](uint64_t from, uint64_t to, uint64_t w, uint32_t t) {
        const uint64_t c[4] = {w * (t >> 24), w * ((t >> 16) & 0xFFu), w * ((t >> 8) & 0xFFu),
                               w * (t & 0xFFu)};
        for (int ch = 0; ch < 4; ++ch) {
            steps[4 * from + ch] += c[ch];
            steps[4 * to + ch] -= c[ch];
        }
    };
    for (size_t i = 0; i < count; ++i) {
        const Run& r = runs[i];
        if (r.x >= s.srcWidth || r.count == 0)
            continue;
        const uint32_t texel = colourKey_ != 0 && r.texel == colourKey_ ? 0 : r.texel;
        const uint64_t lo = static_cast<uint64_t>(r.x) * p;
        const uint64_t hi = static_cast<uint64_t>(std::min(r.count, s.srcWidth - r.x)) * p + lo;
        const uint64_t x0 = lo / q, x1 = (hi - 1) / q;
        if (x0 == x1) {
            add(x0, x0 + 1, weight * (hi - lo), texel);
            continue;
        }
        // The columns at its ends by the units it covers of them; those
        // between wholly, by all of a destination texel's units.
        add(x0, x0 + 1, weight * ((x0 + 1) * q - lo), texel);
        add(x1, x1 + 1, weight * (hi - x1 * q), texel);
        if (x1 > x0 + 1)
            add(x0 + 1, x1, weight * q, texel);
    }
    decodeCounters().summedRuns += count;
    if (--s.rowsMissing[j] == 0)
        finishRow(j);
}

void ResizingSink::finishRow(uint32_t j) {
    State& s = *state_;
    State::Gather& g = s.gathers[s.gathering[j]];
    // Every destination texel's weights sum to its units across times its
    // units down; the average is rounded half up as the float path rounds it.
    const Divider average(static_cast<uint64_t>(s.unitsAcross.dest) * s.unitsDown.dest);
    const uint64_t whole = s.unitsAcross.source;
    const uint32_t* c0 = g.channels[0].data();
    const uint32_t* c1 = g.channels[1].data();
    const uint32_t* c2 = g.channels[2].data();
    const uint32_t* c3 = g.channels[3].data();
    uint64_t* steps = g.steps.data();
    uint32_t* d = out_.texels.data() + static_cast<size_t>(j) * width_;
    // Columns whose sums may be added in 32 bits: a column's sum holds at
    // most 255 x the units of a destination row.
    const uint32_t columnRun = std::max<uint32_t>(1, 0xFFFFFFFFu / (255u * s.unitsDown.dest));
    // One loop for each way the row was fed and each way of dividing, so
    // that none of them asks on every texel. The sums are kept in locals:
    // written to memory and read back at once they would stall the loop.
    const auto finish = [&](auto texels, auto runs, auto divide) {
        uint64_t r0 = 0, r1 = 0, r2 = 0, r3 = 0;
        for (uint32_t x = 0; x < width_; ++x) {
            uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            if constexpr (texels.value) {
                const Cover& cover = s.boxAcross[x];
                const uint32_t f = cover.first, l = cover.last;
                const uint64_t wf = cover.firstWeight, wl = cover.lastWeight;
                a0 = wf * c0[f] + wl * c0[l];
                a1 = wf * c1[f] + wl * c1[l];
                a2 = wf * c2[f] + wl * c2[l];
                a3 = wf * c3[f] + wl * c3[l];
                if (s.threeColumns) {
                    // The one column between, if any, weighed by whether it
                    // lies between: no branch that would go either way.
                    const uint32_t m = std::min(f + 1, l);
                    const uint64_t wm = l > f + 1 ? whole : 0;
                    a0 += wm * c0[m];
                    a1 += wm * c1[m];
                    a2 += wm * c2[m];
                    a3 += wm * c3[m];
                } else {
                    // The columns between, summed in 32 bits as far as a
                    // sum may hold.
                    for (uint32_t k = f + 1; k < l;) {
                        const uint32_t end = std::min(l, k + columnRun);
                        uint32_t m0 = 0, m1 = 0, m2 = 0, m3 = 0;
                        for (; k < end; ++k) {
                            m0 += c0[k];
                            m1 += c1[k];
                            m2 += c2[k];
                            m3 += c3[k];
                        }
                        a0 += whole * m0;
                        a1 += whole * m1;
                        a2 += whole * m2;
                        a3 += whole * m3;
                    }
                }
            }
            if constexpr (runs.value) {
                uint64_t* at = steps + 4 * static_cast<size_t>(x);
                r0 += at[0];
                r1 += at[1];
                r2 += at[2];
                r3 += at[3];
                at[0] = at[1] = at[2] = at[3] = 0;
                a0 += r0;
                a1 += r1;
                a2 += r2;
                a3 += r3;
            }
            d[x] = divide(a0) << 24 | divide(a1) << 16 | divide(a2) << 8 | divide(a3);
        }
        if constexpr (runs.value)
            std::fill_n(steps + 4 * static_cast<size_t>(width_), 4, 0); // the step past the last column
    };
    const auto byFeed = [&](auto divide) {
        using Yes = std::true_type;
        using No = std::false_type;
        if (g.texels && g.runs)
            finish(Yes{}, Yes{}, divide);
        else if (g.runs)
            finish(No{}, Yes{}, divide);
        else
            finish(Yes{}, No{}, divide);
    };
    if (average.powerOfTwo())
        byFeed([&average](uint64_t sum) { return average.shifted(sum); });
    else
        byFeed([&average](uint64_t sum) { return average.multiplied(sum); });
    s.freeGathers.push_back(s.gathering[j]);
    s.gathering[j] = -1;
}

// One halving: the first row of a pair waits as its sums, so rows from the
// top down and from the bottom up both pass with one row held.
class ShrinkingSinks::Halver final : public RowSink {
  public:
    Halver(RowSink& next, bool acrossX, bool acrossY, uint32_t colourKey)
        : next_(next), acrossX_(acrossX), acrossY_(acrossY), colourKey_(colourKey) {}
    bool begin(uint32_t width, uint32_t height) override {
        width_ = width;
        height_ = height;
        halfWidth_ = acrossX_ ? width / 2 : width;
        if (!next_.begin(halfWidth_, acrossY_ ? height / 2 : height))
            return false;
        sums_.assign(2 * static_cast<size_t>(halfWidth_), 0);
        keyed_.assign(colourKey_ != 0 ? width : 0, 0);
        half_.assign(halfWidth_, 0);
        return true;
    }
    void row(uint32_t y, const uint32_t* texels) override {
        if (y >= height_)
            return;
        if (colourKey_ != 0) {
            for (uint32_t x = 0; x < width_; ++x)
                keyed_[x] = texels[x] == colourKey_ ? 0 : texels[x];
            texels = keyed_.data();
        }
        const auto sum = [this](const uint32_t* t, bool add) {
            (acrossX_ ? sumHalvesOf<true> : sumHalvesOf<false>)(t, sums_.data(), halfWidth_, add);
        };
        const uint32_t shift = (acrossX_ ? 1 : 0) + (acrossY_ ? 1 : 0);
        if (!acrossY_) {
            sum(texels, false);
            roundHalves(sums_.data(), sums_.data() + halfWidth_, half_.data(), halfWidth_, shift);
            decodeCounters().halvedTexels += width_;
            next_.row(y, half_.data());
            return;
        }
        if (waitingRow_ < 0 || static_cast<uint32_t>(waitingRow_) / 2 != y / 2 ||
            static_cast<uint32_t>(waitingRow_) == y) {
            sum(texels, false);
            waitingRow_ = y;
            return;
        }
        sum(texels, true);
        roundHalves(sums_.data(), sums_.data() + halfWidth_, half_.data(), halfWidth_, shift);
        decodeCounters().halvedTexels += 2 * static_cast<uint64_t>(width_);
        waitingRow_ = -1;
        next_.row(y / 2, half_.data());
    }

  private:
    RowSink& next_;
    const bool acrossX_, acrossY_;
    const uint32_t colourKey_;
    uint32_t width_ = 0, height_ = 0, halfWidth_ = 0;
    int64_t waitingRow_ = -1; // the row summed in sums_ while its partner is awaited, or none
    std::vector<uint32_t> sums_, keyed_, half_;
};

namespace {

// The halvings before a shrink, each as (across, down).
std::vector<std::pair<bool, bool>> halvingSteps(uint32_t w, uint32_t h, uint32_t width, uint32_t height,
                                                uint32_t filter) {
    std::vector<std::pair<bool, bool>> steps;
    filter &= 0xFFu;
    if (filter == FILTER_NONE || filter == FILTER_POINT || width == 0 || height == 0 || width > w ||
        height > h)
        return steps;
    for (;;) {
        const bool x = w % 2 == 0 && w / 2 >= width, y = h % 2 == 0 && h / 2 >= height;
        if (!x && !y)
            return steps;
        steps.emplace_back(x, y);
        w = x ? w / 2 : w;
        h = y ? h / 2 : h;
    }
}

} // namespace

ShrinkingSinks::ShrinkingSinks(Image& out, uint32_t srcWidth, uint32_t srcHeight, uint32_t width,
                               uint32_t height, uint32_t filter, uint32_t colourKey)
    : ShrinkingSinks(out, width, height, filter, colourKey,
                     halvingSteps(srcWidth, srcHeight, width, height, filter)) {}

ShrinkingSinks::ShrinkingSinks(Image& out, uint32_t width, uint32_t height, uint32_t filter,
                               uint32_t colourKey, const std::vector<std::pair<bool, bool>>& steps)
    // The colour key goes to the first of the sinks, before any averaging.
    : resize_(out, width, height, filter, steps.empty() ? colourKey : 0) {
    // Built from the shrink back to the decode, each feeding the one after.
    RowSink* next = &resize_;
    for (size_t i = steps.size(); i-- > 0;) {
        halvers_.push_back(
            std::make_unique<Halver>(*next, steps[i].first, steps[i].second, i == 0 ? colourKey : 0));
        next = halvers_.back().get();
    }
}

ShrinkingSinks::~ShrinkingSinks() = default;

RowSink& ShrinkingSinks::sink() {
    if (halvers_.empty())
        return resize_;
    return *halvers_.back();
}

bool shrinkDxtByBlocks(uint32_t format, const DdsLevel& level, uint32_t width, uint32_t height,
                       uint32_t colourKey, Image& out) {
    if (!isDxtFormat(format) || width == 0 || height == 0 || level.width % width != 0 ||
        level.height % height != 0)
        return false;
    const uint32_t ratioX = level.width / width, ratioY = level.height / height;
    if (ratioX % 4 != 0 || ratioY % 4 != 0)
        return false;
    const uint32_t blocksX = ratioX / 4, blocksY = ratioY / 4;
    const size_t rowBytes = formatRowBytes(format, level.width);
    out.width = width;
    out.height = height;
    out.texels.assign(static_cast<size_t>(width) * height, 0);
    noteImage(out);
    // Each texel the average of ratioX x ratioY texels, rounded half up.
    const Divider average(static_cast<uint64_t>(ratioX) * ratioY);
    std::vector<uint64_t> sums(static_cast<size_t>(width) * 4);
    for (uint32_t j = 0; j < height; ++j) {
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t by = j * blocksY; by < (j + 1) * blocksY; ++by)
            dxtRowSums(format, level.data + rowBytes * by, width, blocksX, colourKey, sums.data());
        decodeCounters().summedBlocks += static_cast<uint64_t>(blocksY) * blocksX * width;
        uint32_t* d = out.texels.data() + static_cast<size_t>(j) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t* a = &sums[4 * static_cast<size_t>(x)];
            d[x] = average.rounded(a[0]) << 24 | average.rounded(a[1]) << 16 | average.rounded(a[2]) << 8 |
                   average.rounded(a[3]);
        }
    }
    return true;
}

} // namespace zolt::d3dx
