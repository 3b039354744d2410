// Device creation, the frame cycle, the lost-device cycle, the frame fence,
// pause and the hardware cursor.
#include "graphics/Dx9Driver.h"

#include <d3dx9.h>
#include <dxerr9.h>

#include "core/Config.h"
#include "core/Log.h"
#include "core/ModuleAllowance.h"
#include "core/Platform.h"
#include "core/Stream.h"
#include "graphics/DX9Mesh.h"
#include "graphics/Dx9Internal.h"
#include "graphics/EffectManager.h"
#include "graphics/GfxTexture.h"

namespace {

// The built-in screen size, kept when the settings ask for an unusable one.
const int DEFAULT_SCREEN_WIDTH = 1024;
const int DEFAULT_SCREEN_HEIGHT = 768;

// Keep, zero, replace, incr-sat, decr-sat, invert, incr, decr.
const DWORD REQUIRED_STENCIL_CAPS = 0xFF;

} // namespace

// The operation is the name of the failed call, so that the log shows which step the error code
// belongs to.
void reportDxError(const char* operation, HRESULT result) {
    logLine("Error::%s - '%s'", operation, DXGetErrorString9A(result));
    logLine("Error desc: '%s'", DXGetErrorDescription9A(result));
}

Dx9Driver::Dx9Driver() : pixelShaders(101), vertexShaders(101) {
    memzero(&presentParameters, sizeof(presentParameters));
    memzero(&caps, sizeof(caps));
    compressedTexturesEnabled = false;
}

// With their driver null, meshes and index buffers that live on skip unregistering in their
// destructors, and the meshes' draws return early.
Dx9Driver::~Dx9Driver() {
    // Meshes and index buffers may outlive the driver; they must not reach it.
    for (DX9Mesh* mesh : meshes)
        mesh->driver = nullptr;
    for (DX9IndexBuffer* buffer : indexBuffers)
        buffer->driver = nullptr;
    for (RenderTargetRecord* record : renderTargetRecords)
        delete record;
    for (GfxTexture* texture : ownedTextures)
        delete texture;
    ModuleAllowance::instance().release(textureAllowanceBytes);
    // Another driver may have become the global one meanwhile; that one is left in place.
    if (globalGfxDriver == this)
        globalGfxDriver = nullptr;
}

