// The renderer interface. Every drawing subsystem talks to the graphics
// hardware through globalGfxDriver: it writes the render-state fields it
// needs straight into the driver (the GfxDriverState base is the wanted
// state), sets dirty, and draws; each draw first sends what differs from the
// device's state (applyState). A renderer begins with resetState.
#pragma once

#include <string>
#include <windows.h>

#include "core/Array.h"
#include "core/HashTable.h"
#include "core/Math.h"
#include "core/Types.h"
#include "graphics/GfxDriverState.h"
#include "graphics/VertexFormats.h"

class Effect;
class EffectManager;
class Mesh;
class IndexBuffer;

// A depth-stencil surface made by createZBuffer; re-made after a lost device.
struct ZBufferRecord {
    std::string name;
    int width = 0;
    int height = 0;
    GfxTexture* surface = nullptr;
};

struct TextureSize {
    float width = 0.0f;
    float height = 0.0f;
};

// Values of GfxDriver::clear's 'which'; any other value clears nothing.
enum ClearWhich {
    CLEAR_ALL = 0,
    CLEAR_DEPTH = 1,
    CLEAR_STENCIL = 2,
    CLEAR_COLOR = 3,
    CLEAR_DEPTH_STENCIL = 4
};

// Values of GfxDriver::setAlphaTestMode.
enum AlphaTestMode {
    ALPHA_TEST_SPRITE = 0, // on, greater than 138
    ALPHA_TEST_ANY = 1,    // on, greater than 0
    ALPHA_TEST_OFF = 2
};

class GfxDriver : public GfxDriverState {
  public:
    GfxDriver();
    ~GfxDriver() override;

    // The virtual interface, in its fixed slot order.
    virtual void showCursor(bool show);
    virtual void setCursorPosition(int x, int y);
    virtual void applyState() = 0;
    virtual GfxTexture* createSystemTexture(int w, int h);
    virtual bool copyImageToSystemTexture(GfxTexture* texture, const u32* pixels, int w, int h);
    virtual bool copySystemTexToHWTex(GfxTexture* source, GfxTexture* destination);
    virtual GfxTexture* createRenderTarget(const std::string& name, int w, int h);
    virtual GfxTexture* createZBuffer(const std::string& name, int w, int h);
    // Loads on the first request; a failure is remembered as null.
    virtual GfxTexture* getTexture(const std::string& name) = 0;
    virtual TextureSize getTextureSize(const std::string& name) = 0;
    virtual void checkCompressedTextures();
    virtual void setPixelShader(const std::string& name) = 0;
    virtual void setVertexShader(const std::string& name) = 0;
    virtual void setPixelShaderConstant(int reg, const float* v) = 0;
    virtual void setPixelShaderConstants(int reg, const float* data, int count) = 0;
    virtual void setVertexShaderConstant(int reg, const float* v) = 0;
    virtual void setVertexShaderConstants(int reg, const float* data, int count) = 0;
    virtual void setVertexShaderBool(int reg, bool value) = 0;
    virtual void installEffectManager(EffectManager* manager);
    virtual Effect* getEffect(const std::string& name);
    virtual Effect* getCurrentEffect();
    virtual void pause(bool paused);
    virtual bool init(HINSTANCE instance, HWND window) = 0;
    virtual void dumpState();
    // False: nothing is to be drawn this frame (skip rendering, endScene and
    // present).
    virtual bool beginScene();
    virtual void clear(const Color& colour, int which) = 0;
    virtual bool endScene();
    virtual bool present() = 0;
    virtual void issueFrameFence();
    virtual void waitFrameFence();
    virtual Mesh* createMesh(bool dynamic) = 0;
    virtual IndexBuffer* createIndexBuffer(bool dynamic) = 0;
    virtual void useTemporaryDefaultRenderTarget(bool use);

