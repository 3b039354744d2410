// The Direct3D 9 implementation of the renderer: device creation from the
// settings, the frame cycle, the lost-device cycle (every default-pool object
// released before Reset and re-made after it), state sending by differences,
// immediate and mesh drawing, textures by name with the compressed cache,
// render targets, z-buffers and shaders.
#pragma once

#include <d3d9.h>
#include <string>

#include "core/Array.h"
#include "core/HashTable.h"
#include "graphics/GfxDriver.h"

class DX9Mesh;
class DX9IndexBuffer;

// A render target made by createRenderTarget; re-made after a lost device
// under the same name and the same GfxTexture.
struct RenderTargetRecord {
    std::string name;
    int width = 0;
    int height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    GfxTexture* target = nullptr; // the holder every user keeps
};

// The two log lines of a failed Direct3D call: the operation with the error's
// name, then its description.
void reportDxError(const char* operation, HRESULT result);

class Dx9Driver : public GfxDriver {
  public:
    Dx9Driver();
    // Frees the driver's own tables; releases no Direct3D object.
    ~Dx9Driver() override;

    void showCursor(bool show) override;
    void setCursorPosition(int x, int y) override;
    void applyState() override;
    GfxTexture* createSystemTexture(int w, int h) override;
    bool copyImageToSystemTexture(GfxTexture* texture, const u32* pixels, int w, int h) override;
    bool copySystemTexToHWTex(GfxTexture* source, GfxTexture* destination) override;
    GfxTexture* createRenderTarget(const std::string& name, int w, int h) override;
    GfxTexture* createZBuffer(const std::string& name, int w, int h) override;
    GfxTexture* getTexture(const std::string& name) override;
    TextureSize getTextureSize(const std::string& name) override;
    void checkCompressedTextures() override;
    void setPixelShader(const std::string& name) override;
    void setVertexShader(const std::string& name) override;
    void setPixelShaderConstant(int reg, const float* v) override;
    void setPixelShaderConstants(int reg, const float* data, int count) override;
    void setVertexShaderConstant(int reg, const float* v) override;
    void setVertexShaderConstants(int reg, const float* data, int count) override;
    void setVertexShaderBool(int reg, bool value) override;
    void pause(bool paused) override;
    bool init(HINSTANCE instance, HWND window) override;
    bool beginScene() override;
    void clear(const Color& colour, int which) override;
    bool endScene() override;
    bool present() override;
    void issueFrameFence() override;
    void waitFrameFence() override;
    Mesh* createMesh(bool dynamic) override;
    IndexBuffer* createIndexBuffer(bool dynamic) override;
    void useTemporaryDefaultRenderTarget(bool use) override;

    bool drawTriangleStrip(const ScreenVertex* vertices, int count) override;
    bool drawTriangleStrip(const LitVertex* vertices, int count) override;
    bool drawTriangleStrip(const PositionVertex* vertices, int count) override;
    bool drawTriangleStrip(const ColoredNormalVertex* vertices, int count) override;
    bool drawTriangleStrip(const NormalVertex* vertices, int count) override;
    bool drawTriangleList(const ScreenVertex* vertices, int count) override;
    bool drawTriangleList(const LitVertex* vertices, int count) override;
    bool drawTriangleList(const PositionVertex* vertices, int count) override;
    bool drawTriangleList(const ColoredNormalVertex* vertices, int count) override;
    bool drawTriangleList(const NormalVertex* vertices, int count) override;
    bool drawLineList(const ScreenVertex* vertices, int count) override;
    bool drawLineList(const LitVertex* vertices, int count) override;
    bool drawLineList(const PositionVertex* vertices, int count) override;
    bool drawLineList(const ColoredNormalVertex* vertices, int count) override;
    bool drawLineList(const NormalVertex* vertices, int count) override;
    bool drawIndexedTriangleList(const ScreenVertex* vertices, int vertexCount, const u16* indices,
                                 int indexCount) override;
    bool drawIndexedTriangleList(const LitVertex* vertices, int vertexCount, const u16* indices,
                                 int indexCount) override;
    bool drawIndexedTriangleList(const PositionVertex* vertices, int vertexCount, const u16* indices,
                                 int indexCount) override;
    bool drawIndexedTriangleList(const ColoredNormalVertex* vertices, int vertexCount, const u16* indices,
                                 int indexCount) override;
    bool drawIndexedTriangleList(const NormalVertex* vertices, int vertexCount, const u16* indices,
                                 int indexCount) override;

    void setFillMode(int mode) override;
    void setAmbientLight(const Color& colour) override;
    bool setLighting(bool on) override;
    void setViewMatrix(const Matrix& m) override;
    void setViewLookAt(const Vector3& eye, const Vector3& at, const Vector3& up) override;
    void setPerspective(float fovY, float aspect, float zNear, float zFar) override;
    void setVertexShaderMatrices(const Matrix* matrices, int count) override;
    u32 makeColor(u8 r, u8 g, u8 b, u8 a) override;
    u8 getRed(u32 packed) override;
    u8 getGreen(u32 packed) override;
    u8 getBlue(u32 packed) override;
    u8 getAlpha(u32 packed) override;

