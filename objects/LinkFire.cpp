#include "objects/LinkFire.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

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

// An object of the level's list at its place.
struct Carrier {
    int at;
    const ZOLTObject* object;
};
using Carriers = std::vector<Carrier>; // by place, ascending

// Where a walk of a level's list stands in the index: its link's places
// and those of every link, as they were at a version of the index; a walk
// goes on from there while the index stays as it was.
struct IndexCursor {
    u64 version = ~0ull;
    u32 link = 0;
    const Carriers* byLink = nullptr;
    size_t linkAt = 0;
    size_t everyAt = 0;
};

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
    IndexCursor cursor;  // a walk of a level's list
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

template <typename T> constexpr bool passesLinksOn() {
    return std::is_same_v<decltype(&T::trigger), void (ZOLTObject::*)(u32, bool)>;
}

// A list of classes, told by the address of their type's record, which is
// one record in one program: a class that a copy of the record hid would be
// taken for one of its own, as anything unknown is.
template <typename... T> struct ClassList {
    static constexpr bool passOn = (passesLinksOn<T>() && ...);
    static bool has(const std::type_info* type) { return ((type == &typeid(T)) || ...); }
};

// The classes that keep the base's passing on of a link to the children;
// an override added to one must take it out of this list.
using OnlyPassingOn =
    ClassList<Trigger, SceneryObject, DecoObject, FurnitureObject, DoorObject, CritterObject, AnimatedObject,
              BookObject, KeyObject, LockObject, PlaqueObject, SwitchObject>;
static_assert(OnlyPassingOn::passOn);
static_assert(!passesLinksOn<Trap>());

enum class Kind : u8 { TRAP, PASSES_ON, OWN };

Kind kindOf(const ZOLTObject* object) {
    const std::type_info* type = &typeid(*object);
    if (type == &typeid(Trap))
        return Kind::TRAP;
    return OnlyPassingOn::has(type) ? Kind::PASSES_ON : Kind::OWN;
}

// Objects whose memory the frame's walks and the index read, and objects
// the frame's walks gave a link.
u32 objectsRead = 0;
u32 objectsGiven = 0;

// What a link, not forced, that reaches an object can act on: the links of
// the traps in its tree reached through objects that only pass links on (a
// trap answers its own link alone: its children hear only what it forces
// on them), or every link (an object of a class with its own way).
struct Answers {
    bool every = false;
    std::vector<u32> links; // ascending, each once
};

// Objects one look at a tree may read, and may have waiting: a container
// put inside itself makes a tree without end. Past it the tree is taken to
// answer every link, which only costs the walks a call.
constexpr size_t MAX_TREE_READS = 1u << 20;

// The trees waiting to be read by answersOf.
std::vector<const ZOLTObject*> treesOpen;

// The answers of the tree of object; the objects read are counted in reads.
void answersOf(const ZOLTObject* object, Answers& out, u32& reads) {
    out.every = false;
    out.links.clear();
    treesOpen.clear();
    treesOpen.push_back(object);
    u32 read = 0;
    while (!treesOpen.empty()) {
        const ZOLTObject* o = treesOpen.back();
        treesOpen.pop_back();
        ++read;
        const Kind kind = kindOf(o);
        if (kind == Kind::TRAP) {
            out.links.push_back(o->linkId);
            continue;
        }
        if (kind == Kind::OWN || read > MAX_TREE_READS ||
            treesOpen.size() + static_cast<size_t>(o->allChildren.count) > MAX_TREE_READS) {
            out.every = true;
            break;
        }
        for (int i = 0; i < o->allChildren.count; ++i)
            treesOpen.push_back(o->allChildren[i]);
    }
    treesOpen.clear();
    reads += read;
    objectsRead += read;
    if (out.every) {
        out.links.clear();
        return;
    }
    std::sort(out.links.begin(), out.links.end());
    out.links.erase(std::unique(out.links.begin(), out.links.end()), out.links.end());
}

// The link index of a level's list: for each link the places of the
// objects that answer it, and the places of those that answer every link.
// A walk of the list goes from one place to the next the index gives, so
// a fire costs the objects it reaches, not the level. It is kept through
// what changes the answers: objects joining the list (read when a walk
// next looks, so objects added during a walk are reached by it), leaving
// it (the later places move down), and a change of children or of a trap's
// link in a tree of the list (ZOLTObject tells of each). A list changed by
// hand is found out where a place holds another object, or the list is
// shorter than the index, and the index is read anew.
struct LinkIndex {
    const Array<ZOLTObject*>* list = nullptr;
    const void* owner = nullptr; // the level of the list
    int indexed = 0;             // the places before it are in the index
    std::unordered_map<u32, Carriers> byLink;
    Carriers everyLink;
    size_t entries = 0;
    u64 version = 0; // one more at every change
};