// Creates the device and then its objects. False means the driver cannot be used; a log line gives
// the reason for most failures.
bool Dx9Driver::init(HINSTANCE, HWND window) {
    this->window = window;
    direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3D) {
        logLine("ERROR - Wrong DX version");
        return false;
    }
    D3DDISPLAYMODE mode;
    if (FAILED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
        return false;

    Config* config = globalConfig;
    // Each side is replaced on its own: 0 by 600 becomes 1024 by 600. The result is written back
    // to the settings so that other readers see the size in use.
    if (config->screenWidth < 1 || config->screenHeight < 1) {
        int keptWidth = config->screenWidth < 1 ? DEFAULT_SCREEN_WIDTH : config->screenWidth;
        int keptHeight = config->screenHeight < 1 ? DEFAULT_SCREEN_HEIGHT : config->screenHeight;
        logLine("WARNING: Screen size %ix%i from the settings cannot be used, using %ix%i",
                config->screenWidth, config->screenHeight, keptWidth, keptHeight);
        config->screenWidth = keptWidth;
        config->screenHeight = keptHeight;
    }
    width = config->screenWidth;
    height = config->screenHeight;

    memzero(&presentParameters, sizeof(presentParameters));
    D3DPRESENT_PARAMETERS& pp = presentParameters;
    if (!config->fullscreen) {
        fullscreen = false;
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER);
        UpdateWindow(window);
        ShowWindow(window, SW_SHOW);
        // A window shares the desktop's pixel format; full screen picks its own below.
        pp.BackBufferFormat = mode.Format;
        pp.Windowed = TRUE;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    } else {
        fullscreen = true;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = FALSE;
        // A lockable back buffer is one of the conditions for showing dialog boxes over a
        // full-screen device, which pause asks for.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    }
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    // After Present the back buffer's contents are undefined, so no frame may count on the one
    // before it.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.EnableAutoDepthStencil = TRUE;
    // 24 bits of depth and 8 of stencil, the same format as the z-buffers made in
    // restoreAllObjects.
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // The display's default rate: a fixed rate fails on every display
    // without that mode.
    pp.FullScreen_RefreshRateInHz = 0;
    pp.PresentationInterval = config->vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    backBufferFormat = pp.BackBufferFormat;

    // Asked of the adapter, so this works before there is a device. Both formats must be there, or
    // compression is off altogether.
    bool dxt1 = isTextureFormatSupported(D3DFMT_DXT1, backBufferFormat);
    bool dxt5 = isTextureFormatSupported(D3DFMT_DXT5, backBufferFormat);
    compressedTexturesEnabled = dxt1 && dxt5 && config->compressedTextures;
    logLine(compressedTexturesEnabled ? "Using compressed textures" : "NOT using compressed textures");

    direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    logLine("Creating hardware vertex processing device");
    // A pure device does not answer most state queries, so the driver must remember what it has
    // set: the matrices, lighting and ambient sent again after a Reset come from its own fields.
    HRESULT hr =
        direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, &pp, &device);
    if (FAILED(hr)) {
        device = nullptr;
        reportDxError("CreateDevice", hr);
        return false;
    }
    // Replaces the adapter's figures with those of the device actually created.
    device->GetDeviceCaps(&caps);
    // All eight operations are needed: a device reporting 0xFE lacks one and is refused.
    if ((caps.StencilCaps & REQUIRED_STENCIL_CAPS) != REQUIRED_STENCIL_CAPS) {
        logLine("ERROR: Device does not support stencil buffer");
        return false;
    }

    // restoreAllObjects does nothing unless the objects count as released. Marking them so lets
    // the first creation take the same path as the one after a Reset.
    objectsReleased = true;
    restoreAllObjects();
    active = true;
    effectManagers.add(DX9FFEffectManager::instance());
    return true;
}

bool Dx9Driver::isTextureFormatSupported(D3DFORMAT format, D3DFORMAT adapterFormat) {
    return SUCCEEDED(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat, 0,
                                                 D3DRTYPE_TEXTURE, format));
}

// A Reset fails while any default-pool object is alive, so all of them go here. Returning early
// matters because beginScene calls this on each try while the Reset keeps failing.
void Dx9Driver::releaseAllObjects() {
    if (objectsReleased)
        return;
    if (frameQuery) {
        frameQuery->Release();
        frameQuery = nullptr;
    }
    frameQueryIssued = false;

    // The meshes and index buffers themselves stay registered with their memory copies, from which
    // the restore fills new buffers.
    for (DX9Mesh* mesh : meshes)
        mesh->destroyBuffers();
    for (DX9IndexBuffer* buffer : indexBuffers)
        buffer->destroyBuffers();
    // A Reset unbinds every stream.
    boundStreamMesh = nullptr;

    for (RenderTargetRecord* record : renderTargetRecords) {
        GfxTexture* entry = nullptr;
        if (!textures.find(record->name, entry)) {
            logLine("ERROR - Dx9Driver::releaseAllObjects(), could not look up render target '%s'",
                    record->name.c_str());
            continue;
        }
        // Only the device texture is given up. The GfxTexture around it lives on, so pointers to
        // it held elsewhere work again once the restore has put a new texture in.
        if (entry && entry->texture) {
            ULONG refs = entry->texture->Release();
            entry->texture = nullptr;
            if (refs > 0)
                logLine("WARNING - Dx9Driver::releaseAllObjects(), tex has refcount %i after release",
                        static_cast<int>(refs));
        }
        textures.remove(record->name);
    }

    for (ZBufferRecord* record : zBufferRecords) {
        // A z-buffer whose creation failed at the last restore has no surface, and there is
        // nothing to release.
        if (!record->surface || !record->surface->surface)
            continue;
        ULONG refs = record->surface->surface->Release();
        record->surface->surface = nullptr;
        if (refs > 0)
            logLine("WARNING - Dx9Driver::releaseAllObjects(), z-buffer has refcount %i after release",
                    static_cast<int>(refs));
    }

    // Fetching these two surfaces from the device took a reference on each, and those references
    // would also block the Reset.
    if (backBuffer) {
        backBuffer->Release();
        backBuffer = nullptr;
    }
    if (defaultDepthStencil) {
        defaultDepthStencil->Release();
        defaultDepthStencil = nullptr;
    }
    defaultRenderTarget = nullptr;
    objectsReleased = true;
}

