/*
 * Keeps a memory copy of each mesh's vertices and indices and mirrors it into device buffers. New
 * data goes into the copy first, and the device buffers are made from it at once, or by the
 * driver's restore when its objects are released. The binding draws apply the driver's render
 * state and set stream 0 only when boundStreamMesh names another mesh. Index buffers follow the
 * same pattern, but are sized by capacity and drawn by count, so their contents can change without
 * a new device buffer.
 */
#include "graphics/DX9Mesh.h"

#include <cstring>

#include "core/Log.h"
#include "graphics/Dx9Driver.h"

DX9Mesh* boundStreamMesh = nullptr;

Mesh::~Mesh() = default;

// Boxes only the vertices that the indices reach, so an unused vertex does not widen it. It must
// run again after any change to vertices, indices or indexCount.
void Mesh::updateCornerBox(int stride) {
    // Collision reads this stride whatever the layout, and sweeps whole
    // triangles up to the 16-bit count its callers hand it.
    const size_t cornerStride = sizeof(NormalVertex);
    // With 8 indices there are 2 whole triangles, so 6 corners count and the last 2 indices are
    // ignored.
    const int corners = 3 * static_cast<u16>(indexCount / 3);
    cornerBoxKnown = stride == static_cast<int>(cornerStride) && vertices && indices && corners > 0;
    if (!cornerBoxKnown)
        return;
    // In index order from the first corner, so that a corner that is no
    // number has the same say in the box however often it is renewed.
    float lo[3], hi[3];
    // The vertices are held as raw bytes, so a position is copied out of the first three floats of
    // its vertex.
    std::memcpy(lo, vertices + static_cast<size_t>(indices[0]) * cornerStride, sizeof lo);
    std::memcpy(hi, lo, sizeof hi);
    for (int i = 1; i < corners; ++i) {
        float xyz[3];
        std::memcpy(xyz, vertices + static_cast<size_t>(indices[i]) * cornerStride, sizeof xyz);
        for (int a = 0; a < 3; ++a) {
            // A NaN fails both comparisons and leaves the box as it was, but one in the first
            // corner stays, as no number compares below or above it.
            lo[a] = xyz[a] < lo[a] ? xyz[a] : lo[a];
            hi[a] = xyz[a] > hi[a] ? xyz[a] : hi[a];
        }
    }
    cornerBox = BoundingBox(Vector3(lo[0], lo[1], lo[2]), Vector3(hi[0], hi[1], hi[2]));
}

IndexBuffer::~IndexBuffer() = default;

namespace {

// Null both for a null driver and for one of another kind, so callers need just one test.
Dx9Driver* dx9(GfxDriver* driver) {
    return dynamic_cast<Dx9Driver*>(driver);
}

// False without a Direct3D 9 driver: buffers may then be made whenever there is a device.
bool driverReleased(GfxDriver* driver) {
    Dx9Driver* d = dx9(driver);
    return d && d->objectsReleased;
}

} // namespace

DX9Mesh::DX9Mesh(IDirect3DDevice9* device, bool dynamic)
    : device(device), driver(globalGfxDriver), dynamic(dynamic) {
    if (Dx9Driver* d = dx9(driver))
        d->registerMesh(this);
}

// The driver pointer may be null by now, because a dying driver clears it in every registered
// mesh; unregistering is then skipped.
DX9Mesh::~DX9Mesh() {
    destroyBuffers();
    delete[] vertices;
    delete[] indices;
    if (Dx9Driver* d = dx9(driver))
        d->unregisterMesh(this);
    if (boundStreamMesh == this)
        boundStreamMesh = nullptr;
}

// Discard is allowed on dynamic buffers only. It hands back fresh memory without the old contents,
// so whoever locks must write everything that will be drawn.
DWORD DX9Mesh::lockFlags() const {
    return D3DLOCK_NOSYSLOCK | (dynamic ? D3DLOCK_DISCARD : 0);
}