    // The general render-target form; the interface's takes D3DFMT_A8R8G8B8.
    GfxTexture* createRenderTarget(const std::string& name, int w, int h, D3DFORMAT format);
    // Binds at once: a texture's level 0, a surface directly; null binds the
    // default target at 0 and nothing at 1 to 3.
    void applyRenderTarget(GfxTexture* target, int index);
    // Null: the device's own depth-stencil surface.
    void applyDepthStencil(GfxTexture* surface);
    bool isTextureFormatSupported(D3DFORMAT format, D3DFORMAT adapterFormat);
    IDirect3DVertexShader9* createVertexShader(const std::string& name);
    IDirect3DPixelShader9* createPixelShader(const std::string& name);
    // The two halves of the lost-device cycle; each runs once per cycle.
    void releaseAllObjects();
    void restoreAllObjects();
    void registerMesh(DX9Mesh* mesh);
    void unregisterMesh(DX9Mesh* mesh);
    void registerIndexBuffer(DX9IndexBuffer* buffer);
    void unregisterIndexBuffer(DX9IndexBuffer* buffer);

    HWND window = nullptr;
    IDirect3D9* direct3D = nullptr;
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* defaultDepthStencil = nullptr;
    // Bound when the wanted render target 0 is none; not a reference of its own.
    IDirect3DSurface9* defaultRenderTarget = nullptr;
    IDirect3DQuery9* frameQuery = nullptr;
    bool frameQueryIssued = false;
    bool deviceLost = false;
    bool objectsReleased = true;
    D3DPRESENT_PARAMETERS presentParameters;
    Array<DX9Mesh*> meshes;
    Array<DX9IndexBuffer*> indexBuffers;
    Array<RenderTargetRecord*> renderTargetRecords; // owned
    bool hardwareCursorShown = false;
    int mipFilter = D3DTEXF_LINEAR;
    HashTable<std::string, IDirect3DPixelShader9*> pixelShaders;
    HashTable<std::string, IDirect3DVertexShader9*> vertexShaders;
    IDirect3DDevice9* device = nullptr;
    D3DCAPS9 caps;

    // The AMBIENT value last sent, so that a restore can send it again.
    u32 ambientPacked = 0;
    // The cursor image, made once (managed pool: it survives a Reset).
    IDirect3DTexture9* cursorTexture = nullptr;
    bool cursorImageTried = false;
    // A failing Reset is reported once per lost-device episode.
    bool resetFailureReported = false;
    // The first failed cache save is reported, later ones not.
    bool cacheSaveFailureReported = false;
    // Every GfxTexture the driver made for its table, so that each is freed
    // once at destruction.
    Array<GfxTexture*> ownedTextures;
    // The textures by the file the lookup opened for them: every name that
    // resolves to one file shares its one texture (owned once, above), or
    // its failure (null).
    HashTable<std::string, GfxTexture*> texturesByFile;
    // What the textures made from files hold, against their allowance: the
    // demo's hold a few megabytes; a texture past it is not made. A texture
    // is charged as what the platform really keeps of it, its levels twice
    // (the managed pool's copy and the device's), by its file's header
    // before it is decoded. Each is also charged to the module allowance,
    // with what its making holds for a moment besides (the file, the top
    // level and the level made from it as 32-bit texels), and given back
    // when the driver goes. So the textures' levels come to 128 MB at most
    // at once: one 4096 x 4096 32-bit texture with its chain (85 MB) fits,
    // a second one is left out with the failure line, as is any set of
    // textures whose levels pass 128 MB (five 4096 x 4096 DXT5 textures
    // fit, a sixth does not). An image larger than the device's side is
    // kept, and charged, at that side.
    static constexpr u64 MAX_TEXTURE_BYTES = 256ull << 20;
    static constexpr u64 TEXTURE_COPIES = 2;
    u64 textureBytes = 0;
    u64 textureAllowanceBytes = 0;

    // What a texture made from an image file in memory takes, read from the
    // file's header alone: its levels as the device keeps them, what the
    // driver charges for holding it, and what its making holds at its peak.
    // levels and format as given to the face (D3DX_DEFAULT, D3DFMT_UNKNOWN:
    // the full chain, the file's format). False when the header does not
    // describe an image the face can decode.
    struct TextureWeight {
        u64 levelBytes = 0;
        u64 held = 0;
        u64 making = 0;
    };
    bool weighTexture(const void* data, u32 size, UINT levels, D3DFORMAT format, TextureWeight& weight);
    // Charges a texture about to be made against the textures' allowance and
    // the module's, whole or not at all.
    bool chargeTexture(const TextureWeight& weight);
    // After the texture is made (or failed): what its making held beyond
    // what is kept is given back; a failure gives back all of it.
    void settleTexture(const TextureWeight& weight, bool made);

    // What the compressed-texture check may write in one start: past it the
    // other stale images wait for the next start (their DDS files stay
    // missing or old). Twice the levels the textures' allowance can hold
    // at once, so that every set of textures the game can hold is cached
    // within one start.
    static constexpr u64 MAX_CACHE_WRITE_BYTES = MAX_TEXTURE_BYTES;
    u64 cacheWriteLimit = MAX_CACHE_WRITE_BYTES;
    bool cacheWriteLimitReported = false;
};
