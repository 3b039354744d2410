// Image resizing for D3DX's size rules and mip chains, on a whole image or
// on rows as a reader decodes them. Separable: each destination row gathers
// its weighted source rows into one float row, which is then filtered
// across, so memory stays at a few source rows.
#include "ImageCodec.h"

#include <algorithm>
#include <cmath>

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
    Image dst;
    dst.width = width;
    dst.height = height;
    dst.texels.assign(static_cast<size_t>(width) * height, 0);
    if (width == 0 || height == 0 || src.width == 0 || src.height == 0)
        return dst;
    filter &= 0xFFu;

    if (filter == FILTER_NONE) {
        const uint32_t w = std::min(width, src.width);
        const uint32_t h = std::min(height, src.height);
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(src.texels.begin() + static_cast<size_t>(y) * src.width, w,
                        dst.texels.begin() + static_cast<size_t>(y) * width);
        return dst;
    }
    if (width == src.width && height == src.height) {
        dst.texels = src.texels;
        return dst;
    }

    if (filter != FILTER_POINT && width <= src.width && height <= src.height) {
        // A shrink averages in whole numbers, as a decode shrinks its rows.
        ResizingSink sink(dst, width, height, filter, 0);
        sink.begin(src.width, src.height);
        for (uint32_t y = 0; y < src.height; ++y)
            sink.row(y, src.texels.data() + static_cast<size_t>(y) * src.width);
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

// Along an axis of src texels shrunk to dst, a source texel covers dst units
// and a destination texel src units: each weight is the length, in those
// units, that the two share, so the weights of a destination texel sum to
// src. A source texel feeds at most two destination texels: `to` with
// `weight`, and the next with dst - weight.
struct AxisSpread {
    std::vector<uint32_t> to, weight;
    uint32_t dst = 0;
};

// A row's channels, weighted, added to its destination row's columns. Runs
// of a fixed length let the compiler use vector code.
void addWeighted(const uint32_t* __restrict texels, uint32_t weight, uint32_t* __restrict c0,
                 uint32_t* __restrict c1, uint32_t* __restrict c2, uint32_t* __restrict c3,
                 uint32_t columns) {
    constexpr uint32_t RUN = 16;
    uint32_t x = 0;
    for (; x + RUN <= columns; x += RUN)
        for (uint32_t k = x; k < x + RUN; ++k) {
            c0[k] += weight * (texels[k] >> 24);
            c1[k] += weight * ((texels[k] >> 16) & 0xFFu);
            c2[k] += weight * ((texels[k] >> 8) & 0xFFu);
            c3[k] += weight * (texels[k] & 0xFFu);
        }
    for (; x < columns; ++x) {
        c0[x] += weight * (texels[x] >> 24);
        c1[x] += weight * ((texels[x] >> 16) & 0xFFu);
        c2[x] += weight * ((texels[x] >> 8) & 0xFFu);
        c3[x] += weight * (texels[x] & 0xFFu);
    }
}

AxisSpread spreadAxis(uint32_t src, uint32_t dst) {
    AxisSpread out;
    out.dst = dst;
    out.to.resize(src);
    out.weight.resize(src);
    for (uint32_t k = 0; k < src; ++k) {
        const uint64_t start = static_cast<uint64_t>(k) * dst;
        const uint64_t j = start / src;
        out.to[k] = static_cast<uint32_t>(j);
        out.weight[k] = static_cast<uint32_t>(std::min<uint64_t>(start + dst, (j + 1) * src) - start);
    }
    return out;
}

// The source texels under one destination texel: first and last, shared in
// part (by their weights), and those between wholly (weight dst each).
struct Cover {
    uint32_t first = 0, last = 0, firstWeight = 0, lastWeight = 0;
};

std::vector<Cover> coverAxis(uint32_t src, uint32_t dst) {
    std::vector<Cover> covers(dst);
    for (uint32_t x = 0; x < dst; ++x) {
        const uint64_t lo = static_cast<uint64_t>(x) * src, hi = lo + src;
        const uint64_t first = lo / dst, last = (hi - 1) / dst;
        const auto shared = [&](uint64_t k) { return std::min((k + 1) * dst, hi) - std::max(k * dst, lo); };
        covers[x] = {static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                     static_cast<uint32_t>(shared(first)), static_cast<uint32_t>(shared(last))};
    }
    return covers;
}

} // namespace

