/*
 * Carries out the action a trap was loaded with when a link reaches it. The trigger method lets in
 * its own link or a forced one, picks the action by trapType, and then has the base class force
 * the link on to the children. The actions read their parameters from args and strings, so the
 * class part must be loaded first. Messages and tile rebuilds are charged to the running fire
 * before they are done. The two variable traps also fire their trigger children directly, and a
 * create-objects trap ends by leaving the level itself.
 */
#include "objects/Trap.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "objects/DoorObject.h"
#include "objects/LinkFire.h"
#include "objects/Messages.h"
#include "objects/Trigger.h"
#include "shell/Camera.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"
#include "world/WorldUnits.h"

// Offsets from PUZZLE_FIRST_TILE, not tile numbers; doTilePuzzle keeps both in 0..7.
u8 Trap::puzzleCursorX = 0;
u8 Trap::puzzleCursorY = 0;

// What a trap writes to the scroll is work of the fire it belongs to.
static void addMessage(const std::string& text, int colour) {
    LinkFire::chargeMessage(text.size());
    ObjectMessages::addMessage(text, colour);
}

// A rebuild of a square of tiles is charged by its tiles and their
// decorations before it is made.
static void rebuild(World* world, int x, int y, int radius) {
    LinkFire::charge(world->rebuildWork(static_cast<u8>(x), static_cast<u8>(y), static_cast<u8>(radius)));
    world->rebuildArea(static_cast<u8>(x), static_cast<u8>(y), static_cast<u8>(radius));
}

Trap::Trap() {
    type = OBJECT_TRAP;
}

Trap::~Trap() {
    delete camera;
}

// The base loader calls this after the base fields and the children have been read, so the
// position and heading the camera needs are already set. The type takes one byte in the record
// although the field is wider.
void Trap::loadClassPart(InStream& stream) {
    stream.fields(as<u8>(trapType), args);
    for (int i = 0; i < ARG_COUNT; ++i)
        stream.readString(strings[i]);
    if (trapType == TRAP_DO && args[0] == DO_TRAP_CAMERA_DISPLACE) {
        const float fieldOfView = globalConfig ? globalConfig->fieldOfView : Config().fieldOfView;
        const int viewDistance = globalConfig ? globalConfig->viewDistance : Config().viewDistance;
        // A second load replaces the camera instead of leaking the first.
        delete camera;
        camera = new Camera(fieldOfView, static_cast<u32>(viewDistance));
        const Vector3 eye = worldPosition();
        Vector3 direction;
        WorldUnits::directionFromHeading(&direction, heading);
        // The camera looks from the trap's own position along its heading: the target is simply
        // one direction vector ahead of the eye.
        camera->lookAt(eye, eye + direction, Vector3(0.0f, 1.0f, 0.0f));
    }
}

void Trap::trigger(u32 link, bool force) {
    if (link != linkId && !force)
        return;
    switch (trapType) {
    case TRAP_TELEPORT:
        teleport();
        break;
    case TRAP_DO:
        doTrap();
        break;
    case TRAP_CREATE_OBJECTS:
        createObjects();
        break;
    case TRAP_DOOR:
        doorTrap();
        break;
    case TRAP_SET_VARIABLE:
        setVariable();
        break;
    case TRAP_CHECK_VARIABLE:
        checkVariable();
        break;
    case TRAP_TEXT:
        showText();
        break;
    default:
        // An unknown type has no action of its own, but the link still goes on to the children
        // below.
        addMessage("Catch: <unhandled>", ObjectMessages::WHITE);
        break;
    }
    // Forced, so child traps act whatever their own link id is. Trigger children do not fire from
    // this: they only hand the link to their own children. This also runs after createObjects has
    // taken the trap out of the level, so the trap must still exist here.
    ZOLTObject::trigger(link, true);
    // The objects a create-objects trap put into the level have the forced
    // link with its other children; after that they are the level's alone,
    // even when that link is given up (the level teardown deletes each
    // object once, through the one list that holds it).
    if (trapType == TRAP_CREATE_OBJECTS)
        LinkFire::then([](ZOLTObject* trap, int) { static_cast<Trap*>(trap)->releaseCreated(); }, this, 0,
                       true);
}

void Trap::releaseCreated() {
    // One pass over each list, in order: a trap may hold thousands of
    // objects. What it holds still (its traps and triggers, an object put
    // back under it meanwhile) has it as parent; what went into the level
    // does not.
    for (Array<ZOLTObject*>* list : {&otherChildren, &allChildren}) {
        // Kept entries slide to the front in their old order; kept never passes i, so no entry is
        // overwritten before it is read. With a released object, a trap child and another released
        // object, the trap child moves to slot 0 and the count becomes 1.
        int kept = 0;
        for (int i = 0; i < list->count; ++i)
            if ((*list)[i]->parent == this)
                (*list)[kept++] = (*list)[i];
        // Shortening the list deletes nothing; the dropped objects belong to the level by now.
        list->count = kept;
    }
}

