// Meshes and index buffers: the memory copies, the device buffers, the bind
// cache, the index checks and the growth of index buffers.
#include <dxerr9.h>

#include "GfxTestSupport.h"
#include "graphics/DX9Mesh.h"

namespace {

using gfxtest::DriverTest;

// Runs the mesh and index buffer classes against a started driver whose device calls are recorded
// as text, so a test can compare both the objects' own fields and the calls they caused. Meshes
// come from make() and take patterned vertex bytes from ramp() or bytesOf(). The recorder is
// usually cleared just before the step under test, which keeps set-up calls out of the comparison.
// The driver's triangle, vertex and draw counters and the global boundStreamMesh are shared by the
// meshes, so the order of draws and deletes inside a test matters.
class Meshes : public DriverTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, because start() and record() work on what it
        // prepares. If the assertion on start() fails, the test body is not run, so tests use
        // driver and recorder without checking them.
        DriverTest::SetUp();
        ASSERT_TRUE(start());
        record();
    }
    // The cast is unchecked and holds only while the driver creates DX9Mesh objects. The caller
    // owns the result and deletes it.
    DX9Mesh* make(bool dynamic = false) { return static_cast<DX9Mesh*>(driver->createMesh(dynamic)); }
};

template <typename V> std::vector<V> ramp(int n) {
    std::vector<V> v(static_cast<size_t>(n));
    // The bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, a value comes back only after
    // 256 bytes, so a copy that is shifted or cut at the wrong stride does not match.
    u8* bytes = reinterpret_cast<u8*>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(V); ++i)
        bytes[i] = static_cast<u8>(i * 7 + 3);
    return v;
}

// One vertex layout as plain data. The std::function hides the vertex type, so a single loop can
// drive setData() for different layouts.
struct LayoutRow {
    const char* name;
    int stride;
    u32 fvf;
    std::function<void(Mesh*, const void*, int, const u16*, int)> set;
};

template <typename V> LayoutRow layout(const char* name) {
    return {name, static_cast<int>(sizeof(V)), V::FVF,
            [](Mesh* m, const void* v, int n, const u16* i, int ni) {
                // The cast back to V is what selects the setData() for this layout, so the bytes
                // passed in must really be n vertices of type V.
                m->setData(static_cast<const V*>(v), n, i, ni);
            }};
}

// Gives the ramp() pattern as raw bytes, so that data of different vertex types fits in one table
// and can be compared without interpreting it.
template <typename V> std::vector<u8> bytesOf(int n) {
    std::vector<V> v = ramp<V>(n);
    const u8* b = reinterpret_cast<const u8*>(v.data());
    return std::vector<u8>(b, b + n * sizeof(V));
}

