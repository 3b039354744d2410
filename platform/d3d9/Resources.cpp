// Textures and surfaces, and what every resource shares.
#include "Device.h"
#include "ResourceHelpers.h"

#include <algorithm>
#include <cstring>

namespace zolt_d3d9 {

namespace {

// Checks a lock rectangle against a level; DXTn rectangles must cover whole blocks.
bool validLockRect(const RECT* r, UINT w, UINT h, bool blocks) {
    if (!r)
        return true;
    // Negative edges must go before the casts to UINT below, which would turn -1 into a huge
    // number. Empty and inverted rectangles fail here too.
    if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom)
        return false;
    if (UINT(r->right) > w || UINT(r->bottom) > h)
        return false;
    if (blocks) {
        if ((r->left & 3) || (r->top & 3))
            return false;
        // A right or bottom edge inside a block is accepted only where the level itself ends: at
        // width 10, right may be 8 or 10 but not 9.
        if ((r->right & 3) && UINT(r->right) != w)
            return false;
        if ((r->bottom & 3) && UINT(r->bottom) != h)
            return false;
    }
    return true;
}

size_t lockOffset(const RECT* r, const FormatInfo& f, UINT pitch) {
    if (!r)
        return 0;
    // For block formats the pitch spans a row of blocks, four pixel rows high: left 8, top 4 with
    // 16-byte blocks gives one pitch plus 32 bytes.
    if (f.blockBytes)
        return size_t(r->top / 4) * pitch + size_t(r->left / 4) * f.blockBytes;
    return size_t(r->top) * pitch + size_t(r->left) * f.bytesPerPixel;
}

} // namespace

// --- ResourceCore ------------------------------------------------------------------
ResourceCore::ResourceCore(Device* d, D3DRESOURCETYPE t, D3DPOOL p, DWORD u, Ownership o)
    : device(d), type(t), pool(p), usage(u), ownership(o) {
    if (o == Ownership::Registered)
        device->addInternalRef();
}

// Called from the Resource constructor, where the interface address is known. The address is kept
// because the destructor needs the same key, and the derived object is gone by then.
void ResourceCore::listWithDevice(const void* f) {
    face = f;
    device->addResource(face, this);
}

ResourceCore::~ResourceCore() {
    // The entry leaves the list before the reference is given back, since that reference may be
    // what keeps the device alive.
    device->removeResource(face);
    if (ownership == Ownership::Registered)
        device->releaseInternalRef();
}

template <class I> HRESULT Resource<I>::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

// GetDevice is defined in this file, so each interface that Resource is used with needs an
// instantiation here for the other files to link.
template class Resource<IDirect3DTexture9>;
template class Resource<IDirect3DSurface9>;
template class Resource<IDirect3DVertexBuffer9>;
template class Resource<IDirect3DIndexBuffer9>;

// --- Texture -------------------------------------------------------------------------
Texture::Texture(Device* d, UINT w, UINT h, UINT levelCount, DWORD u, const FormatInfo& fmt, D3DPOOL p)
    : Resource(d, D3DRTYPE_TEXTURE, p, u), format(fmt), width(w), height(h) {
    levels_.resize(levelCount);
    UINT lw = w, lh = h;
    for (Level& l : levels_) {
        l.width = lw;
        l.height = lh;
        l.layout = levelLayout(fmt, lw, lh);
        if (hasCpuCopy()) {
            l.data.assign(l.layout.size, 0);
            // Levels start dirty so that their zeros reach OpenGL, whose storage is otherwise
            // created with undefined contents.
            l.dirty = true;
        }
        // Each side halves but stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        lw = std::max(1u, lw / 2);
        lh = std::max(1u, lh / 2);
    }
    anyDirty = hasCpuCopy();
}

Texture::~Texture() {
    // The level surfaces have no count of their own that could free them, so they go with the
    // texture, while the device is still held by the base class.
    for (Level& l : levels_)
        delete l.surface;
    if (glTexture) {
        device->makeCurrent();
        // OpenGL may hand out a deleted name again, so the device must drop the name first; a
        // remembered binding could otherwise pass for that of a new texture.
        device->forgetGlTexture(glTexture);
        glDeleteTextures(1, &glTexture);
    }
}

