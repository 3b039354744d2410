// Direct3DCreate9 and the adapter: one adapter, the desktop's mode, the
// formats and capabilities the OpenGL backend offers.
#include "Device.h"

#include "zolt_platform/sdl_bridge.h"

#include <cstring>

namespace zolt_d3d9 {

Direct3D::Direct3D() {}

// Balances the SDL_InitSubSystem call that Direct3DCreate9 makes before it constructs this object.
// SDL counts these calls, so each object gives back one reference and the video subsystem stays up
// while another holder remains.
Direct3D::~Direct3D() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string Direct3D::describe() const {
    return "IDirect3D9 refs " + std::to_string(refs_);
}

HRESULT Direct3D::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3D9) {
        *ppv = static_cast<IDirect3D9*>(this);
        // The reference is taken on behalf of the caller, who must release the returned pointer,
        // as COM requires.
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

UINT Direct3D::GetAdapterCount() {
    ZD3D_COUNT("GetAdapterCount");
    return 1;
}

// Counts the entries of fullscreenModes() in the asked format. EnumAdapterModes must walk the same
// list with the same filter, because callers use this count as the upper bound of its mode index.
UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    ZD3D_COUNT("GetAdapterModeCount");
    if (adapter != 0)
        return 0;
    UINT n = 0;
    for (const D3DDISPLAYMODE& m : fullscreenModes())
        if (m.Format == format)
            ++n;
    return n;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    ZD3D_ENTRY("EnumAdapterModes");
    if (adapter != 0 || !out)
        return D3DERR_INVALIDCALL;
    UINT n = 0;
    for (const D3DDISPLAYMODE& m : fullscreenModes()) {
        if (m.Format != format)
            continue;
        // The index counts matching modes only, not list positions. With a list of X8R8G8B8,
        // R5G6B5, X8R8G8B8, asking for X8R8G8B8 and mode 1 skips the second entry and returns the
        // third. An index at or past the count runs off the loop and fails.
        if (n++ == mode) {
            *out = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

// Picks the mode in order of priority: an override, then SDL's desktop mode, then 1024x768 at 60
// Hz. The fallback is written before SDL is asked, so the headless return and a failed or empty
// SDL answer both leave a complete mode behind.
void Direct3D::currentDisplayMode(D3DDISPLAYMODE* mode) {
    if (displayModeOverride(mode))
        return;
    *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    if (zoltIsHeadless())
        return;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
        mode->Width = UINT(dm.w);
        mode->Height = UINT(dm.h);
        // SDL reports 0 for an unspecified refresh rate, so 60 stands in for it.
        mode->RefreshRate = dm.refresh_rate > 0 ? UINT(dm.refresh_rate) : 60;
        mode->Format = SDL_BITSPERPIXEL(dm.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    }
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    ZD3D_ENTRY("GetAdapterDisplayMode");
    if (adapter != 0 || !mode)
        return D3DERR_INVALIDCALL;
    currentDisplayMode(mode);
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
    ZD3D_ENTRY("CheckDeviceType");
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // isDisplayFormat also serves back buffers, which may carry alpha. An adapter mode may not,
    // hence the extra test for A8R8G8B8.
    if (!isDisplayFormat(adapterFormat) || adapterFormat == D3DFMT_A8R8G8B8)
        return D3DERR_NOTAVAILABLE;
    if (backBufferFormat != D3DFMT_UNKNOWN && !isDisplayFormat(backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    // An unknown back buffer format means "use the desktop's", which only a windowed device can
    // do; validatePresentParameters fills it in there. Full screen has to name its format.
    if (backBufferFormat == D3DFMT_UNKNOWN && !windowed)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT format) {
    ZD3D_ENTRY("CheckDeviceFormat");
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    if (!isDisplayFormat(adapterFormat))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (rtype != D3DRTYPE_TEXTURE && rtype != D3DRTYPE_SURFACE)
        return D3DERR_NOTAVAILABLE;
    const FormatInfo* f = findFormat(format);
    // Two separate conditions: the format must have a row in the static table, and formatAvailable
    // must accept it as well.
    if (!f || !formatAvailable(format))
        return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) && !f->renderTarget)
        return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_DEPTHSTENCIL) && !f->depth)
        return D3DERR_NOTAVAILABLE;
    // A depth format can be a texture only when the caller asks for depth-stencil usage. A plain
    // surface query for the same format still succeeds.
    if (!(usage & D3DUSAGE_DEPTHSTENCIL) && f->depth && rtype == D3DRTYPE_TEXTURE)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT rtFormat, D3DFORMAT dsFormat) {
    ZD3D_ENTRY("CheckDepthStencilMatch");
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    // The answer rests on the table flags of the two formats alone: whatever can be a colour
    // target pairs with whatever is a depth format.
    const FormatInfo* rt = findFormat(rtFormat);
    const FormatInfo* ds = findFormat(dsFormat);
    if (!rt || !ds || !rt->renderTarget || !ds->depth)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

void Direct3D::fillCaps(D3DCAPS9* c) {
    // Clearing first makes every capability not set below read as zero, that is, as not offered.
    std::memset(c, 0, sizeof *c);
    c->DeviceType = D3DDEVTYPE_HAL;
    c->AdapterOrdinal = 0;
    c->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c->CursorCaps = D3DCURSORCAPS_COLOR;
    c->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    c->ZCmpCaps = 0xff;
    c->AlphaCmpCaps = 0xff;
    c->SrcBlendCaps = 0x1fff;
    c->DestBlendCaps = 0x1fff;
    c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    c->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                           D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                           D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c->TextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    c->MaxTextureWidth = 4096;
    c->MaxTextureHeight = 4096;
    c->MaxTextureRepeat = 8192;
    c->MaxTextureAspectRatio = 4096;
    c->MaxAnisotropy = 16;
    c->MaxVertexW = 1e10f;
    c->GuardBandLeft = -8192.f;
    c->GuardBandTop = -8192.f;
    c->GuardBandRight = 8192.f;
    c->GuardBandBottom = 8192.f;
    c->StencilCaps = 0x1ff;
    c->FVFCaps = 8;
    c->TextureOpCaps = 0x03ffffff;
    // These limits come from the backend's own constants, so the reported figures follow when a
    // constant changes.
    c->MaxTextureBlendStages = MAX_STAGES;
    c->MaxSimultaneousTextures = MAX_STAGES;
    c->MaxActiveLights = MAX_LIGHTS;
    c->MaxPointSize = 64.f;
    c->MaxPrimitiveCount = 0xfffff;
    c->MaxVertexIndex = 0xffffff;
    c->MaxStreams = 1;
    c->MaxStreamStride = 255;
    c->VertexShaderVersion = D3DVS_VERSION(3, 0);
    c->MaxVertexShaderConst = VS_CONST_F;
    c->PixelShaderVersion = D3DPS_VERSION(3, 0);
    c->PixelShader1xMaxValue = 8.f;
    c->MasterAdapterOrdinal = 0;
    c->AdapterOrdinalInGroup = 0;
    c->NumberOfAdaptersInGroup = 1;
    c->NumSimultaneousRTs = MAX_RENDER_TARGETS;
    // Runs last so that it receives the finished structure and nothing here overwrites its
    // changes.
    editCaps(c);
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    ZD3D_ENTRY("GetDeviceCaps");
    if (adapter != 0 || !caps)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    fillCaps(caps);
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                               D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out) {
    ZD3D_ENTRY("CreateDevice");
    // The out pointer is checked and cleared before the other arguments, so each later failure
    // leaves the caller with null rather than a stale pointer.
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (adapter != 0 || !pp)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                        D3DCREATE_MIXED_VERTEXPROCESSING);
    // Comparing the masked bits with each single flag demands exactly one of them. None gives 0
    // and software plus hardware gives both bits, and neither value equals a single flag.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    Device* device = nullptr;
    HRESULT hr = Device::create(this, focus, flags, pp, &device);
    if (FAILED(hr))
        return hr;
    *out = device;
    return D3D_OK;
}

// Checks the parameters and completes them in place: a zero back buffer count becomes 1, and a
// windowed device gets its missing format and size. Defaults are written as the checks proceed, so
// a rejected structure may already have been changed.
HRESULT validatePresentParameters(D3DPRESENT_PARAMETERS* pp, HWND focusWindow) {
    if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    D3DDISPLAYMODE desktop;
    Direct3D::currentDisplayMode(&desktop);
    if (pp->Windowed) {
        if (pp->FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
            pp->BackBufferFormat = desktop.Format;
        if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
            // A zero size takes the window's client size, as D3D does.
            HWND w = pp->hDeviceWindow ? pp->hDeviceWindow : focusWindow;
            // Each zero dimension is replaced on its own: 640x0 on an 800x600 window becomes
            // 640x600. With no window, no SDL window behind it, or an empty one, the size becomes
            // 1, so a back buffer never has a zero side.
            SDL_Window* sw = w ? zoltSdlWindowFromHwnd(w) : nullptr;
            int cw = 0, ch = 0;
            if (sw)
                SDL_GetWindowSize(sw, &cw, &ch);
            if (pp->BackBufferWidth == 0)
                pp->BackBufferWidth = cw > 0 ? UINT(cw) : 1;
            if (pp->BackBufferHeight == 0)
                pp->BackBufferHeight = ch > 0 ? UINT(ch) : 1;
        }
    } else {
        if (!focusWindow && !pp->hDeviceWindow)
            return D3DERR_INVALIDCALL;
        bool found = false;
        // Full screen takes no defaults for size or format: both must equal a listed mode. A
        // refresh rate of 0 accepts whatever rate the mode has.
        for (const D3DDISPLAYMODE& m : fullscreenModes()) {
            if (m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight &&
                m.Format == pp->BackBufferFormat &&
                (pp->FullScreen_RefreshRateInHz == 0 || m.RefreshRate == pp->FullScreen_RefreshRateInHz)) {
                found = true;
                break;
            }
        }
        if (!found)
            return D3DERR_INVALIDCALL;
    }
    // Placed after the defaults so that it also covers a format or size taken from the desktop or
    // the window.
    if (!isDisplayFormat(pp->BackBufferFormat))
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferWidth > 8192 || pp->BackBufferHeight > 8192)
        return D3DERR_INVALIDCALL;
    if (pp->EnableAutoDepthStencil) {
        const FormatInfo* f = findFormat(pp->AutoDepthStencilFormat);
        if (!f || !f->depth || !formatAvailable(pp->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
    }
    if ((pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) && pp->MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    UINT interval = pp->PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

} // namespace zolt_d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    using namespace zolt_d3d9;
    HRESULT fail;
    // gHooksActive is tested first, so hookCall is not reached while hooks are off. When the hook
    // returns true, creation fails before SDL is touched and there is nothing to undo.
    if (gHooksActive && hookCall("Direct3DCreate9", &fail))
        return nullptr;
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    // A display server may turn a connection away for a moment after many
    // quick connects (Xvfb does): try a few times before giving up.
    int tries = 0;
    while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Five attempts with a 20 ms pause between them: the fifth failure returns at once, so
        // giving up costs about 80 ms of sleep.
        if (++tries == 5)
            return nullptr;
        SDL_Delay(20);
    }
    // From here the object owns the video reference just taken, and its destructor gives it back.
    return new Direct3D();
}
