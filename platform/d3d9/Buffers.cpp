// Vertex and index buffers, shaders and queries.
#include "Device.h"
#include "ResourceHelpers.h"

#include <algorithm>
#include <cstring>

namespace zolt_d3d9 {

// --- buffers -------------------------------------------------------------------------------
BufferStore::BufferStore(Device* d, GLenum t, UINT len, DWORD usage)
    : length(len), data(len, 0), owner(d), target(t),
      glUsage((usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW) {
    // The GL store is given its full size at once, filled from the zeroed CPU copy, so that send
    // can later update just a part of it.
    owner->makeCurrent();
    gl.glGenBuffers(1, &glBuffer);
    if (target == GL_ARRAY_BUFFER)
        owner->bindArrayBuffer(glBuffer);
    else
        owner->bindElementBuffer(glBuffer);
    gl.glBufferData(target, len, data.data(), glUsage);
}

// The device is told to forget the name before it is deleted, because GL may give the same name to
// a later buffer.
BufferStore::~BufferStore() {
    owner->makeCurrent();
    owner->forgetGlBuffer(glBuffer);
    gl.glDeleteBuffers(1, &glBuffer);
}

// Locks never touch GL: the caller gets a pointer into the CPU copy, and the written range is
// remembered until the last unlock uploads it. The pointer stays good because the copy is never
// resized here.
HRESULT BufferStore::lock(UINT offset, UINT size, void** out, DWORD flags) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (offset > length)
        return D3DERR_INVALIDCALL;
    // Size 0 means everything from the offset to the end.
    if (size == 0)
        size = length - offset;
    // Comparing with the remainder avoids the overflow that offset + size could have. With length
    // 100 and offset 60, a size of 50 is refused because only 40 bytes are left.
    if (size > length - offset)
        return D3DERR_INVALIDCALL;
    // A read-only lock adds nothing to the range, so unlocking it alone uploads nothing.
    if (!(flags & D3DLOCK_READONLY)) {
        if (dirtyEnd <= dirtyBegin) {
            dirtyBegin = offset;
            dirtyEnd = offset + size;
        } else {
            // One range covers all locks since the last upload. Locks of bytes 0 to 16 and 64 to
            // 96 give 0 to 96, and the gap is sent too, harmlessly, as the copy holds its current
            // content.
            dirtyBegin = std::min(dirtyBegin, offset);
            dirtyEnd = std::max(dirtyEnd, offset + size);
        }
    }
    ++lockCount;
    *out = data.data() + offset;
    return D3D_OK;
}

// Locks nest: only the unlock that brings the count to zero uploads. One unlock too many is an
// error and leaves the count at zero.
HRESULT BufferStore::unlock() {
    if (lockCount == 0)
        return D3DERR_INVALIDCALL;
    if (--lockCount == 0)
        send();
    return D3D_OK;
}

void BufferStore::send() {
    if (dirtyEnd <= dirtyBegin)
        return;
    // The new version makes IndexBuffer::indexRange drop its cached result, so it must change with
    // every upload.
    ++version;
    owner->makeCurrent();
    if (target == GL_ARRAY_BUFFER)
        owner->bindArrayBuffer(glBuffer);
    else
        owner->bindElementBuffer(glBuffer);
    if (dirtyBegin == 0 && dirtyEnd == length)
        gl.glBufferData(target, length, data.data(), glUsage); // whole: lets the driver orphan the old store
    else
        gl.glBufferSubData(target, dirtyBegin, dirtyEnd - dirtyBegin, data.data() + dirtyBegin);
    // An empty range marks the copy and the GL store as equal; the next writing lock starts a
    // fresh one.
    dirtyBegin = dirtyEnd = 0;
}

VertexBuffer::VertexBuffer(Device* d, UINT len, DWORD u, DWORD f, D3DPOOL p)
    : Resource(d, D3DRTYPE_VERTEXBUFFER, p, u), BufferStore(d, GL_ARRAY_BUFFER, len, u), fvf(f) {}

std::string VertexBuffer::describe() const {
    return "IDirect3DVertexBuffer9 " + std::to_string(length) + " bytes " + poolName(pool) + " refs " +
           std::to_string(refs_);
}

HRESULT VertexBuffer::QueryInterface(REFIID riid, void** ppv) {
    return answerInterface(static_cast<IDirect3DVertexBuffer9*>(this), riid, ppv,
                           {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DVertexBuffer9});
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** out, DWORD flags) {
    ZD3D_ENTRY("Lock");
    return lock(offset, size, out, flags);
}

HRESULT VertexBuffer::Unlock() {
    ZD3D_ENTRY("Unlock");
    return unlock();
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = length;
    desc->FVF = fvf;
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* d, UINT len, DWORD u, D3DFORMAT f, D3DPOOL p)
    : Resource(d, D3DRTYPE_INDEXBUFFER, p, u), BufferStore(d, GL_ELEMENT_ARRAY_BUFFER, len, u), format(f) {}

std::string IndexBuffer::describe() const {
    return "IDirect3DIndexBuffer9 " + std::to_string(length) + " bytes " + formatName(format) + " " +
           poolName(pool) + " refs " + std::to_string(refs_);
}

HRESULT IndexBuffer::QueryInterface(REFIID riid, void** ppv) {
    return answerInterface(static_cast<IDirect3DIndexBuffer9*>(this), riid, ppv,
                           {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DIndexBuffer9});
}

HRESULT IndexBuffer::Lock(UINT offset, UINT size, void** out, DWORD flags) {
    ZD3D_ENTRY("Lock");
    return lock(offset, size, out, flags);
}

HRESULT IndexBuffer::Unlock() {
    ZD3D_ENTRY("Unlock");
    return unlock();
}

// Finds the smallest and largest index in a run by scanning the CPU copy, and keeps the last
// answer for repeated draws of the same run. Start and count are in indices, not bytes, and the
// caller must keep the run inside the buffer. Indices 4, 7, 5 give 4 and 7.
void IndexBuffer::indexRange(UINT start, UINT count, UINT* lo, UINT* hi) {
    if (cachedVersion != version || cachedStart != start || cachedCount != count) {
        // These starting values let the first index replace both. A count of 0 leaves them as they
        // are, so the low end comes out above the high end.
        UINT mn = 0xffffffffu, mx = 0;
        if (indexSize() == 2) {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(data.data()) + start;
            for (UINT i = 0; i < count; ++i) {
                mn = std::min<UINT>(mn, p[i]);
                mx = std::max<UINT>(mx, p[i]);
            }
        } else {
            const uint32_t* p = reinterpret_cast<const uint32_t*>(data.data()) + start;
            for (UINT i = 0; i < count; ++i) {
                mn = std::min<UINT>(mn, p[i]);
                mx = std::max<UINT>(mx, p[i]);
            }
        }
        cachedVersion = version;
        cachedStart = start;
        cachedCount = count;
        cachedMin = mn;
        cachedMax = mx;
    }
    *lo = cachedMin;
    *hi = cachedMax;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = length;
    return D3D_OK;
}

// --- Shader -------------------------------------------------------------------------------
template <class I>
Shader<I>::Shader(Device* d, std::vector<DWORD> t, bool p) : device(d), tokens(std::move(t)), pixel(p) {
    // The internal hold keeps the device alive for as long as the shader exists, without showing
    // in the application's own count.
    device->addInternalRef();
    device->addShader(static_cast<I*>(this));
}

template <class I> Shader<I>::~Shader() {
    // The shader leaves the device's list first, since giving up the hold may be what destroys the
    // device.
    device->removeShader(static_cast<I*>(this));
    device->releaseInternalRef();
}

template <class I> std::string Shader<I>::describe() const {
    return std::string(pixel ? "IDirect3DPixelShader9 " : "IDirect3DVertexShader9 ") +
           std::to_string(tokens.size()) + " tokens refs " + std::to_string(this->refs_);
}

template <class I> HRESULT Shader<I>::QueryInterface(REFIID riid, void** ppv) {
    return answerInterface(static_cast<I*>(this), riid, ppv,
                           {&IID_IUnknown, pixel ? &IID_IDirect3DPixelShader9 : &IID_IDirect3DVertexShader9});
}

template <class I> HRESULT Shader<I>::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    // The caller receives a counted reference and must release it.
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

// Meant to be called twice: with no buffer it reports the size needed, then it copies. Five tokens
// need 20 bytes; a smaller size is refused and nothing is written.
template <class I> HRESULT Shader<I>::GetFunction(void* out, UINT* size) {
    if (!size)
        return D3DERR_INVALIDCALL;
    UINT bytes = UINT(tokens.size() * sizeof(DWORD));
    if (!out) {
        *size = bytes;
        return D3D_OK;
    }
    if (*size < bytes)
        return D3DERR_INVALIDCALL;
    std::memcpy(out, tokens.data(), bytes);
    *size = bytes;
    return D3D_OK;
}

// The member bodies are in this source file, so both shader kinds must be instantiated here for
// other files to link to them.
template class Shader<IDirect3DVertexShader9>;
template class Shader<IDirect3DPixelShader9>;

// --- Query ----------------------------------------------------------------------------------
Query::Query(Device* d, D3DQUERYTYPE t) : device(d), type(t) {
    device->addInternalRef();
}

Query::~Query() {
    // A fence belongs to GL, so it is deleted in the device's context and before the hold on the
    // device is given up.
    if (fence) {
        device->makeCurrent();
        gl.glDeleteSync(fence);
    }
    device->releaseInternalRef();
}

std::string Query::describe() const {
    return "IDirect3DQuery9 event refs " + std::to_string(refs_);
}

HRESULT Query::QueryInterface(REFIID riid, void** ppv) {
    return answerInterface(static_cast<IDirect3DQuery9*>(this), riid, ppv,
                           {&IID_IUnknown, &IID_IDirect3DQuery9});
}

HRESULT Query::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

// Puts a new fence behind the commands given so far. Issuing again before the old fence has passed
// drops it, so GetData reports on the latest issue only.
HRESULT Query::Issue(DWORD flags) {
    ZD3D_ENTRY("Issue");
    if (flags != D3DISSUE_END)
        return D3DERR_INVALIDCALL;
    device->makeCurrent();
    if (fence)
        gl.glDeleteSync(fence);
    fence = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    issued = true;
    // Sets how many times GetData will answer "not yet" before the fence is even asked.
    busyLeft = queryBusyAnswers();
    return D3D_OK;
}

HRESULT Query::GetData(void* out, DWORD size, DWORD flags) {
    ZD3D_ENTRY("GetData");
    if (size && !out)
        return D3DERR_INVALIDCALL;
    if (device->isLost())
        return D3DERR_DEVICELOST;
    // A query never issued skips the waiting and answers done at once.
    if (issued) {
        // With busyLeft at 2, two calls return S_FALSE and the third looks at the fence.
        if (busyLeft > 0) {
            --busyLeft;
            return S_FALSE;
        }
        if (fence) {
            device->makeCurrent();
            // Always flush: a caller spinning without the flush flag would
            // otherwise wait for ever on commands that never reach the GPU.
            GLenum r = gl.glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            if (r == GL_TIMEOUT_EXPIRED)
                return S_FALSE;
            // Anything but a timeout ends the wait, a failed wait included, so a polling caller
            // cannot hang on an error. With the fence gone, later calls answer without asking GL.
            gl.glDeleteSync(fence);
            fence = nullptr;
        }
    }
    (void)flags;
    // No more than the caller's size is written, and a size of 0 writes nothing.
    if (out) {
        BOOL done = TRUE;
        std::memcpy(out, &done, std::min<DWORD>(size, sizeof done));
    }
    return S_OK;
}

} // namespace zolt_d3d9