std::string Texture::describe() const {
    return "IDirect3DTexture9 " + std::to_string(width) + "x" + std::to_string(height) + " " + format.name +
           " " + poolName(pool) + (isRenderTarget() ? " RENDERTARGET" : "") + " refs " +
           std::to_string(refs_);
}

HRESULT Texture::QueryInterface(REFIID riid, void** ppv) {
    return answerInterface(
        static_cast<IDirect3DTexture9*>(this), riid, ppv,
        {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DTexture9});
}

DWORD Texture::SetLOD(DWORD lod) {
    DWORD old = lod_;
    // Only managed textures take a LOD, limited to the last level: with 4 levels, 9 becomes 3. For
    // other pools the call changes nothing and answers the value already held.
    if (pool == D3DPOOL_MANAGED)
        lod_ = std::min<DWORD>(lod, DWORD(levels_.size() - 1));
    return old;
}

bool Texture::lockable() const {
    if (isRenderTarget())
        return false;
    // Default-pool textures can be locked only when created dynamic; the other pools need no such
    // flag.
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
}

bool Texture::createGl() {
    // These pools get no OpenGL texture, and that counts as success; glTexture stays 0, which
    // uploadDirty takes as nothing to send.
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH)
        return true;
    device->makeCurrent();
    // Errors left by earlier calls are drained, so that the check at the end speaks only for this
    // texture. The context must be current before this.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &glTexture);
    device->bindUploadTexture(glTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // OpenGL expects a chain down to 1x1 by default; without this limit a texture with fewer
    // levels would be incomplete under mipmap filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels_.size() - 1));
    for (size_t i = 0; i < levels_.size(); ++i) {
        const Level& l = levels_[i];
        // Compressed levels are sent with their data at once. The others get bare storage here and
        // their pixels later, from uploadDirty.
        if (format.blockBytes)
            gl.glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), format.glInternal, GLsizei(l.width),
                                      GLsizei(l.height), 0, GLsizei(l.data.size()), l.data.data());
        else
            glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(glStorage(format, isRenderTarget())),
                         GLsizei(l.width), GLsizei(l.height), 0, format.glFormat, format.glType, nullptr);
    }
    if (format.blockBytes) {
        for (Level& l : levels_)
            l.dirty = false;
        anyDirty = false;
    }
    return glGetError() == GL_NO_ERROR;
}

// The level may belong to another texture, but the format used is this one's, so both must agree
// in format as well as size.
void Texture::uploadLevel(UINT i, const Level& l) {
    device->bindUploadTexture(glTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format.blockBytes) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl.glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, 0, GLsizei(l.width), GLsizei(l.height),
                                     format.glInternal, GLsizei(l.data.size()), l.data.data());
    } else {
        // The row length is given in pixels so that padded rows are stepped over correctly. It is
        // context-wide state, so it goes back to 0 afterwards or later uploads would inherit it.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.layout.rowPixels));
        glTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, 0, GLsizei(l.width), GLsizei(l.height), format.glFormat,
                        format.glType, l.data.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
}

void Texture::uploadDirty() {
    // Without an OpenGL texture the marks stay as they are. Otherwise anyDirty spares the walk
    // over the levels on draws where nothing changed, and a marked level is sent whole, however
    // small the locked rectangle was.
    if (!anyDirty || !glTexture)
        return;
    anyDirty = false;
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (!levels_[i].dirty)
            continue;
        levels_[i].dirty = false;
        uploadLevel(UINT(i), levels_[i]);
    }
}

