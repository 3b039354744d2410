// The device's life: creation, the swap chain, the state tables with D3D's
// defaults, the lost-device cycle and Reset, simple queries and the cursor.
#include "Device.h"

#include "winuser.h"
#include "zolt_platform/sdl_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt_d3d9 {

namespace {

// Render states are DWORDs, and D3D takes the float ones as raw bits, not as converted numbers:
// 1.0f is stored as 0x3f800000.
DWORD floatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 48 & 47 is
// 32. Zero is refused separately.
bool isPowerOfTwo(UINT v) {
    return v && !(v & (v - 1));
}

} // namespace

D3DMATRIX identityMatrix() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// The list is allocated and never freed, so a device that goes away during the program's exit
// still finds it.
std::vector<Device*>& Device::liveDevices() {
    static auto* v = new std::vector<Device*>;
    return *v;
}

namespace {
// Prefers the device that presents to this window. When none matches, a lone device is used
// anyway; with two or more the choice would be a guess, so the capture fails.
bool captureThunk(HWND window, const char* path, void*) {
    Device* chosen = nullptr;
    for (Device* d : Device::liveDevices()) {
        if (d->presentWindow() == window) {
            chosen = d;
            break;
        }
    }
    if (!chosen && Device::liveDevices().size() == 1)
        chosen = Device::liveDevices().front();
    return chosen && chosen->capturePng(path);
}

void windowEventThunk(const SDL_Event& e, void* user) {
    static_cast<Device*>(user)->onWindowEvent(e);
}
} // namespace

Device::Device(Direct3D* d3d, HWND focus, DWORD flags, HWND presentWindow, SDL_Window* window, bool ownWindow,
               SDL_GLContext context)
    : d3d_(d3d), focus_(focus), flags_(flags), presentHwnd_(presentWindow), window_(window),
      ownWindow_(ownWindow), context_(context) {
    // The device holds its Direct3D object for its whole life and gives it up last in the
    // destructor.
    d3d_->addInternalRef();
    // Float and integer registers have four components each, hence the times 4; boolean registers
    // have one.
    vsConstF_.assign(VS_CONST_F * 4, 0.f);
    psConstF_.assign(PS_CONST_F * 4, 0.f);
    vsConstI_.assign(CONST_I * 4, 0);
    psConstI_.assign(CONST_I * 4, 0);
    vsConstB_.assign(CONST_B, FALSE);
    psConstB_.assign(CONST_B, FALSE);
    liveDevices().push_back(this);
    // The hook is found again by function and user pointer together, so the destructor must remove
    // exactly this pair, or events would reach a deleted device.
    zoltAddSdlEventHook(windowEventThunk, this);
}

Device::~Device() {
    zoltRemoveSdlEventHook(windowEventThunk, this);
    auto& v = liveDevices();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // One capture function serves all devices, so it goes only with the last one.
    if (v.empty())
        zoltSetCaptureFunction(nullptr, nullptr);
    d3d_->releaseInternalRef();
}

