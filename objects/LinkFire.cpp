#include "objects/LinkFire.h"

#include <cstdint>
#include <memory>

#include "core/HashTable.h"
#include "core/Log.h"
#include "objects/ZOLTObject.h"

namespace {

// The fire running; everything runs on the one thread.
struct FireState {
    int open = 0;           // fires admitted and not closed, the one at the top included
    u32 link = 0;           // of the fire at the top
    u32 tooDeep = 0;        // nested fires refused for their depth
    bool spentHere = false; // the frame's budget ran out in this fire
};

FireState running;

// The budget that every fire of the frame draws on.
struct FrameBudget {
    u32 work = 0;
    bool spent = false;
};

FrameBudget frame;

// The same warning of a trap's action for every pass of a fire.
LogRepeats actionWarnings("Trap - warnings of one fire");

// The objects that the walks under way have given the link: each walk's run
// after the runs of the walks it is nested in. One array for all of them, so
// that a walk allocates nothing once it has grown.
Array<ZOLTObject*> visitedByWalks;

using VisitedSet = HashTable<uintptr_t, bool>;

uintptr_t keyOf(const ZOLTObject* object) {
    return reinterpret_cast<uintptr_t>(object);
}

// Ends a walk's run of visited objects, also when a trigger throws.
struct WalkRun {
    int base = visitedByWalks.count;
    std::unique_ptr<VisitedSet> seen; // made when the list first changes under the walk
    ~WalkRun() { visitedByWalks.count = base; }
    bool visited(const ZOLTObject* object) const { return seen->contains(keyOf(object)); }
    void makeSeen() {
        seen = std::make_unique<VisitedSet>();
        for (int k = base; k < visitedByWalks.count; ++k)
            seen->insert(keyOf(visitedByWalks[k]), true);
    }
};

// Where a walk goes on after list[i] was given the link and objects at or
// before i left the list meanwhile. Objects only leave a list (the later
// ones moving down, in order) or join it at its end, so the visited objects
// still in it lead it: the walk goes on after the last of them.
int walkOn(const Array<ZOLTObject*>& list, int i, const WalkRun& run) {
    int j = i < list.count - 1 ? i : list.count - 1;
    while (j >= 0 && !run.visited(list[j]))
        --j;
    return j + 1;
}

} // namespace

LinkFire::LinkFire(u32 link) {
    if (running.open == 0)
        running = FireState{0, link, 0, false};
    if (frame.spent)
        return;
    if (running.open > MAX_NESTED_FIRES) {
        ++running.tooDeep;
        return;
    }
    ++running.open;
    admitted_ = true;
}

LinkFire::~LinkFire() {
    if (!admitted_ || --running.open > 0)
        return;
    actionWarnings.flush();
    if (running.tooDeep > 0 && !running.spentHere)
        logLine("WARNING: Map::fireLink - links nested deeper than %i in the fire of link %u: %u not fired",
                MAX_NESTED_FIRES, running.link, running.tooDeep);
}

void LinkFire::newFrame() {
    frame = FrameBudget{};
}

bool LinkFire::charge(u32 units) {
    if (frame.spent)
        return false;
    if (units <= FRAME_WORK - frame.work) {
        frame.work += units;
        return true;
    }
    frame.work = FRAME_WORK;
    frame.spent = true;
    running.spentHere = running.open > 0;
    logLine(
        "WARNING: Map::fireLink - the fires of this frame did %u units of work, their budget, by the fire "
        "of link %u; the rest of this frame's fires are dropped",
        FRAME_WORK, running.link);
    return false;
}

u32 LinkFire::frameWork() {
    return frame.work;
}

bool LinkFire::admitActionWarning() {
    return actionWarnings.admit();
}

void LinkFire::passOn(Array<ZOLTObject*>& list, u32 link, bool force) {
    WalkRun run;
    for (int i = 0; i < list.count;) {
        if (run.seen && run.visited(list[i])) {
            ++i; // visited already, and back in the list
            continue;
        }
        if (!LinkFire::charge(1))
            return;
        ZOLTObject* object = list[i];
        visitedByWalks.add(object);
        if (run.seen)
            run.seen->insert(keyOf(object), true);
        object->trigger(link, force);
        if (i < list.count && list[i] == object) {
            ++i; // nothing before it left: the next one is unvisited
            continue;
        }
        if (!run.seen)
            run.makeSeen();
        i = walkOn(list, i, run);
    }
}
