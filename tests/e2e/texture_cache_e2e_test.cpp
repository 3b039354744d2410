// The compressed-texture cache of the real program on the demo module: the
// first start compresses every image, and later starts, from the program's
// folder or from a folder inside it, find every cached file fresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../shell/LogLines.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The cached files compressed in a start: each is registered with the file
// database as it is written.
size_t compressed(const std::vector<std::string>& lines) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("lookup name: ", 0) == 0 && l.find(".dds  -  full name: ") != std::string::npos;
    }));
}

TEST(TextureCache, IsBuiltOnceWhateverFolderTheGameStartsFrom) {
    testsupport::ProgramRun p;
    p.write("config.cfg", "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*vsync 0\n"
                          "*compressedTextures 1\n*datapath \"uw1module\"\n");
    const std::string sub = p.file("saves");
    fs::create_directories(sub);
    auto log = [&](const std::string& folder) {
        std::vector<std::string> lines = logLinesAfterFirst(testsupport::readFile(folder + "/zolt_log.txt"));
        EXPECT_FALSE(lines.empty()) << folder;
        return lines;
    };

    ASSERT_EQ(p.run("3 close\n"), 0) << p.err();
    std::vector<std::string> lines = log(p.file(""));
    const size_t made = compressed(lines);
    EXPECT_GT(made, 100u) << "the demo's images";
    const fs::path cache = p.file("data/compressedTextures");
    std::vector<std::pair<std::string, fs::file_time_type>> written;
    for (const fs::directory_entry& e : fs::directory_iterator(cache))
        if (e.path().extension() == ".dds")
            written.emplace_back(e.path().string(), e.last_write_time());
    EXPECT_EQ(written.size(), made);

    for (const std::string& folder : {sub, p.file("")}) {
        p.startIn(folder);
        ASSERT_EQ(p.run("3 close\n"), 0) << folder << ": " << p.err();
        lines = log(folder);
        EXPECT_EQ(compressed(lines), 0u) << "started from " << folder;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Using compressed textures"), lines.end()) << folder;
    }
    for (const auto& [path, time] : written)
        EXPECT_EQ(fs::last_write_time(path), time) << path << " was not written again";
    for (const std::string& folder : {sub, p.file("")})
        for (const std::string& line : log(folder))
            EXPECT_EQ(line.find(".source"), std::string::npos) << line;
}

} // namespace
