// Image resizing for D3DX's size rules and mip chains. Separable: each
// destination row gathers its weighted source rows into one float row, which
// is then filtered across, so memory stays at one source row.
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

} // namespace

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

    const std::vector<Taps> across = axisTaps(src.width, width, filter);
    const std::vector<Taps> down = axisTaps(src.height, height, filter);
    std::vector<float> row(static_cast<size_t>(src.width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const Taps& v = down[y];
        for (size_t k = 0; k < v.weights.size(); ++k) {
            const float w = v.weights[k];
            const uint32_t* s = src.texels.data() + static_cast<size_t>(v.first + k) * src.width;
            for (uint32_t x = 0; x < src.width; ++x) {
                const uint32_t t = s[x];
                row[4 * x + 0] += w * static_cast<float>((t >> 24) & 0xFF);
                row[4 * x + 1] += w * static_cast<float>((t >> 16) & 0xFF);
                row[4 * x + 2] += w * static_cast<float>((t >> 8) & 0xFF);
                row[4 * x + 3] += w * static_cast<float>(t & 0xFF);
            }
        }
        uint32_t* d = dst.texels.data() + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const Taps& h = across[x];
            float c[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < h.weights.size(); ++k) {
                const float* p = &row[4 * (h.first + k)];
                for (int ch = 0; ch < 4; ++ch)
                    c[ch] += h.weights[k] * p[ch];
            }
            d[x] =
                (toChannel(c[0]) << 24) | (toChannel(c[1]) << 16) | (toChannel(c[2]) << 8) | toChannel(c[3]);
        }
    }
    return dst;
}

} // namespace zolt::d3dx