TEST_F(Meshes, SetDataCopiesEveryLayoutAndBuildsItsBuffers) {
    const u16 indices[] = {0, 1, 2, 2, 1, 3};
    struct Case {
        LayoutRow row;
        std::vector<u8> data;
    };
    std::vector<Case> cases = {
        {layout<Tex4Vertex>("Tex4Vertex"), bytesOf<Tex4Vertex>(4)},
        {layout<Tex3Vertex>("Tex3Vertex"), bytesOf<Tex3Vertex>(4)},
        {layout<NormalVertex>("NormalVertex"), bytesOf<NormalVertex>(4)},
        {layout<PositionNormalVertex>("PositionNormalVertex"), bytesOf<PositionNormalVertex>(4)},
        {layout<ColoredNormalVertex>("ColoredNormalVertex"), bytesOf<ColoredNormalVertex>(4)},
        {layout<LitVertex>("LitVertex"), bytesOf<LitVertex>(4)},
        {layout<PositionVertex>("PositionVertex"), bytesOf<PositionVertex>(4)},
    };
    // Both lists run parallel to cases: a new layout needs an entry at the same position in all
    // three. The numbers are written out, not taken from sizeof or FVF, so a changed vertex struct
    // fails here.
    const int strides[] = {80, 64, 32, 24, 36, 28, 12};
    const u32 fvfs[] = {0x9404D2, 0x1403D2, 0x112, 0x12, 0x152, 0x1C2, 0x2};
    for (size_t k = 0; k < cases.size(); ++k) {
        for (bool dynamic : {false, true}) {
            const Case& c = cases[k];
            SCOPED_TRACE(testing::Message() << c.row.name << (dynamic ? " dynamic" : " static"));
            DX9Mesh* mesh = make(dynamic);
            // Dropped after creation, so the exact list compared below holds only what setData()
            // itself sends.
            recorder->clearCalls();
            c.row.set(mesh, c.data.data(), 4, indices, 6);
            EXPECT_EQ(mesh->stride, strides[k]);
            EXPECT_EQ(mesh->vertexFormat, fvfs[k]);
            EXPECT_EQ(mesh->vertexCount, 4);
            EXPECT_EQ(mesh->indexCount, 6);
            EXPECT_EQ(std::vector<u8>(mesh->vertices, mesh->vertices + 4 * strides[k]), c.data);
            // Fatal, because the next check reads through this pointer.
            ASSERT_NE(mesh->indices, nullptr);
            EXPECT_EQ(std::vector<u16>(mesh->indices, mesh->indices + 6),
                      std::vector<u16>(indices, indices + 6));
            ASSERT_NE(mesh->vertexBuffer, nullptr);
            ASSERT_NE(mesh->indexBuffer, nullptr);
            // The recorder prints numbers in decimal: 0x208 becomes 520 and 0x8 becomes 8. A
            // static NormalVertex mesh gives CreateVertexBuffer(128,8,274,0), from 4 vertices of
            // 32 bytes and format 0x112. The index buffer is 6 indices of 2 bytes, 12 in all, and
            // keeps usage 8 even when the mesh is dynamic.
            std::string usage = std::to_string(dynamic ? 0x208 : 0x8);
            EXPECT_EQ(recorder->calls,
                      (std::vector<std::string>{"CreateVertexBuffer(" + std::to_string(4 * strides[k]) + "," +
                                                    usage + "," + std::to_string(fvfs[k]) + ",0)",
                                                "CreateIndexBuffer(12,8,101,0)"}));
            delete mesh;
        }
    }
}

TEST_F(Meshes, NoIndicesMeansNoIndexBufferAndNoTriangles) {
    std::vector<NormalVertex> v = ramp<NormalVertex>(3);
    DX9Mesh* mesh = make();
    mesh->setData(v.data(), 3, nullptr, 0);
    EXPECT_EQ(mesh->indices, nullptr);
    EXPECT_EQ(mesh->indexCount, 0);
    EXPECT_EQ(mesh->indexBuffer, nullptr);
    EXPECT_NE(mesh->vertexBuffer, nullptr);
    recorder->clearCalls();
    mesh->draw(true);
    // The text stops at the bracket, so a draw with any arguments would be counted.
    EXPECT_EQ(recorder->count("DrawIndexedPrimitive("), 0);
    delete mesh;
}

TEST_F(Meshes, TrianglesWithIndicesBeyondTheVerticesAreDropped) {
    std::vector<NormalVertex> v = ramp<NormalVertex>(4);
    // With 4 vertices the highest usable index is 3. The triples are (0,1,2) kept, (1,2,9)
    // dropped, (3,2,1) kept and (4,0,1) dropped, as 4 is already one too far. The lone 2 at the
    // end brings the count to 3 + 3 + 1 = 7.
    const u16 indices[] = {0, 1, 2, 1, 2, 9, 3, 2, 1, 4, 0, 1, 2};
    DX9Mesh* mesh = make();
    mesh->setData(v.data(), 4, indices, 13);
    // Two bad triangles go; the trailing index is in range and stays.
    EXPECT_EQ(mesh->indexCount, 7);
    EXPECT_EQ(std::vector<u16>(mesh->indices, mesh->indices + 7), (std::vector<u16>{0, 1, 2, 3, 2, 1, 2}));
    EXPECT_EQ(
        logCount("WARNING - DX9Mesh::setData(), dropped 2 triangles with indices beyond the 4 vertices"), 1u);
    delete mesh;
}

