// The objects behind the Direct3D 9 interfaces. Each interface pointer the
// application holds is one of these; the device draws them with OpenGL.
#pragma once

#include "Formats.h"
#include "Gl.h"
#include "d3d9.h"
#include "zolt_platform/d3d9_testing.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace zolt_d3d9 {

// --- test switches and call hooks -------------------------------------------
// True while any switch asks the entry points to be watched; keeps the
// normal path to one test of a flag.
extern bool gHooksActive;
// Counts the call; true when a test rule wants it to fail with *result.
bool hookCall(const char* method, HRESULT* result);

// True while a benchmark wants the time spent inside the face added up.
extern bool gTimingActive;
// Times one entry point from its declaration to the end of the method; an
// entry point called from inside another one adds nothing of its own.
class CallClock {
  public:
    CallClock() {
        if (gTimingActive)
            enter();
    }
    ~CallClock() {
        if (entered)
            leave();
    }
    CallClock(const CallClock&) = delete;
    CallClock& operator=(const CallClock&) = delete;

  private:
    void enter();
    void leave();
    bool entered = false;
};

#define ZD3D_ENTRY(method)                                                                                   \
    ::zolt_d3d9::CallClock zd3dClock_;                                                                       \
    do {                                                                                                     \
        HRESULT zd3dFail_;                                                                                   \
        if (::zolt_d3d9::gHooksActive && ::zolt_d3d9::hookCall(method, &zd3dFail_))                          \
            return zd3dFail_;                                                                                \
    } while (0)
#define ZD3D_COUNT(method)                                                                                   \
    ::zolt_d3d9::CallClock zd3dClock_;                                                                       \
    do {                                                                                                     \
        HRESULT zd3dFail_;                                                                                   \
        if (::zolt_d3d9::gHooksActive)                                                                       \
            (void)::zolt_d3d9::hookCall(method, &zd3dFail_);                                                 \
    } while (0)

bool displayModeOverride(D3DDISPLAYMODE* mode);
const std::vector<D3DDISPLAYMODE>& fullscreenModes();
bool formatAvailable(D3DFORMAT format);
void editCaps(D3DCAPS9* caps);
unsigned queryBusyAnswers();

// --- live objects -------------------------------------------------------------
class Tracked {
  public:
    Tracked();
    virtual ~Tracked();
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual std::string describe() const = 0;
};

// Reference counting with the platform's rule: Release answers the count of
// the application's references, while the device's own bindings hold
// separate references that keep an object alive without showing there.
template <class Interface> class ComObject : public Interface, public Tracked {
  public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (refs_ == 0)
            return 0;
        ULONG left = --refs_;
        if (left == 0 && internalRefs_ == 0)
            finalRelease();
        return left;
    }
    virtual void addInternalRef() { ++internalRefs_; }
    virtual void releaseInternalRef() {
        if (internalRefs_ == 0)
            return;
        if (--internalRefs_ == 0 && refs_ == 0)
            finalRelease();
    }
    virtual ULONG appRefs() const { return refs_; }

  protected:
    virtual void finalRelease() { delete this; }
    ULONG refs_ = 1;
    ULONG internalRefs_ = 0;
};

class Device;
class Direct3D;

// Internal references held in the device's bindings.
template <class T> void bindRef(T*& slot, T* object) {
    if (slot == object)
        return;
    if (object)
        object->addInternalRef();
    T* old = slot;
    slot = object;
    if (old)
        old->releaseInternalRef();
}

// --- resources ---------------------------------------------------------------------
// What the device needs to know of every resource for Reset and for checks.
// Registered resources keep the device alive; the swap chain's own surfaces
// do not (the device holds them); texture levels live and die with their
// texture. All of them are on the device's list, so that a pointer handed to
// the device can be checked before it is used.
enum class Ownership { Registered, Implicit, ContainerLevel };

class ResourceCore {
  public:
    ResourceCore(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage, Ownership ownership);
    virtual ~ResourceCore();
    virtual ULONG applicationRefs() const = 0;
    void listWithDevice(const void* face);

    Device* device;
    D3DRESOURCETYPE type;
    D3DPOOL pool;
    DWORD usage;
    DWORD priority = 0;
    Ownership ownership;
    const void* face = nullptr; // the interface pointer the application holds
};

template <class Interface> class Resource : public ComObject<Interface>, public ResourceCore {
  public:
    Resource(Device* d, D3DRESOURCETYPE t, D3DPOOL p, DWORD u, Ownership o = Ownership::Registered)
        : ResourceCore(d, t, p, u, o) {
        listWithDevice(static_cast<Interface*>(this));
    }
    ULONG applicationRefs() const override { return this->appRefs(); }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    DWORD SetPriority(DWORD p) override {
        DWORD old = priority;
        priority = p;
        return old;
    }
    DWORD GetPriority() override { return priority; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return type; }
};

class Surface;

class Texture final : public Resource<IDirect3DTexture9> {
  public:
    struct Level {
        UINT width = 0, height = 0;
        LevelLayout layout{};
        std::vector<uint8_t> data; // the application's copy (not for render targets)
        bool dirty = false;
        bool locked = false;
        Surface* surface = nullptr; // created on first request, owned here
    };