void Trap::removeSelf() {
    if (parent)
        parent->removeChild(this);
    else
        World::instance()->removeObject(this);
    parent = nullptr;
    // Out of every list, it is still the level's to delete (once).
    if (!retired) {
        // A repeated call finds the flag set and does not hand the trap over a second time.
        retired = true;
        World::instance()->retire(this);
    }
}

void Trap::teleport() {
    addMessage("Catch: Teleport (" + intToString(args[0]) + "," + intToString(args[1]) + "," +
                   intToString(args[2]) + ").",
               ObjectMessages::WHITE);
    // The casts wrap negative arguments: -1 is passed on as 65535, while the message shows -1.
    World::instance()->requestTeleport(static_cast<u16>(args[0]), static_cast<u16>(args[1]),
                                       static_cast<u16>(args[2]));
}

void Trap::doTrap() {
    switch (args[0]) {
    case DO_TRAP_CAMERA_DISPLACE:
        addMessage("Camera-displace", ObjectMessages::WHITE);
        if (camera)
            camera->apply();
        break;
    case DO_TRAP_FLOOR_CYCLE: {
        World* world = World::instance();
        Tile* tile = world->getTile(static_cast<u8>(tileX), static_cast<u8>(tileY));
        if (!tile)
            break;
        // Heights run 1..8 and start over: 7 becomes 8, 8 becomes 1, and anything higher also
        // becomes 1.
        int h = tile->floorHeight + 1;
        if (h > 8)
            h = 1;
        tile->floorHeight = static_cast<u8>(h);
        rebuild(world, tileX, tileY, 1);
        break;
    }
    case DO_TRAP_TILE_PUZZLE:
        doTilePuzzle(static_cast<u8>(args[1] & 0xFF));
        break;
    case DO_TRAP_NOTHING:
        break;
    default:
        addMessage("WARNING: do-trap, unknown type - type=" + intToString(args[0]) + ".",
                   ObjectMessages::WHITE);
        break;
    }
}

// Operation 0 raises and 1 lowers the tiles around the cursor, 2 steps the cursor in y and 3 in x,
// from 7 back to 0. Other values do nothing.
void Trap::doTilePuzzle(u8 op) {
    if (op == 2) {
        puzzleCursorY = static_cast<u8>((puzzleCursorY + 1) % PUZZLE_SIZE);
        return;
    }
    if (op == 3) {
        puzzleCursorX = static_cast<u8>((puzzleCursorX + 1) % PUZZLE_SIZE);
        return;
    }
    if (op > 1)
        return;
    World* world = World::instance();
    const int cx = PUZZLE_FIRST_TILE + puzzleCursorX;
    const int cy = PUZZLE_FIRST_TILE + puzzleCursorY;
    const int last = PUZZLE_FIRST_TILE + PUZZLE_SIZE - 1;
    for (int tx = cx - 1; tx <= cx + 1; ++tx) {
        for (int ty = cy - 1; ty <= cy + 1; ++ty) {
            Tile* tile = world->getTile(static_cast<u8>(tx), static_cast<u8>(ty));
            if (!tile)
                continue;
            // The cursor's tile moves by 2 and its neighbours by 1. Raising stops at 12 (11 + 2
            // gives 12), lowering at 4 (5 - 2 gives 4).
            const int step = (tx == cx && ty == cy) ? 2 : 1;
            int h = tile->floorHeight;
            if (op == 0) {
                h += step;
                if (h > 12)
                    h = 12;
            } else {
                h -= step;
                if (h < 4)
                    h = 4;
            }
            // With the cursor on the board's edge the 3 by 3 block reaches past it: cursor 0 gives
            // tiles 47..49, and 47 must stay unchanged.
            if (tx >= PUZZLE_FIRST_TILE && tx <= last && ty >= PUZZLE_FIRST_TILE && ty <= last)
                tile->floorHeight = static_cast<u8>(h);
        }
    }
    rebuild(world, cx, cy, 2);
}

void Trap::createObjects() {
    addMessage("Catch: CreateObject", ObjectMessages::WHITE);
    LinkFire::charge(static_cast<u32>(otherChildren.count));
    World* world = World::instance();
    for (int i = 0; i < otherChildren.count; ++i) {
        ZOLTObject* object = otherChildren[i];
        // The cleared parent is the mark by which releaseCreated later tells these objects from
        // the children that stay. Until then they remain in this trap's lists, so the forced link
        // still reaches them.
        object->parent = nullptr;
        world->addObject(object);
    }
    removeSelf();
}