// The common end of all setData overloads. Bad arguments make an empty mesh instead of failing.
void DX9Mesh::storeData(const void* vertexData, int count, int vertexStride, u32 format, const u16* indexData,
                        int indexTotal) {
    if (count < 0 || !vertexData)
        count = 0;
    // A device buffer's length is a 32-bit number; more would wrap into a
    // buffer too small for the copy.
    if (static_cast<u64>(count) * vertexStride > 0x7FFFFFFFu) {
        // At a stride of 32 bytes the most that fits is 67,108,863 vertices. An emptied mesh loses
        // its indices below too, since none is less than 0.
        logLine("WARNING - DX9Mesh::setData(), %i vertices do not fit in a vertex buffer", count);
        count = 0;
    }
    if (indexTotal < 0 || !indexData)
        indexTotal = 0;

    // A second call replaces the first completely.
    destroyBuffers();
    // The source pointers must not lead into this mesh's own arrays, which are freed here before
    // anything is copied.
    delete[] vertices;
    delete[] indices;
    // Cleared before the allocations, so that if one throws, the destructor does not free the old
    // arrays a second time.
    vertices = nullptr;
    indices = nullptr;

    stride = vertexStride;
    vertexFormat = format;
    vertices = new u8[static_cast<size_t>(count) * vertexStride];
    std::memcpy(vertices, vertexData, static_cast<size_t>(count) * vertexStride);
    vertexCount = count;

    // Collision and picking index the vertex copy with these: a triangle that
    // points past the vertices is dropped rather than kept.
    int kept = 0;
    if (indexTotal >= 1) {
        // Room for every index given; kept can only come out equal or smaller.
        indices = new u16[indexTotal];
        int dropped = 0;
        int whole = indexTotal - indexTotal % 3;
        // With 4 vertices, the indices 0 1 2, 2 3 4 keep the first triangle and drop the second,
        // because 4 is not below the count.
        for (int i = 0; i < whole; i += 3) {
            u16 a = indexData[i], b = indexData[i + 1], c = indexData[i + 2];
            if (a >= count || b >= count || c >= count) {
                ++dropped;
                continue;
            }
            indices[kept++] = a;
            indices[kept++] = b;
            indices[kept++] = c;
        }
        // One or two indices left over after the whole triangles stay if they are in range, but no
        // triangle is drawn from them: the count is divided by 3.
        for (int i = whole; i < indexTotal; ++i)
            if (indexData[i] < count)
                indices[kept++] = indexData[i];
        if (dropped > 0)
            logLine("WARNING - DX9Mesh::setData(), dropped %i triangles with indices beyond the %i vertices",
                    dropped, count);
        // A null array goes with an indexCount of 0, so no device index buffer is made and draw
        // returns early.
        if (kept == 0) {
            delete[] indices;
            indices = nullptr;
        }
    }
    // Set before the box is renewed, which takes its corner count from here.
    indexCount = kept;
    updateCornerBox(stride);
    // While the driver's objects are released for a Reset, a new default-pool
    // buffer would make that Reset fail; the restore builds it from the copy.
    if (!driverReleased(driver))
        rebuildBuffers();
}

// Each overload only adds the size and the format code of its vertex type; the two must describe
// the same layout, as the device reads the bytes by them.
void DX9Mesh::setData(const Tex4Vertex* v, int n, const u16* idx, int ni) {
    storeData(v, n, sizeof(Tex4Vertex), Tex4Vertex::FVF, idx, ni);
}
void DX9Mesh::setData(const Tex3Vertex* v, int n, const u16* idx, int ni) {
    storeData(v, n, sizeof(Tex3Vertex), Tex3Vertex::FVF, idx, ni);
}
void DX9Mesh::setData(const NormalVertex* v, int n, const u16* idx, int ni) {
    storeData(v, n, sizeof(NormalVertex), NormalVertex::FVF, idx, ni);
}
void DX9Mesh::setData(const PositionNormalVertex* v, int n, const u16* idx, int ni) {
    storeData(v, n, sizeof(PositionNormalVertex), PositionNormalVertex::FVF, idx, ni);
}
void DX9Mesh::setData(const ColoredNormalVertex* v, int n, const u16* idx, int ni) {
    storeData(v, n, sizeof(ColoredNormalVertex), ColoredNormalVertex::FVF, idx, ni);
}
void DX9Mesh::setData(const LitVertex* v, int n, const u16* idx, int ni) {
    storeData(v, n, sizeof(LitVertex), LitVertex::FVF, idx, ni);
}
void DX9Mesh::setData(const PositionVertex* v, int n, const u16* idx, int ni) {
    storeData(v, n, sizeof(PositionVertex), PositionVertex::FVF, idx, ni);
}

