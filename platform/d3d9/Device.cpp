// The device's life: creation, the swap chain, the state tables with D3D's
// defaults, bindings with their internal references, the lost-device cycle
// and Reset, resource creation and the cursor.
#include "Device.h"

#include "zolt_platform/sdl_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt_d3d9 {

namespace {

DWORD floatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

bool isPowerOfTwo(UINT v) { return v && !(v & (v - 1)); }

// The drawing group each render state belongs to.
struct StateGroups {
    uint32_t rs[RS_COUNT];
    StateGroups() {
        for (uint32_t& g : rs) g = 0;
        auto set = [&](std::initializer_list<int> states, uint32_t bits) {
            for (int s : states) rs[s] = bits;
        };
        set({D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS}, DIRTY_DEPTH);
        set({D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP, D3DRS_SEPARATEALPHABLENDENABLE,
             D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA, D3DRS_BLENDFACTOR},
            DIRTY_BLEND);
        set({D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC, D3DRS_ALPHAREF}, DIRTY_ALPHATEST);
        set({D3DRS_CULLMODE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_DITHERENABLE, D3DRS_POINTSIZE}, DIRTY_RASTER);
        set({D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC,
             D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TWOSIDEDSTENCILMODE,
             D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC},
            DIRTY_STENCIL);
        set({D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3},
            DIRTY_COLORWRITE);
        set({D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY,
             D3DRS_RANGEFOGENABLE, D3DRS_FOGVERTEXMODE},
            DIRTY_FOG);
        set({D3DRS_LIGHTING, D3DRS_AMBIENT, D3DRS_COLORVERTEX, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS,
             D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
             D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_SPECULARENABLE},
            DIRTY_LIGHTING);
        rs[D3DRS_TEXTUREFACTOR] = DIRTY_STAGES;
        rs[D3DRS_SCISSORTESTENABLE] = DIRTY_SCISSOR;
    }
};
const StateGroups STATE_GROUPS;

} // namespace

D3DMATRIX identityMatrix() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

std::vector<Device*>& Device::liveDevices() {
    static auto* v = new std::vector<Device*>;
    return *v;
}

namespace {
bool captureThunk(HWND window, const char* path, void*) {
    Device* chosen = nullptr;
    for (Device* d : Device::liveDevices()) {
        if (d->presentWindow() == window) {
            chosen = d;
            break;
        }
    }
    if (!chosen && Device::liveDevices().size() == 1) chosen = Device::liveDevices().front();
    return chosen && chosen->capturePng(path);
}

void windowEventThunk(const SDL_Event& e, void* user) { static_cast<Device*>(user)->onWindowEvent(e); }
} // namespace

Device::Device(Direct3D* d3d, HWND focus, DWORD flags, HWND presentWindow, SDL_Window* window, bool ownWindow,
               SDL_GLContext context)
    : d3d_(d3d),
      focus_(focus),
      flags_(flags),
      presentHwnd_(presentWindow),
      window_(window),
      ownWindow_(ownWindow),
      context_(context) {
    d3d_->addInternalRef();
    vsConstF_.assign(VS_CONST_F * 4, 0.f);
    psConstF_.assign(PS_CONST_F * 4, 0.f);
    vsConstI_.assign(CONST_I * 4, 0);
    psConstI_.assign(CONST_I * 4, 0);
    vsConstB_.assign(CONST_B, FALSE);
    psConstB_.assign(CONST_B, FALSE);
    liveDevices().push_back(this);
    zoltAddSdlEventHook(windowEventThunk, this);
}

Device::~Device() {
    zoltRemoveSdlEventHook(windowEventThunk, this);
    auto& v = liveDevices();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (v.empty()) zoltSetCaptureFunction(nullptr, nullptr);
    d3d_->releaseInternalRef();
}

HRESULT Device::create(Direct3D* d3d, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* ppIn, Device** out) {
    D3DPRESENT_PARAMETERS pp = *ppIn;
    HRESULT hr = validatePresentParameters(&pp, focus);
    if (FAILED(hr)) return hr;
    HWND hwnd = pp.hDeviceWindow ? pp.hDeviceWindow : focus;
    SDL_Window* window = hwnd ? zoltSdlWindowFromHwnd(hwnd) : nullptr;
    bool own = false;
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        // No window of the Windows face, or one OpenGL cannot draw in: draw
        // into a hidden window of our own.
        window = SDL_CreateWindow("ZOLT Direct3D device", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  int(pp.BackBufferWidth), int(pp.BackBufferHeight),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return D3DERR_NOTAVAILABLE;
        own = true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        if (own) SDL_DestroyWindow(window);
        return D3DERR_NOTAVAILABLE;
    }
    if (!loadGlFunctions()) {
        SDL_GL_DeleteContext(context);
        if (own) SDL_DestroyWindow(window);
        return D3DERR_NOTAVAILABLE;
    }
    Device* d = new Device(d3d, focus, flags, hwnd, window, own, context);
    d->pp = pp;
    if (!d->initGl() || !d->createSwapChain()) {
        d->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    d->setDefaultState();
    SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    if (!pp.Windowed && !own && !zoltIsHeadless()) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        d->fullscreenWindow_ = true;
    }
    zoltSetCaptureFunction(captureThunk, nullptr);
    *ppIn = pp;
    *out = d;
    return D3D_OK;
}

