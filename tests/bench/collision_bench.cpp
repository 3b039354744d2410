// Cost of the narrow phase: one sweep of the player's ellipsoid against the
// geometry a step sees (a 3 x 3 window of room tiles), and against a dense
// mesh where nearly every triangle reaches the quadratic solves.
#include <benchmark/benchmark.h>

#include <vector>

#include "CollisionSupport.h"
#include "graphics/VertexFormats.h"
#include "models/Collision.h"

namespace {

using testsupport::sweepPacket;

constexpr float TILE = 375.0f;
constexpr float CEILING = 1000.0f;

struct MeshData {
    std::vector<NormalVertex> vertices;
    std::vector<u16> indices;

    void quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        u16 base = static_cast<u16>(vertices.size());
        for (const Vector3& p : {a, b, c, d})
            vertices.push_back(NormalVertex{p.x, p.y, p.z, 0, 1, 0, 0, 0});
        for (u16 i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<u16>(base + i));
    }
};

// Floor, ceiling and four walls per tile, as closed rooms would have them.
std::vector<MeshData> roomTiles() {
    std::vector<MeshData> tiles;
    for (int tz = 0; tz < 3; ++tz)
        for (int tx = 0; tx < 3; ++tx) {
            MeshData m;
            float x0 = tx * TILE, x1 = x0 + TILE, z0 = tz * TILE, z1 = z0 + TILE;
            m.quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0});
            m.quad({x0, CEILING, z0}, {x1, CEILING, z0}, {x1, CEILING, z1}, {x0, CEILING, z1});
            m.quad({x0, 0, z0}, {x1, 0, z0}, {x1, CEILING, z0}, {x0, CEILING, z0});
            m.quad({x1, 0, z1}, {x0, 0, z1}, {x0, CEILING, z1}, {x1, CEILING, z1});
            m.quad({x0, 0, z1}, {x0, 0, z0}, {x0, CEILING, z0}, {x0, CEILING, z1});
            m.quad({x1, 0, z0}, {x1, 0, z1}, {x1, CEILING, z1}, {x1, CEILING, z0});
            tiles.push_back(m);
        }
    return tiles;
}

// A bumpy floor of small triangles right under the sphere.
MeshData denseFloor(int cells) {
    MeshData m;
    float size = 20.0f;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            float x0 = 500 + x * size, z0 = 500 + z * size;
            float bump = ((x + z) & 1) ? 3.0f : 0.0f;
            m.quad({x0, bump, z0}, {x0, 0, z0 + size}, {x0 + size, bump, z0 + size}, {x0 + size, 0, z0});
        }
    return m;
}

void BM_SweepRoomWindow(benchmark::State& state) {
    std::vector<MeshData> tiles = roomTiles();
    // Walking diagonally through the middle tile with the feet near the floor.
    CollisionPacket start = sweepPacket({TILE * 1.5f, 115, TILE * 1.5f}, {20, -5, 20});
    int hits = 0;
    for (auto _ : state) {
        CollisionPacket packet = start;
        for (const MeshData& m : tiles)
            checkTriangles(&packet, m.vertices.data(), m.indices.data(),
                           static_cast<u16>(m.indices.size() / 3));
        hits += packet.foundCollision;
        benchmark::DoNotOptimize(packet.nearestDistance);
    }
    state.counters["hit"] = hits > 0 ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * 9 * 12);
}
BENCHMARK(BM_SweepRoomWindow);

void BM_SweepDenseMesh(benchmark::State& state) {
    MeshData m = denseFloor(static_cast<int>(state.range(0)));
    float mid = 500 + state.range(0) * 10.0f;
    CollisionPacket start = sweepPacket({mid, 112, mid}, {10, -8, 15});
    for (auto _ : state) {
        CollisionPacket packet = start;
        checkTriangles(&packet, m.vertices.data(), m.indices.data(), static_cast<u16>(m.indices.size() / 3));
        benchmark::DoNotOptimize(packet.nearestDistance);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.indices.size() / 3));
}
BENCHMARK(BM_SweepDenseMesh)->Arg(8)->Arg(32);

} // namespace

BENCHMARK_MAIN();
