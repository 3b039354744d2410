// The frame's own work on a level at the format's limits: 32,767 objects at
// the top, 32,700 of them move triggers where the player stands, and a
// chain of 64 set-variable traps, each step a fire of the whole level.
//
// Per frame: wall time, the units of link work charged to the frame's
// budget (units) and what a unit costs (per_unit, the frame's whole time
// over its units), the objects given a link (given), the move triggers
// fired (fired), the steps of the chain reached (steps), and the triggers
// the update looked at.
#include <benchmark/benchmark.h>

#include "core/Config.h"
#include "objects/LinkFire.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "objects/ZOLTObject.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/World.h"

namespace {

constexpr int LEVEL_OBJECTS = 32767;
constexpr int MOVE_TRIGGERS = 32700;
constexpr int CHAIN_STEPS = 64;
constexpr u32 CHAIN_LINK = 1;
constexpr u32 UNUSED_LINK = 9999; // the move triggers' target: no trap holds it

Trigger* newTrigger(int kind, u32 target) {
    Trigger* t = static_cast<Trigger*>(ZOLTObject::createByType(OBJECT_TRIGGER));
    t->kind = kind;
    t->targetLink = target;
    return t;
}

// The level, made current once; the player stands on the move triggers.
Map* level() {
    static Map* map = [] {
        globalConfig = new Config();
        globalConfig->setDefaults();
        globalConfig->gameMode = true;
        Map* m = new Map();
        World* world = World::instance();
        world->maps.add(m);
        world->currentMap = m;
        for (int i = 0; i < MOVE_TRIGGERS; ++i)
            m->addObject(newTrigger(TRIGGER_MOVE, UNUSED_LINK));
        const int fillers = LEVEL_OBJECTS - MOVE_TRIGGERS - CHAIN_STEPS - 1;
        for (int i = 0; i < fillers; ++i)
            m->addObject(ZOLTObject::createByType(OBJECT_SCENERY));
        for (int k = 0; k < CHAIN_STEPS; ++k) {
            Trap* trap = static_cast<Trap*>(ZOLTObject::createByType(OBJECT_TRAP));
            trap->linkId = CHAIN_LINK + k;
            trap->trapType = TRAP_SET_VARIABLE;
            trap->args[0] = 1;
            trap->args[1] = static_cast<i16>(1 + k);
            trap->addChild(newTrigger(TRIGGER_USE, CHAIN_LINK + k + 1), true);
            m->addObject(trap);
        }
        Trap* end = static_cast<Trap*>(ZOLTObject::createByType(OBJECT_TRAP));
        end->linkId = CHAIN_LINK + CHAIN_STEPS;
        end->trapType = TRAP_TEXT;
        end->strings[0] = "The chain has reached its end.";
        m->addObject(end);
        Player::instance()->feet = m->objects[0]->worldPosition();
        return m;
    }();
    return map;
}

// As when the player has stood there a while: every move trigger listed.
void listEveryTrigger(Map* map) {
    map->activeTriggers.count = 0;
    for (int i = 0; i < map->objects.count; ++i)
        if (map->objects[i]->type == OBJECT_TRIGGER) {
            static_cast<Trigger*>(map->objects[i])->inReach = true;
            map->activeTriggers.add(map->objects[i]);
        }
}

void unitCounters(benchmark::State& state, double units, double given) {
    state.counters["units"] = benchmark::Counter(units, benchmark::Counter::kAvgIterations);
    // Seconds a unit: shown in ns.
    state.counters["per_unit"] =
        benchmark::Counter(units, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["given"] = benchmark::Counter(given, benchmark::Counter::kAvgIterations);
}

// The player stands among 32,700 listed move triggers: the update's checks.
void BM_StandingAmongMoveTriggers(benchmark::State& state) {
    Map* map = level();
    listEveryTrigger(map);
    for (auto _ : state) {
        LinkFire::newFrame();
        map->update();
    }
    state.counters["trigger_checks"] = map->triggerChecks;
}
BENCHMARK(BM_StandingAmongMoveTriggers)->Unit(benchmark::kMillisecond);

// The frame of the 64-step chain, each step a fire of the whole level,
// with the player among the listed move triggers: all of it in one frame.
void BM_FrameOfTheChain(benchmark::State& state) {
    Map* map = level();
    listEveryTrigger(map);
    Player* player = Player::instance();
    double units = 0, given = 0, steps = 0;
    for (auto _ : state) {
        for (int k = 0; k < CHAIN_STEPS; ++k)
            player->variables[1 + k] = 0;
        LinkFire::newFrame();
        World::instance()->fireLink(CHAIN_LINK);
        map->update();
        units += LinkFire::frameWork();
        given += LinkFire::objectsGivenLinksThisFrame();
        for (int k = 0; k < CHAIN_STEPS; ++k)
            steps += player->variables[1 + k];
        if (LinkFire::waiting() > 0)
            state.SkipWithError("the chain did not end in its frame");
    }
    unitCounters(state, units, given);
    state.counters["steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameOfTheChain)->Unit(benchmark::kMillisecond);

// The player arrives among the 32,700 move triggers.
void leaveTriggers(Map* map) {
    for (int i = 0; i < map->activeTriggers.count; ++i)
        static_cast<Trigger*>(map->activeTriggers[i])->inReach = false;
    map->activeTriggers.count = 0;
    LinkFire::forget(map);
}

// The frame the player arrives among the 32,700 move triggers: each fires
// its link, which no trap holds, and writes its line; the frame spends one
// budget and leaves the rest of the triggers to the frames after.
void BM_ArrivingAmongMoveTriggers(benchmark::State& state) {
    Map* map = level();
    double units = 0, given = 0;
    for (auto _ : state) {
        state.PauseTiming();
        leaveTriggers(map);
        state.ResumeTiming();
        LinkFire::newFrame();
        map->update();
        units += LinkFire::frameWork();
        given += LinkFire::objectsGivenLinksThisFrame();
    }
    unitCounters(state, units, given);
    state.counters["fired"] = map->activeTriggers.count;
}
BENCHMARK(BM_ArrivingAmongMoveTriggers)->Unit(benchmark::kMillisecond);

// The frames from the player's arrival among the move triggers until every
// one has fired: how many (frames) and what each costs (per_frame).
void BM_ArrivingUntilEveryTriggerFired(benchmark::State& state) {
    Map* map = level();
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        leaveTriggers(map);
        state.ResumeTiming();
        // Far more frames than the triggers need: a fault that fired none.
        int these = 0;
        do {
            LinkFire::newFrame();
            map->update();
            ++these;
        } while (map->activeTriggers.count < MOVE_TRIGGERS && these < 1000);
        frames += these;
        if (map->activeTriggers.count < MOVE_TRIGGERS) {
            state.SkipWithError("the move triggers did not all fire");
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["fired"] = map->activeTriggers.count;
}
BENCHMARK(BM_ArrivingUntilEveryTriggerFired)->Unit(benchmark::kMillisecond);

// A chain without end on a small level of its own: a set-variable trap
// whose three triggers fire its own link. Every frame spends one budget on
// it, mostly on the trap's actions (their messages) rather than on walks,
// which give the link to the trap alone.
void BM_FrameOfAChainWithoutEnd(benchmark::State& state) {
    static Map* small = [] {
        level();
        Map* m = new Map();
        World::instance()->maps.add(m);
        m->addObject(ZOLTObject::createByType(OBJECT_SCENERY));
        Trap* trap = static_cast<Trap*>(ZOLTObject::createByType(OBJECT_TRAP));
        trap->linkId = 30;
        trap->trapType = TRAP_SET_VARIABLE;
        trap->args[0] = 1;
        trap->args[1] = 9;
        for (int i = 0; i < 3; ++i)
            trap->addChild(newTrigger(TRIGGER_USE, 30), true);
        m->addObject(trap);
        return m;
    }();
    World* world = World::instance();
    Map* before = world->currentMap;
    world->currentMap = small;
    LinkFire::newFrame();
    world->fireLink(30);
    double units = 0, given = 0;
    for (auto _ : state) {
        LinkFire::newFrame();
        units += LinkFire::frameWork();
        given += LinkFire::objectsGivenLinksThisFrame();
    }
    unitCounters(state, units, given);
    LinkFire::forget(small);
    LinkFire::newFrame();
    world->currentMap = before;
}
BENCHMARK(BM_FrameOfAChainWithoutEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