TEST_F(Meshes, VertexCountBeyondABuffersLengthIsRefused) {
    // Only the count is wrong: nothing may be read past the caller's array.
    std::vector<Tex4Vertex> v = ramp<Tex4Vertex>(1);
    DX9Mesh* mesh = make();
    // At 80 bytes a vertex this asks for 2,400,000,000 bytes, more than a signed 32-bit length can
    // hold. The array has one vertex, so the refusal must come before the copy.
    mesh->setData(v.data(), 30000000, nullptr, 0);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(logCount("WARNING - DX9Mesh::setData(), 30000000 vertices do not fit in a vertex buffer"), 1u);
    delete mesh;
}

TEST_F(Meshes, SecondSetDataReplacesTheFirstWithoutWarnings) {
    std::vector<NormalVertex> a = ramp<NormalVertex>(4);
    std::vector<NormalVertex> b = ramp<NormalVertex>(3);
    const u16 first[] = {0, 1, 2, 1, 2, 3};
    const u16 second[] = {2, 1, 0};
    DX9Mesh* mesh = make();
    mesh->setData(a.data(), 4, first, 6);
    mesh->setData(b.data(), 3, second, 3);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->indexCount, 3);
    EXPECT_EQ(std::vector<u16>(mesh->indices, mesh->indices + 3), std::vector<u16>(second, second + 3));
    // Replacing the data of a mesh that already has buffers is normal use, so no log line may
    // mention rebuildBuffers.
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("rebuildBuffers"), std::string::npos) << line;
    // No indices the second time: none are left from the first.
    mesh->setData(a.data(), 4, nullptr, 0);
    EXPECT_EQ(mesh->indices, nullptr);
    EXPECT_EQ(mesh->indexBuffer, nullptr);
    delete mesh;
}

TEST_F(Meshes, DrawSendsTheIndexedTriangleListAndCounts) {
    std::vector<NormalVertex> v = ramp<NormalVertex>(4);
    const u16 indices[] = {0, 1, 2, 2, 1, 3};
    DX9Mesh* mesh = make();
    mesh->setData(v.data(), 4, indices, 6);
    ASSERT_TRUE(driver->beginScene());
    // Cleared after beginScene(), so that only calls made by the draw are in the list.
    recorder->clearCalls();
    mesh->draw(true);
    // The order is part of the check: transform, stream, format and indices are all set before the
    // draw. In the last call the 4 after the two zeros is the vertex count, then come start index
    // 0 and 2 triangles, from 6 indices.
    EXPECT_EQ(
        recorder->calls,
        (std::vector<std::string>{
            "SetTransform(256)", "SetStreamSource(0," + RecordingDevice::arg(mesh->vertexBuffer) + ",0,32)",
            "SetFVF(274)", "SetIndices(" + RecordingDevice::arg(mesh->indexBuffer) + ")",
            "DrawIndexedPrimitive(4,0,0,4,0,2)"}));
    EXPECT_EQ(driver->triangleCount, 2);
    EXPECT_EQ(driver->vertexCount, 4);
    EXPECT_EQ(driver->drawCallCount, 1);
    EXPECT_EQ(boundStreamMesh, mesh);

    recorder->clearCalls();
    // Starts at index 3 and draws one triangle. The mesh is still the bound one, so its stream is
    // not sent again, and the driver's count goes on from 2 to 3.
    mesh->drawRange(3, 1);
    EXPECT_EQ(recorder->count("SetStreamSource("), 0);
    EXPECT_EQ(recorder->count("DrawIndexedPrimitive(4,0,0,4,3,1)"), 1);
    EXPECT_EQ(driver->triangleCount, 3);
    driver->endScene();
    driver->present();
    delete mesh;
}