// Builds the device in steps: check the parameters, find or make a window, make the GL context,
// then the device and its swap chain. The caller's parameters and the out pointer are written only
// on success.
HRESULT Device::create(Direct3D* d3d, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* ppIn, Device** out) {
    // Validation works on this copy and may fill it in; the adjusted values are handed back at the
    // end.
    D3DPRESENT_PARAMETERS pp = *ppIn;
    HRESULT hr = validatePresentParameters(&pp, focus);
    if (FAILED(hr))
        return hr;
    // The window named in the parameters comes before the focus window.
    HWND hwnd = pp.hDeviceWindow ? pp.hDeviceWindow : focus;
    SDL_Window* window = hwnd ? zoltSdlWindowFromHwnd(hwnd) : nullptr;
    bool own = false;
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        // No window of the Windows face, or one OpenGL cannot draw in: draw
        // into a hidden window of our own.
        window = SDL_CreateWindow("ZOLT Direct3D device", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  int(pp.BackBufferWidth), int(pp.BackBufferHeight),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return D3DERR_NOTAVAILABLE;
        own = true;
    }
    // SDL reads these attributes when it creates a context, so they must be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        if (own)
            SDL_DestroyWindow(window);
        return D3DERR_NOTAVAILABLE;
    }
    // Creating the context also made it current, which the loading of GL functions relies on.
    if (!loadGlFunctions()) {
        SDL_GL_DeleteContext(context);
        if (own)
            SDL_DestroyWindow(window);
        return D3DERR_NOTAVAILABLE;
    }
    // From here the device owns the context and, if made here, the window. Later failures
    // therefore go through Release; freeing them by hand as above would free them twice.
    Device* d = new Device(d3d, focus, flags, hwnd, window, own, context);
    d->pp = pp;
    if (!d->initGl() || !d->createSwapChain()) {
        d->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // This needs the swap chain, because it binds the back buffer and the depth surface as the
    // first targets.
    d->setDefaultState();
    // Every interval except IMMEDIATE waits for the display's refresh. The setting belongs to the
    // current context.
    SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    if (!pp.Windowed && !own) {
        // A full-screen device owns its window: the platform shows it and
        // makes it the foreground window, whose focus the input needs.
        ShowWindow(hwnd, SW_SHOW);
        if (!zoltIsHeadless()) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            d->fullscreenWindow_ = true;
        }
    }
    // Set again for each new device, with the same function each time; captureThunk picks the
    // device by window.
    zoltSetCaptureFunction(captureThunk, nullptr);
    *ppIn = pp;
    *out = d;
    return D3D_OK;
}

void Device::makeCurrent() {
    // Asked of SDL rather than remembered: other code may make its own
    // contexts current on this thread.
    if (SDL_GL_GetCurrentContext() != context_)
        SDL_GL_MakeCurrent(window_, context_);
}

std::string Device::describe() const {
    return "IDirect3DDevice9 " + std::to_string(pp.BackBufferWidth) + "x" +
           std::to_string(pp.BackBufferHeight) + " refs " + std::to_string(refs_);
}

