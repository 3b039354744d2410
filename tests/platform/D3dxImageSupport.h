// Texels compared one by one, and the colours the image tests name, for the
// decoder tests of d3dx_image_test.cpp and d3dx_dds_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3dx/ImageCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3dxtest {

inline void expectTexels(const zolt::d3dx::Image& img, uint32_t w, uint32_t h,
                         const std::vector<uint32_t>& want, const std::string& label) {
    ASSERT_EQ(img.width, w) << label;
    ASSERT_EQ(img.height, h) << label;
    ASSERT_EQ(img.texels.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(img.texels[i], want[i])
            << label << ": texel " << i << " (x " << i % w << ", y " << i / w << ")";
}

inline constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF,
                          BLACK = 0xFF000000;

} // namespace d3dxtest
