// A player's step among 200 pieces of furniture that share one model of
// 21,845 faces, all one triangle repeated, standing around the start: the
// move and the gravity probe each swept and slid as the player does, against
// every piece in list order. Once through each mesh's collision index (its
// repeats dropped, its triangles found by the sweep's box), once the way an
// object without an index sweeps it, every triangle of every piece its box
// reaches. The counter tri_per_step is the triangles the narrow phase tested.
#include <benchmark/benchmark.h>

#include <vector>

#include "CollisionSupport.h"
#include "core/MathUtils.h"
#include "graphics/VertexFormats.h"
#include "models/Collision.h"
#include "models/CollisionIndex.h"

namespace {

constexpr int PIECES = 200;
constexpr int FACES = 21845;

struct SharedModel {
    std::vector<NormalVertex> vertices;
    std::vector<u16> indices;
    CollisionIndex index;
    // Model-space box of the corners, as the mesh keeps it for the reach test.
    Vector3 lo, hi;

    SharedModel() {
        for (int i = 0; i < FACES; ++i) {
            for (const Vector3& p : {Vector3(-60, 0, 0), Vector3(0, 200, 0), Vector3(60, 0, 0)}) {
                indices.push_back(static_cast<u16>(vertices.size() % 65535));
                vertices.push_back(NormalVertex{p.x, p.y, p.z, 0, 0, -1, 0, 0});
            }
        }
        lo = Vector3(-60, 0, 0);
        hi = Vector3(60, 200, 0);
        index.build(reinterpret_cast<const u8*>(vertices.data()), indices.data(), FACES);
    }
};

struct Piece {
    Matrix world;
};

// Around the start tile, a few units apart, turned every way.
std::vector<Piece> placePieces() {
    std::vector<Piece> pieces;
    for (int i = 0; i < PIECES; ++i) {
        Matrix rotation;
        rotation.makeRotationY(static_cast<float>(i % 8) * PI / 4.0f);
        Matrix translation;
        translation.makeTranslation(Vector3(1000.0f + 40.0f * (i % 20), 0.0f, 1000.0f + 40.0f * (i / 20)));
        pieces.push_back({rotation * translation});
    }
    return pieces;
}

// The mesh's box carried into ellipsoid space against the path's, with a
// margin of two radii: what an object tests before sweeping its mesh.
bool mayReach(const CollisionPacket& packet, const Matrix& world, const SharedModel& model) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const Vector3 c =
            world.transformPoint(Vector3((k & 1) ? model.hi.x : model.lo.x, (k & 2) ? model.hi.y : model.lo.y,
                                         (k & 4) ? model.hi.z : model.lo.z));
        const float p[3] = {c.x / packet.radius.x, c.y / packet.radius.y, c.z / packet.radius.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = (k == 0 || p[a] < lo[a]) ? p[a] : lo[a];
            hi[a] = (k == 0 || p[a] > hi[a]) ? p[a] : hi[a];
        }
    }
    const float base[3] = {packet.basePoint.x, packet.basePoint.y, packet.basePoint.z};
    const float move[3] = {packet.velocity.x, packet.velocity.y, packet.velocity.z};
    for (int a = 0; a < 3; ++a) {
        const float end = base[a] + move[a];
        if (hi[a] < (base[a] < end ? base[a] : end) - 2.0f || lo[a] > (base[a] < end ? end : base[a]) + 2.0f)
            return false;
    }
    return true;
}

template <bool Indexed>
void collideAll(CollisionPacket& packet, const std::vector<Piece>& pieces, const SharedModel& model) {
    for (const Piece& piece : pieces) {
        if (!mayReach(packet, piece.world, model))
            continue;
        if (Indexed) {
            model.index.sweep(packet, piece.world, reinterpret_cast<const u8*>(model.vertices.data()),
                              model.indices.data());
        } else {
            packet.transform = piece.world;
            packet.pointsInWorldSpace = 0;
            checkTriangles(&packet, model.vertices.data(), model.indices.data(), FACES);
            packet.transform = Matrix();
            packet.pointsInWorldSpace = 1;
        }
    }
}

// Sweep and slide, at most six sweeps deep, as the player's collide-and-slide.
template <bool Indexed>
Vector3 collideAndSlide(const Vector3& position, const Vector3& velocity, const std::vector<Piece>& pieces,
                        const SharedModel& model) {
    const CollisionPacket packet =
        testsupport::ellipsoidPacket(testsupport::PLAYER_RADIUS, position, velocity);
    return testsupport::slideAlong(
        packet, position, velocity, 6, [&](CollisionPacket& p) { collideAll<Indexed>(p, pieces, model); },
        [](const CollisionPacket&) {});
}

template <bool Indexed> void BM_PlayerStepAmongSharedModels(benchmark::State& state) {
    static SharedModel model;
    static const std::vector<Piece> pieces = placePieces();
    const Vector3 r = testsupport::PLAYER_RADIUS;
    // Walking into the crowd at the start, feet on the ground.
    const Vector3 centre(1010.0f, 110.0f, 990.0f);
    const Vector3 walk(6.0f, 0.0f, 8.0f);
    const Vector3 probe(0.0f, -5.0f, 0.0f);
    const u64 before = trianglesTested();
    for (auto _ : state) {
        const Vector3 p =
            collideAndSlide<Indexed>(Vector3(centre.x / r.x, centre.y / r.y, centre.z / r.z),
                                     Vector3(walk.x / r.x, walk.y / r.y, walk.z / r.z), pieces, model);
        const Vector3 q =
            collideAndSlide<Indexed>(p, Vector3(probe.x / r.x, probe.y / r.y, probe.z / r.z), pieces, model);
        benchmark::DoNotOptimize(q);
    }
    state.counters["tri_per_step"] =
        static_cast<double>(trianglesTested() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayerStepAmongSharedModels<true>)
    ->Name("BM_PlayerStepAmongSharedModels/indexed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayerStepAmongSharedModels<false>)
    ->Name("BM_PlayerStepAmongSharedModels/whole")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_BuildSharedModelIndex(benchmark::State& state) {
    static SharedModel model;
    for (auto _ : state) {
        CollisionIndex index;
        index.build(reinterpret_cast<const u8*>(model.vertices.data()), model.indices.data(), FACES);
        benchmark::DoNotOptimize(index.repeatsDropped());
    }
}
BENCHMARK(BM_BuildSharedModelIndex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
