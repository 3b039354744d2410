// Helpers of the graphics tests: a driver on a real device of the platform
// layer (headless), its log captured, a data tree in a scratch folder, and
// small image files written by the tests themselves.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <windows.h>
#include <zolt_platform/d3d9_testing.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LogFilter.h"
#include "RecordingDevice.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Log.h"
#include "graphics/Dx9Driver.h"
#include "tests/core/CoreTestSupport.h"

namespace gfxtest {

inline HWND makeTestWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Gfx Test Window";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "Gfx Test Window", "gfx test", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                           nullptr, nullptr, nullptr);
}

// A 32-bit uncompressed TGA, rows from the top, every texel the given
// 0xAARRGGBB colour (or the colours given, row by row).
inline std::string tgaBytes(int w, int h, const std::vector<u32>& texels) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = static_cast<char>(w & 0xFF);
    out[13] = static_cast<char>(w >> 8);
    out[14] = static_cast<char>(h & 0xFF);
    out[15] = static_cast<char>(h >> 8);
    out[16] = 32;
    out[17] = 0x28; // 8 alpha bits, top-left origin
    for (int i = 0; i < w * h; ++i) {
        u32 c = texels.size() == 1 ? texels[0] : texels[i];
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>((c >> 8) & 0xFF));
        out.push_back(static_cast<char>((c >> 16) & 0xFF));
        out.push_back(static_cast<char>(c >> 24));
    }
    return out;
}

// A 24-bit bottom-up BMP of one colour (0x00RRGGBB).
inline std::string bmpBytes(int w, int h, u32 colour) {
    int rowBytes = (w * 3 + 3) & ~3;
    int imageBytes = rowBytes * h;
    std::string out(54, '\0');
    auto put32 = [&](int at, u32 v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    out[26] = 1;
    out[28] = 24;
    put32(34, imageBytes);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out.push_back(static_cast<char>(colour & 0xFF));
            out.push_back(static_cast<char>((colour >> 8) & 0xFF));
            out.push_back(static_cast<char>((colour >> 16) & 0xFF));
        }
        for (int p = w * 3; p < rowBytes; ++p)
            out.push_back('\0');
    }
    return out;
}

// Everything a driver test needs: log, settings, a program folder with its
// data roots, a window, and the driver itself as globalGfxDriver. The
// driver is made by start(), after the test has adjusted the settings.
class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zoltD3d9TestResetSwitches();
        base = root.path() + "/";
        config = coretest::makeConfig(base);
        config->fullscreen = false;
        config->screenWidth = 320;
        config->screenHeight = 240;
        config->hardwareCursor = false;
        window = makeTestWindow();
    }

    void TearDown() override {
        delete driver;
        globalGfxDriver = nullptr;
        delete recorder;
        zoltD3d9TestResetSwitches();
    }

    // A file under the program folder (folders made as needed).
    std::string addFile(const std::string& relative, const std::string& bytes) {
        std::string path = base + relative;
        for (size_t i = base.size(); i < path.size(); ++i)
            if (path[i] == '/')
                mkdir(path.substr(0, i).c_str(), 0755);
        EXPECT_TRUE(testsupport::writeFile(path, bytes)) << path;
        return path;
    }

    // Makes and initialises the driver. The file database is built on first
    // use, so files must be in place before the first lookup.
    bool start() {
        driver = new Dx9Driver();
        globalGfxDriver = driver;
        return driver->init(nullptr, window);
    }

    // Swaps a recording device in front of the real one.
    RecordingDevice* record() {
        recorder = new RecordingDevice(driver->device);
        driver->device = recorder;
        return recorder;
    }

    // The log without the file database's lines about building itself.
    std::vector<std::string> logLines() const { return testsupport::withoutFileDatabaseLines(log.lines()); }
    size_t logCount(const std::string& line) const { return log.count(line); }

    coretest::CapturedLog log;
    testsupport::TempDir root;
    std::string base;
    Config* config = nullptr;
    HWND window = nullptr;
    Dx9Driver* driver = nullptr;
    RecordingDevice* recorder = nullptr;
};

} // namespace gfxtest
