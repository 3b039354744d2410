// The avatar: an upright ellipsoid whose feet stand on the level's floors,
// with a first-person camera above them, and the record the game keeps about
// the player (quest flags, game variables, inventory slots, appearance,
// name). One instance, made on first use and never destroyed.
#pragma once

#include <string>

#include "core/Types.h"
#include "core/Vector3.h"

class CameraController1stPerson;
class ZOLTObject;
struct CollisionPacket;

struct InventorySlot {
    u8 accept = 0;                // from the screen description; read by nothing
    ZOLTObject* object = nullptr; // null when empty
};

class Player {
  public:
    static constexpr int QUEST_FLAG_COUNT = 256;
    static constexpr int VARIABLE_COUNT = 256;
    static constexpr int SLOT_COUNT = 14;
    static constexpr int BACKPACK_FIRST_SLOT = 6; // slots 6 to 13 are the backpack
    static constexpr int TRAIL_LENGTH = 50;
    static constexpr int PITCH_STEP_LIMIT = 5;
    static constexpr int SLIDE_DEPTH_LIMIT = 5;

    static Player* instance();

    // One movement step on every frame that took time, covering that
    // frame's time (at most MAX_STEP_INTERVAL); re-applies the camera every
    // frame while it is the current one. Velocities are distances per step
    // at Config::physicsRate, so the player moves, falls and jumps the same
    // at every frame rate, and moves on every frame of the display.
    void update();
    // The input of one step, over stepInterval seconds.
    void updateWalk();
    void updateFly();

    // A longer pause (a slow frame, a stop) counts as this long, so the step
    // after it does not fling the player.
    static constexpr float MAX_STEP_INTERVAL = 0.1f;
    // Smaller total moves are dropped: it keeps a player standing on a slope
    // from creeping down it.
    static constexpr float SMALLEST_MOVE = 1.0f;

    // Only on the ground.
    void jump();
    void jumpForward();
    // Clamped to -5..5.
    void changePitchStep(int delta);

    // Moves the feet there and the eye with them.
    void setPosition(const Vector3& p);
    void lookDirection(Vector3* out);
    void setLookDirection(const Vector3& d);
    // Makes the player's camera the current one.
    void activateCamera();
    // Ground-plane angle of the look direction: 0 toward -z, pi/2 toward +x.
    float lookRotation();
    // The nearest of the eight headings to the look direction.
    int uwDirection();

    // The move, then gravity, swept against the current level; true when
    // either touched something.
    bool collideWithWorld(Vector3 move, Vector3 gravity);
    // One sweep and the slides after it, in ellipsoid space; writes and
    // returns out.
    Vector3* collideAndSlide(Vector3* out, const Vector3& position, const Vector3& velocity, bool* hit);
    void recordTrail();

    // Indices from data and conversation code are checked: out of range
    // reads 0 (or null) and writes nothing, with a warning.
    u8 questFlag(int i);
    void setQuestFlag(int i, u8 value);
    u8 variable(int i);
    void setVariable(int i, u8 value);
    InventorySlot* inventorySlot(int n);
    // Into the first empty backpack slot, else into the first container in
    // the backpack that takes it; false (nothing changed) when neither.
    bool addToBackpack(ZOLTObject* object);
    std::string bodyTextureName();
    std::string headTextureName();
    std::string name();

    u8 questFlags[QUEST_FLAG_COUNT];
    u8 variables[VARIABLE_COUNT];

    float lastStepTime = 0.0f;
    float stepInterval = 0.0f; // seconds covered by the running (or last) step
    i32 pitchStep = 0;
    float speed = 2800.0f;
    float turnRate = 7.853982f; // 2.5 pi; game mode sets 3 pi
    float speedFactor = 1.0f;
    float turnFactor = 1.0f;

    Vector3 feet;
    Vector3 velocity;     // per movement step at the physics rate
    Vector3 fallVelocity; // gravity and jumps, per movement step at the physics rate
    Vector3 radii;        // the centre is radii.y above the feet
    // Moves too short for the collision to make, kept for the next step
    // (each at most SMALLEST_MOVE long).
    Vector3 carriedMove;
    Vector3 carriedFall;

    CameraController1stPerson* cameraController; // owned
    CollisionPacket* collisionPacket;            // owned

    i32 slideDepth = 0;
    bool moveHit = false;
    bool onGround = false;

    Vector3 trail[TRAIL_LENGTH]; // recent positions; nothing reads them
    i32 trailHead = -1;
    i32 trailTail = -1;

    InventorySlot slots[SLOT_COUNT];
    u8 appearance = 0;
    std::string playerName;

  private:
    Player();
    ~Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
};