TEST_F(Meshes, BindCacheRebindsOnlyWhenTheStreamChanged) {
    std::vector<NormalVertex> v = ramp<NormalVertex>(3);
    const u16 indices[] = {0, 1, 2};
    DX9Mesh* a = make();
    DX9Mesh* b = make();
    a->setData(v.data(), 3, indices, 3);
    b->setData(v.data(), 3, indices, 3);
    // The text ends after the buffer's address, so it matches whatever offset and stride follow.
    std::string streamA = "SetStreamSource(0," + RecordingDevice::arg(a->vertexBuffer);
    ASSERT_TRUE(driver->beginScene());
    recorder->clearCalls();
    a->draw(true);
    a->draw(true);
    b->draw(true);
    a->draw(true);
    // Of the draws a, a, b, a, the first binds, the second finds a still bound, b takes the stream
    // over, and the last has to bind a again.
    EXPECT_EQ(recorder->count(streamA), 2);

    // An immediate draw unbinds stream 0.
    ScreenVertex quad[4] = {};
    recorder->clearCalls();
    a->draw(true);
    driver->drawTriangleStrip(quad, 4);
    a->draw(true);
    // The first draw of this round finds a still bound from the round before, so the one call
    // counted belongs to the draw after the strip.
    EXPECT_EQ(recorder->count(streamA), 1);

    // A destroyed mesh is no longer the bound one, so whatever comes at its
    // address binds its own buffer.
    delete a;
    EXPECT_EQ(boundStreamMesh, nullptr);
    DX9Mesh* c = make();
    c->setData(v.data(), 3, indices, 3);
    recorder->clearCalls();
    c->draw(true);
    EXPECT_EQ(recorder->count("SetStreamSource(0," + RecordingDevice::arg(c->vertexBuffer)), 1);
    driver->endScene();
    driver->present();
    delete b;
    delete c;
}

TEST_F(Meshes, MeshesRegisterAndUnregisterWithTheDriver) {
    DX9Mesh* a = make();
    DX9Mesh* b = make();
    IndexBuffer* ib = driver->createIndexBuffer(false);
    EXPECT_EQ(driver->meshes.count, 2);
    EXPECT_EQ(driver->indexBuffers.count, 1);
    delete a;
    EXPECT_EQ(driver->meshes.count, 1);
    // Removing the first entry moves the next one down, so the list keeps no gap.
    EXPECT_EQ(driver->meshes[0], b);
    delete b;
    delete ib;
    EXPECT_EQ(driver->meshes.count, 0);
    EXPECT_EQ(driver->indexBuffers.count, 0);
}

TEST_F(Meshes, LocksAndUploadsWithoutADeviceBufferFailCleanly) {
    std::vector<NormalVertex> v = ramp<NormalVertex>(3);
    DX9Mesh* mesh = make();
    // No data has been set, so there is no vertex buffer yet. Locking gives null, and uploading or
    // unlocking must do nothing.
    EXPECT_EQ(mesh->lockVertices(), nullptr);
    mesh->uploadVertices();
    mesh->unlockVertices();
    // Armed before setData(), so that the creation of the vertex buffer inside it fails.
    zoltD3d9TestFailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    mesh->setData(v.data(), 3, nullptr, 0);
    EXPECT_EQ(mesh->vertexBuffer, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3); // the copy is still there for collision
    EXPECT_EQ(mesh->lockVertices(), nullptr);
    mesh->uploadVertices();
    recorder->clearCalls();
    mesh->draw(true);
    // The draw has to give up before its first device call; not even a transform is sent.
    EXPECT_TRUE(recorder->calls.empty());
    std::vector<std::string> lines = logLines();
    // Fatal, because size() - 2 would wrap round to a huge index on a shorter log.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::string("Error::CreateVertexBuffer - '") +
                                           DXGetErrorString9A(D3DERR_OUTOFVIDEOMEMORY) + "'");

    IndexBuffer* ib = driver->createIndexBuffer(false);
    // The index buffer has had no space allocated, so it must withstand the same three calls as
    // the mesh above.
    EXPECT_EQ(ib->lock(), nullptr);
    ib->upload();
    ib->unlock();
    delete ib;
    delete mesh;
}

// What the device buffer holds, read through a read-only lock.
std::vector<u8> deviceBytes(DX9Mesh* mesh, size_t bytes) {
    void* p = nullptr;
    // A missing buffer, a failed lock or a null pointer gives an empty vector, which makes the
    // caller's comparison fail instead of reading through null. Offset and size 0 lock the whole
    // buffer, so bytes must not exceed its length.
    if (!mesh->vertexBuffer || FAILED(mesh->vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY)) || !p)
        return {};
    std::vector<u8> out(static_cast<u8*>(p), static_cast<u8*>(p) + bytes);
    mesh->vertexBuffer->Unlock();
    return out;
}

