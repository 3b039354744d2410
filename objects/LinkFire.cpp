#include "objects/LinkFire.h"

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "core/HashTable.h"
#include "core/Log.h"
#include "objects/AnimatedObject.h"
#include "objects/BookObject.h"
#include "objects/CritterObject.h"
#include "objects/DecoObject.h"
#include "objects/DoorObject.h"
#include "objects/FurnitureObject.h"
#include "objects/KeyObject.h"
#include "objects/LockObject.h"
#include "objects/PlaqueObject.h"
#include "objects/SceneryObject.h"
#include "objects/SwitchObject.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "objects/ZOLTObject.h"
#include "world/World.h"

namespace {

using VisitedSet = HashTable<uintptr_t, bool>;

uintptr_t keyOf(const ZOLTObject* object) {
    return reinterpret_cast<uintptr_t>(object);
}

// One step waiting: the walk of a list giving it a link, or a call that is
// to follow what came before it.
struct Step {
    enum Kind : u8 { WALK, CALL };
    Kind kind = WALK;
    bool force = false;
    bool begun = false; // a walk: its run of visited objects starts at base
    bool kept = false;  // a walk of a list that tells of every object leaving it (leaving)
    u32 link = 0;
    Array<ZOLTObject*>* list = nullptr;
    ZOLTObject* object = nullptr; // a walk: the object it gave the link last; a call: its argument
    int at = -1;                  // a walk: where that object stood then
    int base = 0;
    VisitedSet* seen = nullptr; // a walk's own, made when the list first changes under it
    void (*call)(ZOLTObject*, int) = nullptr;
    int arg = 0;
    bool always = false; // a call that is run even when the fire is given up
};

// The fire under way or put off; everything runs on the one thread.
struct FireState {
    const void* owner = nullptr; // the level the steps belong to
    u32 link = 0;                // of the fire at the top
    bool running = false;        // inside the loop of the steps
    u32 notDone = 0;             // steps past MAX_WAITING
};

FireState state;

// The waiting steps, the next on top; and what the object being given a
// link (or the call under way) has set going, in the order it asked.
Array<Step> steps;
Array<Step> made;

// The objects the walks under way have given the link: each walk's run
// after the runs of the walks below it. One array for all of them, so that
// a walk allocates nothing once it has grown. A walk of a level's list
// keeps none (the list tells it of objects leaving); the walks of children
// lists do.
Array<ZOLTObject*> visitedByWalks;
// Objects the walks may keep as visited at once (8 MB of pointers). Past
// it no further walk is set going.
constexpr int MAX_VISITED = 1 << 20;

// What the walks of a frame's fires over the level's objects have learned
// of them, so that a later walk passes an object that a link, not forced,
// cannot reach anything in without reading it again: an object of a class
// that only passes links on to its children, with none and no container, or
// a trap of another link. A walk of a level is bound by fetching its
// objects from memory, so a chain of fires across a large level costs
// little more than its first walk. Only a container is given children
// while the game runs, and nothing changes a trap's link; an object taken
// out of the list moves the later ones, which are learned again at their
// new places. What is learned lasts a frame.
enum Knowledge : u8 { DELIVER, INERT, TRAP_OF_LINK };

// The object at a place with its knowledge in the low bits (objects are
// aligned to their pointers), so that a walk reads a word a place.
using Known = uintptr_t;
constexpr uintptr_t KNOWLEDGE_BITS = 3;

Known knownAs(const ZOLTObject* object, Knowledge kind) {
    return reinterpret_cast<uintptr_t>(object) | kind;
}

bool isKnown(Known k, const ZOLTObject* object) {
    return (k & ~KNOWLEDGE_BITS) == reinterpret_cast<uintptr_t>(object);
}

Knowledge knowledgeOf(Known k) {
    return static_cast<Knowledge>(k & KNOWLEDGE_BITS);
}

struct LevelMemo {
    const Array<ZOLTObject*>* list = nullptr;
    Array<Known> entries; // by place in the list
    Array<u32> links;     // of the traps, by place
};

LevelMemo memo;

template <typename T> constexpr bool passesLinksOn() {
    return std::is_same_v<decltype(&T::trigger), void (ZOLTObject::*)(u32, bool)>;
}

// The classes that keep the base's passing on; an override added to one
// must take it out of this list.
static_assert(passesLinksOn<AnimatedObject>() && passesLinksOn<BookObject>() &&
              passesLinksOn<CritterObject>() && passesLinksOn<DecoObject>() && passesLinksOn<DoorObject>() &&
              passesLinksOn<FurnitureObject>() && passesLinksOn<KeyObject>() && passesLinksOn<LockObject>() &&
              passesLinksOn<PlaqueObject>() && passesLinksOn<SceneryObject>() &&
              passesLinksOn<SwitchObject>() && passesLinksOn<Trigger>());
static_assert(!passesLinksOn<Trap>());

// Classes are told by the address of their type's record, which is one
// record in one program: a class that a copy of the record hid would be
// given every link, as anything unknown is.
bool onlyPassesOn(const std::type_info* type) {
    static const std::type_info* const classes[] = {
        &typeid(Trigger),    &typeid(SceneryObject), &typeid(DecoObject),     &typeid(FurnitureObject),
        &typeid(DoorObject), &typeid(CritterObject), &typeid(AnimatedObject), &typeid(BookObject),
        &typeid(KeyObject),  &typeid(LockObject),    &typeid(PlaqueObject),   &typeid(SwitchObject)};
    for (const std::type_info* c : classes)
        if (type == c)
            return true;
    return false;
}

// Objects whose memory the frame's walks read: learned, or given a link.
u32 objectsRead = 0;

void learn(int i, const ZOLTObject* object) {
    ++objectsRead;
    Knowledge kind = DELIVER;
    const std::type_info* type = &typeid(*object);
    if (type == &typeid(Trap)) {
        kind = TRAP_OF_LINK;
        memo.links.data[i] = object->linkId;
    } else if (!object->container && object->allChildren.count == 0 && onlyPassesOn(type)) {
        kind = INERT;
    }
    memo.entries.data[i] = knownAs(object, kind);
}

// True when the known place i cannot take link (not forced) nor reach
// anything that could.
bool passes(int i, u32 link) {
    const Knowledge kind = knowledgeOf(memo.entries.data[i]);
    return kind == INERT || (kind == TRAP_OF_LINK && memo.links.data[i] != link);
}

void forgetLevel(const Array<ZOLTObject*>* list) {
    memo.list = list;
    memo.entries.count = 0;
    memo.links.count = 0;
}

// Room for what is learned of the first count places.
void knowPlaces(int count) {
    if (memo.entries.count >= count)
        return;
    memo.entries.reserve(count);
    memo.links.reserve(count);
    while (memo.entries.count < count) {
        memo.entries.add(0);
        memo.links.add(0);
    }
}

// True when list[i], object, cannot take link (not forced) nor reach
// anything that could.
bool passable(int i, const ZOLTObject* object, u32 link) {
    knowPlaces(i + 1);
    if (!isKnown(memo.entries.data[i], object))
        learn(i, object);
    return passes(i, link);
}

// The budget that every fire of the frame draws on.
struct FrameBudget {
    u32 work = 0;
    bool spent = false;
};

FrameBudget frame;

// Frames one after the other that spent their budget: one warning when the
// first does, one line when the next frame does not.
struct SpentFrames {
    u32 count = 0;
    u32 firstLink = 0;
};

SpentFrames spentFrames;

// The same warning of a trap's action for every pass of a fire.
LogRepeats actionWarnings("Trap - warnings of one fire");
// Fires refused while others wait.
LogRepeats refusals("Map::fireLink - fires refused");

void makeSeen(Step& walk) {
    walk.seen = new VisitedSet();
    for (int k = walk.base; k < visitedByWalks.count; ++k)
        walk.seen->insert(keyOf(visitedByWalks[k]), true);
}

// Where a walk goes on after it gave list[at] the link. When objects at or
// before it left the list meanwhile: objects only leave a list (the later
// ones moving down, in order) or join it at its end, so the visited objects
// still in it lead it, and the walk goes on after the last of them.
int nextIndex(Step& walk) {
    const Array<ZOLTObject*>& list = *walk.list;
    if (walk.at < 0)
        return 0;
    // A kept walk's place follows every object that left before it.
    if (walk.kept || (walk.at < list.count && list[walk.at] == walk.object))
        return walk.at + 1;
    if (!walk.seen)
        makeSeen(walk);
    int j = walk.at < list.count - 1 ? walk.at : list.count - 1;
    while (j >= 0 && !walk.seen->contains(keyOf(list[j])))
        --j;
    return j + 1;
}

void endWalk(Step& walk) {
    if (walk.begun)
        visitedByWalks.count = walk.base;
    delete walk.seen;
    walk.seen = nullptr;
}

// The fire and everything it set going has ended, or is given up.
void endFire() {
    actionWarnings.flush();
    refusals.flush();
    if (state.notDone > 0)
        logLine(
            "WARNING: Map::fireLink - the fire of link %u set going more than %i steps at once: %u not done",
            state.link, LinkFire::MAX_WAITING, state.notDone);
    state = FireState{};
    visitedByWalks.count = 0;
}

void giveUp(const char* why) {
    if (why)
        logLine("WARNING: Map::fireLink - %i steps of the fire of link %u put off are given up: %s",
                steps.count, state.link, why);
    // Taken off the list first: what an always-run call does may not see it.
    Array<Step> left;
    for (int i = steps.count; i-- > 0;)
        left.add(steps[i]);
    steps.count = 0;
    for (int i = 0; i < left.count; ++i) {
        if (left[i].kind == Step::CALL && left[i].always)
            left[i].call(left[i].object, left[i].arg);
        else
            endWalk(left[i]);
    }
    endFire();
}

void queue(const Step& step) {
    if (steps.count + made.count >= LinkFire::MAX_WAITING ||
        (step.kind == Step::WALK && visitedByWalks.count >= MAX_VISITED)) {
        if (step.kind == Step::CALL && step.always)
            step.call(step.object, step.arg);
        else
            ++state.notDone;
        return;
    }
    made.add(step);
}

// What the object just given a link set going comes next, in its order.
void takeMade() {
    for (int i = made.count; i-- > 0;)
        steps.add(made[i]);
    made.count = 0;
}

Step walkOf(Array<ZOLTObject*>& list, u32 link, bool force, bool kept = false) {
    Step walk;
    walk.kind = Step::WALK;
    walk.kept = kept;
    walk.list = &list;
    walk.link = link;
    walk.force = force;
    return walk;
}

// Runs the waiting steps until none is left or the budget is spent.
void run() {
    state.running = true;
    while (steps.count > 0) {
        Step& top = steps[steps.count - 1];
        if (top.kind == Step::CALL) {
            // Free: what a call sets going is charged when it runs, and
            // every call was set going by an object given a link.
            const Step call = top;
            --steps.count;
            call.call(call.object, call.arg);
            takeMade();
            continue;
        }
        Array<ZOLTObject*>& list = *top.list;
        int i = 0;
        if (!top.begun) {
            top.begun = true;
            top.base = visitedByWalks.count;
        } else {
            i = nextIndex(top);
        }
        // Visited already, and back in the list.
        while (top.seen && i < list.count && top.seen->contains(keyOf(list[i])))
            ++i;
        if (!top.force && top.list == memo.list) {
            // Passed without a call, a unit each, charged together; kept as
            // visited like every object the walk gives the link. The arrays
            // are grown for the whole rest of the list first.
            const u32 room =
                frame.spent || frame.work >= LinkFire::frameBudget ? 0 : LinkFire::frameBudget - frame.work;
            ZOLTObject* const* objects = list.data;
            const int count = list.count;
            knowPlaces(count);
            const int need = visitedByWalks.count + (count - i);
            if (!top.kept && (!visitedByWalks.data || need >= visitedByWalks.capacity))
                visitedByWalks.reserve(need < visitedByWalks.capacity ? visitedByWalks.capacity : need);
            const Known* known = memo.entries.data;
            ZOLTObject** visited = visitedByWalks.data;
            int visitedCount = visitedByWalks.count;
            VisitedSet* seen = top.seen;
            const u32 link = top.link;
            ZOLTObject* last = top.object;
            int lastAt = top.at;
            int passed = 0;
            while (i < count && static_cast<u32>(passed) < room) {
                ZOLTObject* object = objects[i];
                if (seen && seen->contains(keyOf(object))) {
                    ++i;
                    continue;
                }
                if (!isKnown(known[i], object))
                    learn(i, object);
                if (!passes(i, link))
                    break;
                if (!top.kept)
                    visited[visitedCount++] = object;
                last = object;
                lastAt = i;
                ++i;
                ++passed;
            }
            top.object = last;
            top.at = lastAt;
            visitedByWalks.count = visitedCount;
            LinkFire::charge(static_cast<u32>(passed));
            if (i < count && static_cast<u32>(passed) == room && passable(i, objects[i], top.link) &&
                !LinkFire::charge(1))
                break;
        }
        if (i >= list.count) {
            endWalk(top);
            --steps.count;
            continue;
        }
        if (!LinkFire::charge(1))
            break;
        ZOLTObject* object = list[i];
        ++objectsRead;
        if (!top.kept) {
            visitedByWalks.add(object);
            if (top.seen)
                top.seen->insert(keyOf(object), true);
        }
        top.object = object;
        top.at = i;
        const u32 link = top.link;
        const bool force = top.force;
        object->trigger(link, force);
        takeMade();
    }
    state.running = false;
    if (steps.count == 0)
        endFire();
}

bool begin(const Step& first, const void* owner) {
    if (steps.count > 0 && state.owner != owner)
        giveUp("another level is current");
    if (frame.spent || steps.count > 0) {
        if (refusals.admit())
            logLine("WARNING: Map::fireLink - the fire of link %u is refused: %s", first.link,
                    steps.count > 0 ? "earlier fires are put off" : "the frame's budget is spent");
        return false;
    }
    state = FireState{};
    state.owner = owner;
    state.link = first.link;
    if (memo.list != first.list)
        forgetLevel(first.list);
    steps.add(first);
    run();
    return true;
}

const void* currentLevel() {
    return World::instance()->currentMap;
}

} // namespace