// Makes the device buffers from the memory copy, after new data and after a Reset. When a creation
// fails the pointer stays null, and the draws that need that buffer return without drawing.
void DX9Mesh::rebuildBuffers() {
    if (vertexBuffer) {
        logLine("WARNING - DX9Mesh::rebuildBuffers() on mesh where VB is not null");
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    if (!device)
        return;
    // Cannot wrap: storeData has held the product to 0x7FFFFFFF.
    UINT bytes = static_cast<UINT>(vertexCount) * stride;
    // Write-only is enough because reading is done from the memory copy. The dynamic usage must
    // match lockFlags, which asks for discard only then.
    DWORD usage = dynamic ? (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY) : D3DUSAGE_WRITEONLY;
    HRESULT hr =
        device->CreateVertexBuffer(bytes, usage, vertexFormat, D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr)) {
        vertexBuffer = nullptr;
        reportDxError("CreateVertexBuffer", hr);
        return;
    }
    void* data = nullptr;
    hr = vertexBuffer->Lock(0, 0, &data, lockFlags());
    if (FAILED(hr) || !data) {
        reportDxError("Lock", hr);
        return;
    }
    std::memcpy(data, vertices, bytes);
    vertexBuffer->Unlock();

    // A mesh without indices keeps just its vertex buffer and can still be drawn with a separate
    // index buffer.
    if (indexCount > 0) {
        if (indexBuffer) {
            logLine("WARNING - DX9Mesh::rebuildBuffers() on mesh where IB is not null");
            indexBuffer->Release();
            indexBuffer = nullptr;
        }
        UINT indexBytes = static_cast<UINT>(indexCount) * 2;
        hr = device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                       &indexBuffer, nullptr);
        if (FAILED(hr)) {
            indexBuffer = nullptr;
            reportDxError("CreateIndexBuffer", hr);
            return;
        }
        // The mesh's own index buffer is created without dynamic usage even for a dynamic mesh, so
        // lockFlags, which may ask for discard, does not fit here.
        hr = indexBuffer->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK);
        if (FAILED(hr) || !data) {
            reportDxError("Lock", hr);
            return;
        }
        std::memcpy(data, indices, indexBytes);
        indexBuffer->Unlock();
    }
}

// Only the device side goes; the memory copy stays for rebuildBuffers. A count above 0 after
// Release means someone else still holds the buffer, and a default-pool buffer that is still alive
// makes a Reset fail.
void DX9Mesh::destroyBuffers() {
    if (vertexBuffer) {
        ULONG refs = vertexBuffer->Release();
        vertexBuffer = nullptr;
        if (refs > 0)
            logLine("WARNING: DX9Mesh::destroyBuffers(), VB has refCount %i after release",
                    static_cast<int>(refs));
    }
    if (indexBuffer) {
        ULONG refs = indexBuffer->Release();
        indexBuffer = nullptr;
        if (refs > 0)
            logLine("WARNING: DX9Mesh::destroyBuffers(), IB has refCount %i after release",
                    static_cast<int>(refs));
    }
    // The stream no longer holds this mesh's buffer.
    if (boundStreamMesh == this)
        boundStreamMesh = nullptr;
}

// Code that changes stream 0 or the vertex format by another way must clear boundStreamMesh, or
// the next draw of this mesh skips the binding and reads the wrong vertices.
void DX9Mesh::bindStream() {
    device->SetStreamSource(0, vertexBuffer, 0, stride);
    device->SetFVF(vertexFormat);
    boundStreamMesh = this;
}

// With bind false the caller must have bound this mesh's buffers already; the render state is
// applied either way.
void DX9Mesh::draw(bool bind) {
    if (!driver || !vertexBuffer || !indexBuffer)
        return;
    driver->applyState();
    if (bind) {
        if (boundStreamMesh != this)
            bindStream();
        // Set on each binding draw, because boundStreamMesh tells only about the vertices: the
        // same mesh may last have been drawn with another index buffer.
        device->SetIndices(indexBuffer);
    }
    drawBound();
}

// Prepares for a run of drawBound calls, which set no state and bind nothing themselves.
void DX9Mesh::bind() {
    if (!driver || !vertexBuffer)
        return;
    driver->applyState();
    bindStream();
    device->SetIndices(indexBuffer);
}

// Callers have already checked the driver and the vertex buffer, which are used here untested.
void DX9Mesh::prepareDraw(IDirect3DIndexBuffer9* indices) {
    driver->applyState();
    if (boundStreamMesh != this)
        bindStream();
    device->SetIndices(indices);
}