void Device::makeCurrent() {
    // Asked of SDL rather than remembered: other code may make its own
    // contexts current on this thread.
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

std::string Device::describe() const {
    return "IDirect3DDevice9 " + std::to_string(pp.BackBufferWidth) + "x" + std::to_string(pp.BackBufferHeight) +
           " refs " + std::to_string(refs_);
}

HRESULT Device::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9) {
        *ppv = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::Release() {
    if (refs_ == 0) return 0;
    ULONG left = --refs_;
    if (left == 0) {
        // The application is done with the device: its bindings go, so that
        // the objects it still holds are the only ones keeping it alive.
        ++internalRefs_;
        clearBindings();
        releaseInternalRef();
    }
    return left;
}

void Device::finalRelease() {
    makeCurrent();
    destroySwapChain();
    if (cursor_) SDL_FreeCursor(cursor_);
    if (cursorImage_) SDL_FreeSurface(cursorImage_);
    releaseGl();
    if (fullscreenWindow_) SDL_SetWindowFullscreen(window_, 0);
    SDL_GL_DeleteContext(context_);
    if (ownWindow_) SDL_DestroyWindow(window_);
    delete this;
}

bool Device::createSwapChain() {
    const FormatInfo* bf = findFormat(pp.BackBufferFormat);
    if (!bf) return false;
    backBuffer_ = new Surface(this, Surface::Kind::BackBuffer, pp.BackBufferWidth, pp.BackBufferHeight, *bf,
                              D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                              (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, Ownership::Implicit);
    backBuffer_->addInternalRef();  // the swap chain's hold is internal
    if (!backBuffer_->createGl()) return false;
    if (pp.EnableAutoDepthStencil) {
        autoDepth_ = new Surface(this, Surface::Kind::DepthStencil, pp.BackBufferWidth, pp.BackBufferHeight,
                                 *findFormat(pp.AutoDepthStencilFormat), D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                                 false, Ownership::Implicit);
        autoDepth_->addInternalRef();
        if (!autoDepth_->createGl()) return false;
    }
    if (ownWindow_) SDL_SetWindowSize(window_, int(pp.BackBufferWidth), int(pp.BackBufferHeight));
    return true;
}

void Device::destroySwapChain() {
    Surface* b = backBuffer_;
    Surface* d = autoDepth_;
    backBuffer_ = autoDepth_ = nullptr;
    if (b) b->releaseInternalRef();
    if (d) d->releaseInternalRef();
}

void Device::setDefaultState() {
    clearBindings();
    for (DWORD& v : rs_) v = 0;
    rs_[D3DRS_ZENABLE] = pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs_[D3DRS_ZWRITEENABLE] = TRUE;
    rs_[D3DRS_LASTPIXEL] = TRUE;
    rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRS_FOGSTART] = floatBits(0.f);
    rs_[D3DRS_FOGEND] = floatBits(1.f);
    rs_[D3DRS_FOGDENSITY] = floatBits(1.f);
    rs_[D3DRS_STENCILFAIL] = rs_[D3DRS_STENCILZFAIL] = rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRS_STENCILMASK] = rs_[D3DRS_STENCILWRITEMASK] = 0xffffffff;
    rs_[D3DRS_TEXTUREFACTOR] = 0xffffffff;
    rs_[D3DRS_CLIPPING] = TRUE;
    rs_[D3DRS_LIGHTING] = TRUE;
    rs_[D3DRS_COLORVERTEX] = TRUE;
    rs_[D3DRS_LOCALVIEWER] = TRUE;
    rs_[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs_[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs_[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs_[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs_[D3DRS_POINTSIZE] = floatBits(1.f);
    rs_[D3DRS_POINTSIZE_MIN] = floatBits(1.f);
    rs_[D3DRS_POINTSCALE_A] = floatBits(1.f);
    rs_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs_[D3DRS_MULTISAMPLEMASK] = 0xffffffff;
    rs_[D3DRS_DEBUGMONITORTOKEN] = 0xbaadcafe;
    rs_[D3DRS_POINTSIZE_MAX] = floatBits(64.f);
    rs_[D3DRS_COLORWRITEENABLE] = rs_[D3DRS_COLORWRITEENABLE1] = rs_[D3DRS_COLORWRITEENABLE2] =
        rs_[D3DRS_COLORWRITEENABLE3] = 0xf;
    rs_[D3DRS_BLENDOP] = rs_[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    rs_[D3DRS_POSITIONDEGREE] = 3;
    rs_[D3DRS_NORMALDEGREE] = 1;
    rs_[D3DRS_MINTESSELLATIONLEVEL] = rs_[D3DRS_MAXTESSELLATIONLEVEL] = floatBits(1.f);
    rs_[D3DRS_ADAPTIVETESS_Z] = floatBits(1.f);
    rs_[D3DRS_CCW_STENCILFAIL] = rs_[D3DRS_CCW_STENCILZFAIL] = rs_[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs_[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRS_BLENDFACTOR] = 0xffffffff;
    rs_[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs_[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;

    for (int s = 0; s < MAX_STAGES; ++s) {
        DWORD* t = tss_[s];
        for (int i = 0; i < TSS_COUNT; ++i) t[i] = 0;
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = DWORD(s);
    }
    for (int s = 0; s < MAX_SAMPLERS; ++s) {
        DWORD* p = samp_[s];
        for (int i = 0; i < SAMP_COUNT; ++i) p[i] = 0;
        p[D3DSAMP_ADDRESSU] = p[D3DSAMP_ADDRESSV] = p[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        p[D3DSAMP_MAGFILTER] = p[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        p[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        p[D3DSAMP_MAXANISOTROPY] = 1;
    }
    world_ = view_ = projection_ = identityMatrix();
    for (D3DMATRIX& m : textureMatrix_) m = identityMatrix();
    std::memset(&material_, 0, sizeof material_);
    for (Light& l : lights_) l = Light();
    extraLights_.clear();
    fvf_ = 0;
    fvfLayout_ = FvfLayout();
    std::fill(vsConstF_.begin(), vsConstF_.end(), 0.f);
    std::fill(psConstF_.begin(), psConstF_.end(), 0.f);
    std::fill(vsConstI_.begin(), vsConstI_.end(), 0);
    std::fill(psConstI_.begin(), psConstI_.end(), 0);
    std::fill(vsConstB_.begin(), vsConstB_.end(), FALSE);
    std::fill(psConstB_.begin(), psConstB_.end(), FALSE);

    bindRef(renderTargets_[0], backBuffer_);
    bindRef(depthStencil_, autoDepth_);
    viewport_ = {0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.f, 1.f};
    scissor_ = {0, 0, LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
    markAllDirty();
}

void Device::clearBindings() {
    for (Texture*& t : textures_) bindRef(t, static_cast<Texture*>(nullptr));
    for (Surface*& s : renderTargets_) bindRef(s, static_cast<Surface*>(nullptr));
    bindRef(depthStencil_, static_cast<Surface*>(nullptr));
    bindRef(stream0_, static_cast<VertexBuffer*>(nullptr));
    bindRef(indices_, static_cast<IndexBuffer*>(nullptr));
    bindRef(vertexShader_, static_cast<VertexShader*>(nullptr));
    bindRef(pixelShader_, static_cast<PixelShader*>(nullptr));
    stream0Offset_ = stream0Stride_ = 0;
    dirty_ |= DIRTY_TEXTURES | DIRTY_FRAMEBUFFER;
}

// --- cooperative level, Reset -----------------------------------------------------
void Device::loseForTest(unsigned lostAnswers) {
    // A scene begun before the loss stays open: the application still ends
    // it, and only Present, TestCooperativeLevel and Reset report the loss.
    coop_ = Coop::Lost;
    lostAnswers_ = lostAnswers;
}

void Device::onWindowEvent(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT || pp.Windowed || e.window.windowID != SDL_GetWindowID(window_)) return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        if (coop_ == Coop::Ok) coop_ = Coop::Lost;
        if (coop_ == Coop::Lost) lostUntilFocus_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        if (lostUntilFocus_) {
            lostUntilFocus_ = false;
            if (coop_ == Coop::Lost && lostAnswers_ == 0) coop_ = Coop::NotReset;
        }
        break;
    default: break;
    }
}

HRESULT Device::TestCooperativeLevel() {
    ZD3D_ENTRY("TestCooperativeLevel");
    switch (coop_) {
    case Coop::Ok: return D3D_OK;
    case Coop::Lost:
        if (lostAnswers_ > 0) --lostAnswers_;
        if (lostAnswers_ == 0 && !lostUntilFocus_) coop_ = Coop::NotReset;
        return D3DERR_DEVICELOST;
    case Coop::NotReset: return D3DERR_DEVICENOTRESET;
    }
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* ppIn) {
    ZD3D_ENTRY("Reset");
    if (!ppIn) return D3DERR_INVALIDCALL;
    if (coop_ == Coop::Lost) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS next = *ppIn;
    HRESULT hr = validatePresentParameters(&next, focus_);
    if (SUCCEEDED(hr)) {
        // Every default-pool object must have been released by the
        // application, the swap chain's surfaces included.
        for (auto& entry : resources_) {
            ResourceCore* r = entry.second;
            if (r->pool == D3DPOOL_DEFAULT && r->applicationRefs() > 0) {
                hr = D3DERR_INVALIDCALL;
                break;
            }
        }
    }
    if (FAILED(hr)) {
        // A failed Reset leaves the device waiting for a good one.
        coop_ = Coop::NotReset;
        return hr;
    }
    makeCurrent();
    clearBindings();
    destroySwapChain();
    bool sizeChanged = next.BackBufferWidth != pp.BackBufferWidth || next.BackBufferHeight != pp.BackBufferHeight;
    pp = next;
    if (!createSwapChain()) {
        coop_ = Coop::NotReset;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    (void)sizeChanged;
    if (!ownWindow_ && !zoltIsHeadless()) {
        bool fullscreen = !pp.Windowed;
        if (fullscreen != fullscreenWindow_) {
            SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            fullscreenWindow_ = fullscreen;
        }
    }
    SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    setDefaultState();
    coop_ = Coop::Ok;
    inScene_ = false;
    dialogBoxMode_ = false;
    *ppIn = pp;
    return D3D_OK;
}

// --- simple queries -------------------------------------------------------------
UINT Device::GetAvailableTextureMem() {
    ZD3D_COUNT("GetAvailableTextureMem");
    return 512u << 20;
}

HRESULT Device::GetDirect3D(IDirect3D9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *out = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    ZD3D_ENTRY("GetDeviceCaps");
    if (!caps) return D3DERR_INVALIDCALL;
    Direct3D::fillCaps(caps);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
    if (pp.Windowed) {
        Direct3D::currentDisplayMode(mode);
    } else {
        *mode = {pp.BackBufferWidth, pp.BackBufferHeight, pp.FullScreen_RefreshRateInHz, pp.BackBufferFormat};
    }
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
    if (!p) return D3DERR_INVALIDCALL;
    *p = {0, D3DDEVTYPE_HAL, focus_, flags_};
    return D3D_OK;
}

// --- cursor and dialogs ------------------------------------------------------------
HRESULT Device::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* bitmap) {
    ZD3D_ENTRY("SetCursorProperties");
    ResourceCore* r = findResource(bitmap);
    if (!r || r->type != D3DRTYPE_SURFACE) return D3DERR_INVALIDCALL;
    Surface* s = static_cast<Surface*>(bitmap);
    if (s->format.format != D3DFMT_A8R8G8B8 || !isPowerOfTwo(s->width) || !isPowerOfTwo(s->height))
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE mode;
    GetDisplayMode(0, &mode);
    if (s->width > mode.Width || s->height > mode.Height || hotX >= s->width || hotY >= s->height)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT lr;
    if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, int(s->width), int(s->height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
        s->UnlockRect();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    for (UINT y = 0; y < s->height; ++y)
        std::memcpy(static_cast<uint8_t*>(image->pixels) + size_t(y) * image->pitch,
                    static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, size_t(s->width) * 4);
    s->UnlockRect();
    SDL_Cursor* c = SDL_CreateColorCursor(image, int(hotX), int(hotY));
    if (cursor_) SDL_FreeCursor(cursor_);
    if (cursorImage_) SDL_FreeSurface(cursorImage_);
    cursor_ = c;
    cursorImage_ = image;
    if (cursor_ && cursorShown_) SDL_SetCursor(cursor_);
    return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD flags) {
    ZD3D_COUNT("SetCursorPosition");
    // The cursor image is the system pointer here, which follows the mouse
    // by itself; moving the real pointer would feed false motion to input.
    (void)x;
    (void)y;
    (void)flags;
}

BOOL Device::ShowCursor(BOOL show) {
    ZD3D_COUNT("ShowCursor");
    BOOL previous = cursorShown_;
    cursorShown_ = show ? TRUE : FALSE;
    if (cursorShown_ && cursor_) {
        SDL_SetCursor(cursor_);
        SDL_ShowCursor(SDL_ENABLE);
    } else if (!cursorShown_) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    return previous;
}

HRESULT Device::SetDialogBoxMode(BOOL enable) {
    ZD3D_ENTRY("SetDialogBoxMode");
    if (!(pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    dialogBoxMode_ = enable != FALSE;
    return D3D_OK;
}

// --- resource creation ----------------------------------------------------------------
HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateTexture");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    D3DCAPS9 caps;
    Direct3D::fillCaps(&caps);
    if (shared || w == 0 || h == 0 || w > caps.MaxTextureWidth || h > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    const FormatInfo* f = findFormat(format);
    if (!f || f->depth || !formatAvailable(format)) return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !f->renderTarget)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DEPTHSTENCIL) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    UINT full = 1;
    for (UINT m = std::max(w, h); m > 1; m >>= 1) ++full;
    if (levels == 0 || (usage & D3DUSAGE_AUTOGENMIPMAP)) levels = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : full;
    if (levels > full) return D3DERR_INVALIDCALL;
    auto* t = new Texture(this, w, h, levels, usage, *f, pool);
    if (!t->createGl()) {
        t->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = t;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateVertexBuffer");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared || length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if (length > (256u << 20)) return D3DERR_OUTOFVIDEOMEMORY;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (fvf) {
        FvfLayout l = layoutOfFvf(fvf);
        if (!l.valid || length < l.stride) return D3DERR_INVALIDCALL;
    }
    *out = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateIndexBuffer");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared || length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    if (length > (256u << 20)) return D3DERR_OUTOFVIDEOMEMORY;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    *out = new IndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                   BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateRenderTarget");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const FormatInfo* f = findFormat(format);
    if (shared || w == 0 || h == 0 || w > 8192 || h > 8192 || !f || !f->renderTarget || !formatAvailable(format) ||
        ms != D3DMULTISAMPLE_NONE || quality != 0)
        return D3DERR_INVALIDCALL;
    auto* s = new Surface(this, Surface::Kind::RenderTarget, w, h, *f, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                          lockable != FALSE);
    if (!s->createGl()) {
        s->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = s;
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                          BOOL discard, IDirect3DSurface9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateDepthStencilSurface");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const FormatInfo* f = findFormat(format);
    if (shared || w == 0 || h == 0 || w > 8192 || h > 8192 || !f || !f->depth || !formatAvailable(format) ||
        ms != D3DMULTISAMPLE_NONE || quality != 0)
        return D3DERR_INVALIDCALL;
    (void)discard;
    auto* s = new Surface(this, Surface::Kind::DepthStencil, w, h, *f, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false);
    if (!s->createGl()) {
        s->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = s;
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                            HANDLE* shared) {
    ZD3D_ENTRY("CreateOffscreenPlainSurface");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const FormatInfo* f = findFormat(format);
    if (shared || w == 0 || h == 0 || w > 8192 || h > 8192 || !f || f->depth || pool == D3DPOOL_MANAGED ||
        pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *out = new Surface(this, Surface::Kind::OffscreenPlain, w, h, *f, pool, 0, true);
    return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst) {
    ZD3D_ENTRY("UpdateTexture");
    ResourceCore* rs = findResource(src);
    ResourceCore* rd = findResource(dst);
    if (!rs || !rd || rs->type != D3DRTYPE_TEXTURE || rd->type != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
    Texture* s = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(src));
    Texture* d = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(dst));
    if (s->pool != D3DPOOL_SYSTEMMEM || d->pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (&s->format != &d->format || s->width != d->width || s->height != d->height) return D3DERR_INVALIDCALL;
    if (s->levels_.size() < d->levels_.size()) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < d->levels_.size(); ++i)
        if (s->levels_[i].locked || d->levels_[i].locked) return D3DERR_INVALIDCALL;
    makeCurrent();
    if (d->isRenderTarget()) {
        // A render target keeps no copy of its own: straight to OpenGL.
        for (size_t i = 0; i < d->levels_.size(); ++i) d->uploadLevel(UINT(i), s->levels_[i]);
        return D3D_OK;
    }
    for (size_t i = 0; i < d->levels_.size(); ++i) {
        d->levels_[i].data = s->levels_[i].data;
        d->levels_[i].dirty = true;
    }
    d->anyDirty = true;
    d->uploadDirty();
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* rt, IDirect3DSurface9* dst) {
    ZD3D_ENTRY("GetRenderTargetData");
    ResourceCore* a = findResource(rt);
    ResourceCore* b = findResource(dst);
    if (!a || !b || a->type != D3DRTYPE_SURFACE || b->type != D3DRTYPE_SURFACE) return D3DERR_INVALIDCALL;
    Surface* s = static_cast<Surface*>(rt);
    Surface* d = static_cast<Surface*>(dst);
    if (!s->isColorTarget() || d->pool != D3DPOOL_SYSTEMMEM || s->width != d->width || s->height != d->height ||
        &s->format != &d->format)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT lr;
    if (FAILED(d->LockRect(&lr, nullptr, 0))) return D3DERR_INVALIDCALL;
    bool ok = readSurfacePixels(s, static_cast<uint8_t*>(lr.pBits), UINT(lr.Pitch));
    d->UnlockRect();
    return ok ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

// --- bindings -----------------------------------------------------------------------------
HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    ZD3D_ENTRY("SetRenderTarget");
    if (index >= MAX_RENDER_TARGETS) return D3DERR_INVALIDCALL;
    Surface* s = nullptr;
    if (target) {
        ResourceCore* r = findResource(target);
        if (!r || r->type != D3DRTYPE_SURFACE) return D3DERR_INVALIDCALL;
        s = static_cast<Surface*>(target);
        if (!s->isColorTarget()) return D3DERR_INVALIDCALL;
    } else if (index == 0) {
        return D3DERR_INVALIDCALL;
    }
    bindRef(renderTargets_[index], s);
    if (index == 0) {
        // Binding render target 0 sets the viewport and scissor to its size.
        viewport_ = {0, 0, s->width, s->height, 0.f, 1.f};
        scissor_ = {0, 0, LONG(s->width), LONG(s->height)};
        dirty_ |= DIRTY_TRANSFORM | DIRTY_SCISSOR;
    }
    dirty_ |= DIRTY_FRAMEBUFFER;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
    ZD3D_ENTRY("GetRenderTarget");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= MAX_RENDER_TARGETS) return D3DERR_INVALIDCALL;
    if (!renderTargets_[index]) return D3DERR_NOTFOUND;
    renderTargets_[index]->AddRef();
    *out = renderTargets_[index];
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    ZD3D_ENTRY("SetDepthStencilSurface");
    Surface* s = nullptr;
    if (surface) {
        ResourceCore* r = findResource(surface);
        if (!r || r->type != D3DRTYPE_SURFACE) return D3DERR_INVALIDCALL;
        s = static_cast<Surface*>(surface);
        if (!s->isDepthStencil()) return D3DERR_INVALIDCALL;
    }
    bindRef(depthStencil_, s);
    dirty_ |= DIRTY_FRAMEBUFFER;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
    ZD3D_ENTRY("GetDepthStencilSurface");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    *out = depthStencil_;
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
    ZD3D_ENTRY("GetBackBuffer");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !backBuffer_) return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *out = backBuffer_;
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    ZD3D_ENTRY("BeginScene");
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    ZD3D_ENTRY("EndScene");
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// --- fixed-function state -------------------------------------------------------------
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
    ZD3D_ENTRY("SetTransform");
    if (!m) return D3DERR_INVALIDCALL;
    switch (DWORD(state)) {
    case D3DTS_VIEW:
        view_ = *m;
        dirty_ |= DIRTY_TRANSFORM | DIRTY_LIGHTING;
        return D3D_OK;
    case D3DTS_PROJECTION:
        projection_ = *m;
        dirty_ |= DIRTY_TRANSFORM;
        return D3D_OK;
    case 256:
        world_ = *m;
        dirty_ |= DIRTY_TRANSFORM;
        return D3D_OK;
    default:
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
            textureMatrix_[state - D3DTS_TEXTURE0] = *m;
            return D3D_OK;
        }
        // Further world matrices (vertex blending) are kept by nothing here.
        if (DWORD(state) > 256 && DWORD(state) < 512) return D3D_OK;
        return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
    ZD3D_ENTRY("GetTransform");
    if (!m || pure()) return D3DERR_INVALIDCALL;
    switch (DWORD(state)) {
    case D3DTS_VIEW: *m = view_; return D3D_OK;
    case D3DTS_PROJECTION: *m = projection_; return D3D_OK;
    case 256: *m = world_; return D3D_OK;
    default:
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
            *m = textureMatrix_[state - D3DTS_TEXTURE0];
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
    ZD3D_ENTRY("SetViewport");
    if (!vp || !renderTargets_[0]) return D3DERR_INVALIDCALL;
    const Surface* rt = renderTargets_[0];
    if (vp->Width == 0 || vp->Height == 0 || vp->X > rt->width || vp->Y > rt->height ||
        vp->Width > rt->width - vp->X || vp->Height > rt->height - vp->Y)
        return D3DERR_INVALIDCALL;
    if (!(vp->MinZ >= 0.f && vp->MinZ <= 1.f && vp->MaxZ >= 0.f && vp->MaxZ <= 1.f)) return D3DERR_INVALIDCALL;
    viewport_ = *vp;
    dirty_ |= DIRTY_TRANSFORM;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
    ZD3D_ENTRY("GetViewport");
    if (!vp || pure()) return D3DERR_INVALIDCALL;
    *vp = viewport_;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* m) {
    ZD3D_ENTRY("SetMaterial");
    if (!m) return D3DERR_INVALIDCALL;
    material_ = *m;
    dirty_ |= DIRTY_LIGHTING;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* m) {
    ZD3D_ENTRY("GetMaterial");
    if (!m || pure()) return D3DERR_INVALIDCALL;
    *m = material_;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    ZD3D_ENTRY("SetLight");
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    if (index >= 1024) return D3DERR_INVALIDCALL;
    if (index < MAX_LIGHTS) {
        lights_[index].light = *light;
        lights_[index].set = true;
        dirty_ |= DIRTY_LIGHTING;
    } else {
        if (extraLights_.size() <= index - MAX_LIGHTS) extraLights_.resize(index - MAX_LIGHTS + 1);
        extraLights_[index - MAX_LIGHTS].light = *light;
        extraLights_[index - MAX_LIGHTS].set = true;
    }
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    ZD3D_ENTRY("GetLight");
    if (!light || pure()) return D3DERR_INVALIDCALL;
    const Light* l = index < MAX_LIGHTS ? &lights_[index]
                     : index - MAX_LIGHTS < extraLights_.size() ? &extraLights_[index - MAX_LIGHTS]
                                                                 : nullptr;
    if (!l || !l->set) return D3DERR_INVALIDCALL;
    *light = l->light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    ZD3D_ENTRY("LightEnable");
    if (index >= 1024) return D3DERR_INVALIDCALL;
    Light* l;
    if (index < MAX_LIGHTS) {
        l = &lights_[index];
        dirty_ |= DIRTY_LIGHTING;
    } else {
        if (extraLights_.size() <= index - MAX_LIGHTS) extraLights_.resize(index - MAX_LIGHTS + 1);
        l = &extraLights_[index - MAX_LIGHTS];
    }
    if (!l->set) {
        // Enabling a light never set gives D3D's default light: white, from above.
        l->light = D3DLIGHT9{};
        l->light.Type = D3DLIGHT_DIRECTIONAL;
        l->light.Diffuse = {1.f, 1.f, 1.f, 0.f};
        l->light.Direction = {0.f, 0.f, 1.f};
        l->set = true;
    }
    l->enabled = enable != FALSE;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    ZD3D_ENTRY("GetLightEnable");
    if (!enable || pure()) return D3DERR_INVALIDCALL;
    const Light* l = index < MAX_LIGHTS ? &lights_[index]
                     : index - MAX_LIGHTS < extraLights_.size() ? &extraLights_[index - MAX_LIGHTS]
                                                                 : nullptr;
    if (!l || !l->set) return D3DERR_INVALIDCALL;
    *enable = l->enabled ? 128 : FALSE;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    ZD3D_ENTRY("SetRenderState");
    if (DWORD(state) >= RS_COUNT) return D3DERR_INVALIDCALL;
    if (rs_[state] == value) return D3D_OK;
    rs_[state] = value;
    dirty_ |= STATE_GROUPS.rs[state];
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    ZD3D_ENTRY("GetRenderState");
    if (!value || DWORD(state) >= RS_COUNT || pure()) return D3DERR_INVALIDCALL;
    *value = rs_[state];
    return D3D_OK;
}

namespace {
// Sampler numbers: 0..15, then the displacement-map and vertex samplers,
// which are accepted and never sampled.
int samplerSlot(DWORD s) {
    if (s < DWORD(MAX_SAMPLERS)) return int(s);
    if (s >= 256 && s <= 260) return -2;
    return -1;
}
} // namespace

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
    ZD3D_ENTRY("GetTexture");
    if (!out || pure()) return D3DERR_INVALIDCALL;
    *out = nullptr;
    int slot = samplerSlot(stage);
    if (slot == -1) return D3DERR_INVALIDCALL;
    if (slot >= 0 && textures_[slot]) {
        textures_[slot]->AddRef();
        *out = textures_[slot];
    }
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    ZD3D_ENTRY("SetTexture");
    int slot = samplerSlot(stage);
    if (slot == -1) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    if (texture) {
        ResourceCore* r = findResource(texture);
        if (!r || r->type != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
        t = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture));
        if (t->pool == D3DPOOL_SYSTEMMEM || t->pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    }
    if (slot < 0) return D3D_OK;
    if (textures_[slot] == t) return D3D_OK;
    bindRef(textures_[slot], t);
    dirty_ |= DIRTY_TEXTURES;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    ZD3D_ENTRY("GetTextureStageState");
    if (!value || stage >= DWORD(MAX_STAGES) || DWORD(type) >= DWORD(TSS_COUNT) || pure()) return D3DERR_INVALIDCALL;
    *value = tss_[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    ZD3D_ENTRY("SetTextureStageState");
    if (stage >= DWORD(MAX_STAGES) || DWORD(type) >= DWORD(TSS_COUNT) || type == 0) return D3DERR_INVALIDCALL;
    if (tss_[stage][type] == value) return D3D_OK;
    tss_[stage][type] = value;
    dirty_ |= DIRTY_STAGES;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    ZD3D_ENTRY("GetSamplerState");
    int slot = samplerSlot(sampler);
    if (!value || slot < 0 || DWORD(type) >= DWORD(SAMP_COUNT) || type == 0 || pure()) return D3DERR_INVALIDCALL;
    *value = samp_[slot][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    ZD3D_ENTRY("SetSamplerState");
    int slot = samplerSlot(sampler);
    if (slot == -1 || DWORD(type) >= DWORD(SAMP_COUNT) || type == 0) return D3DERR_INVALIDCALL;
    if (slot < 0 || samp_[slot][type] == value) return D3D_OK;
    samp_[slot][type] = value;
    dirty_ |= DIRTY_SAMPLERS;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* r) {
    ZD3D_ENTRY("SetScissorRect");
    if (!r || r->left < 0 || r->top < 0 || r->left > r->right || r->top > r->bottom) return D3DERR_INVALIDCALL;
    scissor_ = *r;
    dirty_ |= DIRTY_SCISSOR;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* r) {
    ZD3D_ENTRY("GetScissorRect");
    if (!r || pure()) return D3DERR_INVALIDCALL;
    *r = scissor_;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    ZD3D_ENTRY("SetFVF");
    if (fvf == fvf_) return D3D_OK;
    FvfLayout l = layoutOfFvf(fvf);
    if (fvf && !l.valid) return D3DERR_INVALIDCALL;
    fvf_ = fvf;
    fvfLayout_ = l;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    ZD3D_ENTRY("GetFVF");
    if (!fvf || pure()) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vb, UINT offset, UINT stride) {
    ZD3D_ENTRY("SetStreamSource");
    if (stream != 0) return stream < 16 ? D3D_OK : D3DERR_INVALIDCALL;
    VertexBuffer* b = nullptr;
    if (vb) {
        ResourceCore* r = findResource(vb);
        if (!r || r->type != D3DRTYPE_VERTEXBUFFER) return D3DERR_INVALIDCALL;
        b = static_cast<VertexBuffer*>(vb);
        if (offset > b->length) return D3DERR_INVALIDCALL;
    }
    bindRef(stream0_, b);
    stream0Offset_ = b ? offset : 0;
    stream0Stride_ = b ? stride : 0;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) {
    ZD3D_ENTRY("GetStreamSource");
    if (!out || !offset || !stride || pure() || stream >= 16) return D3DERR_INVALIDCALL;
    *out = nullptr;
    *offset = *stride = 0;
    if (stream == 0 && stream0_) {
        stream0_->AddRef();
        *out = stream0_;
        *offset = stream0Offset_;
        *stride = stream0Stride_;
    }
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* ib) {
    ZD3D_ENTRY("SetIndices");
    IndexBuffer* b = nullptr;
    if (ib) {
        ResourceCore* r = findResource(ib);
        if (!r || r->type != D3DRTYPE_INDEXBUFFER) return D3DERR_INVALIDCALL;
        b = static_cast<IndexBuffer*>(ib);
    }
    bindRef(indices_, b);
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** out) {
    ZD3D_ENTRY("GetIndices");
    if (!out || pure()) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (indices_) {
        indices_->AddRef();
        *out = indices_;
    }
    return D3D_OK;
}

// --- shaders ------------------------------------------------------------------------------
namespace {
// A token stream must open with a version token of the right kind and end
// with the end token; the search for the end is bounded.
bool readShaderTokens(const DWORD* fn, bool pixel, std::vector<DWORD>* out) {
    if (!fn) return false;
    DWORD version = fn[0];
    DWORD kind = version & 0xffff0000u;
    if (kind != (pixel ? 0xffff0000u : 0xfffe0000u)) return false;
    DWORD major = D3DSHADER_VERSION_MAJOR(version), minor = D3DSHADER_VERSION_MINOR(version);
    if (major < 1 || major > 3 || (major >= 2 && minor != 0 && !(major == 2 && minor == 1)) || minor > 4) return false;
    const size_t limit = 1u << 20;
    for (size_t i = 1; i < limit; ++i) {
        if (fn[i] == 0x0000ffffu) {
            out->assign(fn, fn + i + 1);
            return true;
        }
    }
    return false;
}
} // namespace

HRESULT Device::CreateVertexShader(const DWORD* fn, IDirect3DVertexShader9** out) {
    ZD3D_ENTRY("CreateVertexShader");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::vector<DWORD> tokens;
    if (!readShaderTokens(fn, false, &tokens)) return D3DERR_INVALIDCALL;
    *out = new VertexShader(this, std::move(tokens), false);
    return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* fn, IDirect3DPixelShader9** out) {
    ZD3D_ENTRY("CreatePixelShader");
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::vector<DWORD> tokens;
    if (!readShaderTokens(fn, true, &tokens)) return D3DERR_INVALIDCALL;
    *out = new PixelShader(this, std::move(tokens), true);
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    ZD3D_ENTRY("SetVertexShader");
    if (shader && !shaders_.count(shader)) return D3DERR_INVALIDCALL;
    VertexShader* s = static_cast<VertexShader*>(shader);
    bindRef(vertexShader_, s);
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** out) {
    ZD3D_ENTRY("GetVertexShader");
    if (!out || pure()) return D3DERR_INVALIDCALL;
    *out = vertexShader_;
    if (vertexShader_) vertexShader_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    ZD3D_ENTRY("SetPixelShader");
    if (shader && !shaders_.count(shader)) return D3DERR_INVALIDCALL;
    PixelShader* s = static_cast<PixelShader*>(shader);
    bindRef(pixelShader_, s);
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** out) {
    ZD3D_ENTRY("GetPixelShader");
    if (!out || pure()) return D3DERR_INVALIDCALL;
    *out = pixelShader_;
    if (pixelShader_) pixelShader_->AddRef();
    return D3D_OK;
}

namespace {
template <class T>
HRESULT setConstants(std::vector<T>& table, UINT width, UINT start, const T* data, UINT count) {
    if (!data || start > table.size() / width || count > table.size() / width - start) return D3DERR_INVALIDCALL;
    std::copy(data, data + size_t(count) * width, table.begin() + size_t(start) * width);
    return D3D_OK;
}
template <class T>
HRESULT getConstants(const std::vector<T>& table, UINT width, UINT start, T* data, UINT count, bool pure) {
    if (pure || !data || start > table.size() / width || count > table.size() / width - start)
        return D3DERR_INVALIDCALL;
    std::copy(table.begin() + size_t(start) * width, table.begin() + size_t(start + count) * width, data);
    return D3D_OK;
}
} // namespace

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    ZD3D_ENTRY("SetVertexShaderConstantF");
    return setConstants(vsConstF_, 4, start, data, count);
}
HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    return getConstants(vsConstF_, 4, start, data, count, pure());
}
HRESULT Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    ZD3D_ENTRY("SetVertexShaderConstantI");
    return setConstants(vsConstI_, 4, start, data, count);
}
HRESULT Device::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
    return getConstants(vsConstI_, 4, start, data, count, pure());
}
HRESULT Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    ZD3D_ENTRY("SetVertexShaderConstantB");
    return setConstants(vsConstB_, 1, start, data, count);
}
HRESULT Device::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
    return getConstants(vsConstB_, 1, start, data, count, pure());
}
HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    ZD3D_ENTRY("SetPixelShaderConstantF");
    return setConstants(psConstF_, 4, start, data, count);
}
HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return getConstants(psConstF_, 4, start, data, count, pure());
}
HRESULT Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    ZD3D_ENTRY("SetPixelShaderConstantI");
    return setConstants(psConstI_, 4, start, data, count);
}
HRESULT Device::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
    return getConstants(psConstI_, 4, start, data, count, pure());
}
HRESULT Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    ZD3D_ENTRY("SetPixelShaderConstantB");
    return setConstants(psConstB_, 1, start, data, count);
}
HRESULT Device::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
    return getConstants(psConstB_, 1, start, data, count, pure());
}

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** out) {
    ZD3D_ENTRY("CreateQuery");
    if (type != D3DQUERYTYPE_EVENT) return D3DERR_NOTAVAILABLE;
    if (!out) return D3D_OK;  // asks only whether the type is supported
    *out = new Query(this, type);
    return D3D_OK;
}

} // namespace zolt_d3d9