void Trap::doorTrap() {
    addMessage("Catch: DoorTrap", ObjectMessages::WHITE);
    ZOLTObject* door =
        World::instance()->findDoorAt(static_cast<u8>(tileX & 0xFF), static_cast<u8>(tileY & 0xFF));
    // The type is checked before the downcasts below. Without a door on the trap's own tile
    // nothing is worked.
    if (!door || door->type != OBJECT_DOOR)
        return;
    switch (args[0]) {
    case 1:
        static_cast<DoorObject*>(door)->open();
        break;
    case 2:
        static_cast<DoorObject*>(door)->close();
        break;
    case 3:
        static_cast<DoorObject*>(door)->toggle();
        break;
    default:
        addMessage("ERROR DoorTrap unknown arg: " + intToString(args[0]), ObjectMessages::WHITE);
        break;
    }
}

void Trap::setVariable() {
    const int value = args[0];
    const int number = args[1];
    const int operation = args[2];
    addMessage("catch: setvar: val=" + intToString(value) + " varNr=" + intToString(number) +
                   " operation=" + intToString(operation),
               ObjectMessages::WHITE);
    if (number < 0 || number >= Player::VARIABLE_COUNT) {
        addMessage("WARNING: setvar - no variable " + intToString(number) + ", nothing stored",
                   ObjectMessages::WHITE);
    } else if (number != 0) {
        Player* player = Player::instance();
        // Unsigned arithmetic: the result keeps only its low 6 bits anyway.
        const u32 v = player->variable(number);
        // A negative value wraps and still gives the right low bits: adding -1 to 5 stores 4.
        // Subtracting 5 from 2 gives -3, stored as 61.
        const u32 a = static_cast<u32>(value);
        u32 result;
        switch (operation) {
        case 0:
            result = v + a;
            break;
        case 1:
            result = v - a;
            break;
        case 2:
            result = a;
            break;
        case 3:
            result = v & a;
            break;
        case 4:
            result = v | a;
            break;
        case 5:
            result = v ^ a;
            break;
        case 6:
            // Shifting by 32 or more would be undefined, so only the low 5 bits of the amount
            // count: 33 shifts by 1.
            result = v << (a & 31u);
            break;
        default:
            result = v;
            break;
        }
        result &= 63u;
        player->setVariable(number, static_cast<u8>(result));
        addMessage("new value = " + intToString(static_cast<int>(result)), ObjectMessages::WHITE);
    } else {
        addMessage("WARNING: setvar - bit operations not yet implemented!", ObjectMessages::WHITE);
    }
    // Reached on every path, even when the number was refused and nothing was stored.
    fireTriggerChildren();
}

void Trap::checkVariable() {
    const int value = args[0];
    const int first = args[1];
    const int count = args[2];
    const int operation = args[3];
    addMessage("catch: checkvar: val=" + intToString(value) + " startVar=" + intToString(first) +
                   " numVars=" + intToString(count) + " operation=" + intToString(operation),
               ObjectMessages::WHITE);
    // Only the player's variables are read: a range reaching past them is
    // cut to the part that exists.
    int from = first;
    // The last variable, inclusive: first 3 and count 2 read 3 and 4. A count of 0 or less leaves
    // the loop empty, and the total 0 then matches a value of 0.
    int to = first + count - 1;
    if (count > 0 && (from < 0 || to >= Player::VARIABLE_COUNT)) {
        if (LinkFire::admitActionWarning())
            logLine("WARNING: Trap::checkVariable - variables %i..%i outside 0..%i", from, to,
                    Player::VARIABLE_COUNT - 1);
        from = from < 0 ? 0 : from;
        to = to >= Player::VARIABLE_COUNT ? Player::VARIABLE_COUNT - 1 : to;
    }
    // Many octal digits wrap around instead of overflowing.
    u64 acc = 0;
    Player* player = Player::instance();
    for (int i = from; i <= to; ++i) {
        const u32 v = player->variable(i);
        // Operation 0 joins the low 3 bits of each variable as octal digits, the first one
        // highest: 2 and 3 give 2 * 8 + 3 = 19. Any other operation adds the values up.
        if (operation == 0)
            acc = acc * 8u + (v & 7u);
        else
            acc = acc + v;
    }
    const i64 total = static_cast<i64>(acc);
    addMessage("Final compare value = " + std::to_string(total), ObjectMessages::WHITE);
    // A mismatch holds back only the trigger children; the caller still forces the link on to all
    // children.
    if (total == value)
        fireTriggerChildren();
}

void Trap::showText() {
    addMessage(strings[0], ObjectMessages::INK);
}

// Calls fire directly, so the kind of each trigger does not matter here. The cast relies on
// addToTypedList putting nothing but triggers into this list.
void Trap::fireTriggerChildren() {
    for (int i = 0; i < triggers.count; ++i)
        static_cast<Trigger*>(triggers[i])->fire();
}
