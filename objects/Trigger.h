// An invisible watcher of one event of the object it is attached to (used,
// looked at, opened) or, at the top of a level, of the player walking near
// it; when its event comes it fires its target link through the world.
#pragma once

#include "core/Types.h"
#include "objects/ZOLTObject.h"

enum TriggerKind { TRIGGER_MOVE = 0, TRIGGER_USE = 2, TRIGGER_LOOK = 3, TRIGGER_OPEN = 5 };

class Trigger : public ZOLTObject {
  public:
    Trigger();

    void loadClassPart(InStream& stream) override;

    // Fires targetLink on every top-level object of the current level.
    void fire();
    // Each acts only for a trigger of its own kind; any other kind never fires.
    void onUse();
    void onLook();
    void onOpen();
    void onMove();

    i32 kind = 0;                   // TriggerKind; other values never fire
    i16 triggerX = 0, triggerY = 0; // only shown in the trigger's report
    u32 targetLink = 0;
    // Listed in its level's activeTriggers: the player is within its reach.
    bool inReach = false;

  private:
    // The event's line, then the fire. Inside a fire both wait until what
    // the object being given a link has set going before is done, as a
    // nested fire does.
    void report();
    static void reportLater(ZOLTObject* trigger, int);
};