u32 LinkFire::frameBudget = LinkFire::FRAME_WORK;

bool LinkFire::fire(Array<ZOLTObject*>& list, u32 link, const void* owner) {
    if (state.running) {
        queue(walkOf(list, link, false, true));
        return true;
    }
    return begin(walkOf(list, link, false, true), owner);
}

void LinkFire::leaving(Array<ZOLTObject*>& list, int index) {
    if (index < 0 || index >= list.count)
        return;
    ZOLTObject* object = list[index];
    charge(static_cast<u32>(steps.count / 64));
    for (int k = 0; k < steps.count; ++k) {
        Step& walk = steps[k];
        if (walk.kind != Step::WALK || !walk.kept || walk.list != &list || walk.at < index)
            continue;
        // Visited: should it come back at the end, the walk passes it.
        if (!walk.seen)
            walk.seen = new VisitedSet();
        walk.seen->insert(keyOf(object), true);
        if (walk.at == index)
            walk.object = index > 0 ? list[index - 1] : nullptr;
        --walk.at;
    }
}

void LinkFire::passOn(Array<ZOLTObject*>& list, u32 link, bool force) {
    if (list.count == 0)
        return;
    if (state.running)
        queue(walkOf(list, link, force));
    else
        begin(walkOf(list, link, force), currentLevel());
}

