// One frame of the game as the main loop makes it (application update, the
// frame with the 3-D view, the interface and the window manager, present) at
// 1024 x 768, headless: the demo module's start view and the busiest view of
// the full-size module, each in game mode and in fly mode.
//
// Per frame: wall time; the CPU time of the whole process (the software
// rasteriser's threads included); the engine's own time (the frame's wall time less the
// time spent inside the Direct3D 9 face, which is the OpenGL driver's work
// and the face's own); draw calls, triangles, texture changes and the state
// calls sent to the device (render, sampler and texture-stage states,
// textures, transforms, viewport, material, lights, streams, shaders).
//
// The world is a singleton, so each module runs in a child process of its
// own; the benchmarks of both print one after the other.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif
#include <unistd.h>

#include <windows.h>
// The window kit's event of this name, not the console mouse flag.
#undef DOUBLE_CLICK

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "zolt_platform/d3d9_testing.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "frontend/Application.h"
#include "frontend/FrontEnd.h"
#include "frontend/GameKeys.h"
#include "graphics/GfxDriver.h"
#include "objects/ZOLTObject.h"
#include "overlay/FontManager.h"
#include "overlay/WindowManager.h"
#include "program/RunEngine.h"
#include "program/WinMain.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"
#include "world/WorldUnits.h"