HRESULT Device::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9) {
        *ppv = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The application's count and the internal holds are separate. At zero the bindings go, but the
// device itself stays until the last internal hold, such as that of a shader still in use, is
// gone. An extra Release returns 0 and does not wrap the count.
ULONG Device::Release() {
    if (refs_ == 0)
        return 0;
    ULONG left = --refs_;
    if (left == 0) {
        // The application is done with the device: its bindings go, so that
        // the objects it still holds are the only ones keeping it alive.
        ++internalRefs_;
        // Unbinding can destroy objects that hold the device. The hold taken just above keeps it
        // from being deleted in the middle of this call. After the next line the device may be
        // gone, so only the local count is used.
        clearBindings();
        releaseInternalRef();
    }
    return left;
}

// The order matters: GL objects are freed while their context is current, the context goes before
// its window, and the object deletes itself last. Nothing may touch a member after that.
void Device::finalRelease() {
    makeCurrent();
    destroySwapChain();
    if (cursor_)
        SDL_FreeCursor(cursor_);
    if (cursorImage_)
        SDL_FreeSurface(cursorImage_);
    releaseGl();
    if (fullscreenWindow_)
        SDL_SetWindowFullscreen(window_, 0);
    SDL_GL_DeleteContext(context_);
    if (ownWindow_)
        SDL_DestroyWindow(window_);
    delete this;
}

// Makes the back buffer and, if asked for, the depth surface from pp, which must already hold the
// new parameters. After a failure, surfaces made so far stay in their members for destroySwapChain
// to free.
bool Device::createSwapChain() {
    const FormatInfo* bf = findFormat(pp.BackBufferFormat);
    if (!bf)
        return false;
    backBuffer_ = new Surface(this, Surface::Kind::BackBuffer, pp.BackBufferWidth, pp.BackBufferHeight, *bf,
                              D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                              (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, Ownership::Implicit);
    backBuffer_->addInternalRef(); // the swap chain's hold is internal
    if (!backBuffer_->createGl())
        return false;
    if (pp.EnableAutoDepthStencil) {
        autoDepth_ = new Surface(this, Surface::Kind::DepthStencil, pp.BackBufferWidth, pp.BackBufferHeight,
                                 *findFormat(pp.AutoDepthStencilFormat), D3DPOOL_DEFAULT,
                                 D3DUSAGE_DEPTHSTENCIL, false, Ownership::Implicit);
        autoDepth_->addInternalRef();
        if (!autoDepth_->createGl())
            return false;
    }
    // A window of the device's own follows the back buffer's size; the application's window is
    // left at the size it has.
    if (ownWindow_)
        SDL_SetWindowSize(window_, int(pp.BackBufferWidth), int(pp.BackBufferHeight));
    return true;
}

void Device::destroySwapChain() {
    Surface* b = backBuffer_;
    Surface* d = autoDepth_;
    // The members are cleared before the surfaces are released, so nothing run by the release can
    // reach a dying surface through the device.
    backBuffer_ = autoDepth_ = nullptr;
    if (b)
        b->releaseInternalRef();
    if (d)
        d->releaseInternalRef();
}

// Puts every state table back to D3D's defaults and binds the swap chain again. Both create and
// Reset use it, after createSwapChain has succeeded.
void Device::setDefaultState() {
    clearBindings();
    for (DWORD& v : rs_)
        v = 0;
    // Depth testing starts on only if the device made its own depth surface.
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
    // The fog, point size and tessellation values below are floats kept as bits; a plain 1 here
    // would be read as a tiny number close to zero.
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
    // The mask 0xf has one bit for each of red, green, blue and alpha, so all four channels are
    // written.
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
        for (int i = 0; i < TSS_COUNT; ++i)
            t[i] = 0;
        // Only stage 0 starts active: it multiplies the texture colour with the current colour,
        // which at the first stage is the diffuse one, and takes alpha from the texture alone. A
        // disabled colour operation ends the chain at stage 1.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number.
        t[D3DTSS_TEXCOORDINDEX] = DWORD(s);
    }
    for (int s = 0; s < MAX_SAMPLERS; ++s) {
        DWORD* p = samp_[s];
        for (int i = 0; i < SAMP_COUNT; ++i)
            p[i] = 0;
        // Samplers start with repeating textures, point filtering and no mipmaps.
        p[D3DSAMP_ADDRESSU] = p[D3DSAMP_ADDRESSV] = p[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        p[D3DSAMP_MAGFILTER] = p[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        p[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        p[D3DSAMP_MAXANISOTROPY] = 1;
    }
    world_ = view_ = projection_ = identityMatrix();
    for (D3DMATRIX& m : textureMatrix_)
        m = identityMatrix();
    std::memset(&material_, 0, sizeof material_);
    // The fixed lights are reset in place, while those in extraLights_ are dropped altogether.
    for (Light& l : lights_)
        l = Light();
    extraLights_.clear();
    fvf_ = 0;
    fvfLayout_ = FvfLayout();
    std::fill(vsConstF_.begin(), vsConstF_.end(), 0.f);
    std::fill(psConstF_.begin(), psConstF_.end(), 0.f);
    std::fill(vsConstI_.begin(), vsConstI_.end(), 0);
    std::fill(psConstI_.begin(), psConstI_.end(), 0);
    std::fill(vsConstB_.begin(), vsConstB_.end(), FALSE);
    std::fill(psConstB_.begin(), psConstB_.end(), FALSE);

    // clearBindings emptied these slots above. Without an automatic depth surface, autoDepth_ is
    // null and no depth surface is bound.
    bindRef(renderTargets_[0], backBuffer_);
    bindRef(depthStencil_, autoDepth_);
    // Viewport and scissor cover the whole back buffer: for 800 by 600 the viewport is 0, 0, 800,
    // 600 with depth from 0 to 1.
    viewport_ = {0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.f, 1.f};
    scissor_ = {0, 0, LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
    // The tables were written directly, so everything is marked for sending to GL before the next
    // draw.
    markAllDirty();
}

// Gives up the device's hold on each bound object, which may destroy those that nothing else
// holds. It runs on the last Release, in Reset and before the defaults are set.
void Device::clearBindings() {
    for (Texture*& t : textures_)
        bindRef(t, static_cast<Texture*>(nullptr));
    for (Surface*& s : renderTargets_)
        bindRef(s, static_cast<Surface*>(nullptr));
    bindRef(depthStencil_, static_cast<Surface*>(nullptr));
    bindRef(stream0_, static_cast<VertexBuffer*>(nullptr));
    bindRef(indices_, static_cast<IndexBuffer*>(nullptr));
    bindRef(vertexShader_, static_cast<VertexShader*>(nullptr));
    bindRef(pixelShader_, static_cast<PixelShader*>(nullptr));
    stream0Offset_ = stream0Stride_ = 0;
    // GL may still have the old textures and framebuffer bound, so both are marked to be set
    // again.
    dirty_ |= DIRTY_TEXTURES | DIRTY_FRAMEBUFFER;
}

// --- cooperative level, Reset -----------------------------------------------------
void Device::loseForTest(unsigned lostAnswers) {
    // A scene begun before the loss stays open: the application still ends
    // it, and only Present, TestCooperativeLevel and Reset report the loss.
    coop_ = Coop::Lost;
    // The number of TestCooperativeLevel calls that report the loss before the device can be
    // reset. With 2, two calls answer DEVICELOST and the third DEVICENOTRESET; 0 still gives one
    // DEVICELOST, the same as 1.
    lostAnswers_ = lostAnswers;
}

// A full-screen device is lost when its window loses the focus or is minimised. Windowed devices
// and events of other windows are ignored.
void Device::onWindowEvent(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT || pp.Windowed || e.window.windowID != SDL_GetWindowID(window_))
        return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        // A device already waiting for Reset stays in that state and is not moved back to Lost.
        if (coop_ == Coop::Ok)
            coop_ = Coop::Lost;
        // This also covers a loss begun by loseForTest: it then has to wait for the focus as well
        // as for its count.
        if (coop_ == Coop::Lost)
            lostUntilFocus_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        if (lostUntilFocus_) {
            lostUntilFocus_ = false;
            // If answers are still to be counted down, the device stays lost, and
            // TestCooperativeLevel moves it on when they run out.
            if (coop_ == Coop::Lost && lostAnswers_ == 0)
                coop_ = Coop::NotReset;
        }
        break;
    default:
        break;
    }
}

// Polling drives the recovery. From Lost, the device moves to NotReset once the count has run out
// and the focus is back; from NotReset only a successful Reset leads to Ok.
HRESULT Device::TestCooperativeLevel() {
    ZD3D_ENTRY("TestCooperativeLevel");
    switch (coop_) {
    case Coop::Ok:
        return D3D_OK;
    case Coop::Lost:
        if (lostAnswers_ > 0)
            --lostAnswers_;
        if (lostAnswers_ == 0 && !lostUntilFocus_)
            coop_ = Coop::NotReset;
        // The call that moves the state on still answers DEVICELOST; the caller learns of NotReset
        // from its next call.
        return D3DERR_DEVICELOST;
    case Coop::NotReset:
        return D3DERR_DEVICENOTRESET;
    }
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* ppIn) {
    ZD3D_ENTRY("Reset");
    if (!ppIn)
        return D3DERR_INVALIDCALL;
    // A device still lost cannot be reset. The caller has to poll until DEVICENOTRESET; a device
    // in the Ok state may be reset at any time.
    if (coop_ == Coop::Lost)
        return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS next = *ppIn;
    HRESULT hr = validatePresentParameters(&next, focus_);
    if (SUCCEEDED(hr)) {
        // Every default-pool object must have been released by the
        // application, the swap chain's surfaces included.
        for (auto& entry : resources_) {
            ResourceCore* r = entry.second;
            // Only references held by the application count. The device's own holds on its swap
            // chain are internal and are dropped further down.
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
    // The bindings also hold the old surfaces, so they are cleared before the swap chain lets go
    // of them. The new surfaces are made only after that.
    clearBindings();
    destroySwapChain();
    bool sizeChanged =
        next.BackBufferWidth != pp.BackBufferWidth || next.BackBufferHeight != pp.BackBufferHeight;
    // createSwapChain reads pp, so the new parameters go in before the call.
    pp = next;
    if (!createSwapChain()) {
        coop_ = Coop::NotReset;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    (void)sizeChanged;
    // Only the application's window changes between full screen and windowed; the device's own
    // hidden window stays hidden. The stored flag avoids asking SDL for a mode the window already
    // has.
    if (!ownWindow_ && !zoltIsHeadless()) {
        bool fullscreen = !pp.Windowed;
        if (fullscreen != fullscreenWindow_) {
            SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            fullscreenWindow_ = fullscreen;
        }
    }
    SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // As in D3D, a Reset loses all states, so the application must set its own again.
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
    // A fixed answer of 512 MB, 536870912 bytes, which does not shrink as textures are made.
    return 512u << 20;
}

HRESULT Device::GetDirect3D(IDirect3D9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    // The caller gets a counted reference to release.
    d3d_->AddRef();
    *out = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    ZD3D_ENTRY("GetDeviceCaps");
    if (!caps)
        return D3DERR_INVALIDCALL;
    Direct3D::fillCaps(caps);
    return D3D_OK;
}

// There is one swap chain, number 0. Windowed, the mode is the desktop's; in full screen it is
// described by the device's own parameters.
HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0 || !mode)
        return D3DERR_INVALIDCALL;
    if (pp.Windowed) {
        Direct3D::currentDisplayMode(mode);
    } else {
        *mode = {pp.BackBufferWidth, pp.BackBufferHeight, pp.FullScreen_RefreshRateInHz, pp.BackBufferFormat};
    }
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
    if (!p)
        return D3DERR_INVALIDCALL;
    *p = {0, D3DDEVTYPE_HAL, focus_, flags_};
    return D3D_OK;
}

// --- cursor and dialogs ------------------------------------------------------------
HRESULT Device::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* bitmap) {
    ZD3D_ENTRY("SetCursorProperties");
    // The pointer is looked up among the device's resources before it is cast, so a null or
    // foreign surface is refused.
    ResourceCore* r = findResource(bitmap);
    if (!r || r->type != D3DRTYPE_SURFACE)
        return D3DERR_INVALIDCALL;
    Surface* s = static_cast<Surface*>(bitmap);
    // This format has the same layout as the SDL image made below, so pixels can be copied
    // unchanged.
    if (s->format.format != D3DFMT_A8R8G8B8 || !isPowerOfTwo(s->width) || !isPowerOfTwo(s->height))
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE mode;
    GetDisplayMode(0, &mode);
    // The hot spot must lie inside the image: for a 32 by 32 cursor each coordinate runs from 0 to
    // 31.
    if (s->width > mode.Width || s->height > mode.Height || hotX >= s->width || hotY >= s->height)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT lr;
    if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    SDL_Surface* image =
        SDL_CreateRGBSurfaceWithFormat(0, int(s->width), int(s->height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
        s->UnlockRect();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Rows are copied one by one because the two pitches may differ. A row 32 pixels wide is 128
    // bytes, and any padding after it is skipped.
    for (UINT y = 0; y < s->height; ++y)
        std::memcpy(static_cast<uint8_t*>(image->pixels) + size_t(y) * image->pitch,
                    static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, size_t(s->width) * 4);
    s->UnlockRect();
    SDL_Cursor* c = SDL_CreateColorCursor(image, int(hotX), int(hotY));
    // The old cursor and image are freed only after the new image has been filled, so the earlier
    // failures leave the old cursor in use.
    if (cursor_)
        SDL_FreeCursor(cursor_);
    if (cursorImage_)
        SDL_FreeSurface(cursorImage_);
    cursor_ = c;
    cursorImage_ = image;
    // A visible cursor changes at once; a hidden one is put in place by the next ShowCursor(TRUE).
    if (cursor_ && cursorShown_)
        SDL_SetCursor(cursor_);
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

// Returns whether the cursor was shown before the call. Showing it with no image set changes only
// the stored flag, while hiding always hides the system pointer.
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
    // Dialog box mode is accepted only with a lockable back buffer, and Reset turns it off again.
    if (!(pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
        return D3DERR_INVALIDCALL;
    dialogBoxMode_ = enable != FALSE;
    return D3D_OK;
}

} // namespace zolt_d3d9
