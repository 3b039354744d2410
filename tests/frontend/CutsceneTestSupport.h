// The cutscene player tests' palette, picture reading and fixture: files go
// into the first data root before the first lookup builds the database.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "LogFilter.h"
#include "LpfFixtures.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "frontend/CutscenePlayer.h"
#include "tests/core/CoreTestSupport.h"

namespace cutscenetest {

using lpftest::bytes;
using lpftest::Lpf;
using lpftest::markFrame;
using lpftest::record;

inline u32 rgbOf(int index) {
    return (static_cast<u32>(index) << 16) | 0x4000u | static_cast<u32>(255 - index);
}
inline u32 shown(int index) {
    return 0xFF000000u | rgbOf(index);
}

inline std::map<int, u32> fullPalette() {
    std::map<int, u32> p;
    for (int i = 0; i < 256; ++i)
        p[i] = rgbOf(i);
    return p;
}

// Pixel i of the picture as 0xAARRGGBB (bytes blue, green, red, alpha).
inline u32 pixelAt(const CutscenePlayer& player, int i) {
    const u8* p = player.pixels + 4 * i;
    return (u32(p[3]) << 24) | (u32(p[2]) << 16) | (u32(p[1]) << 8) | u32(p[0]);
}

// Files go into the first data root before the first lookup builds the database.
class Cutscene : public ::testing::Test {
  protected:
    void SetUp() override {
        base = root.path() + "/";
        coretest::makeConfig(base);
        globalConfig->time = 0.0f;
        mkdir((base + "uw1module").c_str(), 0755);
    }
    void add(const std::string& name, const std::string& content) {
        ASSERT_TRUE(testsupport::writeFile(base + "uw1module/" + name, content));
    }
    // An animation of one page whose frames mark pixel 0 with the given indices.
    void addMarked(const std::string& name, std::vector<int> marks, u16 fps = 10) {
        Lpf lpf;
        lpf.fps = fps;
        lpf.palette = fullPalette();
        lpf.pages.push_back({});
        for (int m : marks)
            lpf.pages[0].records.push_back(markFrame(m));
        add(name, lpftest::lpfBytes(lpf));
    }
    // "show": a list of a 3-frame and a 4-frame file.
    void addTwoFileShow() {
        addMarked("a.lpf", {10, 11, 12});
        addMarked("b.lpf", {20, 21, 22, 23});
        add("show.cut", lpftest::cutBytes({"a.lpf", "b.lpf"}));
    }
    std::vector<std::string> lines() const { return testsupport::withoutFileDatabaseLines(log.lines()); }
    size_t countStarting(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& l : lines())
            if (l.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }

    coretest::CapturedLog log;
    testsupport::TempDir root;
    std::string base;
};

} // namespace cutscenetest