LinkIndex linkIndex;
Answers placeAnswers;

void resetIndex(const Array<ZOLTObject*>* list, const void* owner) {
    linkIndex.list = list;
    linkIndex.owner = owner;
    linkIndex.indexed = 0;
    linkIndex.byLink.clear();
    linkIndex.everyLink.clear();
    linkIndex.entries = 0;
    ++linkIndex.version;
}

Carriers::iterator firstAtOrAfter(Carriers& carriers, int at) {
    return std::lower_bound(carriers.begin(), carriers.end(), at,
                            [](const Carrier& c, int place) { return c.at < place; });
}

void insertCarrier(Carriers& carriers, Carrier carrier) {
    if (carriers.empty() || carriers.back().at < carrier.at)
        carriers.push_back(carrier);
    else
        carriers.insert(firstAtOrAfter(carriers, carrier.at), carrier);
    ++linkIndex.entries;
    ++linkIndex.version;
}

// Enters the object at place at by what its tree answers.
void indexPlace(int at) {
    const ZOLTObject* object = (*linkIndex.list)[at];
    u32 reads = 0;
    answersOf(object, placeAnswers, reads);
    LinkFire::charge(reads);
    if (placeAnswers.every)
        insertCarrier(linkIndex.everyLink, {at, object});
    for (u32 link : placeAnswers.links)
        insertCarrier(linkIndex.byLink[link], {at, object});
}

// Takes the place out of the index; with shift the later places move down
// one, as the list's do when its object leaves.
void dropPlace(int at, bool shift) {
    LinkFire::charge(static_cast<u32>((linkIndex.entries + linkIndex.byLink.size()) / 64));
    ++linkIndex.version;
    auto drop = [at, shift](Carriers& carriers) {
        auto it = firstAtOrAfter(carriers, at);
        if (it != carriers.end() && it->at == at) {
            it = carriers.erase(it);
            --linkIndex.entries;
        }
        if (shift)
            for (; it != carriers.end(); ++it)
                --it->at;
    };
    for (auto it = linkIndex.byLink.begin(); it != linkIndex.byLink.end();) {
        drop(it->second);
        it = it->second.empty() ? linkIndex.byLink.erase(it) : std::next(it);
    }
    drop(linkIndex.everyLink);
}

// The index of list, up to its end.
void indexList(const Array<ZOLTObject*>* list, const void* owner) {
    if (linkIndex.list != list || linkIndex.indexed > list->count)
        resetIndex(list, owner);
    while (linkIndex.indexed < list->count)
        indexPlace(linkIndex.indexed++);
}

// The first place from `from` on that the link reaches by the index, with
// the object the index holds there; -1 when there is none. A cursor of the
// index as it is goes on from where it stood; any other looks the link up.
int nextCarrier(u32 link, int from, const ZOLTObject** object, IndexCursor& cursor) {
    const Carriers& every = linkIndex.everyLink;
    if (cursor.version != linkIndex.version || cursor.link != link) {
        LinkFire::charge(LinkFire::LOOKUP_WORK);
        auto found = linkIndex.byLink.find(link);
        cursor.version = linkIndex.version;
        cursor.link = link;
        cursor.byLink = found == linkIndex.byLink.end() ? nullptr : &found->second;
        cursor.linkAt = 0;
        cursor.everyAt = 0;
    }
    auto advance = [from](const Carriers& carriers, size_t& at) {
        // Mostly a step or none: a walk goes forward.
        if (at < carriers.size() && carriers[at].at < from && carriers.size() - at > 16)
            at = static_cast<size_t>(
                std::lower_bound(carriers.begin() + static_cast<std::ptrdiff_t>(at), carriers.end(), from,
                                 [](const Carrier& c, int place) { return c.at < place; }) -
                carriers.begin());
        while (at < carriers.size() && carriers[at].at < from)
            ++at;
        // A walk put back (its place moved down by objects leaving).
        while (at > 0 && carriers[at - 1].at >= from)
            --at;
    };
    int best = -1;
    if (cursor.byLink) {
        advance(*cursor.byLink, cursor.linkAt);
        if (cursor.linkAt < cursor.byLink->size()) {
            best = (*cursor.byLink)[cursor.linkAt].at;
            *object = (*cursor.byLink)[cursor.linkAt].object;
        }
    }
    advance(every, cursor.everyAt);
    if (cursor.everyAt < every.size() && (best < 0 || every[cursor.everyAt].at < best)) {
        best = every[cursor.everyAt].at;
        *object = every[cursor.everyAt].object;
    }
    return best;
}