    virtual bool drawTriangleStrip(const ScreenVertex* vertices, int count) = 0;
    virtual bool drawTriangleStrip(const LitVertex* vertices, int count) = 0;
    virtual bool drawTriangleStrip(const PositionVertex* vertices, int count) = 0;
    virtual bool drawTriangleStrip(const ColoredNormalVertex* vertices, int count) = 0;
    virtual bool drawTriangleStrip(const NormalVertex* vertices, int count) = 0;
    virtual bool drawTriangleList(const ScreenVertex* vertices, int count) = 0;
    virtual bool drawTriangleList(const LitVertex* vertices, int count) = 0;
    virtual bool drawTriangleList(const PositionVertex* vertices, int count) = 0;
    virtual bool drawTriangleList(const ColoredNormalVertex* vertices, int count) = 0;
    virtual bool drawTriangleList(const NormalVertex* vertices, int count) = 0;
    virtual bool drawLineList(const ScreenVertex* vertices, int count) = 0;
    virtual bool drawLineList(const LitVertex* vertices, int count) = 0;
    virtual bool drawLineList(const PositionVertex* vertices, int count) = 0;
    virtual bool drawLineList(const ColoredNormalVertex* vertices, int count) = 0;
    virtual bool drawLineList(const NormalVertex* vertices, int count) = 0;
    virtual bool drawIndexedTriangleList(const ScreenVertex* vertices, int vertexCount, const u16* indices,
                                         int indexCount) = 0;
    virtual bool drawIndexedTriangleList(const LitVertex* vertices, int vertexCount, const u16* indices,
                                         int indexCount) = 0;
    virtual bool drawIndexedTriangleList(const PositionVertex* vertices, int vertexCount, const u16* indices,
                                         int indexCount) = 0;
    virtual bool drawIndexedTriangleList(const ColoredNormalVertex* vertices, int vertexCount,
                                         const u16* indices, int indexCount) = 0;
    virtual bool drawIndexedTriangleList(const NormalVertex* vertices, int vertexCount, const u16* indices,
                                         int indexCount) = 0;

    virtual void setFillMode(int mode) = 0;
    // colour on the 0..255 scale
    virtual void setAmbientLight(const Color& colour);
    // Returns the previous value.
    virtual bool setLighting(bool on) = 0;
    // Sent by the next applyState, not here.
    virtual void setWorldMatrix(const Matrix& m);
    virtual void setViewMatrix(const Matrix& m);
    virtual void setViewLookAt(const Vector3& eye, const Vector3& at, const Vector3& up);
    // aspect is back-buffer height / width (the camera's convention).
    virtual void setPerspective(float fovY, float aspect, float zNear, float zFar);
    virtual void setVertexShaderMatrices(const Matrix* matrices, int count);
    virtual u32 packColor(const Color& colour);
    virtual u32 makeColor(u8 r, u8 g, u8 b, u8 a) = 0;
    virtual u8 getRed(u32 packed) = 0;
    virtual u8 getGreen(u32 packed) = 0;
    virtual u8 getBlue(u32 packed) = 0;
    virtual u8 getAlpha(u32 packed) = 0;

    // Plain operations of the renderers.
    // The wanted state becomes the default state, the world matrix identity.
    void resetState();
    // Empty name: no texture; otherwise loaded on first use (getTexture).
    void setTexture(const std::string& name, int stage);
    // Empty name: the default target; otherwise a table lookup only.
    void setRenderTarget(const std::string& name, int index);
    void setAlphaTestMode(int mode);

    // Public: the world renderer writes the fog group here so that it
    // survives every resetState.
    GfxDriverState defaultState;
    // What the device has.
    GfxDriverState appliedState;
    // False forces the next applyState to send everything.
    bool appliedValid = false;

    Array<EffectManager*> effectManagers; // not owning
    EffectManager* currentEffectManager = nullptr;
    Effect* currentEffect = nullptr; // nothing sets it
    HashTable<std::string, bool> failedEffects;

    // Name exactly as asked -> texture; null is a remembered failure.
    HashTable<std::string, GfxTexture*> textures;
    Array<ZBufferRecord*> zBufferRecords; // owned

    float ambientColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool active = false;
    bool fullscreen = false;
    bool compressedTexturesEnabled = false;
    int width = 0; // back buffer, pixels
    int height = 0;
    // Per frame, zeroed by beginScene.
    int triangleCount = 0;
    int vertexCount = 0;
    int drawCallCount = 0;
    int textureChangeCount = 0;
    // Empty: a pending switch to the fixed-function pipeline; "FF": done.
    std::string vertexShaderName;
    std::string pixelShaderName;
    // A new device starts with lighting on.
    bool lightingEnabled = true;
    Matrix projectionMatrix;
    Matrix viewMatrix;
    Matrix worldMatrix;
};

// The one renderer; created by start-up, deleted by WinMain.
extern GfxDriver* globalGfxDriver;

// Start-up progress lines of long driver work (the texture cache) go through
// this hook; start-up points it at showStatusMessage. Null shows nothing.
extern void (*gfxStatusMessageHook)(const std::string& text);