// Each destination row gathers its source rows into a float row of its own
// while they arrive, and is filtered across once the last of them has come:
// with rows in order only the two or three rows being gathered are held.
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
    // A shrink by powers of two on both axes averages whole blocks of
    // texels: its float sums are exact, so whole-number sums give the same
    // texels at a fraction of the work. Shifts of -1: the general path.
    int shiftX = -1;
    int shiftY = -1;
    // A destination row being gathered: its source rows summed column by
    // column, two channels to a word (16 bits each, enough for 256 rows),
    // folded into its columns' whole sums every 256 rows and at the end.
    struct Block {
        std::vector<uint32_t> redBlue, alphaGreen, sums;
        uint32_t rows = 0;
    };
    std::vector<Block> blocks;
    std::vector<int32_t> freeBlocks;
    // Any other shrink on both axes averages the covered texels in whole
    // numbers (see AxisSpread): the float path's texels, without its
    // per-texel weights, and the same whichever way the rows come.
    bool box = false;
    AxisSpread boxDown;
    std::vector<Cover> boxAcross;
    // A destination row being gathered: its source rows' weighted channels,
    // column by column (at most 255 x the source height: whole 32 bits).
    struct Gather {
        std::vector<uint32_t> channels[4];
        // Its whole rows (weight dst), unweighted, two channels to a word:
        // enough while no destination row takes more than 256 of them.
        std::vector<uint32_t> redBlue, alphaGreen;
    };
    bool wholeRows = false;
    std::vector<Gather> gathers;
    std::vector<int32_t> freeGathers;
    std::vector<uint64_t> sums;    // a finished row's weighted channels, across
    std::vector<uint64_t> running; // its channels' running sums, column by column
};

