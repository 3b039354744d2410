// A graphics driver that draws nothing and records the calls the mouse modes
// and the camera make (cursor, perspective, view).
#pragma once

#include <string>
#include <vector>

#include "graphics/GfxDriver.h"

namespace inputtest {

// Stands in for a real driver in tests that set globalGfxDriver. Cursor and camera calls are
// recorded; the rest do nothing and return a fixed answer, apart from the colour functions, which
// really compute.
class FakeGfxDriver : public GfxDriver {
  public:
    // Sets the base class's size, from which a camera takes its aspect: 800 by 600 gives 0.75.
    // Zero is accepted, so tests can try a missing size.
    FakeGfxDriver(int w, int h) {
        width = w;
        height = h;
    }

    // Calls in the order they came. Cursor entries include their arguments; the two camera entries
    // are names only, with their values in the fields below.
    std::vector<std::string> log;

    void showCursor(bool show) override { log.push_back(show ? "showCursor(1)" : "showCursor(0)"); }
    void setCursorPosition(int x, int y) override {
        log.push_back("setCursorPosition(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void setPerspective(float fovY, float aspect, float zNear, float zFar) override {
        perspective = {fovY, aspect, zNear, zFar};
        log.push_back("setPerspective");
    }
    void setViewLookAt(const Vector3& eye, const Vector3& at, const Vector3& upVector) override {
        lookAt = {eye, at, upVector};
        log.push_back("setViewLookAt");
    }
    // The last call's fovY, aspect, zNear and zFar, in that order. Empty until the first call, so
    // check the size or the log before indexing.
    std::vector<float> perspective;
    // Eye, target and up vector of the last call, at indices 0, 1 and 2; empty before it.
    std::vector<Vector3> lookAt;

    void applyState() override {}
    GfxTexture* getTexture(const std::string&) override { return nullptr; }
    TextureSize getTextureSize(const std::string&) override { return TextureSize(); }
    void setPixelShader(const std::string&) override {}
    void setVertexShader(const std::string&) override {}
    void setPixelShaderConstant(int, const float*) override {}
    void setPixelShaderConstants(int, const float*, int) override {}
    void setVertexShaderConstant(int, const float*) override {}
    void setVertexShaderConstants(int, const float*, int) override {}
    void setVertexShaderBool(int, bool) override {}
    bool init(HINSTANCE, HWND) override { return true; }
    void clear(const Color&, int) override {}
    bool present() override { return true; }
    // Meshes and index buffers come back null, so code that goes on to use one cannot run on this
    // driver.
    Mesh* createMesh(bool) override { return nullptr; }
    IndexBuffer* createIndexBuffer(bool) override { return nullptr; }
    // The draw calls report success without reading their vertices, so null pointers and any count
    // will do.
    bool drawTriangleStrip(const ScreenVertex*, int) override { return true; }
    bool drawTriangleStrip(const LitVertex*, int) override { return true; }
    bool drawTriangleStrip(const PositionVertex*, int) override { return true; }
    bool drawTriangleStrip(const ColoredNormalVertex*, int) override { return true; }
    bool drawTriangleStrip(const NormalVertex*, int) override { return true; }
    bool drawTriangleList(const ScreenVertex*, int) override { return true; }
    bool drawTriangleList(const LitVertex*, int) override { return true; }
    bool drawTriangleList(const PositionVertex*, int) override { return true; }
    bool drawTriangleList(const ColoredNormalVertex*, int) override { return true; }
    bool drawTriangleList(const NormalVertex*, int) override { return true; }
    bool drawLineList(const ScreenVertex*, int) override { return true; }
    bool drawLineList(const LitVertex*, int) override { return true; }
    bool drawLineList(const PositionVertex*, int) override { return true; }
    bool drawLineList(const ColoredNormalVertex*, int) override { return true; }
    bool drawLineList(const NormalVertex*, int) override { return true; }
    bool drawIndexedTriangleList(const ScreenVertex*, int, const u16*, int) override { return true; }
    bool drawIndexedTriangleList(const LitVertex*, int, const u16*, int) override { return true; }
    bool drawIndexedTriangleList(const PositionVertex*, int, const u16*, int) override { return true; }
    bool drawIndexedTriangleList(const ColoredNormalVertex*, int, const u16*, int) override { return true; }
    bool drawIndexedTriangleList(const NormalVertex*, int, const u16*, int) override { return true; }
    void setFillMode(int) override {}
    bool setLighting(bool) override { return false; }
    // Packs as alpha, red, green, blue from the top byte down: r 0x11, g 0x22, b 0x33, a 0x44
    // gives 0x44112233. The casts come before the shifts because an alpha of 128 or more would
    // overflow a signed int.
    u32 makeColor(u8 r, u8 g, u8 b, u8 a) override {
        return ((u32)a << 24) | ((u32)r << 16) | ((u32)g << 8) | b;
    }
    // The narrowing cast drops the higher bytes: 0x44112233 shifted by 16 is 0x4411, which leaves
    // 0x11.
    u8 getRed(u32 packed) override { return (u8)(packed >> 16); }
    u8 getGreen(u32 packed) override { return (u8)(packed >> 8); }
    u8 getBlue(u32 packed) override { return (u8)packed; }
    u8 getAlpha(u32 packed) override { return (u8)(packed >> 24); }
};

} // namespace inputtest
