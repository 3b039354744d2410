// The pictures, screens and attack files the front end loads, checked by
// what the engine relies on: names, sizes, alpha, layout and record bytes.
#include "DemoModule.h"
#include "TestSupport.h"
#include "writers/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace datagen;

namespace {

struct Tga {
    int width = 0, height = 0, bits = 0, descriptor = 0;
    Bytes pixels; // as stored: bottom-up BGRA
    int alpha(int x, int y) const { return pixels[((height - 1 - y) * width + x) * 4 + 3]; }
    int luma(int x, int y) const {
        size_t i = ((height - 1 - y) * width + x) * 4;
        return pixels[i] + pixels[i + 1] + pixels[i + 2];
    }
};

Tga readTga(const std::string& path) {
    std::string s = testsupport::readFile(path);
    Tga t;
    if (s.size() < 18 || s[2] != 2)
        return t;
    auto u16at = [&](size_t o) { return static_cast<u8>(s[o]) | (static_cast<u8>(s[o + 1]) << 8); };
    t.width = u16at(12);
    t.height = u16at(14);
    t.bits = static_cast<u8>(s[16]);
    t.descriptor = static_cast<u8>(s[17]);
    t.pixels.assign(s.begin() + 18, s.end());
    return t;
}

class FrontEndAssets : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        writeDemoModule(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string file(const std::string& name) { return dir_->file("uw1module/" + name); }
    static testsupport::TempDir* dir_;
};
testsupport::TempDir* FrontEndAssets::dir_ = nullptr;

} // namespace

TEST_F(FrontEndAssets, FifteenCursorsWithAlphaAndAClearOuterRing) {
    std::string previous;
    for (int i = 0; i < 15; ++i) {
        std::string name = "uw1cursor" + std::to_string(i) + ".tga";
        Tga t = readTga(file(name));
        ASSERT_EQ(32, t.width) << name;
        ASSERT_EQ(32, t.height) << name;
        ASSERT_EQ(32, t.bits) << name;
        ASSERT_EQ(8, t.descriptor & 15) << name;
        ASSERT_EQ(32u * 32u * 4u, t.pixels.size()) << name;
        int opaque = 0, clear = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int a = t.alpha(x, y);
                opaque += a == 255;
                clear += a == 0;
                if (x == 0 || y == 0 || x == 31 || y == 31)
                    ASSERT_EQ(0, a) << name << " cropped texel " << x << "," << y;
            }
        EXPECT_GT(opaque, 20) << name;
        EXPECT_GT(clear, 300) << name;
        std::string bytes = testsupport::readFile(file(name));
        if (i == 1 || i == 2 || i == 5 || i == 6 || i == 7 || i == 8 || i == 11)
            EXPECT_NE(previous, bytes) << name << " looks like its predecessor";
        previous = bytes;
    }
    // Walk arrows point their way: the broad head of "ahead" lies in the upper
    // half, that of "below" in the lower half.
    auto upperMinusLower = [](const Tga& t) {
        int d = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                d += (t.alpha(x, y) > 128) * (y < 16 ? 1 : -1);
        return d;
    };
    EXPECT_GT(upperMinusLower(readTga(file("uw1cursor1.tga"))), 20);
    EXPECT_LT(upperMinusLower(readTga(file("uw1cursor2.tga"))), -20);
    // The action pointer has its tip at the top left, the corner drawn at the mouse.
    Tga pointer = readTga(file("uw1cursor11.tga"));
    EXPECT_GT(pointer.alpha(2, 3), 128);
    EXPECT_EQ(0, pointer.alpha(28, 3));
}

TEST_F(FrontEndAssets, PowerGemHasFourteenFramesGrowingBrighter) {
    int last = -1;
    for (int f = 0; f < 14; ++f) {
        std::string name = "powerGem" + std::to_string(f) + ".tga";
        Tga t = readTga(file(name));
        ASSERT_EQ(32, t.width) << name;
        ASSERT_EQ(24, t.height) << name;
        ASSERT_EQ(32, t.bits) << name;
        EXPECT_EQ(0, t.alpha(0, 0)) << name;
        EXPECT_EQ(255, t.alpha(16, 12)) << name;
        int luma = t.luma(20, 14);
        EXPECT_GT(luma, last) << name;
        last = luma;
    }
    EXPECT_FALSE(std::filesystem::exists(file("powerGem14.tga")));
}

TEST_F(FrontEndAssets, HardwareCursorTipSitsOnItsHotSpot) {
    Tga t = readTga(file("hardwarecursor01.tga"));
    ASSERT_EQ(32, t.width);
    ASSERT_EQ(32, t.height);
    ASSERT_EQ(32, t.bits);
    EXPECT_GT(t.alpha(3, 4), 128);
    EXPECT_EQ(0, t.alpha(1, 1));
    EXPECT_EQ(0, t.alpha(20, 4));
    // the device reads the header itself: uncompressed true colour with 8 alpha bits
    std::string head = testsupport::readFile(file("hardwarecursor01.tga")).substr(0, 18);
    EXPECT_EQ(std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x20\0\x20\0\x20\x08", 18), head);
}