// Makes everything releaseAllObjects gave up, then sends the fixed device state again. It needs a
// device that has just been created or successfully reset. One object failing does not stop the
// others.
void Dx9Driver::restoreAllObjects() {
    if (!objectsReleased)
        return;
    // Without the query the fence calls return at once and frames go unfenced.
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &frameQuery)))
        frameQuery = nullptr;

    for (RenderTargetRecord* record : renderTargetRecords) {
        IDirect3DTexture9* texture = nullptr;
        HRESULT hr = device->CreateTexture(record->width, record->height, 1, D3DUSAGE_RENDERTARGET,
                                           record->format, D3DPOOL_DEFAULT, &texture, nullptr);
        if (FAILED(hr)) {
            texture = nullptr;
            logLine("ERROR - could not create rendertarget '%s'", record->name.c_str());
        }
        // Entered even without a texture: its holders keep working and a later
        // createRenderTarget of the name tries again into the same holder.
        // Whatever a lookup of the name entered while it was away (a failed
        // load of that name) gives way to the target.
        record->target->texture = texture;
        textures.remove(record->name);
        textures.insert(record->name, record->target);
    }
    for (ZBufferRecord* record : zBufferRecords) {
        IDirect3DSurface9* surface = nullptr;
        HRESULT hr = device->CreateDepthStencilSurface(record->width, record->height, D3DFMT_D24S8,
                                                       D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr);
        if (FAILED(hr)) {
            surface = nullptr;
            logLine("ERROR - could not re-create zBuffer '%s'", record->name.c_str());
        }
        record->surface->surface = surface;
    }

    // This happens while objectsReleased is still true; that flag holds back buffers made for new
    // data, not these direct calls.
    for (DX9Mesh* mesh : meshes)
        mesh->rebuildBuffers();
    for (DX9IndexBuffer* buffer : indexBuffers)
        buffer->rebuildBuffers();

    // Target 0 of a fresh or reset device is its own back buffer, so it has to be fetched before
    // anything else is set as target.
    if (FAILED(device->GetRenderTarget(0, &backBuffer)))
        backBuffer = nullptr;
    useTemporaryDefaultRenderTarget(false);
    if (FAILED(device->GetDepthStencilSurface(&defaultDepthStencil)))
        defaultDepthStencil = nullptr;

    // Stage 0 multiplies texture by diffuse for both colour and alpha: a texel of 0.5 under a
    // diffuse of 0.5 gives 0.25.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    // Lit geometry takes these colours from the material set below, even when its vertices carry a
    // colour.
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);

    D3DMATERIAL9 material;
    // Zeroing leaves specular and emissive black; white diffuse and ambient let the light colours
    // through unchanged.
    memzero(&material, sizeof(material));
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);

    // A reset device has lost everything the driver keeps outside the
    // render-state record: the camera's transforms, lighting and ambient.
    sendTransform(device, D3DTS_VIEW, viewMatrix);
    sendTransform(device, D3DTS_PROJECTION, projectionMatrix);
    device->SetRenderState(D3DRS_LIGHTING, lightingEnabled ? TRUE : FALSE);
    device->SetRenderState(D3DRS_AMBIENT, ambientPacked);

    // The record of what was last applied no longer matches a device back at its defaults, so it
    // is marked stale before applyState uses it.
    appliedValid = false;
    applyState();

    if (globalConfig->hardwareCursor) {
        // The managed pool survives a Reset: the image is made once.
        if (!cursorTexture && !cursorImageTried) {
            // Set before the attempt, so that a missing or unreadable file is tried once and not
            // at every restore.
            cursorImageTried = true;
            FileInStream file("hardwarecursor01.tga");
            if (file.isValid() &&
                FAILED(D3DXCreateTextureFromFileInMemory(device, file.buffer, file.size, &cursorTexture)))
                cursorTexture = nullptr;
        }
        if (cursorTexture) {
            IDirect3DSurface9* image = nullptr;
            if (SUCCEEDED(cursorTexture->GetSurfaceLevel(0, &image)) && image) {
                // The hot spot lies 3 pixels in from the left and the top of the image. The
                // surface reference is dropped straight after, as cursorTexture keeps the image.
                device->SetCursorProperties(3, 3, image);
                image->Release();
            }
        }
        // Takes away the window system's own pointer, which would otherwise show together with the
        // device's.
        SetCursor(nullptr);
        if (hardwareCursorShown) {
            device->ShowCursor(TRUE);
            // Starts the pointer in the middle: 512, 384 on a screen of 1024 by 768.
            device->SetCursorPosition(width / 2, height / 2, D3DCURSOR_IMMEDIATE_UPDATE);
        } else {
            device->ShowCursor(FALSE);
        }
    }
    // From here on new meshes and grown index buffers make their device buffers at once again.
    objectsReleased = false;
}

