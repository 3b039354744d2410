// Everything a data module makes the game hold draws on one allowance: the
// levels (what their load builds and what their activation makes), the level
// list and the materials, the textures made from the module's files, the
// decoded files the game shares (models, animations, masks, sprite packs),
// what each instance of them holds, and the cutscene files kept for replay.
// Each of those keeps a meter of its own inside it; this one keeps their sum
// under what no module may pass, so that files which each stay within their
// own meter cannot together make the game hold more than the allowance.
//
// A part charges before it makes what it charges for, and gives back what it
// lets go of. A charge that does not fit is refused whole: nothing is
// charged, and the caller leaves out what it would have made.
#pragma once

#include "core/Types.h"

class ModuleAllowance {
  public:
    // The nine plain 255 x 255 levels a module may hold, with the demo's
    // textures, fit; the game holds at most about 1 GB above a start with
    // no module.
    static constexpr u64 DEFAULT_LIMIT = 896ull << 20;

    // The allowance of the running game (tests lower its limit).
    static ModuleAllowance& instance();

    // True and charged when bytes fit what is left; false, with nothing
    // charged, when they do not.
    bool charge(u64 bytes);
    // Gives back what an earlier charge took (never below nothing).
    void release(u64 bytes);

    u64 held() const { return charged; }
    u64 left() const { return charged < limit ? limit - charged : 0; }

    u64 limit = DEFAULT_LIMIT;
    // The most that was held at once, and the charges refused.
    u64 peak = 0;
    u64 refused = 0;

  private:
    u64 charged = 0;
};