void LinkFire::then(void (*step)(ZOLTObject*, int), ZOLTObject* object, int arg, bool always) {
    if (!state.running) {
        step(object, arg);
        return;
    }
    Step call;
    call.kind = Step::CALL;
    call.call = step;
    call.object = object;
    call.arg = arg;
    call.always = always;
    queue(call);
}

bool LinkFire::running() {
    return state.running;
}

bool LinkFire::accepting() {
    return !frame.spent && steps.count == 0;
}

int LinkFire::waiting() {
    return steps.count;
}

void LinkFire::newFrame() {
    if (spentFrames.count > 0 && !frame.spent) {
        logLine(
            "Map::fireLink - the fires from the fire of link %u on, which spent the budget of %u frames one "
            "after the other, have ended",
            spentFrames.firstLink, spentFrames.count);
        spentFrames = SpentFrames{};
    }
    frame = FrameBudget{};
    objectsRead = 0;
    if (state.running)
        return;
    forgetLevel(steps.count > 0 ? steps[0].list : nullptr);
    if (steps.count == 0)
        return;
    if (state.owner != currentLevel()) {
        giveUp("their level is no longer the current one");
        return;
    }
    run();
}

bool LinkFire::charge(u32 units) {
    if (frame.spent)
        return false;
    if (frame.work <= frameBudget && units <= frameBudget - frame.work) {
        frame.work += units;
        return true;
    }
    frame.work = frameBudget;
    frame.spent = true;
    if (spentFrames.count++ == 0) {
        spentFrames.firstLink = state.link;
        logLine("WARNING: Map::fireLink - the fires of this frame did %u units of work, their budget, by the "
                "fire "
                "of link %u; what is left of them goes on in the next frame",
                frameBudget, state.link);
    }
    return false;
}

u32 LinkFire::frameWork() {
    return frame.work;
}

bool LinkFire::admitActionWarning() {
    return actionWarnings.admit();
}

void LinkFire::forget(const void* owner) {
    if (state.running)
        return;
    forgetLevel(nullptr);
    if (steps.count > 0 && state.owner == owner)
        giveUp(nullptr);
}

u32 LinkFire::objectsReadThisFrame() {
    return objectsRead;
}
