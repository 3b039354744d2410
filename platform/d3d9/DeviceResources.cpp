// Resource creation and the device's bindings (render targets, depth
// stencil, back buffer) with their internal references; scenes.
#include "Device.h"

#include "zolt_platform/sdl_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt_d3d9 {

// --- resource creation ----------------------------------------------------------------
HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE* shared) {
    // Once out is known to be non-null it is cleared, so each later refusal leaves the caller with
    // null instead of a stale pointer. The other Create methods below follow the same order.
    ZD3D_ENTRY("CreateTexture");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    D3DCAPS9 caps;
    Direct3D::fillCaps(&caps);
    if (shared || w == 0 || h == 0 || w > caps.MaxTextureWidth || h > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    const FormatInfo* f = findFormat(format);
    // Depth formats are refused here, and so is the depth-stencil usage flag further down, so a
    // depth buffer has to come from CreateDepthStencilSurface.
    if (!f || f->depth || !formatAvailable(format))
        return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !f->renderTarget))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DEPTHSTENCIL) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    // Counts the levels of a complete mip chain by halving the larger side down to 1. For 256x64
    // there are eight halvings, so full is 9; for 100x50 the steps are 50, 25, 12, 6, 3, 1, so
    // full is 7.
    UINT full = 1;
    for (UINT m = std::max(w, h); m > 1; m >>= 1)
        ++full;
    // Zero levels asks for the whole chain. With automatic mipmaps the requested count is replaced
    // by 1, even if the caller named a larger one, so the range check below sees the adjusted
    // value.
    if (levels == 0 || (usage & D3DUSAGE_AUTOGENMIPMAP))
        levels = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : full;
    if (levels > full)
        return D3DERR_INVALIDCALL;
    auto* t = new Texture(this, w, h, levels, usage, *f, pool);
    // On failure the new object is given up through its own Release and *out stays null. On
    // success its first reference passes to the caller, which is why there is no AddRef.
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
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // D3DPOOL_SCRATCH is the one pool above D3DPOOL_SYSTEMMEM, so this comparison refuses it for
    // buffers, while textures may use it.
    if (shared || length == 0 || pool > D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // The cap is 256 MiB (268435456 bytes). A larger request is reported as lack of memory, not as
    // a bad argument.
    if (length > (256u << 20))
        return D3DERR_OUTOFVIDEOMEMORY;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    // An fvf of 0 means the buffer declares no vertex format, and the check is skipped. Otherwise
    // the code must decode and the buffer must hold at least one vertex: position plus diffuse
    // colour takes 16 bytes, so a length of 12 is refused.
    if (fvf) {
        FvfLayout l = layoutOfFvf(fvf);
        if (!l.valid || length < l.stride)
            return D3DERR_INVALIDCALL;
    }
    *out = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateIndexBuffer");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (shared || length == 0 || pool > D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    if (length > (256u << 20))
        return D3DERR_OUTOFVIDEOMEMORY;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    *out = new IndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                   BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateRenderTarget");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The format lookup comes before the combined test because that test reads f; the !f term
    // stands ahead of f->renderTarget so that an unknown format is not dereferenced. Multisampling
    // is refused outright.
    const FormatInfo* f = findFormat(format);
    if (shared || w == 0 || h == 0 || w > 8192 || h > 8192 || !f || !f->renderTarget ||
        !formatAvailable(format) || ms != D3DMULTISAMPLE_NONE || quality != 0)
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

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          DWORD quality, BOOL discard, IDirect3DSurface9** out,
                                          HANDLE* shared) {
    ZD3D_ENTRY("CreateDepthStencilSurface");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const FormatInfo* f = findFormat(format);
    if (shared || w == 0 || h == 0 || w > 8192 || h > 8192 || !f || !f->depth || !formatAvailable(format) ||
        ms != D3DMULTISAMPLE_NONE || quality != 0)
        return D3DERR_INVALIDCALL;
    (void)discard;
    // The last argument makes the surface non-lockable, in contrast to CreateRenderTarget, where
    // the caller chooses. The discard request has no effect on the surface.
    auto* s = new Surface(this, Surface::Kind::DepthStencil, w, h, *f, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                          false);
    if (!s->createGl()) {
        s->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = s;
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE* shared) {
    ZD3D_ENTRY("CreateOffscreenPlainSurface");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // No createGl() call is made for this kind, so the release path of the two methods above is
    // not needed. Managed memory is refused, scratch is allowed.
    const FormatInfo* f = findFormat(format);
    if (shared || w == 0 || h == 0 || w > 8192 || h > 8192 || !f || f->depth || pool == D3DPOOL_MANAGED ||
        pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *out = new Surface(this, Surface::Kind::OffscreenPlain, w, h, *f, pool, 0, true);
    return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst) {
    ZD3D_ENTRY("UpdateTexture");
    // Both pointers are looked up and their type compared before the casts below, since
    // static_cast itself checks nothing at run time.
    ResourceCore* rs = findResource(src);
    ResourceCore* rd = findResource(dst);
    if (!rs || !rd || rs->type != D3DRTYPE_TEXTURE || rd->type != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    Texture* s = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(src));
    Texture* d = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(dst));
    if (s->pool != D3DPOOL_SYSTEMMEM || d->pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // Formats are compared by address: each texture refers to the FormatInfo entry it was created
    // with. Storing a copy of the entry in each resource would make this test refuse every pair.
    if (&s->format != &d->format || s->width != d->width || s->height != d->height)
        return D3DERR_INVALIDCALL;
    // The source may have more levels than the destination. As the top sizes are equal, level i
    // has the same size in both, and the surplus source levels are ignored.
    if (s->levels_.size() < d->levels_.size())
        return D3DERR_INVALIDCALL;
    // Locks are checked on all the levels to be copied before the first copy, so a refusal leaves
    // the destination untouched.
    for (size_t i = 0; i < d->levels_.size(); ++i)
        if (s->levels_[i].locked || d->levels_[i].locked)
            return D3DERR_INVALIDCALL;
    makeCurrent();
    if (d->isRenderTarget()) {
        // A render target keeps no copy of its own: straight to OpenGL.
        for (size_t i = 0; i < d->levels_.size(); ++i)
            d->uploadLevel(UINT(i), s->levels_[i]);
        return D3D_OK;
    }
    // Other textures do keep their own pixels, so the source data is copied there first. The level
    // flags and the texture-wide flag are then set before uploadDirty() sends the new contents on.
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
    if (!a || !b || a->type != D3DRTYPE_SURFACE || b->type != D3DRTYPE_SURFACE)
        return D3DERR_INVALIDCALL;
    Surface* s = static_cast<Surface*>(rt);
    Surface* d = static_cast<Surface*>(dst);
    // The copy does no scaling or conversion, hence equal size and the same format entry. The
    // destination has to be in system memory.
    if (!s->isColorTarget() || d->pool != D3DPOOL_SYSTEMMEM || s->width != d->width ||
        s->height != d->height || &s->format != &d->format)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT lr;
    // Locking the whole destination yields both its memory and its pitch, which readSurfacePixels
    // needs to place each row.
    if (FAILED(d->LockRect(&lr, nullptr, 0)))
        return D3DERR_INVALIDCALL;
    bool ok = readSurfacePixels(s, static_cast<uint8_t*>(lr.pBits), UINT(lr.Pitch));
    // The unlock comes before the result is examined, so a failed read does not leave the
    // destination locked.
    d->UnlockRect();
    return ok ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

// --- bindings -----------------------------------------------------------------------------
HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    ZD3D_ENTRY("SetRenderTarget");
    if (index >= MAX_RENDER_TARGETS)
        return D3DERR_INVALIDCALL;
    Surface* s = nullptr;
    if (target) {
        ResourceCore* r = findResource(target);
        if (!r || r->type != D3DRTYPE_SURFACE)
            return D3DERR_INVALIDCALL;
        s = static_cast<Surface*>(target);
        if (!s->isColorTarget())
            return D3DERR_INVALIDCALL;
    } else if (index == 0) {
        // Render target 0 cannot be unbound. This is what allows s to be dereferenced without a
        // test in the index 0 branch below; the other slots accept null to clear them.
        return D3DERR_INVALIDCALL;
    }
    bindRef(renderTargets_[index], s);
    if (index == 0) {
        // Binding render target 0 sets the viewport and scissor to its size.
        viewport_ = {0, 0, s->width, s->height, 0.f, 1.f};
        // There is no shortcut for binding the same surface again, so this reset happens on each
        // call for slot 0. A caller's own viewport or scissor must therefore be set after the
        // target: with a 640x480 surface the scissor becomes 0, 0, 640, 480.
        scissor_ = {0, 0, LONG(s->width), LONG(s->height)};
        dirty_ |= DIRTY_TRANSFORM | DIRTY_SCISSOR;
    }
    dirty_ |= DIRTY_FRAMEBUFFER;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
    ZD3D_ENTRY("GetRenderTarget");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= MAX_RENDER_TARGETS)
        return D3DERR_INVALIDCALL;
    if (!renderTargets_[index])
        return D3DERR_NOTFOUND;
    // The caller receives its own reference and must release it, independently of the one the
    // device holds for the binding.
    renderTargets_[index]->AddRef();
    *out = renderTargets_[index];
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    ZD3D_ENTRY("SetDepthStencilSurface");
    Surface* s = nullptr;
    if (surface) {
        ResourceCore* r = findResource(surface);
        if (!r || r->type != D3DRTYPE_SURFACE)
            return D3DERR_INVALIDCALL;
        s = static_cast<Surface*>(surface);
        if (!s->isDepthStencil())
            return D3DERR_INVALIDCALL;
    }
    // Null is valid here and leaves the device without a depth buffer; GetDepthStencilSurface then
    // answers D3DERR_NOTFOUND.
    bindRef(depthStencil_, s);
    dirty_ |= DIRTY_FRAMEBUFFER;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
    ZD3D_ENTRY("GetDepthStencilSurface");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!depthStencil_)
        return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    *out = depthStencil_;
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
    ZD3D_ENTRY("GetBackBuffer");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // There is one swap chain with one back buffer, so index 0 is accepted for both and other
    // values are refused.
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !backBuffer_)
        return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *out = backBuffer_;
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    ZD3D_ENTRY("BeginScene");
    // Scenes do not nest: a second BeginScene before EndScene fails and leaves the first scene
    // open.
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    ZD3D_ENTRY("EndScene");
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

} // namespace zolt_d3d9
