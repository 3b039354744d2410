#include "objects/Trigger.h"

#include "core/Stream.h"
#include "core/StringUtils.h"
#include "objects/LinkFire.h"
#include "objects/Messages.h"
#include "world/World.h"

Trigger::Trigger() {
    type = OBJECT_TRIGGER;
}

void Trigger::loadClassPart(InStream& stream) {
    stream.fields(as<u8>(kind), triggerX, triggerY, targetLink);
}

void Trigger::fire() {
    // A trigger whose link leads back to itself (through a variable trap's
    // own triggers, a door trap's door and its Open triggers, nested traps)
    // is bounded by the fire it belongs to (LinkFire).
    World::instance()->fireLink(targetLink);
}

void Trigger::report() {
    const char* prefix = kind == TRIGGER_USE    ? "Use trigger -> ("
                         : kind == TRIGGER_LOOK ? "Look trigger -> ("
                         : kind == TRIGGER_OPEN ? "Open trigger -> ("
                                                : "Move trigger -> (";
    const std::string line = std::string(prefix) + intToString(triggerX) + "," + intToString(triggerY) + ").";
    ObjectMessages::addMessage(line, ObjectMessages::WHITE);
    fire();
    // The line is work of the fire, charged once the fire has begun: a
    // charge before it could spend the last of the frame's budget and have
    // the fire refused while its trigger counts as fired.
    LinkFire::chargeMessage(line.size());
}

void Trigger::reportLater(ZOLTObject* trigger, int) {
    static_cast<Trigger*>(trigger)->report();
}

void Trigger::onUse() {
    if (kind == TRIGGER_USE)
        LinkFire::then(&Trigger::reportLater, this, 0);
}

void Trigger::onLook() {
    if (kind == TRIGGER_LOOK)
        LinkFire::then(&Trigger::reportLater, this, 0);
}

void Trigger::onOpen() {
    if (kind == TRIGGER_OPEN)
        LinkFire::then(&Trigger::reportLater, this, 0);
}

void Trigger::onMove() {
    if (kind == TRIGGER_MOVE)
        LinkFire::then(&Trigger::reportLater, this, 0);
}