// Adds no reference: the caller gets a pointer that lives as long as the texture. The level must
// be in range, as it is not checked here.
Surface* Texture::levelSurface(UINT level) {
    Level& l = levels_[level];
    if (!l.surface)
        l.surface = new Surface(this, level);
    return l.surface;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    ZD3D_ENTRY("GetLevelDesc");
    if (!desc || level >= levels_.size())
        return D3DERR_INVALIDCALL;
    desc->Format = format.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = levels_[level].width;
    desc->Height = levels_[level].height;
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
    ZD3D_ENTRY("GetSurfaceLevel");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    Surface* s = levelSurface(level);
    // This count lands on the texture, so a level surface the application holds keeps the whole
    // texture alive.
    s->AddRef();
    *out = s;
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    ZD3D_ENTRY("LockRect");
    if (!locked || level >= levels_.size() || !lockable())
        return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    // A level takes one lock at a time, but different levels may be locked together.
    if (l.locked || !validLockRect(rect, l.width, l.height, format.blockBytes != 0))
        return D3DERR_INVALIDCALL;
    l.locked = true;
    if (!(flags & D3DLOCK_READONLY))
        l.dirty = true;
    locked->Pitch = INT(l.layout.pitch);
    // The pointer goes straight into the texture's own copy, and the pitch is that of the full
    // level even when only a rectangle is locked.
    locked->pBits = l.data.data() + lockOffset(rect, format, l.layout.pitch);
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    ZD3D_ENTRY("UnlockRect");
    if (level >= levels_.size() || !levels_[level].locked)
        return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    if (levels_[level].dirty)
        anyDirty = true;
    return D3D_OK;
}

// --- Surface ----------------------------------------------------------------------------
Surface::Surface(Texture* c, UINT lvl)
    : Resource(c->device, D3DRTYPE_SURFACE, c->pool, c->usage, Ownership::ContainerLevel),
      kind(Kind::TextureLevel), container(c), level(lvl), width(c->levels_[lvl].width),
      height(c->levels_[lvl].height), format(c->format), lockableFlag(c->lockable()) {
    // Counts are the texture's; this object's own count never moves.
    refs_ = 0;
}

Surface::Surface(Device* d, Kind k, UINT w, UINT h, const FormatInfo& fmt, D3DPOOL p, DWORD u, bool lockable,
                 Ownership o)
    : Resource(d, D3DRTYPE_SURFACE, p, u, o), kind(k), width(w), height(h), format(fmt),
      lockableFlag(lockable) {
    // Depth formats get no layout, and LockRect refuses them. Only off-screen plain surfaces have
    // memory from the start; back buffers and render targets get theirs for the length of a lock.
    if (!fmt.depth)
        layout = levelLayout(fmt, w, h);
    if (k == Kind::OffscreenPlain)
        data.assign(layout.size, 0);
    // The swap chain's surfaces start with no application reference.
    if (o == Ownership::Implicit)
        refs_ = 0;
}

Surface::~Surface() {
    // For a texture level both names are 0, so the container's texture is left alone here.
    if (glTexture || glRenderbuffer) {
        device->makeCurrent();
        if (glTexture) {
            device->forgetGlTexture(glTexture);
            glDeleteTextures(1, &glTexture);
        }
        if (glRenderbuffer) {
            device->forgetGlRenderbuffer(glRenderbuffer);
            gl.glDeleteRenderbuffers(1, &glRenderbuffer);
        }
    }
}

std::string Surface::describe() const {
    // The names are indexed by Kind and must stay in the order of that enum.
    static const char* kinds[] = {"texture level", "back buffer", "depth-stencil", "render target",
                                  "off-screen"};
    return std::string("IDirect3DSurface9 ") + kinds[int(kind)] + " " + std::to_string(width) + "x" +
           std::to_string(height) + " " + format.name + " " + poolName(pool) + " refs " +
           std::to_string(appRefs());
}

HRESULT Surface::QueryInterface(REFIID riid, void** ppv) {
    return answerInterface(static_cast<IDirect3DSurface9*>(this), riid, ppv,
                           {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DSurface9});
}

// While the application holds a swap-chain surface, the surface holds the
// device, as any other resource does.
ULONG Surface::AddRef() {
    if (container)
        return container->AddRef();
    ULONG n = ComObject::AddRef();
    if (ownership == Ownership::Implicit && n == 1)
        device->addInternalRef();
    return n;
}

