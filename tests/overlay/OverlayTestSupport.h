// Helpers of the overlay tests: a graphics driver that draws nothing but
// answers texture sizes from a table and records every 2-D draw with the
// wanted state at that moment; font files written into a scratch program
// folder; a log captured without the file database's own lines.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LogFilter.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "core/Log.h"
#include "graphics/GfxDriver.h"
#include "shell/HashTableInputDriver.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/shell/FakeGfxDriver.h"

namespace overlaytest {

struct RecordedDraw {
    std::string kind; // "indexed" or "strip"
    std::vector<ScreenVertex> vertices;
    std::vector<u16> indices;
    GfxTexture* texture;
    bool blending;
    int zBufferType;
    int fogMode;
    int filter;
    bool lighting;
};

class RecordingDriver : public inputtest::FakeGfxDriver {
  public:
    RecordingDriver(int w, int h) : FakeGfxDriver(w, h) {}

    std::map<std::string, TextureSize> sizes;
    std::vector<std::string> sizeRequests;
    std::vector<RecordedDraw> draws;
    bool lightingOn = true;
    // Stand-ins for device textures: the name table maps each name to one.
    std::map<std::string, int> textureIds;

    TextureSize getTextureSize(const std::string& name) override {
        sizeRequests.push_back(name);
        auto it = sizes.find(name);
        return it == sizes.end() ? TextureSize() : it->second;
    }
    GfxTexture* getTexture(const std::string& name) override {
        GfxTexture* t = textureFor(name);
        textures.insert(name, t);
        return t;
    }
    GfxTexture* textureFor(const std::string& name) {
        auto it = textureIds.find(name);
        if (it == textureIds.end())
            it = textureIds.emplace(name, static_cast<int>(textureIds.size()) + 1).first;
        return reinterpret_cast<GfxTexture*>(static_cast<uintptr_t>(it->second) * 16);
    }
    bool setLighting(bool on) override {
        bool was = lightingOn;
        lightingOn = on;
        return was;
    }
    bool drawIndexedTriangleList(const ScreenVertex* v, int vertexCount, const u16* idx,
                                 int indexCount) override {
        RecordedDraw d = snapshot("indexed");
        d.vertices.assign(v, v + vertexCount);
        d.indices.assign(idx, idx + indexCount);
        draws.push_back(d);
        return true;
    }
    bool drawTriangleStrip(const ScreenVertex* v, int count) override {
        RecordedDraw d = snapshot("strip");
        d.vertices.assign(v, v + count);
        draws.push_back(d);
        return true;
    }

  private:
    RecordedDraw snapshot(const std::string& kind) {
        RecordedDraw d;
        d.kind = kind;
        d.texture = samplerStages[0].texture;
        d.blending = blending;
        d.zBufferType = zBufferType;
        d.fogMode = fogMode;
        d.filter = samplerStages[0].filter;
        d.lighting = lightingOn;
        return d;
    }
};

// The input driver's logic without devices; the position is set directly.
class StillInputDriver : public HashTableInputDriver {
  public:
    bool acquireKeyboard() override { return true; }
    bool acquireMouse() override { return true; }
    bool unacquireKeyboard() override { return true; }
    bool unacquireMouse() override { return true; }
    bool poll(u32) override {
        ++polls;
        return true;
    }
    int polls = 0;
};

// A log, settings whose program folder is a scratch folder, and the
// recording driver as globalGfxDriver.
class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base = root.path() + "/";
        config = coretest::makeConfig(base);
        driver = new RecordingDriver(1024, 768);
        globalGfxDriver = driver;
    }
    void TearDown() override {
        globalGfxDriver = nullptr;
        delete driver;
    }

    void addFile(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::writeFile(base + name, bytes)) << name;
    }

    // The log without the file database's lines about building itself.
    std::vector<std::string> logLines() const { return testsupport::withoutFileDatabaseLines(log.lines()); }

    coretest::CapturedLog log;
    testsupport::TempDir root;
    std::string base;
    Config* config = nullptr;
    RecordingDriver* driver = nullptr;
};

} // namespace overlaytest