// The parameter vertices is a count and hides the member array of that name.
void DX9Mesh::drawTriangles(int minVertexIndex, int vertices, int startIndex, int triangles) {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, minVertexIndex, vertices, startIndex, triangles);
    driver->vertexCount += vertexCount;
    driver->triangleCount += triangles;
    driver->drawCallCount += 1;
}

void DX9Mesh::drawBound() {
    if (!driver || !vertexBuffer || !indexBuffer)
        return;
    drawTriangles(0, vertexCount, 0, indexCount / 3);
}

// The start counts indices and the length counts triangles: 6 and 2 draw indices 6 to 11. The
// caller keeps that range within the buffer.
void DX9Mesh::drawRange(int startIndex, int triangleCount) {
    if (!driver || !vertexBuffer || !indexBuffer || triangleCount < 1 || startIndex < 0)
        return;
    prepareDraw(indexBuffer);
    drawTriangles(0, vertexCount, startIndex, triangleCount);
}

void DX9Mesh::drawWithIndexBuffer(IndexBuffer* other, int minVertexIndex, int count) {
    // The cast gives null for a null argument and for index buffers of another kind, and the test
    // below turns both away.
    DX9IndexBuffer* buffer = dynamic_cast<DX9IndexBuffer*>(other);
    if (!driver || !vertexBuffer || !buffer || !buffer->buffer || buffer->count < 3)
        return;
    prepareDraw(buffer->buffer);
    // A count below 1 stands for all the mesh's vertices. An index buffer of 10 indices draws 3
    // triangles.
    drawTriangles(minVertexIndex, count >= 1 ? count : vertexCount, 0, buffer->count / 3);
}

void DX9Mesh::drawRangeWithIndexBuffer(IndexBuffer* other, int startIndex, int triangleCount) {
    DX9IndexBuffer* buffer = dynamic_cast<DX9IndexBuffer*>(other);
    if (!driver || !vertexBuffer || !buffer || !buffer->buffer || triangleCount < 1 || startIndex < 0)
        return;
    prepareDraw(buffer->buffer);
    drawTriangles(0, vertexCount, startIndex, triangleCount);
}

// Call after editing the memory copy. The whole copy is sent, as a discarding lock keeps nothing
// of the old contents.
void DX9Mesh::uploadVertices() {
    // The copy was edited: collision reads it whether or not a device buffer
    // is there to receive it.
    updateCornerBox(stride);
    if (!vertexBuffer)
        return;
    void* data = nullptr;
    HRESULT hr = vertexBuffer->Lock(0, 0, &data, lockFlags());
    if (FAILED(hr) || !data) {
        reportDxError("Lock", hr);
        return;
    }
    std::memcpy(data, vertices, static_cast<size_t>(vertexCount) * stride);
    vertexBuffer->Unlock();
}

// Gives direct access to the device buffer, past the memory copy: what is written here is not seen
// by the corner box and is replaced by the copy at the next rebuild. Null means there is nothing
// to unlock.
void* DX9Mesh::lockVertices() {
    if (!vertexBuffer)
        return nullptr;
    void* data = nullptr;
    HRESULT hr = vertexBuffer->Lock(0, 0, &data, lockFlags());
    if (FAILED(hr)) {
        reportDxError("Lock", hr);
        return nullptr;
    }
    return data;
}

void DX9Mesh::unlockVertices() {
    if (vertexBuffer)
        vertexBuffer->Unlock();
}

// --- index buffers ------------------------------------------------------------

void IndexBuffer::allocateSpace(int wanted) {
    // Capacity only grows, so a smaller request keeps the array and its contents.
    if (wanted <= capacity)
        return;
    i64 grown = capacity;
    if (grown == 0) {
        grown = wanted;
    } else {
        // Growing by halves keeps repeated small requests cheap: from 100 with 200 wanted it goes
        // to 150, then 225.
        while (grown <= wanted) {
            i64 next = grown + grown / 2;
            // From a capacity of 1 the half is 0: grow by at least one.
            grown = next > grown ? next : grown + 1;
        }
    }
    // The sum is kept in 64 bits, so it can pass the int range without wrapping; then exactly the
    // wanted size is taken.
    if (grown > 0x7FFFFFFF)
        grown = wanted;
    u16* fresh = new u16[grown];
    if (indices && count > 0)
        std::memcpy(fresh, indices, static_cast<size_t>(count) * sizeof(u16));
    delete[] indices;
    indices = fresh;
    capacity = static_cast<int>(grown);
}

