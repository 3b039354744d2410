// An invisible actor fired by a link id equal to its own: it teleports the
// player, changes floor heights, turns the view to a fixed camera, puts
// hidden objects into the level, works a door, sets or checks the player's
// game variables or shows a text, and then passes the signal on, forced, to
// all its children.
#pragma once

#include "core/Types.h"
#include "objects/ZOLTObject.h"

#include <string>

class Camera;

enum TrapType {
    TRAP_TELEPORT = 1,
    TRAP_DO = 3,
    TRAP_CREATE_OBJECTS = 7,
    TRAP_DOOR = 8,
    TRAP_SET_VARIABLE = 13,
    TRAP_CHECK_VARIABLE = 14,
    TRAP_TEXT = 16
};

enum DoTrapKind {
    DO_TRAP_CAMERA_DISPLACE = 2,
    DO_TRAP_FLOOR_CYCLE = 3,
    DO_TRAP_TILE_PUZZLE = 24,
    DO_TRAP_NOTHING = 63
};

class Trap : public ZOLTObject {
  public:
    static constexpr int ARG_COUNT = 10;
    // The tile-height puzzle board: tiles PUZZLE_FIRST_TILE .. + 7 in x and y.
    static constexpr int PUZZLE_FIRST_TILE = 48;
    static constexpr int PUZZLE_SIZE = 8;

    Trap();
    ~Trap();
    Trap(const Trap&) = delete;
    Trap& operator=(const Trap&) = delete;

    // Acts when the link is its own or forced, then forces the link on to
    // every child; otherwise nothing happens, to it or to its children.
    void trigger(u32 link, bool force) override;
    // A camera-displace trap also makes its camera here.
    void loadClassPart(InStream& stream) override;

    // Out of the parent's lists, or out of the level at the top of one.
    void removeSelf();
    // Takes the objects createObjects put into the level out of its lists.
    void releaseCreated();
    // Handed to the level's retired objects already.
    bool retired = false;

    void teleport();
    void doTrap();
    void doTilePuzzle(u8 op);
    void createObjects();
    void doorTrap();
    void setVariable();
    void checkVariable();
    void showText();

    i32 trapType = 0; // TrapType
    i16 args[ARG_COUNT] = {};
    std::string strings[ARG_COUNT];
    Camera* camera = nullptr; // owned; only for a camera-displace trap

    // The puzzle cursor, shared by every puzzle trap of every level for the
    // whole run.
    static u8 puzzleCursorX;
    static u8 puzzleCursorY;

  private:
    // Trigger::fire of every trigger child, in order.
    void fireTriggerChildren();
};