// Also the place where a lost device is recovered. Draw and call endScene only after true; after
// false the frame is skipped and the next call tries again.
bool Dx9Driver::beginScene() {
    GfxDriver::beginScene();
    if (!device)
        return false;
    HRESULT hr = device->TestCooperativeLevel();
    // In this state a Reset is not possible yet. The device reports D3DERR_DEVICENOTRESET once it
    // can be reset.
    if (hr == D3DERR_DEVICELOST) {
        deviceLost = true;
        return false;
    }
    if (hr == D3DERR_DEVICENOTRESET) {
        // The order is fixed: release, Reset, restore. If the Reset fails the objects stay
        // released, and the next frame goes straight to another Reset.
        releaseAllObjects();
        hr = device->Reset(&presentParameters);
        if (FAILED(hr)) {
            // Retried every frame; reported once per lost-device episode.
            if (!resetFailureReported)
                reportDxError("pd3dDevice->Reset", hr);
            resetFailureReported = true;
            return false;
        }
        restoreAllObjects();
        deviceLost = false;
        // Lets the next lost-device episode report its first failure again.
        resetFailureReported = false;
    }
    hr = device->BeginScene();
    if (FAILED(hr)) {
        reportDxError("BeginScene", hr);
        return false;
    }
    // Chosen anew each frame, so a change of the setting takes effect at the next scene.
    useTemporaryDefaultRenderTarget(globalConfig->useTemporaryRenderTarget);
    return true;
}

// Depth is cleared to 1.0, the far end of its range, and stencil to 0. The colour matters only
// when the target is among the parts cleared.
void Dx9Driver::clear(const Color& colour, int which) {
    applyState();
    DWORD flags = 0;
    switch (which) {
    case CLEAR_ALL:
        flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
        break;
    case CLEAR_DEPTH:
        flags = D3DCLEAR_ZBUFFER;
        break;
    case CLEAR_STENCIL:
        flags = D3DCLEAR_STENCIL;
        break;
    case CLEAR_COLOR:
        flags = D3DCLEAR_TARGET;
        break;
    case CLEAR_DEPTH_STENCIL:
        flags = D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
        break;
    // An unknown value clears nothing.
    default:
        return;
    }
    device->Clear(0, nullptr, flags, packColor(colour), 1.0f, 0);
}

bool Dx9Driver::endScene() {
    GfxDriver::endScene();
    // The device is used untested: this call belongs after a beginScene that returned true.
    HRESULT hr = device->EndScene();
    if (FAILED(hr)) {
        reportDxError("EndScene", hr);
        return false;
    }
    return true;
}

