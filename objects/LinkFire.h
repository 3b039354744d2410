// One fire of a link: a link fired at the top (by a trigger, or through the
// world from outside any fire) together with every link that the actions of
// its traps fire in turn. Level data can join traps and triggers so that one
// fire fans out without end (a trap whose triggers fire its own link), so a
// fire nests at most MAX_NESTING deep and passes its links on to at most
// MAX_PASSES objects. What passes either bound is dropped, with one warning
// for the whole fire.
#pragma once

#include "core/Array.h"
#include "core/Types.h"

class ZOLTObject;

class LinkFire {
  public:
    static constexpr int MAX_NESTING = 16;
    // A level's link reaches each of its objects once, a few hundred in a
    // real level; this leaves room for long chains of traps in the largest
    // level a file can hold, and keeps a fan-out of traps writing to the
    // message scroll to a fraction of a second.
    static constexpr u32 MAX_PASSES = 100000;

    // Opens the fire of link, or a fire nested in the one running.
    explicit LinkFire(u32 link);
    // The fire at the top writes the warning of what it dropped.
    ~LinkFire();
    LinkFire(const LinkFire&) = delete;
    LinkFire& operator=(const LinkFire&) = delete;

    // False for a fire nested too deep or opened once the budget was spent:
    // it passes nothing on.
    bool admitted() const { return admitted_; }

    // Passes the link once to every object that is in list when the walk
    // reaches it, in order: the walk goes by index and reads the length at
    // every step, so that objects appended meanwhile are reached, and objects
    // that leave the list while one has the link (a trap that removes itself,
    // the traps a nested fire takes out) make no later one miss it. Inside a
    // fire every object reached is one pass of its budget.
    static void passOn(Array<ZOLTObject*>& list, u32 link, bool force);

  private:
    bool admitted_ = false;
};