namespace {

const int WIDTH = 1024;
const int HEIGHT = 768;

// The program's folder of this process: the log goes there.
std::string scratchFolder;

// Start-up as the program makes it, on the given module; the program's
// folder is a scratch folder, so no settings file of an earlier run moves the
// player.
void startGame(const std::string& module) {
    static char scratch[] = "/tmp/zolt_bench_frame_XXXXXX";
    if (!mkdtemp(scratch) || chdir(scratch) != 0)
        std::abort();
    scratchFolder = scratch;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ZOLT_HEADLESS", "1", 1);
    createMainWindow(nullptr);
    EngineStart start;
    start.settings = [&module](Config& config) {
        config.basePath = scratchFolder + "/";
        config.dataPath = std::string(ZOLT_BINARY_DIR) + module;
        config.fullscreen = false;
        config.screenWidth = WIDTH;
        config.screenHeight = HEIGHT;
        config.vsync = false;
    };
    if (!startEngine(start))
        std::abort();
    // The demo's splash plays from start-up; a click ends it, as a player's would.
    if (FrontEnd::instance()->mode == MODE_CUTSCENE)
        FrontEnd::instance()->onFirstButton(true);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

struct View {
    int level = 0;
    Vector3 feet;
    Vector3 look;
};

// Fly mode aims the camera by the mouse: yaw from the view's look, level.
void aimFlyCamera(const Vector3& look) {
    double mouse[3] = {std::atan2(look.x, -look.z), 0.0, 0.0};
    globalInputDriver->setMousePosition(mouse);
}

// Puts the player at the view in the given mode and runs a few frames so
// that gravity, the camera and the textures of the first frames settle.
void enterView(const View& view, bool game) {
    World* world = World::instance();
    if (world->currentLevel != view.level)
        world->setLevel(view.level);
    Player* player = Player::instance();
    player->setPosition(view.feet);
    player->setLookDirection(view.look);
    Application* app = Application::instance();
    if (app->gameMode != game)
        app->setGameMode(game);
    if (app->gameMode != game)
        std::abort();
    if (!game)
        aimFlyCamera(view.look);
    else {
        // The pointer rests over the middle of the 3-D view.
        double mouse[3] = {WIDTH * 0.5, HEIGHT * 0.4, 0.0};
        globalInputDriver->setMousePosition(mouse);
    }
    player->activateCamera();
    for (int i = 0; i < 10; ++i)
        runFrame();
}

const char* const STATE_CALLS[] = {
    "SetRenderState",  "SetSamplerState", "SetTextureStageState", "SetTexture",
    "SetTransform",    "SetViewport",     "SetMaterial",          "SetLight",
    "LightEnable",     "SetFVF",          "SetStreamSource",      "SetIndices",
    "SetVertexShader", "SetPixelShader",  "SetScissorRect",       "SetVertexDeclaration",
};

void runFrames(benchmark::State& state, const View& view, bool game) {
    enterView(view, game);

    // One counted frame: the device calls sent.
    zoltD3d9TestResetSwitches();
    zoltD3d9TestCountCalls(true);
    runFrame();
    zoltD3d9TestCountCalls(false);
    unsigned stateCalls = 0;
    for (const char* name : STATE_CALLS)
        stateCalls += zoltD3d9TestCallCount(name);
    const unsigned draws = zoltD3d9TestCallCount("DrawIndexedPrimitive") +
                           zoltD3d9TestCallCount("DrawIndexedPrimitiveUP") +
                           zoltD3d9TestCallCount("DrawPrimitiveUP") + zoltD3d9TestCallCount("DrawPrimitive");
    zoltD3d9TestResetSwitches();

    zoltD3d9TestTimeCalls(true);
    const double driverAtStart = zoltD3d9TestSecondsInCalls();
    double wall = 0.0;
    timespec cpu0, cpu1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    // Under callgrind --collect-atstart=no only the timed frames count.
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) {
        const double t0 = getTimeSeconds();
        runFrame();
        wall += getTimeSeconds() - t0;
    }
    CALLGRIND_TOGGLE_COLLECT;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double driver = zoltD3d9TestSecondsInCalls() - driverAtStart;
    zoltD3d9TestTimeCalls(false);

    const double frames = static_cast<double>(state.iterations());
    GfxDriver* d = globalGfxDriver;
    state.counters["engine_ms"] = 1000.0 * (wall - driver) / frames;
    state.counters["driver_ms"] = 1000.0 * driver / frames;
    // Every thread of the process: the software rasteriser's threads too.
    state.counters["process_cpu_ms"] =
        1000.0 * ((cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9) / frames;
    state.counters["draws"] = d->drawCallCount;
    state.counters["device_draws"] = draws;
    state.counters["triangles"] = d->triangleCount;
    state.counters["texture_changes"] = d->textureChangeCount;
    state.counters["state_calls"] = stateCalls;
    state.counters["level"] = view.level + 1;
}

// The level with the most triangles (every batch of the current level is
// drawn whatever the camera sees) and in it the open tile with the most
// objects within drawing distance (8000 units), looking toward their middle.
View busiestView() {
    World* world = World::instance();
    View best;
    long bestTriangles = -1;
    for (int m = 0; m < world->maps.count; ++m) {
        Map* map = world->maps[m];
        if (!map || !map->tiles)
            continue;
        long triangles = 0;
        for (int t = 0; t < map->width * map->height; ++t)
            for (MeshPiece* p : map->tiles[t].pieces)
                triangles += p->indexCount / 3;
        if (triangles > bestTriangles) {
            bestTriangles = triangles;
            best.level = m;
        }
    }
    Map* map = world->maps[best.level];
    int bestObjects = -1;
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x) {
            Tile* tile = map->getTile(x, y);
            if (tile->type != TILE_OPEN)
                continue;
            const Vector3 feet((x + 0.5f) * TILE_SIZE, tile->corners[0].y, (y + 0.5f) * TILE_SIZE);
            int nearby = 0;
            Vector3 sum(0.0f, 0.0f, 0.0f);
            for (ZOLTObject* o : map->objects) {
                const Vector3 d = o->worldPosition() - feet;
                if (d.length() < 8000.0f) {
                    ++nearby;
                    sum = sum + d;
                }
            }
            if (nearby > bestObjects) {
                bestObjects = nearby;
                best.feet = feet;
                best.look = Vector3(sum.x, 0.0f, sum.z);
            }
        }
    if (best.look.length() < 1e-3f)
        best.look = Vector3(0.0f, 0.0f, 1.0f);
    best.look.normalize();
    return best;
}

View startView;
View fullView;

void BM_DemoStartGame(benchmark::State& state) {
    runFrames(state, startView, true);
}
void BM_DemoStartFly(benchmark::State& state) {
    runFrames(state, startView, false);
}
void BM_FullBusiestGame(benchmark::State& state) {
    runFrames(state, fullView, true);
}
void BM_FullBusiestFly(benchmark::State& state) {
    runFrames(state, fullView, false);
}

int runModule(int argc, char** argv, bool full) {
    if (!full) {
        startGame("/bin/uw1module");
        // The start view is where Application::init left the player.
        startView.level = World::instance()->currentLevel;
        startView.feet = Player::instance()->feet;
        Player::instance()->lookDirection(&startView.look);
        if (FrontEnd::instance()->mode != MODE_GAME)
            std::abort();
        benchmark::RegisterBenchmark("BM_DemoStartGame", BM_DemoStartGame)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DemoStartFly", BM_DemoStartFly)->Unit(benchmark::kMillisecond);
    } else {
        startGame("/fullmodule");
        fullView = busiestView();
        benchmark::RegisterBenchmark("BM_FullBusiestGame", BM_FullBusiestGame)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FullBusiestFly", BM_FullBusiestFly)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(nullptr);
    std::remove((scratchFolder + "/zolt_log.txt").c_str());
    rmdir(scratchFolder.c_str());
    // The engine's singletons live to the end of the process by design.
    _exit(0);
}

} // namespace

int main(int argc, char** argv) {
    int failures = 0;
    for (bool full : {false, true}) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0)
            runModule(argc, argv, full);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
