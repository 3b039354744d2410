// The fires of links: a link fired at the top (by a trigger, or through the
// world from outside any fire) together with every link that the actions of
// its traps fire in turn, and the passes of each link to the objects of a
// list and their children.
//
// A fire runs from an explicit list of the steps waiting (the walk of a list
// under way, the fires and passes the object it is at has set going, what is
// to follow them), not on the call stack: a chain nests as deep as its data
// asks. The steps run depth first, in the order the nested calls would make.
//
// A level's list is walked by its link index: from a link to the objects
// whose trees can act on it (a trap of that link, reached through objects
// that only pass links on, or an object of a class with a way of its own),
// in the list's order. A fire reaches those objects alone, in the order and
// by the rules of a walk of the whole list, so that what it costs is what it
// delivers.
//
// Level data can join traps and triggers so that fires fan out or go round
// without end, so every fire of a frame draws on one budget of work: giving
// one object the link costs one unit, reading an object into the index one,
// a look-up of the index a few, and an action what it does (a text by its
// characters, created objects by their count, a rebuild by its tiles and
// their decorations). When
// the budget runs out, the steps still waiting are put off to the next
// frame, which runs them first, where they stopped; a fire begun while
// steps wait is refused. Put-off steps belong to the level they were fired
// in: when another level has become current they are given up.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Array.h"
#include "core/Types.h"

class ZOLTObject;

class LinkFire {
  public:
    // A unit is a few nanoseconds of work: an object given a link (a
    // virtual call and the walk's step to it), an object read into the
    // index, a share of a look-up or of a message. The link-fire benchmarks
    // show what a unit costs when a frame spends the budget on move
    // triggers (about 4 ns, with the update's own look at a full level) or
    // on a trap's messages (under 2 ns where no scroll lays them out): the
    // budget is what about 3 ms pays for, so that a frame that spends it
    // stays within 5 ms, also with the game's scroll laying out each line.
    static constexpr u32 FRAME_WORK = 10u << 16;
    // The budget each frame gets: FRAME_WORK in the game. A fuzz target
    // gives its inputs less, so that the same cuts and put-off steps come at
    // a fraction of the cost of each input.
    static u32 frameBudget;
    // Characters of text that cost one unit of work.
    static constexpr u32 CHARS_PER_UNIT = 64;
    // A line to the message scroll, put together from its numbers and laid
    // out into the game's scroll (about 0.3 us), costs about as much as
    // giving this many objects a link.
    static constexpr u32 MESSAGE_WORK = 64;
    // A look-up of a link in the index (a table and two searches) costs
    // about as much as giving this many objects a link; the steps of a walk
    // after it go on from where it stood.
    static constexpr u32 LOOKUP_WORK = 4;
    // Rebuilding a tile's floor, ceiling and walls costs about as much as
    // giving this many objects a link, and each door frame on it as much
    // again (the world benchmark's rebuilt squares: about 90 ns a tile and
    // 150 ns a frame). A tile may hold 255 decorations.
    static constexpr u32 TILE_REBUILD_WORK = 32;
    static constexpr u32 DECORATION_REBUILD_WORK = 32;
    // Steps that may wait at once. Each legal step of a chain adds two or
    // three; past this a chain is taken to go round without end, and what
    // would wait beyond it is not done.
    static constexpr int MAX_WAITING = 1 << 16;

    // The fire of link over list, the objects of owner (a level), which
    // tells of every object leaving the list (leaving). At the top
    // it runs now, as far as the frame's budget goes; inside a fire it waits
    // until what the object being given a link has set going before it is
    // done. False when refused: the frame's budget is spent or earlier fires
    // wait.
    static bool fire(Array<ZOLTObject*>& list, u32 link, const void* owner);
    // Passes the link once to every object that is in list when the walk
    // reaches it, in order: the walk goes by index and reads the length at
    // every step, so that objects appended meanwhile are reached, and objects
    // that leave the list while one has the link (a trap that removes itself,
    // the traps a nested fire takes out) make no later one miss it. Every
    // object reached is one unit of the budget. Outside a fire it is a fire
    // of the current level. A level's list (fire) is walked by the same
    // rules, through its index.
    static void passOn(Array<ZOLTObject*>& list, u32 link, bool force);
    // The object at index of list, a list fire walks, is about to leave it:
    // the walks of the list keep their places. The owner of such a list
    // tells of every object that leaves it.
    static void leaving(Array<ZOLTObject*>& list, int index);
    // An object is about to join list at its end (the index reads it when a
    // walk next looks).
    static void joining(const Array<ZOLTObject*>& list);
    // The child has joined or left the parent's children; what the trees
    // above it answer may have changed.
    static void childrenChanged(const ZOLTObject* parent, const ZOLTObject* child);
    // The object's link has changed.
    static void linkChanged(const ZOLTObject* object);
    // The objects of list (a level's, owner) that a fire of link, not forced,
    // would give it now, in order, as the index has them.
    static std::vector<ZOLTObject*> reachedBy(Array<ZOLTObject*>& list, u32 link, const void* owner);
    // Calls step(object, arg) once what the object being given a link has
    // set going so far is done; at once outside a fire. A step that keeps
    // the objects' lists true (always) is never left undone: when the steps
    // before it are given up it runs then, and when no more steps may wait
    // it runs at once.
    static void then(void (*step)(ZOLTObject*, int), ZOLTObject* object, int arg, bool always = false);

    // True while a link is being given to an object.
    static bool running();
    // True when a fire begun now would not be refused.
    static bool accepting();
    // Steps put off to a later frame (0 once every fire has ended).
    static int waiting();

    // A new frame: its fires get the whole budget again, and the steps put
    // off go on first (or are given up, when their level is no longer the
    // current one).
    static void newFrame();
    // Charges work to the frame's budget; false once it is spent (the
    // charge that spends it writes the warning, once for fires put off
    // frame after frame).
    static bool charge(u32 units);
    // Charges a line of chars characters for the message scroll.
    static bool chargeMessage(size_t chars) {
        return charge(MESSAGE_WORK + static_cast<u32>(chars / CHARS_PER_UNIT));
    }
    // What the frame's fires have cost so far.
    static u32 frameWork();
    // Counts a warning of the actions of the running fire (the same trap
    // warning for every pass): the first few are written, the rest counted
    // in one line when the fire ends. True when the line is to be written.
    static bool admitActionWarning();
    // The level goes away: the steps put off in it are given up without
    // reading them, and the index of its objects is forgotten.
    static void forget(const void* owner);
    // Objects whose memory the frame's walks have read so far: each object
    // given a link, and each object of a tree read into the index.
    static u32 objectsReadThisFrame();
    // Objects the frame's walks have given a link so far.
    static u32 objectsGivenLinksThisFrame();
};