// The first place from `from` on that the link reaches and seen does not
// hold; list.count when there is none. A place that holds another object
// than the index says shows a list changed by hand: the index is read anew.
int nextReached(const Array<ZOLTObject*>& list, u32 link, int from, VisitedSet* seen, const void* owner,
                IndexCursor& cursor) {
    indexList(&list, owner);
    for (;;) {
        const ZOLTObject* object = nullptr;
        const int at = nextCarrier(link, from, &object, cursor);
        if (at < 0)
            return list.count;
        if (at >= list.count || list[at] != object) {
            resetIndex(&list, owner);
            indexList(&list, owner);
            continue;
        }
        if (seen && seen->contains(keyOf(list[at]))) {
            from = at + 1;
            continue;
        }
        return at;
    }
}

// What a tree answers may have changed at object: the places of the list
// whose trees hold it (through objects that only pass links on) are read
// anew. A trap or a class of its own above it answers as before.
void treeChanged(const ZOLTObject* object) {
    if (!linkIndex.list)
        return;
    // The way up, which a container put inside itself makes endless.
    constexpr size_t MAX_WAY = 64;
    const ZOLTObject* way[MAX_WAY];
    size_t length = 0;
    for (const ZOLTObject* o = object; o; o = o->parent) {
        if (length == MAX_WAY) {
            // Deeper than any tree a level file makes: read it all anew.
            resetIndex(linkIndex.list, linkIndex.owner);
            return;
        }
        way[length++] = o;
        // A trap or a class of its own above answers as before.
        if (o->parent && kindOf(o->parent) != Kind::PASSES_ON)
            return;
    }
    const Array<ZOLTObject*>& list = *linkIndex.list;
    if (linkIndex.indexed > list.count) {
        resetIndex(linkIndex.list, linkIndex.owner);
        return;
    }
    LinkFire::charge(static_cast<u32>(linkIndex.indexed / 64) + 1);
    for (int at = 0; at < linkIndex.indexed; ++at)
        for (size_t k = 0; k < length; ++k)
            if (list[at] == way[k]) {
                dropPlace(at, false);
                indexPlace(at);
                break;
            }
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
        // A walk of a level goes by its index, from one object that the
        // link reaches to the next; those between cannot act on it.
        if (top.kept && !top.force)
            i = nextReached(list, top.link, i, top.seen, state.owner, top.cursor);
        if (i >= list.count) {
            endWalk(top);
            --steps.count;
            continue;
        }
        if (!LinkFire::charge(1))
            break;
        ZOLTObject* object = list[i];
        ++objectsRead;
        ++objectsGiven;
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
    if (linkIndex.list == &list && index < linkIndex.indexed) {
        dropPlace(index, true);
        --linkIndex.indexed;
    }
}

void LinkFire::joining(const Array<ZOLTObject*>& list) {
    // Shorter than the index: emptied by hand, so that its places hold new
    // objects the index never read.
    if (linkIndex.list == &list && linkIndex.indexed > list.count)
        resetIndex(&list, linkIndex.owner);
}

void LinkFire::childrenChanged(const ZOLTObject* parent, const ZOLTObject* child) {
    if (!linkIndex.list || kindOf(parent) != Kind::PASSES_ON)
        return;
    // A child that answers no link changes no answers.
    Answers answers;
    u32 reads = 0;
    answersOf(child, answers, reads);
    charge(reads);
    if (answers.every || !answers.links.empty())
        treeChanged(parent);
}

void LinkFire::linkChanged(const ZOLTObject* object) {
    if (kindOf(object) == Kind::TRAP)
        treeChanged(object);
}

std::vector<ZOLTObject*> LinkFire::reachedBy(Array<ZOLTObject*>& list, u32 link, const void* owner) {
    std::vector<ZOLTObject*> reached;
    IndexCursor cursor;
    for (int at = nextReached(list, link, 0, nullptr, owner, cursor); at < list.count;
         at = nextReached(list, link, at + 1, nullptr, owner, cursor))
        reached.push_back(list[at]);
    return reached;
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
    objectsGiven = 0;
    if (state.running)
        return;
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
    if (linkIndex.owner == owner)
        resetIndex(nullptr, nullptr);
    if (state.running)
        return;
    if (steps.count > 0 && state.owner == owner)
        giveUp(nullptr);
}

u32 LinkFire::objectsReadThisFrame() {
    return objectsRead;
}

u32 LinkFire::objectsGivenLinksThisFrame() {
    return objectsGiven;
}
