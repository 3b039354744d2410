// Direct3D 9 meshes and index buffers: default-pool device buffers filled
// from the memory copy, released before a Reset and rebuilt after it. Both
// register with the driver for the lost-device cycle.
#pragma once

#include <d3d9.h>

#include "graphics/Mesh.h"

class GfxDriver;
class DX9Mesh;

// The mesh whose vertex buffer is bound to stream 0; null when none is (every
// immediate draw unbinds stream 0, a lost device unbinds everything).
extern DX9Mesh* boundStreamMesh;

class DX9Mesh : public Mesh {
  public:
    // Registers with globalGfxDriver.
    DX9Mesh(IDirect3DDevice9* device, bool dynamic);
    ~DX9Mesh() override;

    void setData(const Tex4Vertex* vertices, int vertexCount, const u16* indices, int indexCount) override;
    void setData(const Tex3Vertex* vertices, int vertexCount, const u16* indices, int indexCount) override;
    void setData(const NormalVertex* vertices, int vertexCount, const u16* indices, int indexCount) override;
    void setData(const PositionNormalVertex* vertices, int vertexCount, const u16* indices,
                 int indexCount) override;
    void setData(const ColoredNormalVertex* vertices, int vertexCount, const u16* indices,
                 int indexCount) override;
    void setData(const LitVertex* vertices, int vertexCount, const u16* indices, int indexCount) override;
    void setData(const PositionVertex* vertices, int vertexCount, const u16* indices,
                 int indexCount) override;
    void drawWithIndexBuffer(IndexBuffer* indices, int minVertexIndex, int vertexCount) override;
    void draw(bool bind) override;
    void drawRange(int startIndex, int triangleCount) override;
    void drawRangeWithIndexBuffer(IndexBuffer* indices, int startIndex, int triangleCount) override;
    void uploadVertices() override;
    void* lockVertices() override;
    void unlockVertices() override;
    void bind() override;
    void drawBound() override;

    // Lost-device halves, driven by the driver.
    void destroyBuffers();
    void rebuildBuffers();

    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    IDirect3DDevice9* device;
    GfxDriver* driver; // null once the driver is gone
    int stride = 0;
    u32 vertexFormat = 0;
    bool dynamic;

  private:
    void storeData(const void* vertexData, int count, int vertexStride, u32 format, const u16* indexData,
                   int indices);
    void bindStream();
    // The wanted state applied, this mesh's vertices and the given indices bound.
    void prepareDraw(IDirect3DIndexBuffer9* indices);
    // One indexed triangle-list draw, added to the driver's frame figures.
    void drawTriangles(int minVertexIndex, int vertices, int startIndex, int triangles);
    DWORD lockFlags() const;
};

class DX9IndexBuffer : public IndexBuffer {
  public:
    // Registers with globalGfxDriver.
    DX9IndexBuffer(IDirect3DDevice9* device, bool dynamic);
    ~DX9IndexBuffer() override;

    void setIndices(const u16* indices, int count) override;
    void allocateSpace(int count) override;
    void upload() override;
    u16* lock() override;
    void unlock() override;

    void destroyBuffers();
    void rebuildBuffers();

    IDirect3DDevice9* device;
    bool dynamic;
    IDirect3DIndexBuffer9* buffer = nullptr; // capacity indices
    GfxDriver* driver;                       // null once the driver is gone

  private:
    void createBuffer();
    DWORD lockFlags() const;
};
