// A door leaf or a portcullis in the door frame of its tile: it swings (or
// rises) open and shut at a fixed speed, is drawn, picked and collided as its
// own mesh, may carry a lock, and runs its Open triggers whenever it starts
// to open.
#pragma once

#include <string>

#include "core/Matrix.h"
#include "core/Types.h"
#include "core/Vector3.h"
#include "objects/ZOLTObject.h"

class LockObject;
class Mesh;
class TextureHandle;

enum DoorKind { DOOR_PLAIN = 0, DOOR_WALL_MAPPED = 1, DOOR_PORTCULLIS = 2 };

enum DoorState { DOOR_OPENING = 0, DOOR_CLOSING = 1, DOOR_AT_REST = 2 };

class DoorObject : public ZOLTObject {
  public:
    // The door's extent in object space: the hinge at x = 0, the floor at y = 0.
    static constexpr float WIDTH = 187.5f;
    static constexpr float HEIGHT = 318.75f;
    // Fraction of a full swing per second.
    static constexpr float SPEED = 1.2f;
    // The leaf's widest swing (117 degrees) and the portcullis's lift.
    static constexpr float SWING_ANGLE = 2.0420351f;
    static constexpr float PORTCULLIS_LIFT = 300.0f;

    DoorObject();
    ~DoorObject();

    // Opens a closed door unless its lock is locked, reverses a moving one,
    // closes an open one; then the Use triggers, whatever happened.
    void use() override;
    // True for a key, whether or not it fits (the message says which).
    bool useWith(ZOLTObject* item) override;
    void loadClassPart(InStream& stream) override;
    void pick(PickQuery& query) override;
    // Only a door at rest blocks.
    void collide(CollisionPacket& packet) override;
    void update() override;
    void render() override;
    // Bashes a closed door open, lock and all.
    void hit(int damage) override;
    void initGraphics(Map* map) override;
    void releaseGraphics(Map* map) override;

    // For door traps, conversations and hits. open and close act only on a
    // door at rest; toggle is use without the lock and the Use triggers.
    void open();
    void close();
    void toggle();
    LockObject* findLock();

    void updateMatrix();

    // Record fields, in the order of the class part.
    std::string doorTexture;
    i32 kind = DOOR_PLAIN;
    float openness = 0.0f; // 0 closed .. 1 fully open

    i32 state = DOOR_AT_REST;
    Vector3 pivot; // the door anchor point of the door's tile
    Matrix doorMatrix;
    float baseAngle = 0.0f;
    Mesh* mesh = nullptr;             // owned; null while the graphics are not built
    TextureHandle* texture = nullptr; // owned

  private:
    // Opening or closing by the use rules; checkLock decides whether a
    // locked lock keeps a closed door shut.
    void stepStateMachine(bool checkLock);
    void startOpening();
    void buildMesh();
};
