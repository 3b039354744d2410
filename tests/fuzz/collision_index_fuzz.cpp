// A mesh's collision index on arbitrary meshes and sweeps: every sweep
// through the index must end bit for bit as the sweep of the whole mesh
// does, leave the packet at rest, and test no more triangles than it.
//
// Input: a mode byte (bit 0: corners as raw floats, else as 16-bit values in
// half units, which meet the sweeps far more often), a heading byte, a radii
// byte, a vertex count byte, the corners, a 16-bit triangle count (at most
// 2048), three vertex bytes per triangle (taken modulo the vertex count),
// then sweeps of six 16-bit values (centre and move, half units) with a
// translation of three more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/MathUtils.h"
#include "graphics/VertexFormats.h"
#include "models/Collision.h"
#include "models/CollisionIndex.h"
#include "tests/support/CollisionSupport.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool has(size_t n) const { return size - at >= n; }
    uint8_t byte() { return has(1) ? data[at++] : 0; }
    int16_t i16() {
        const uint8_t lo = byte();
        return static_cast<int16_t>(lo | (byte() << 8));
    }
    float f32() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint8_t mode = in.byte();
    const int heading = in.byte() % 16 - 8;
    const Vector3 radii[4] = {testsupport::PLAYER_RADIUS, Vector3(50, 50, 50), Vector3(20, 90, 30),
                              Vector3(1, 1, 1)};
    const Vector3 radius = radii[in.byte() % 4];
    const int vertexCount = 1 + in.byte() % 64;
    std::vector<NormalVertex> vertices;
    for (int i = 0; i < vertexCount; ++i) {
        float p[3];
        for (float& f : p)
            f = (mode & 1) ? in.f32() : 0.5f * in.i16();
        vertices.push_back(NormalVertex{p[0], p[1], p[2], 0, 1, 0, 0, 0});
    }
    const int triangles = static_cast<uint16_t>(in.i16()) % 2049;
    std::vector<u16> indices;
    for (int i = 0; i < 3 * triangles; ++i)
        indices.push_back(static_cast<u16>(in.byte() % vertexCount));
    const u8* bytes = reinterpret_cast<const u8*>(vertices.data());

    CollisionIndex index;
    index.build(bytes, indices.data(), static_cast<u16>(triangles));
    check(index.triangleCount() == static_cast<u32>(triangles));

    for (int sweeps = 0; sweeps < 16 && in.has(18); ++sweeps) {
        Vector3 v[3];
        for (Vector3& w : v) {
            const float x = 0.5f * in.i16();
            const float y = 0.5f * in.i16();
            w = Vector3(x, y, 0.5f * in.i16());
        }
        Matrix rotation;
        rotation.makeRotationY(static_cast<float>(heading) * PI / 4.0f);
        Matrix translation;
        translation.makeTranslation(v[2]);
        const Matrix world = rotation * translation;
        CollisionPacket whole = testsupport::sweepPacket(v[0], v[1], radius);
        CollisionPacket indexed = whole;

        const u64 before = trianglesTested();
        const bool indexedImproved = index.sweep(indexed, world, bytes, indices.data());
        const u64 indexedTests = trianglesTested() - before;
        whole.transform = world;
        whole.pointsInWorldSpace = 0;
        const bool wholeImproved = checkTriangles(&whole, bytes, indices.data(), static_cast<u16>(triangles));
        const u64 wholeTests = trianglesTested() - before - indexedTests;

        check(indexedImproved == wholeImproved);
        check(testsupport::sameSweepEnd(indexed, whole));
        check(indexed.pointsInWorldSpace == 1 && indexed.transform == Matrix());
        check(indexedTests <= wholeTests);
    }
    return 0;
}
