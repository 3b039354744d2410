// The world on the full-size module: loading every level with its geometry
// against a baseline that only reads the same files and writes as many
// vertices; activating one level (its batches on the headless device); one
// player step's collision against the map; one pick.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "CollisionSupport.h"
#include "WorldTeardown.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Stream.h"
#include "graphics/Dx9Driver.h"
#include "models/Collision.h"
#include "objects/LinkFire.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "objects/ZOLTObject.h"
#include "shell/Camera.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/World.h"

// Every allocation of the process is counted, so a load can report how many
// blocks it asked for. (The compiler cannot see that these replace the global
// pair and would warn about free on memory from new.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
std::atomic<long> allocationCount{0};

void* operator new(size_t bytes) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes) {
    return operator new(bytes);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// What the full-size module's nine levels build; the repeated baseline checks
// it against the loaded world, so the fresh-process baseline can use it
// without loading anything first.
const int FULL_MODULE_VERTICES = 429480;

long minorFaults() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Heap in use: the arena plus blocks the C library mapped on their own.
double heapMegabytes() {
    struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Faults, allocations and heap growth of the timed part of one run.
struct LoadCost {
    long faults0 = minorFaults();
    long allocations0 = allocationCount.load();
    double heap0 = heapMegabytes();
    void report(benchmark::State& state) const {
        state.counters["faults"] = static_cast<double>(minorFaults() - faults0);
        state.counters["allocs"] = static_cast<double>(allocationCount.load() - allocations0);
        state.counters["heapMB"] = heapMegabytes() - heap0;
    }
};

void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ZOLT_HEADLESS", "1", 1);
    globalConfig = new Config();
    globalConfig->setDefaults();
    globalConfig->basePath = std::string(ZOLT_BINARY_DIR) + "/bench/";
    globalConfig->dataPath = std::string(ZOLT_BINARY_DIR) + "/fullmodule";
    globalConfig->fullscreen = false;
    globalConfig->screenWidth = 640;
    globalConfig->screenHeight = 400;
    globalConfig->vsync = false;
    globalConfig->hardwareCursor = false;
    // The file database is built before the world loads, as at start-up.
    FileDatabase::instance();
}

// The levels that loaded: a level past its budget stays a null entry.
int loadedLevels(World* w) {
    int n = 0;
    for (int m = 0; m < w->maps.count; ++m)
        n += w->maps[m] != nullptr;
    return n;
}

// The loaded world, kept for the benchmarks that need one.
World* loadedWorld() {
    setUpOnce();
    World* w = World::instance();
    if (w->maps.count == 0)
        w->load();
    if (loadedLevels(w) != 9)
        std::abort();
    return w;
}

int totalVertices(World* w) {
    int n = 0;
    for (int m = 0; m < w->maps.count; ++m) {
        Map* map = w->maps[m];
        for (int t = 0; map && t < map->width * map->height; ++t)
            for (int p = 0; p < map->tileAt(t)->pieces.count; ++p)
                n += map->tileAt(t)->pieces[p]->vertexCount;
    }
    return n;
}

// A 48-bit digest of every piece of every level (kind, material, wrap flags,
// vertex and index bytes) and every door anchor, so that two builds can show
// they make the same geometry bit for bit.
double geometryDigest(World* w) {
    u64 h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const u8* b = static_cast<const u8*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int m = 0; m < w->maps.count; ++m) {
        Map* map = w->maps[m];
        for (int t = 0; map && t < map->width * map->height; ++t) {
            Tile* tile = map->tileAt(t);
            mix(&tile->doorAnchor, sizeof(Vector3));
            for (int p = 0; p < tile->pieces.count; ++p) {
                const MeshPiece* piece = tile->pieces[p];
                const int head[4] = {piece->kind, piece->material, piece->tileU, piece->tileV};
                mix(head, sizeof head);
                mix(piece->vertices, sizeof(NormalVertex) * piece->vertexCount);
                mix(piece->indices, sizeof(u16) * piece->indexCount);
            }
        }
    }
    return static_cast<double>(h & ((1ull << 48) - 1));
}

// The load as the program makes it: once, into the process's fresh heap.
// (Repeated runs after the first start from the world the previous run left.)
void BM_WorldLoadFirst(benchmark::State& state) {
    setUpOnce();
    LoadCost cost;
    for (auto _ : state) {
        if (World::instance()->maps.count > 0) {
            state.PauseTiming();
            testsupport::unloadWorld();
            state.ResumeTiming();
        }
        World::instance()->load();
        benchmark::DoNotOptimize(World::instance()->maps.count);
    }
    state.counters["levels"] = loadedLevels(World::instance());
    cost.report(state);
}
BENCHMARK(BM_WorldLoadFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

// Loading again and again, each time into the heap the previous world left.
void BM_WorldLoad(benchmark::State& state) {
    setUpOnce();
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::unloadWorld();
        state.ResumeTiming();
        World::instance()->load();
        benchmark::DoNotOptimize(World::instance()->maps.count);
    }
    state.counters["levels"] = loadedLevels(World::instance());
    state.counters["vertices"] = totalVertices(World::instance());
    state.counters["digest"] = geometryDigest(World::instance());
}
BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond);