namespace {

// The power of two that src is of dst, or -1.
int powerOfTwoRatio(uint32_t src, uint32_t dst) {
    for (int shift = 0; shift < 32 && static_cast<uint64_t>(dst) << shift <= src && dst != 0; ++shift)
        if (static_cast<uint64_t>(dst) << shift == src)
            return shift;
    return -1;
}

// Past this many bits of averaging, a float sum may round where the whole
// one does not.
constexpr int MAX_EXACT_SHIFT = 14;

// A row added to its columns' sums, two channels to a word. The sums never
// overlap the row, so the compiler may use vector code: in runs of a fixed
// length it does.
void addToColumns(const uint32_t* __restrict texels, uint32_t* __restrict redBlue,
                  uint32_t* __restrict alphaGreen, uint32_t columns) {
    constexpr uint32_t RUN = 16;
    uint32_t x = 0;
    for (; x + RUN <= columns; x += RUN)
        for (uint32_t k = x; k < x + RUN; ++k) {
            redBlue[k] += texels[k] & 0x00FF00FFu;
            alphaGreen[k] += (texels[k] >> 8) & 0x00FF00FFu;
        }
    for (; x < columns; ++x) {
        redBlue[x] += texels[x] & 0x00FF00FFu;
        alphaGreen[x] += (texels[x] >> 8) & 0x00FF00FFu;
    }
}

} // namespace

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
    const int shiftX = powerOfTwoRatio(width, width_), shiftY = powerOfTwoRatio(height, height_);
    if (filter_ != FILTER_POINT && shiftX >= 0 && shiftY >= 0 && shiftX + shiftY <= MAX_EXACT_SHIFT) {
        s.shiftX = shiftX;
        s.shiftY = shiftY;
        s.rowsMissing.assign(height_, 1u << shiftY);
        s.gathering.assign(height_, -1);
        return true;
    }
    if (filter_ != FILTER_POINT && width_ <= width && height_ <= height) {
        s.box = true;
        s.boxAcross = coverAxis(width, width_);
        s.boxDown = spreadAxis(height, height_);
        s.rowsMissing.assign(height_, 0);
        for (uint32_t y = 0; y < height; ++y) {
            ++s.rowsMissing[s.boxDown.to[y]];
            if (s.boxDown.weight[y] < height_)
                ++s.rowsMissing[s.boxDown.to[y] + 1];
        }
        s.gathering.assign(height_, -1);
        s.sums.resize(static_cast<size_t>(width_) * 4);
        s.running.resize((static_cast<size_t>(width) + 1) * 4);
        s.wholeRows = (height + height_ - 1) / height_ <= 256;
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

void ResizingSink::row(uint32_t y, const uint32_t* texels) {
    State& s = *state_;
    if (y >= s.srcHeight)
        return;
    if (colourKey_ != 0) {
        for (uint32_t x = 0; x < s.srcWidth; ++x)
            s.keyed[x] = texels[x] == colourKey_ ? 0 : texels[x];
        texels = s.keyed.data();
    }
    if (s.shiftX >= 0) {
        blockRow(y, texels);
        return;
    }
    if (s.box) {
        const uint32_t j = s.boxDown.to[y], weight = s.boxDown.weight[y];
        gatherRow(j, weight, texels);
        if (weight < height_)
            gatherRow(j + 1, height_ - weight, texels);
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

void ResizingSink::blockRow(uint32_t y, const uint32_t* texels) {
    State& s = *state_;
    const uint32_t j = y >> s.shiftY;
    if (s.rowsMissing[j] == 0)
        return; // a row handed in twice gathers nothing more
    if (s.gathering[j] < 0) {
        if (s.freeBlocks.empty()) {
            State::Block fresh;
            fresh.redBlue.assign(s.srcWidth, 0u);
            fresh.alphaGreen.assign(s.srcWidth, 0u);
            fresh.sums.assign(static_cast<size_t>(width_) * 4, 0u);
            s.blocks.push_back(std::move(fresh));
            s.gathering[j] = static_cast<int32_t>(s.blocks.size() - 1);
        } else {
            s.gathering[j] = s.freeBlocks.back();
            s.freeBlocks.pop_back();
            std::fill(s.blocks[s.gathering[j]].sums.begin(), s.blocks[s.gathering[j]].sums.end(), 0u);
        }
    }
    State::Block& b = s.blocks[s.gathering[j]];
    addToColumns(texels, b.redBlue.data(), b.alphaGreen.data(), s.srcWidth);
    const bool last = --s.rowsMissing[j] == 0;
    if (++b.rows < 256 && !last)
        return;
    const uint32_t block = 1u << s.shiftX;
    const uint32_t width = width_;
    const uint32_t* redBlue = b.redBlue.data();
    const uint32_t* alphaGreen = b.alphaGreen.data();
    uint32_t* sums = b.sums.data();
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        for (uint32_t k = x * block; k < (x + 1) * block; ++k) {
            a0 += alphaGreen[k] >> 16;
            a1 += redBlue[k] >> 16;
            a2 += alphaGreen[k] & 0xFFFFu;
            a3 += redBlue[k] & 0xFFFFu;
        }
        sums[4 * x + 0] += a0;
        sums[4 * x + 1] += a1;
        sums[4 * x + 2] += a2;
        sums[4 * x + 3] += a3;
    }
    std::fill(b.redBlue.begin(), b.redBlue.end(), 0u);
    std::fill(b.alphaGreen.begin(), b.alphaGreen.end(), 0u);
    b.rows = 0;
    if (!last)
        return;
    // The average, rounded half up as the float path rounds it.
    const int shift = s.shiftX + s.shiftY;
    const uint32_t half = (1u << shift) >> 1;
    uint32_t* d = out_.texels.data() + static_cast<size_t>(j) * width_;
    for (uint32_t x = 0; x < width_; ++x) {
        const uint32_t* a = &b.sums[static_cast<size_t>(x) * 4];
        d[x] = (((a[0] + half) >> shift) << 24) | (((a[1] + half) >> shift) << 16) |
               (((a[2] + half) >> shift) << 8) | ((a[3] + half) >> shift);
    }
    s.freeBlocks.push_back(s.gathering[j]);
    s.gathering[j] = -1;
}

void ResizingSink::gatherRow(uint32_t j, uint32_t weight, const uint32_t* texels) {
    State& s = *state_;
    if (s.rowsMissing[j] == 0)
        return; // a row handed in twice gathers nothing more
    if (s.gathering[j] < 0) {
        if (s.freeGathers.empty()) {
            s.gathers.emplace_back();
            for (std::vector<uint32_t>& c : s.gathers.back().channels)
                c.assign(s.srcWidth, 0u);
            s.gathers.back().redBlue.assign(s.wholeRows ? s.srcWidth : 0, 0u);
            s.gathers.back().alphaGreen.assign(s.wholeRows ? s.srcWidth : 0, 0u);
            s.gathering[j] = static_cast<int32_t>(s.gathers.size() - 1);
        } else {
            s.gathering[j] = s.freeGathers.back();
            s.freeGathers.pop_back();
            State::Gather& reused = s.gathers[s.gathering[j]];
            for (std::vector<uint32_t>& c : reused.channels)
                std::fill(c.begin(), c.end(), 0u);
            std::fill(reused.redBlue.begin(), reused.redBlue.end(), 0u);
            std::fill(reused.alphaGreen.begin(), reused.alphaGreen.end(), 0u);
        }
    }
    State::Gather& g = s.gathers[s.gathering[j]];
    uint32_t* c0 = g.channels[0].data();
    uint32_t* c1 = g.channels[1].data();
    uint32_t* c2 = g.channels[2].data();
    uint32_t* c3 = g.channels[3].data();
    if (s.wholeRows && weight == height_)
        addToColumns(texels, g.redBlue.data(), g.alphaGreen.data(), s.srcWidth);
    else
        addWeighted(texels, weight, c0, c1, c2, c3, s.srcWidth);
    if (--s.rowsMissing[j] != 0)
        return;
    // Running sums of each channel across the row, the whole rows folded in
    // by their weight: every column, and the whole columns under a
    // destination texel, are a difference of two of them.
    uint64_t* running = s.running.data();
    running[0] = running[1] = running[2] = running[3] = 0;
    const uint32_t columns = s.srcWidth;
    if (s.wholeRows) {
        const uint64_t h = height_;
        const uint32_t* redBlue = g.redBlue.data();
        const uint32_t* alphaGreen = g.alphaGreen.data();
        for (uint32_t k = 0; k < columns; ++k) {
            uint64_t* r = running + static_cast<size_t>(k) * 4;
            r[4] = r[0] + c0[k] + h * (alphaGreen[k] >> 16);
            r[5] = r[1] + c1[k] + h * (redBlue[k] >> 16);
            r[6] = r[2] + c2[k] + h * (alphaGreen[k] & 0xFFFFu);
            r[7] = r[3] + c3[k] + h * (redBlue[k] & 0xFFFFu);
        }
    } else {
        for (uint32_t k = 0; k < columns; ++k) {
            uint64_t* r = running + static_cast<size_t>(k) * 4;
            r[4] = r[0] + c0[k];
            r[5] = r[1] + c1[k];
            r[6] = r[2] + c2[k];
            r[7] = r[3] + c3[k];
        }
    }
    const uint64_t whole = width_;
    for (uint32_t x = 0; x < width_; ++x) {
        const Cover& cover = s.boxAcross[x];
        uint64_t* a = &s.sums[static_cast<size_t>(x) * 4];
        const uint64_t* first = running + static_cast<size_t>(cover.first) * 4;
        const uint64_t* last = running + static_cast<size_t>(cover.last) * 4;
        for (int ch = 0; ch < 4; ++ch) {
            a[ch] = cover.firstWeight * (first[4 + ch] - first[ch]);
            if (cover.last > cover.first)
                a[ch] += cover.lastWeight * (last[4 + ch] - last[ch]) + whole * (last[ch] - first[4 + ch]);
        }
    }
    // Every destination texel's weights sum to the source's width times its
    // height; the average is rounded half up as the float path rounds it.
    const uint64_t total = static_cast<uint64_t>(s.srcWidth) * s.srcHeight;
    const uint64_t half = total / 2;
    const double inverse = 1.0 / static_cast<double>(total);
    // The quotient from the reciprocal, then put right where rounding took
    // it a step off: a division per channel costs more than the rest.
    const auto average = [total, half, inverse](uint64_t sum) {
        const uint64_t n = sum + half;
        uint64_t q = static_cast<uint64_t>(static_cast<double>(n) * inverse);
        if (q * total > n)
            --q;
        else if ((q + 1) * total <= n)
            ++q;
        return static_cast<uint32_t>(q);
    };
    uint32_t* d = out_.texels.data() + static_cast<size_t>(j) * width_;
    for (uint32_t x = 0; x < width_; ++x) {
        const uint64_t* a = &s.sums[static_cast<size_t>(x) * 4];
        d[x] = average(a[0]) << 24 | average(a[1]) << 16 | average(a[2]) << 8 | average(a[3]);
    }
    s.freeGathers.push_back(s.gathering[j]);
    s.gathering[j] = -1;
}

} // namespace zolt::d3dx
