// One fire of a link: a link fired at the top (by a trigger, or through the
// world from outside any fire) together with every link that the actions of
// its traps fire in turn. Level data can join traps and triggers so that
// fires fan out without end (a trap whose triggers fire its own link, many
// move triggers in reach at once), so every fire of a frame draws on one
// budget of work: a pass of a link to an object costs one unit, and an
// action costs what it does (a text by its characters, created objects by
// their count, a rebuild by its tiles). Once the frame's budget is spent the
// rest of its fires are dropped, with one warning for the frame. A fire also
// nests at most MAX_NESTED_FIRES deep, with one warning for a fire that
// tried to go deeper.
#pragma once

#include "core/Array.h"
#include "core/Types.h"

class ZOLTObject;

class LinkFire {
  public:
    static constexpr int MAX_NESTED_FIRES = 16;
    // The largest fire of the generated modules costs well under a thousand
    // units (see the closing measurement in the traps test); a frame of
    // fires passing this much work stays a fraction of a second, in the
    // sanitizer build too.
    static constexpr u32 FRAME_WORK = 100000;
    // Characters of text that cost one unit of work.
    static constexpr u32 CHARS_PER_UNIT = 64;

    // Opens the fire of link, or a fire nested in the one running.
    explicit LinkFire(u32 link);
    // The fire at the top writes the warning of what it dropped.
    ~LinkFire();
    LinkFire(const LinkFire&) = delete;
    LinkFire& operator=(const LinkFire&) = delete;

    // False for a fire nested too deep or opened once the frame's budget was
    // spent: it passes nothing on.
    bool admitted() const { return admitted_; }

    // A new frame: its fires get the whole budget again.
    static void newFrame();
    // Charges work to the frame's budget; false once it is spent (the
    // charge that spends it writes the frame's warning).
    static bool charge(u32 units);
    // What the frame's fires have cost so far.
    static u32 frameWork();
    // Counts a warning of the actions of the running fire (the same trap
    // warning for every pass): the first few are written, the rest counted
    // in one line when the fire ends. True when the line is to be written.
    static bool admitActionWarning();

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