// The floor under the load: the same files read into memory and the same
// number of vertices written into a buffer.
void baselineOnce(const std::vector<std::string>& files, int vertices) {
    u32 bytes = 0;
    for (const std::string& f : files) {
        FileInStream s(f);
        bytes += s.getSize();
    }
    NormalVertex* out = new NormalVertex[vertices];
    for (int i = 0; i < vertices; ++i)
        out[i] = {static_cast<float>(i), 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f};
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(bytes);
    delete[] out;
}

// The level files as levels.dat lists them, read without the world.
std::vector<std::string> moduleFiles() {
    std::vector<std::string> files = {"materials.dat", "levels.dat", "itemqualities.dat"};
    FileInStream list("levels.dat");
    const int count = list.readInt();
    for (int i = 0; i < count && i < 256; ++i)
        files.push_back(list.readString());
    return files;
}

// The baseline as the first thing a fresh process does, to set against
// BM_WorldLoadFirst run alone in a process of its own.
void BM_WorldLoadBaselineFirst(benchmark::State& state) {
    setUpOnce();
    const std::vector<std::string> files = moduleFiles();
    LoadCost cost;
    for (auto _ : state)
        baselineOnce(files, FULL_MODULE_VERTICES);
    cost.report(state);
}
BENCHMARK(BM_WorldLoadBaselineFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WorldLoadBaseline(benchmark::State& state) {
    World* w = loadedWorld();
    const int vertices = totalVertices(w);
    if (vertices != FULL_MODULE_VERTICES) {
        state.SkipWithError(
            "the full-size module no longer builds the vertex count the first-run baseline writes");
        return;
    }
    const std::vector<std::string> files = moduleFiles();
    for (auto _ : state)
        baselineOnce(files, vertices);
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_WorldLoadBaseline)->Unit(benchmark::kMillisecond);

void BM_MapActivate(benchmark::State& state) {
    World* w = loadedWorld();
    static Dx9Driver* driver = nullptr;
    if (!driver) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "World Bench";
        RegisterClassA(&wc);
        HWND window =
            CreateWindowExA(0, "World Bench", "bench", 0, 0, 0, 640, 400, nullptr, nullptr, nullptr, nullptr);
        driver = new Dx9Driver();
        globalGfxDriver = driver;
        if (!driver->init(nullptr, window))
            std::abort();
    }
    Map* map = w->maps[0];
    for (auto _ : state) {
        map->activate();
        benchmark::DoNotOptimize(map->batchCount);
        state.PauseTiming();
        map->deactivate();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapActivate)->Unit(benchmark::kMillisecond);

// An open tile whose neighbours are all open: a place to stand in.
Vector3 openSpot(Map* map) {
    for (int y = 1; y + 1 < map->height; ++y)
        for (int x = 1; x + 1 < map->width; ++x) {
            bool open = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    open = open && map->getTile(x + dx, y + dy)->type == 1;
            if (open)
                return Vector3(x * 375.0f + 187.5f, map->getTile(x, y)->corners[0].y, y * 375.0f + 187.5f);
        }
    std::abort();
}

// One movement step as the player makes it: a sweep along the move and one
// along gravity (the slide adds at most a few more), each against the tiles
// around the ellipsoid and every object of the level.
void sweepOnce(Map* map, const Vector3& centre, const Vector3& move) {
    CollisionPacket p = testsupport::sweepPacket(centre, move);
    map->collide(p);
    benchmark::DoNotOptimize(p.nearestDistance);
}

void BM_CollisionStep(benchmark::State& state) {
    World* w = loadedWorld();
    Map* map = w->maps[0];
    const Vector3 feet = openSpot(map);
    const Vector3 centre = feet + Vector3(0.0f, 110.0f, 0.0f);
    for (auto _ : state) {
        sweepOnce(map, centre, Vector3(46.0f, 0.0f, 12.0f));
        sweepOnce(map, centre + Vector3(46.0f, 0.0f, 12.0f), Vector3(0.0f, -5.0f, 0.0f));
    }
}
BENCHMARK(BM_CollisionStep)->Unit(benchmark::kMicrosecond);

void BM_Pick(benchmark::State& state) {
    World* w = loadedWorld();
    Map* map = w->maps[0];
    const Vector3 eye = openSpot(map) + Vector3(0.0f, 190.0f, 0.0f);
    static Camera camera(1.4835298f, 20000);
    camera.lookAt(eye, eye + Vector3(1.0f, -0.2f, 0.7f), Vector3(0.0f, 1.0f, 0.0f));
    globalCurrentCamera = &camera;
    for (auto _ : state) {
        PickQuery q;
        q.start = eye;
        q.end = eye + Vector3(8192.0f, -1638.0f, 5734.0f);
        q.update();
        q.clearHit();
        map->pick(q);
        benchmark::DoNotOptimize(q.hasHit);
    }
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

// The open spot of the first level, its tile and the 3 x 3 square round it,
// with count door frames put on each tile of the square; all of it as the
// load built it again when this goes.
struct RebuiltSquare {
    explicit RebuiltSquare(int count) {
        map = loadedWorld()->maps[0];
        const Vector3 spot = openSpot(map);
        x = static_cast<int>(spot.x / 375.0f);
        y = static_cast<int>(spot.z / 375.0f);
        tile = map->getTile(x, y);
        height = tile->floorHeight;
        for (int cy = y - 1; cy <= y + 1; ++cy)
            for (int cx = x - 1; cx <= x + 1; ++cx) {
                Tile* t = map->getTile(cx, cy);
                had.push_back(t->decorations.count);
                for (int i = 0; i < count; ++i) {
                    Decoration d;
                    d.p1 = static_cast<i16>(2 * (i % 4));
                    d.p2 = d.p4 = static_cast<i16>(1 + i % 6);
                    t->decorations.add(d);
                }
            }
    }
    ~RebuiltSquare() {
        int k = 0;
        for (int cy = y - 1; cy <= y + 1; ++cy)
            for (int cx = x - 1; cx <= x + 1; ++cx)
                map->getTile(cx, cy)->decorations.count = had[k++];
        tile->floorHeight = height;
        rebuild();
    }
    RebuiltSquare(const RebuiltSquare&) = delete;
    RebuiltSquare& operator=(const RebuiltSquare&) = delete;
    void rebuild() { map->rebuildArea(static_cast<u8>(x), static_cast<u8>(y), 1); }

    Map* map;
    int x, y;
    Tile* tile;
    u8 height;
    std::vector<int> had;
};

// A floor-cycle trap's step: a tile one floor step higher (cycling through
// eight) and the 3 x 3 tiles round it rebuilt, into the rooms the first
// rebuild took.
void BM_RebuildSquare(benchmark::State& state) {
    RebuiltSquare square(0);
    for (auto _ : state) {
        square.tile->floorHeight = static_cast<u8>(square.tile->floorHeight % 8 + 1);
        square.rebuild();
        benchmark::DoNotOptimize(square.tile->pieces.count);
    }
    state.counters["roomBytes"] = static_cast<double>(square.map->rebuildRoomBytes());
}
BENCHMARK(BM_RebuildSquare)->Unit(benchmark::kMicrosecond);

// The same square with door frames on each of its tiles (the count is the
// benchmark's argument), as a level may give a tile up to 255 decorations:
// what a frame costs over a plain tile is what a rebuild charges for it.
void BM_RebuildDoorFrames(benchmark::State& state) {
    RebuiltSquare square(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        square.rebuild();
        benchmark::DoNotOptimize(square.tile->pieces.count);
    }
    state.counters["decorations"] = 9.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_RebuildDoorFrames)->Arg(0)->Arg(16)->Arg(255)->Unit(benchmark::kMicrosecond);

// A chain without end on the square: a set-variable trap whose three
// triggers fire its own link, and whose floor-cycle child rebuilds the
// square at every step. The argument is the door frames on each tile of the
// square. Per frame: its time and the units of link work charged to its
// budget (units).
void BM_FrameOfFloorCyclesWithoutEnd(benchmark::State& state) {
    RebuiltSquare square(static_cast<int>(state.range(0)));
    World* w = loadedWorld();
    Map* map = square.map;
    // A set-variable trap that hands its link to a floor-cycle trap and to
    // three triggers of its own link.
    Trap* trap = static_cast<Trap*>(ZOLTObject::createByType(OBJECT_TRAP));
    trap->linkId = 31000;
    trap->trapType = TRAP_SET_VARIABLE;
    trap->args[0] = 1;
    trap->args[1] = 9;
    Trap* cycle = static_cast<Trap*>(ZOLTObject::createByType(OBJECT_TRAP));
    cycle->trapType = TRAP_DO;
    cycle->args[0] = DO_TRAP_FLOOR_CYCLE;
    cycle->tileX = static_cast<i16>(square.x);
    cycle->tileY = static_cast<i16>(square.y);
    trap->addChild(cycle, true);
    for (int i = 0; i < 3; ++i) {
        Trigger* t = static_cast<Trigger*>(ZOLTObject::createByType(OBJECT_TRIGGER));
        t->kind = TRIGGER_USE;
        t->targetLink = trap->linkId;
        trap->addChild(t, true);
    }
    Map* before = w->currentMap;
    w->currentMap = map;
    map->addObject(trap);
    LinkFire::newFrame();
    w->fireLink(trap->linkId);
    double units = 0;
    for (auto _ : state) {
        LinkFire::newFrame();
        units += LinkFire::frameWork();
    }
    state.counters["units"] = benchmark::Counter(units, benchmark::Counter::kAvgIterations);
    LinkFire::forget(map);
    LinkFire::newFrame();
    map->removeObject(trap);
    delete trap;
    w->currentMap = before;
}
BENCHMARK(BM_FrameOfFloorCyclesWithoutEnd)->Arg(0)->Arg(255)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