    Texture(Device* d, UINT w, UINT h, UINT levels, DWORD usage, const FormatInfo& fmt, D3DPOOL pool);
    ~Texture() override;
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

    bool createGl();    // false when OpenGL refused the storage
    void uploadDirty(); // before the texture is sampled
    // Sends `from` (a level of the same shape) as level `level`.
    void uploadLevel(UINT level, const Level& from);
    Surface* levelSurface(UINT level);
    bool isRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool hasCpuCopy() const { return !isRenderTarget(); }
    bool lockable() const;

    const FormatInfo& format;
    UINT width, height;
    std::vector<Level> levels_;
    GLuint glTexture = 0;
    DWORD lod_ = 0;
    bool anyDirty = false;
};

class Surface final : public Resource<IDirect3DSurface9> {
  public:
    enum class Kind { TextureLevel, BackBuffer, DepthStencil, RenderTarget, OffscreenPlain };

    // A level of a texture: counts are the container's.
    Surface(Texture* container, UINT level);
    // A surface of its own.
    Surface(Device* d, Kind kind, UINT w, UINT h, const FormatInfo& fmt, D3DPOOL pool, DWORD usage,
            bool lockable, Ownership ownership = Ownership::Registered);
    ~Surface() override;
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    ULONG AddRef() override;
    ULONG Release() override;
    void addInternalRef() override;
    void releaseInternalRef() override;
    ULONG appRefs() const override;

    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    bool createGl();
    bool isColorTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool isDepthStencil() const { return kind == Kind::DepthStencil; }
    // The GL texture and level holding a colour surface's pixels.
    GLuint colorTexture() const;
    UINT colorLevel() const { return container ? level : 0; }

    Kind kind;
    Texture* container = nullptr;
    UINT level = 0;
    UINT width, height;
    const FormatInfo& format;
    bool lockableFlag;
    GLuint glTexture = 0;      // colour surfaces of their own
    GLuint glRenderbuffer = 0; // depth-stencil surfaces
    std::vector<uint8_t> data; // off-screen plain surfaces, and locked render targets
    LevelLayout layout{};
    bool locked = false;
    bool lockReadOnly = false;
};

// The application's copy of a vertex or index buffer and its OpenGL buffer:
// locks hand out the copy, and the last Unlock sends what was written.
class BufferStore {
  public:
    BufferStore(Device* d, GLenum target, UINT length, DWORD usage);
    ~BufferStore();
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();

    UINT length;
    std::vector<uint8_t> data;
    GLuint glBuffer = 0;
    uint64_t version = 1; // moves on every change sent

  private:
    void send();
    Device* owner;
    GLenum target;
    GLenum glUsage;
    unsigned lockCount = 0;
    UINT dirtyBegin = 0, dirtyEnd = 0;
};

class VertexBuffer final : public Resource<IDirect3DVertexBuffer9>, public BufferStore {
  public:
    VertexBuffer(Device* d, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    DWORD fvf;
};

class IndexBuffer final : public Resource<IDirect3DIndexBuffer9>, public BufferStore {
  public:
    IndexBuffer(Device* d, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    UINT indexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
    // Smallest and largest of `count` indices from `start`; cached per range.
    void indexRange(UINT start, UINT count, UINT* lo, UINT* hi);

    D3DFORMAT format;
    uint64_t cachedVersion = 0;
    UINT cachedStart = 0, cachedCount = 0, cachedMin = 0, cachedMax = 0;
};

// Shaders are kept as their token streams: the fixed-function pipeline draws
// whatever is bound.
template <class Interface> class Shader final : public ComObject<Interface> {
  public:
    Shader(Device* d, std::vector<DWORD> tokens, bool pixel);
    ~Shader() override;
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT GetFunction(void* data, UINT* size) override;

    Device* device;
    std::vector<DWORD> tokens;
    bool pixel;
};
typedef Shader<IDirect3DVertexShader9> VertexShader;
typedef Shader<IDirect3DPixelShader9> PixelShader;

class Query final : public ComObject<IDirect3DQuery9> {
  public:
    Query(Device* d, D3DQUERYTYPE type);
    ~Query() override;
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DQUERYTYPE GetType() override { return type; }
    DWORD GetDataSize() override { return sizeof(BOOL); }
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

    Device* device;
    D3DQUERYTYPE type;
    GLsync fence = nullptr;
    bool issued = false;
    unsigned busyLeft = 0;
};

// --- the Direct3D object --------------------------------------------------------
class Direct3D final : public ComObject<IDirect3D9> {
  public:
    Direct3D();
    ~Direct3D() override;
    std::string describe() const override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    UINT GetAdapterCount() override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rtype, D3DFORMAT format) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT rtFormat,
                                   D3DFORMAT dsFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** device) override;

    static void fillCaps(D3DCAPS9* caps);
    static void currentDisplayMode(D3DDISPLAYMODE* mode);
};

// Checks present parameters and fills in the defaults D3D fills in; the
// window is the one the back buffer will be shown in.
HRESULT validatePresentParameters(D3DPRESENT_PARAMETERS* pp, HWND focusWindow);

} // namespace zolt_d3d9