TEST_F(Meshes, LockedVerticesCanBeRewritten) {
    const std::vector<u8> original = bytesOf<NormalVertex>(3);
    const size_t bytes = original.size();
    std::vector<u8> rewritten(bytes);
    // Starts 165, 164, 167 where the original starts 3, 10, 17, so the two contents cannot be
    // confused.
    for (size_t i = 0; i < bytes; ++i)
        rewritten[i] = static_cast<u8>(0xA5 ^ i);
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "dynamic" : "static");
        DX9Mesh* mesh = make(dynamic);
        mesh->setData(reinterpret_cast<const NormalVertex*>(original.data()), 3, nullptr, 0);
        u8* p = static_cast<u8*>(mesh->lockVertices());
        ASSERT_NE(p, nullptr);
        std::memcpy(p, rewritten.data(), bytes);
        // Released before deviceBytes() takes a lock of its own on the same buffer.
        mesh->unlockVertices();
        EXPECT_EQ(deviceBytes(mesh, bytes), rewritten) << "what is written through the lock is what is drawn";
        EXPECT_EQ(std::vector<u8>(mesh->vertices, mesh->vertices + bytes), original)
            << "the memory copy is not the locked buffer";
        mesh->uploadVertices();
        EXPECT_EQ(deviceBytes(mesh, bytes), original) << "an upload puts the memory copy back";
        delete mesh;
    }
}

TEST_F(Meshes, IndexBufferGrowsByHalfUntilTheCountFits) {
    // A new buffer takes the first request exactly: 0 to 10. After that, growth starts only when
    // the request exceeds the capacity, adds half rounded down but at least 1, and goes on even
    // when it lands on the request: 10 asked for 15 goes 10, 15, 22, and 1 asked for 2 goes 1, 2,
    // 3.
    const struct {
        int start, request, capacity;
    } table[] = {{0, 10, 10}, {10, 16, 22}, {10, 15, 22}, {10, 10, 10},
                 {1, 1, 1},   {1, 2, 3},    {2, 2, 2},    {2, 3, 4}};
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.start << " -> " << row.request);
        IndexBuffer* ib = driver->createIndexBuffer(false);
        if (row.start > 0)
            ib->allocateSpace(row.start);
        // Fatal, so that a wrong starting capacity is not taken for a fault of the growth step.
        ASSERT_EQ(ib->capacity, row.start);
        ib->allocateSpace(row.request);
        EXPECT_EQ(ib->capacity, row.capacity);
        delete ib;
    }
}

TEST_F(Meshes, IndexBufferKeepsItsIndicesAndDrawsWithAMesh) {
    std::vector<NormalVertex> v = ramp<NormalVertex>(4);
    const u16 own[] = {0, 1, 2};
    const u16 other[] = {0, 1, 2, 2, 1, 3};
    DX9Mesh* mesh = make();
    mesh->setData(v.data(), 4, own, 3);
    DX9IndexBuffer* ib = static_cast<DX9IndexBuffer*>(driver->createIndexBuffer(true));
    ib->setIndices(other, 6);
    EXPECT_EQ(ib->count, 6);
    EXPECT_EQ(ib->capacity, 6);
    // One more than the capacity of 6, so one step of half gives 9. The indices already stored
    // must survive the move to the larger array.
    ib->allocateSpace(7);
    EXPECT_EQ(ib->capacity, 9);
    EXPECT_EQ(std::vector<u16>(ib->indices, ib->indices + 6), std::vector<u16>(other, other + 6));
    ib->upload();
    ASSERT_TRUE(driver->beginScene());
    recorder->clearCalls();
    // A count of 0 draws the whole index buffer: 6 indices make 2 triangles. The mesh's own 3
    // indices would make only 1, which shows whose indices were used.
    mesh->drawWithIndexBuffer(ib, 0, 0);
    EXPECT_EQ(recorder->count("SetIndices(" + RecordingDevice::arg(ib->buffer) + ")"), 1);
    EXPECT_EQ(recorder->count("DrawIndexedPrimitive(4,0,0,4,0,2)"), 1);
    mesh->drawRangeWithIndexBuffer(ib, 3, 1);
    EXPECT_EQ(recorder->count("DrawIndexedPrimitive(4,0,0,4,3,1)"), 1);
    EXPECT_EQ(driver->triangleCount, 3);
    driver->endScene();
    driver->present();
    delete ib;
    delete mesh;
}

} // namespace
