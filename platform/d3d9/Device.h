// The device: D3D's state tables with their defaults, the lost-device and
// Reset rules, and the OpenGL context that draws. Everything is drawn into
// framebuffer objects stored top row first (D3D's memory order); Present
// turns the back buffer the right way up into the window.
#pragma once

#include "Objects.h"

#include <array>
#include <unordered_map>

namespace zolt_d3d9 {

constexpr int MAX_STAGES = 8;    // fixed-function texture stages
// Sizes both textures_ and samp_. applyStages and samplerFor index the two by the same stage
// number, so a texture and its sampler states share one slot.
constexpr int MAX_SAMPLERS = 16; // sampler states kept (stages 8..15 are not drawn)
constexpr int MAX_RENDER_TARGETS = 4;
constexpr int MAX_LIGHTS = 8;
// Render state numbers index rs_ directly, so the table has gaps where D3D defines no state.
constexpr int RS_COUNT = 256;
// One more than the highest D3DTSS number, D3DTSS_CONSTANT at 32, so that the type can be the
// index.
constexpr int TSS_COUNT = 33;
// The D3DSAMP types run from 1 to 13 and index samp_ directly; slot 0 belongs to no type.
constexpr int SAMP_COUNT = 14;
constexpr UINT VS_CONST_F = 256, PS_CONST_F = 224, CONST_I = 16, CONST_B = 16;

// Where each part of a vertex of a given FVF code lies.
struct FvfLayout {
    bool valid = false;
    UINT stride = 0;
    bool rhw = false; // pre-transformed: x, y in pixels
    int positionSize = 3;
    // 0 is a real byte offset, so an absent part needs a value that cannot be one, hence -1.
    int normal = -1, diffuse = -1, specular = -1;
    int texCount = 0;
    int texOffset[8] = {};
    int texSize[8] = {};
};
FvfLayout layoutOfFvf(DWORD fvf);
// By D3D's rules a list of 4 triangles takes 12 vertices, while a strip or fan of 4 takes 6.
UINT vertexCountOf(D3DPRIMITIVETYPE type, UINT primitives);

// One bit for each group of state that has to be sent to OpenGL again. applyRaster tests seven of
// them itself (depth, blend, alpha test, raster, stencil, colour write and scissor), and
// applyFramebuffer raises DIRTY_TRANSFORM and DIRTY_SCISSOR.
enum DirtyBits : uint32_t {
    DIRTY_DEPTH = 1u << 0,
    DIRTY_BLEND = 1u << 1,
    DIRTY_ALPHATEST = 1u << 2,
    DIRTY_RASTER = 1u << 3,
    DIRTY_STENCIL = 1u << 4,
    DIRTY_COLORWRITE = 1u << 5,
    DIRTY_FOG = 1u << 6,
    DIRTY_LIGHTING = 1u << 7,
    DIRTY_STAGES = 1u << 8,
    DIRTY_SAMPLERS = 1u << 9,
    DIRTY_SCISSOR = 1u << 10,
    DIRTY_TRANSFORM = 1u << 11,
    DIRTY_FRAMEBUFFER = 1u << 12,
    DIRTY_TEXTURES = 1u << 13,
    // Sets the unassigned bits too, so a group added later is covered without a change here.
    DIRTY_ALL = 0xffffffffu,
};

// Keeps D3D's state in plain tables (rs_, tss_, samp_, the matrices, lights and bindings) and
// holds in dirty_ which groups OpenGL has yet to receive. The apply functions turn those tables
// into OpenGL calls and use cache_ to leave out calls that would change nothing. The device also
// keeps a register of its resources and shaders by interface address, and a cooperative state that
// tells whether it is lost.
class Device final : public ComObject<IDirect3DDevice9> {
  public:
    Device(Direct3D* d3d, HWND focus, DWORD flags, HWND presentWindow, SDL_Window* window, bool ownWindow,
           SDL_GLContext context);
    ~Device() override;
    // Creates the device with its window, context and swap chain.
    static HRESULT create(Direct3D* d3d, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp, Device** out);
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG Release() override;

    // IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
    void SetCursorPosition(int X, int Y, DWORD Flags) override;
    BOOL ShowCursor(BOOL bShow) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override;
    HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                      D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard,
                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                          IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                  DWORD Stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT GetScissorRect(RECT* pRect) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                            const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData,
                                     UINT Vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData,
                                     UINT Vector4iCount) override;
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData,
                                    UINT Vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData,
                                    UINT Vector4iCount) override;
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

    // --- for the resources and the switches ---
    void makeCurrent();
    // Keyed by the interface address, which can differ from the ResourceCore address of the same
    // object; the map gives the core without a cast between the two. Adding a known address again
    // replaces its entry.
    void addResource(const void* face, ResourceCore* r) { resources_[face] = r; }
    // Erasing an address that is not in the table does nothing, so a second removal does no harm.
    void removeResource(const void* face) { resources_.erase(face); }
    // The live resource of this device behind an interface pointer, or null.
    ResourceCore* findResource(const void* face) const {
        // The address is only looked up and not followed, so even a pointer to a freed or foreign
        // object can be asked about.
        auto it = resources_.find(face);
        return it == resources_.end() ? nullptr : it->second;
    }
    void addShader(const void* face) { shaders_.insert(face); }
    void removeShader(const void* face) { shaders_.erase(face); }
    // True for both Lost and NotReset: a device that is ready for Reset but has not had it yet
    // still counts as lost.
    bool isLost() const { return coop_ != Coop::Ok; }
    void loseForTest(unsigned lostAnswers);
    // A full-screen device is lost while its window is in the background, as
    // on the platform; it can be reset once the window is back.
    void onWindowEvent(const SDL_Event& e);
    bool capturePng(const char* path);
    HWND presentWindow() const { return presentHwnd_; }
    // OpenGL helpers for the resources; they keep the state cache right.
    void bindUploadTexture(GLuint name);
    void bindArrayBuffer(GLuint name);
    void bindElementBuffer(GLuint name);
    // OpenGL may hand a deleted name out again. If the cache still held the old name, applyStages
    // would take the new texture for the bound one and skip the bind.
    void forgetGlTexture(GLuint name);
    // The same rule for depth buffers: applyFramebuffer compares renderbuffer names to decide
    // whether to attach again.
    void forgetGlRenderbuffer(GLuint name);
    void forgetGlBuffer(GLuint name);
    // Pixels of a colour surface, top row first, rows `pitch` bytes apart.
    bool readSurfacePixels(Surface* s, uint8_t* out, UINT pitch);
    void writeSurfacePixels(Surface* s, const uint8_t* in, UINT pitch);
    bool pure() const { return (flags_ & D3DCREATE_PUREDEVICE) != 0; }
    // Returned by reference, so callers work on the shared list itself; adding or removing a
    // device while walking it can invalidate their iterators.
    static std::vector<Device*>& liveDevices();

    D3DPRESENT_PARAMETERS pp;

  private:
    // As in D3D, Lost means that Reset cannot work yet and NotReset that it may now be called.
    enum class Coop { Ok, Lost, NotReset };
    // A light's values and its switch are kept apart, so each can change without the other.
    // applyLighting looks only at enabled and then sends whatever light holds.
    struct Light {
        D3DLIGHT9 light{};
        bool set = false;
        bool enabled = false;
    };
    // Only declared here, so files that use this header need no OpenGL cache details; code that
    // reaches into cache_ must include GlCache.h.
    struct GlCache;

    bool createSwapChain();
    void destroySwapChain();
    void setDefaultState();
    void clearBindings();
    void finalRelease() override;
    // Marks the groups only and leaves cache_ as it is: applyStages would still skip a bind whose
    // name matches the cached one. If OpenGL's state itself was lost, the cache has to be reset as
    // well.
    void markAllDirty() { dirty_ = DIRTY_ALL; }

    // drawing (DeviceRender.cpp)
    bool initGl();
    void releaseGl();
    void applyState();
    // The order of these calls matters. applyFramebuffer raises the transform and scissor bits, so
    // those groups must be looked at after it; applyStages counts the active stages that
    // applySamplers then walks; and applyLighting needs the model-view matrix mode that
    // applyTransforms leaves set.
    void applyFramebuffer();
    void applyTransforms();
    void applyLighting();
    void applyStages();
    void applySamplers();
    void applyFog();
    void applyRaster();
    // The transform, lighting and fog functions read the cached vertex kind: bit 1 for
    // pre-transformed vertices, bit 2 for a diffuse colour and bit 8 for a specular colour. They
    // must run again when it changes.
    void setVertexKind(const FvfLayout& layout);
    void bindVertexArrays(const FvfLayout& layout, const uint8_t* cpu, uintptr_t glBase, GLuint buffer,
                          UINT stride, UINT firstVertex, UINT vertexCount);
    void disableUnusedArrays(unsigned wanted);
    // The sampler returned stays in samplers_ and may serve several stages, so callers must not
    // delete or alter it.
    GLuint samplerFor(int stage);
    bool drawChecks(HRESULT* result);
    HRESULT drawUp(D3DPRIMITIVETYPE type, UINT count, const void* indices, D3DFORMAT indexFormat,
                   UINT minIndex, UINT numVertices, const void* vertices, UINT stride);

    Direct3D* d3d_;
    HWND focus_;
    DWORD flags_;
    HWND presentHwnd_;
    SDL_Window* window_;
    bool ownWindow_;
    SDL_GLContext context_;
    bool fullscreenWindow_ = false;

    // Plain pointers: an object must leave through removeResource before it dies, or findResource
    // would return a dangling one.
    std::unordered_map<const void*, ResourceCore*> resources_;
    std::unordered_set<const void*> shaders_;
    Coop coop_ = Coop::Ok;
    unsigned lostAnswers_ = 0;
    bool lostUntilFocus_ = false;
    bool inScene_ = false;
    bool dialogBoxMode_ = false;
    BOOL cursorShown_ = FALSE;
    SDL_Cursor* cursor_ = nullptr;
    SDL_Surface* cursorImage_ = nullptr;

    // swap chain
    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;

    // state
    DWORD rs_[RS_COUNT];
    DWORD tss_[MAX_STAGES][TSS_COUNT];
    DWORD samp_[MAX_SAMPLERS][SAMP_COUNT];
    // D3D's row-vector matrices lie in memory just as OpenGL's column-vector ones do, translation
    // in elements 12 to 14, so they are loaded without transposing.
    D3DMATRIX world_, view_, projection_, textureMatrix_[MAX_STAGES];
    // Width and Height must not be zero, as applyTransforms divides by them. Y counts down from
    // the top row.
    D3DVIEWPORT9 viewport_;
    D3DMATERIAL9 material_;
    Light lights_[MAX_LIGHTS];
    std::vector<Light> extraLights_; // indices past the drawn ones are kept for Get calls
    // Right and bottom are exclusive: left 10 and right 30 make a box 20 pixels wide.
    RECT scissor_;
    DWORD fvf_ = 0;
    FvfLayout fvfLayout_;
    VertexBuffer* stream0_ = nullptr;
    UINT stream0Offset_ = 0, stream0Stride_ = 0;
    IndexBuffer* indices_ = nullptr;
    // applyStages reads the first MAX_STAGES entries; a null one there samples the white texture.
    Texture* textures_[MAX_SAMPLERS] = {};
    // Slot 0 also gives the size by which pre-transformed vertices are scaled. Empty slots between
    // used ones are allowed.
    Surface* renderTargets_[MAX_RENDER_TARGETS] = {};
    Surface* depthStencil_ = nullptr;
    VertexShader* vertexShader_ = nullptr;
    PixelShader* pixelShader_ = nullptr;
    std::vector<float> vsConstF_, psConstF_;
    std::vector<int> vsConstI_, psConstI_;
    std::vector<BOOL> vsConstB_, psConstB_;

    // OpenGL
    uint32_t dirty_ = DIRTY_ALL;
    GLuint fbo_ = 0, readFbo_ = 0;
    GLuint whiteTexture_ = 0;
    // What OpenGL was last told. A direct OpenGL call that changes cached state without updating
    // this makes a later apply function skip a call that is needed.
    GlCache* cache_ = nullptr;
    // Sampler objects by the packed state that samplerFor builds. Stages with equal settings share
    // one, and the map grows by one for each new combination.
    std::unordered_map<uint64_t, GLuint> samplers_;
    std::vector<float> scratchPositions_, scratchFog_;
    std::vector<uint8_t> scratchCapture_;

    friend class Direct3D;
};

D3DMATRIX identityMatrix();

} // namespace zolt_d3d9