// Does not make room: call allocateSpace first, or a larger count is cut to the capacity.
void IndexBuffer::setCount(int n) {
    // The device buffer holds capacity indices; upload copies count of them.
    if (n < 0)
        n = 0;
    count = n > capacity ? capacity : n;
}

// The base class has memory only, so there is nothing to send or lock.
void IndexBuffer::upload() {}
u16* IndexBuffer::lock() {
    return nullptr;
}
void IndexBuffer::unlock() {}

DX9IndexBuffer::DX9IndexBuffer(IDirect3DDevice9* device, bool dynamic)
    : device(device), dynamic(dynamic), driver(globalGfxDriver) {
    if (Dx9Driver* d = dx9(driver))
        d->registerIndexBuffer(this);
}

DX9IndexBuffer::~DX9IndexBuffer() {
    destroyBuffers();
    delete[] indices;
    if (Dx9Driver* d = dx9(driver))
        d->unregisterIndexBuffer(this);
}

DWORD DX9IndexBuffer::lockFlags() const {
    return D3DLOCK_NOSYSLOCK | (dynamic ? D3DLOCK_DISCARD : 0);
}

// Sized by capacity, not by count, so the count can move within it without a new buffer. After a
// failure buffer is null, and upload and lock do nothing.
void DX9IndexBuffer::createBuffer() {
    if (!device || capacity < 1)
        return;
    DWORD usage = dynamic ? (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY) : D3DUSAGE_WRITEONLY;
    HRESULT hr = device->CreateIndexBuffer(static_cast<UINT>(capacity) * 2, usage, D3DFMT_INDEX16,
                                           D3DPOOL_DEFAULT, &buffer, nullptr);
    if (FAILED(hr)) {
        buffer = nullptr;
        reportDxError("CreateIndexBuffer", hr);
    }
}

void DX9IndexBuffer::allocateSpace(int wanted) {
    if (wanted <= capacity)
        return;
    // The base goes first, since createBuffer reads the new capacity. The new device buffer starts
    // without the old indices until upload sends them.
    IndexBuffer::allocateSpace(wanted);
    if (buffer) {
        ULONG refs = buffer->Release();
        buffer = nullptr;
        if (refs > 0)
            logLine("WARNING - DX9IndexBuffer::allocateSpace, refCount is %i after release",
                    static_cast<int>(refs));
    }
    // As for meshes: the restore makes it while the objects are released.
    if (!driverReleased(driver))
        createBuffer();
}

void DX9IndexBuffer::setIndices(const u16* source, int n) {
    if (n < 0 || (!source && n > 0))
        n = 0;
    allocateSpace(n);
    if (n > 0)
        std::memcpy(indices, source, static_cast<size_t>(n) * sizeof(u16));
    // Must follow allocateSpace, which raises the capacity that limits the count.
    setCount(n);
    upload();
}

void DX9IndexBuffer::upload() {
    if (!buffer || count < 1)
        return;
    void* data = nullptr;
    HRESULT hr = buffer->Lock(0, 0, &data, lockFlags());
    if (FAILED(hr) || !data) {
        reportDxError("Lock", hr);
        return;
    }
    std::memcpy(data, indices, static_cast<size_t>(count) * sizeof(u16));
    buffer->Unlock();
}

// Writes reach the device buffer only and leave count alone; a later upload or rebuild puts the
// memory copy back over them.
u16* DX9IndexBuffer::lock() {
    if (!buffer)
        return nullptr;
    void* data = nullptr;
    HRESULT hr = buffer->Lock(0, 0, &data, lockFlags());
    if (FAILED(hr)) {
        reportDxError("Lock", hr);
        return nullptr;
    }
    return static_cast<u16*>(data);
}

void DX9IndexBuffer::unlock() {
    if (buffer)
        buffer->Unlock();
}

void DX9IndexBuffer::destroyBuffers() {
    if (!buffer)
        return;
    ULONG refs = buffer->Release();
    buffer = nullptr;
    if (refs > 0)
        logLine("WARNING: DX9IndexBuffer::destroyBuffers() has refCount %i after release",
                static_cast<int>(refs));
}

void DX9IndexBuffer::rebuildBuffers() {
    if (buffer) {
        logLine("WARNING - DX9IndexBuffer::rebuildBuffers(), IB not null");
        buffer->Release();
        buffer = nullptr;
    }
    // Nothing is created for a capacity of 0, and the upload then returns at once.
    createBuffer();
    upload();
}