ULONG Surface::Release() {
    if (container)
        return container->Release();
    // Only the step from 1 to 0 on a swap-chain surface gives back the device reference that
    // AddRef took on the step from 0 to 1; counts above that leave the device alone.
    if (ownership != Ownership::Implicit || refs_ != 1)
        return ComObject::Release();
    // The device pointer is copied first because Release may delete this object. The device is let
    // go last, since that may end the device and with it what it holds.
    Device* d = device;
    ULONG left = ComObject::Release();
    d->releaseInternalRef();
    return left;
}
void Surface::addInternalRef() {
    // Bindings are passed on as well, so a bound level keeps its whole texture alive, and the
    // surface's own counts stay 0 and never trigger its deletion.
    if (container)
        container->addInternalRef();
    else
        ComObject::addInternalRef();
}
void Surface::releaseInternalRef() {
    if (container)
        container->releaseInternalRef();
    else
        ComObject::releaseInternalRef();
}
ULONG Surface::appRefs() const {
    // For a level this is the texture's count, shared by the texture and all its level surfaces.
    return container ? container->appRefs() : refs_;
}

GLuint Surface::colorTexture() const {
    return container ? container->glTexture : glTexture;
}

bool Surface::createGl() {
    device->makeCurrent();
    while (glGetError() != GL_NO_ERROR) {
    }
    // Depth surfaces get a renderbuffer, back buffers and render targets a texture with one level.
    // Off-screen plain surfaces get neither and still succeed, as their pixels live in data.
    if (format.depth) {
        gl.glGenRenderbuffers(1, &glRenderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, glRenderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, format.glInternal, GLsizei(width), GLsizei(height));
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else if (kind == Kind::BackBuffer || kind == Kind::RenderTarget) {
        glGenTextures(1, &glTexture);
        device->bindUploadTexture(glTexture);
        // With a single level, the default maximum level would leave the texture incomplete under
        // mipmap filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(glStorage(format, true)), GLsizei(width), GLsizei(height), 0,
                     format.glFormat, format.glType, nullptr);
    }
    return glGetError() == GL_NO_ERROR;
}

HRESULT Surface::GetContainer(REFIID riid, void** ppContainer) {
    if (!ppContainer)
        return D3DERR_INVALIDCALL;
    *ppContainer = nullptr;
    // A level's container is its texture, and QueryInterface adds the caller's reference. A
    // surface of its own answers with the device instead.
    if (container)
        return container->QueryInterface(riid, ppContainer);
    if (riid == IID_IDirect3DDevice9 || riid == IID_IUnknown) {
        device->AddRef();
        *ppContainer = static_cast<IDirect3DDevice9*>(device);
        return D3D_OK;
    }
    return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    ZD3D_ENTRY("GetDesc");
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = format.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = width;
    desc->Height = height;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
    // Forwarding comes before the entry macro, so that a hooked call is counted once, in the
    // texture's LockRect.
    if (container)
        return container->LockRect(level, out, rect, flags);
    ZD3D_ENTRY("LockRect");
    if (!out || locked || format.depth || !lockableFlag)
        return D3DERR_INVALIDCALL;
    if (!validLockRect(rect, width, height, format.blockBytes != 0))
        return D3DERR_INVALIDCALL;
    if (kind == Kind::BackBuffer || kind == Kind::RenderTarget) {
        data.resize(layout.size);
        // The whole surface is read back even for a small rectangle or a lock meant for writing,
        // because UnlockRect writes all of it back and untouched pixels must survive. On failure
        // the surface is still unlocked.
        if (!device->readSurfacePixels(this, data.data(), layout.pitch))
            return D3DERR_DRIVERINTERNALERROR;
    }
    locked = true;
    lockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    out->Pitch = INT(layout.pitch);
    out->pBits = data.data() + lockOffset(rect, format, layout.pitch);
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (container)
        return container->UnlockRect(level);
    ZD3D_ENTRY("UnlockRect");
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    // A read-only lock skips the write-back, so anything the application changed in the memory is
    // dropped.
    if ((kind == Kind::BackBuffer || kind == Kind::RenderTarget) && !lockReadOnly)
        device->writeSurfacePixels(this, data.data(), layout.pitch);
    // The copy of a back buffer or render target is freed here, which ends the life of the pointer
    // LockRect gave out; clear alone would keep the memory. An off-screen surface keeps its data,
    // the only place its pixels are stored.
    if (kind != Kind::OffscreenPlain) {
        data.clear();
        data.shrink_to_fit();
    }
    return D3D_OK;
}

} // namespace zolt_d3d9
