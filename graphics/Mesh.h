// Meshes: vertices and 16-bit triangle-list indices in device buffers, with a
// copy in ordinary memory that collision and picking read and that rebuilds
// the device buffers after a lost device. Made by GfxDriver::createMesh,
// filled once with setData, drawn with draw, deleted by the owner.
#pragma once

#include "core/BoundingBox.h"
#include "core/Types.h"
#include "graphics/VertexFormats.h"

class IndexBuffer;

class Mesh {
  public:
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    virtual ~Mesh();

    // Copies the data and builds the device buffers. Indices must be below
    // vertexCount: triangles with an index out of range are dropped (and
    // logged), so readers of the copy never index past the vertices.
    virtual void setData(const Tex4Vertex* vertices, int vertexCount, const u16* indices, int indexCount) = 0;
    virtual void setData(const Tex3Vertex* vertices, int vertexCount, const u16* indices, int indexCount) = 0;
    virtual void setData(const NormalVertex* vertices, int vertexCount, const u16* indices,
                         int indexCount) = 0;
    virtual void setData(const PositionNormalVertex* vertices, int vertexCount, const u16* indices,
                         int indexCount) = 0;
    virtual void setData(const ColoredNormalVertex* vertices, int vertexCount, const u16* indices,
                         int indexCount) = 0;
    virtual void setData(const LitVertex* vertices, int vertexCount, const u16* indices, int indexCount) = 0;
    virtual void setData(const PositionVertex* vertices, int vertexCount, const u16* indices,
                         int indexCount) = 0;
    // The other buffer's indices over this mesh's vertices; vertexCount < 1
    // means all of them.
    virtual void drawWithIndexBuffer(IndexBuffer* indices, int minVertexIndex, int vertexCount) = 0;
    // bind false: the caller has bound this mesh already.
    virtual void draw(bool bind) = 0;
    virtual void drawRange(int startIndex, int triangleCount) = 0;
    virtual void drawRangeWithIndexBuffer(IndexBuffer* indices, int startIndex, int triangleCount) = 0;
    // Copies vertices into the device buffer again (after editing the copy).
    virtual void uploadVertices() = 0;
    // Null when the device buffer is missing or cannot be locked.
    virtual void* lockVertices() = 0;
    virtual void unlockVertices() = 0;
    // Sends the render state and binds the buffers; then drawBound.
    virtual void bind() = 0;
    virtual void drawBound() = 0;

    int vertexCount = 0;
    int indexCount = 0;     // three per triangle
    u8* vertices = nullptr; // vertexCount * stride bytes, owned
    u16* indices = nullptr; // owned; null when the mesh has no indices

    // The box of the triangle corners as collision reads them (the first
    // three floats of the 32-byte record at each index of the whole
    // triangles it sweeps), in the mesh's own space: a sweep that cannot
    // reach it skips the triangles without reading a vertex. setData and
    // uploadVertices renew it; unknown (and every sweep run in full) while
    // the copy holds no triangle or its records are not 32 bytes.
    BoundingBox cornerBox;
    bool cornerBoxKnown = false;

  protected:
    // Renews cornerBox from the memory copy, whose records are stride bytes.
    void updateCornerBox(int stride);
};

// A growable 16-bit index buffer for drawing a mesh's vertices with other
// indices.
class IndexBuffer {
  public:
    IndexBuffer() = default;
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;
    virtual ~IndexBuffer();

    virtual void setIndices(const u16* indices, int count) = 0;
    // Grows by half until count fits; keeps the indices in use.
    virtual void allocateSpace(int count);
    virtual void setCount(int count);
    virtual void upload();
    // Null when there is no device buffer or it cannot be locked.
    virtual u16* lock();
    virtual void unlock();

    u16* indices = nullptr; // owned
    int count = 0;          // in use
    int capacity = 0;       // allocated
};
