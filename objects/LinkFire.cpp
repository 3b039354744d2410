#include "objects/LinkFire.h"

#include "core/Log.h"
#include "objects/ZOLTObject.h"

namespace {

// The fire running; everything runs on the one thread.
struct FireState {
    int open = 0; // fires admitted and not closed, the one at the top included
    u32 link = 0; // of the fire at the top
    u32 passes = 0;
    bool budgetSpent = false;
    u32 tooDeep = 0; // nested fires refused for their depth
};

FireState running;

// Counts one pass of the fire running; false once its budget is spent. A
// link passed on outside any fire (an object set off by hand) is not counted.
bool countPass() {
    if (running.open == 0)
        return true;
    if (running.passes >= LinkFire::MAX_PASSES) {
        running.budgetSpent = true;
        return false;
    }
    ++running.passes;
    return true;
}

int lower(int a, int b) {
    return a < b ? a : b;
}

// Where a walk by index goes on after list[i], which was visited, was given
// the link; following was the object after it then. Objects only leave the
// list (the later ones moving down) or join it at its end meanwhile.
int walkOn(const Array<ZOLTObject*>& list, int i, const ZOLTObject* visited, const ZOLTObject* following) {
    if (i < list.count && list[i] == visited)
        return i + 1;
    // Objects before it left the list.
    const int from = lower(i, list.count - 1);
    for (int j = from; j >= 0; --j)
        if (list[j] == visited)
            return j + 1;
    // It left the list itself: the one that followed it is next, wherever
    // it has moved down to.
    if (following)
        for (int j = from; j >= 0; --j)
            if (list[j] == following)
                return j;
    return lower(i, list.count);
}

} // namespace

LinkFire::LinkFire(u32 link) {
    if (running.open == 0)
        running = FireState{0, link, 0, false, 0};
    if (running.budgetSpent)
        return;
    if (running.open > MAX_NESTING) {
        ++running.tooDeep;
        return;
    }
    ++running.open;
    admitted_ = true;
}

LinkFire::~LinkFire() {
    if (!admitted_ || --running.open > 0)
        return;
    if (running.budgetSpent)
        logLine("WARNING: Map::fireLink - the fire of link %u passed its links on %u times; the rest of it "
                "is dropped",
                running.link, running.passes);
    else if (running.tooDeep > 0)
        logLine("WARNING: Map::fireLink - links nested deeper than %i in the fire of link %u: %u not fired",
                MAX_NESTING, running.link, running.tooDeep);
}

void LinkFire::passOn(Array<ZOLTObject*>& list, u32 link, bool force) {
    for (int i = 0; i < list.count;) {
        if (!countPass())
            return;
        ZOLTObject* object = list[i];
        ZOLTObject* following = i + 1 < list.count ? list[i + 1] : nullptr;
        object->trigger(link, force);
        i = walkOn(list, i, object, following);
    }
}