bool Dx9Driver::present() {
    if (globalConfig->hardwareCursor && !hardwareCursorShown)
        SetCursor(nullptr);
    if (globalConfig->frameFence) {
        // Mode 0 waits until the graphics card has finished this very frame, which keeps lag low
        // but leaves the processor idle. Mode 1 only sets the fence and does not wait. Any other
        // mode waits for the previous frame's fence before setting a new one, so the card may run
        // about one frame behind.
        switch (globalConfig->frameFenceMode) {
        case 0:
            issueFrameFence();
            waitFrameFence();
            break;
        case 1:
            issueFrameFence();
            break;
        default:
            waitFrameFence();
            issueFrameFence();
            break;
        }
    }
    HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr))
        return true;
    // Only noted here; the next beginScene does the recovery. Other failures just return false.
    if (hr == D3DERR_DEVICELOST) {
        logLine("Present: Lost the device..");
        deviceLost = true;
    }
    return false;
}

// An event query has only an end: it marks a point in the command stream that is reached when all
// the work before it is done.
void Dx9Driver::issueFrameFence() {
    if (!frameQuery)
        return;
    frameQuery->Issue(D3DISSUE_END);
    frameQueryIssued = true;
}

void Dx9Driver::waitFrameFence() {
    // Covers the first frame and the first one after a restore, when no fence has been set yet.
    if (!frameQuery || !frameQueryIssued)
        return;
    BYTE data = 0;
    // S_FALSE means the card has not got there yet. The flush sends off waiting commands, without
    // which the fence itself could sit unsent and the loop not end. An error such as a lost device
    // is a different code and ends the wait.
    while (frameQuery->GetData(&data, 1, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    frameQueryIssued = false;
}

// Dialog box mode lets ordinary windows show over a full-screen device. While the device is lost
// nothing changes, active included.
void Dx9Driver::pause(bool paused) {
    if (deviceLost)
        return;
    if (paused) {
        HRESULT hr = device->SetDialogBoxMode(TRUE);
        if (FAILED(hr))
            reportDxError("pause", hr);
        // Becomes false even when the device refused the mode.
        active = false;
    } else {
        device->SetDialogBoxMode(FALSE);
        active = true;
    }
}

void Dx9Driver::showCursor(bool show) {
    SetCursor(nullptr);
    device->ShowCursor(show ? TRUE : FALSE);
    // Remembered because a Reset loses the device's cursor: the restore shows or hides it by this.
    hardwareCursorShown = show;
}

void Dx9Driver::setCursorPosition(int x, int y) {
    device->SetCursorPosition(x, y, D3DCURSOR_IMMEDIATE_UPDATE);
}

// The caller owns the result. It registers with globalGfxDriver, not with this object, so this
// driver must be the global one for the mesh to be released and rebuilt here.
Mesh* Dx9Driver::createMesh(bool dynamic) {
    return new DX9Mesh(device, dynamic);
}

IndexBuffer* Dx9Driver::createIndexBuffer(bool dynamic) {
    return new DX9IndexBuffer(device, dynamic);
}

// The lists do not own their entries. Each object adds itself when made and takes itself out when
// destroyed, so the release and restore loops meet no dead pointer.
void Dx9Driver::registerMesh(DX9Mesh* mesh) {
    meshes.add(mesh);
}
void Dx9Driver::unregisterMesh(DX9Mesh* mesh) {
    meshes.removeValue(mesh);
}
void Dx9Driver::registerIndexBuffer(DX9IndexBuffer* buffer) {
    indexBuffers.add(buffer);
}
void Dx9Driver::unregisterIndexBuffer(DX9IndexBuffer* buffer) {
    indexBuffers.removeValue(buffer);
}

// These colour helpers need no device, so they also work before init and while the device is lost.
u32 Dx9Driver::makeColor(u8 r, u8 g, u8 b, u8 a) {
    return packColorBytes(r, g, b, a);
}
u8 Dx9Driver::getRed(u32 packed) {
    return packedRed(packed);
}
u8 Dx9Driver::getGreen(u32 packed) {
    return packedGreen(packed);
}
u8 Dx9Driver::getBlue(u32 packed) {
    return packedBlue(packed);
}
u8 Dx9Driver::getAlpha(u32 packed) {
    return packedAlpha(packed);
}
