#include "world/Player.h"

#include <cstring>

#include "core/Config.h"
#include "core/Log.h"
#include "core/MathUtils.h"
#include "core/Matrix.h"
#include "core/Plane.h"
#include "core/StringUtils.h"
#include "models/Collision.h"
#include "objects/ZOLTObject.h"
#include "shell/Camera.h"
#include "shell/CameraController1stPerson.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "world/MovementKeys.h"
#include "world/World.h"
#include "world/WorldUnits.h"

namespace {

const float GRAVITY = 441.9f;
const float FALL_CAP = 50.0f;
const Vector3 GROUND_PROBE(0.0f, -5.0f, 0.0f);
const Vector3 JUMP(0.0f, 45.0f, 0.0f);
const float FORWARD_JUMP = 30.0f;
const float PITCH_PER_STEP = 0.2f;
const float SWEEP_RADIUS_FACTOR = 1.1f;
// Kept off every contact by this much, so the next sweep does not start
// touching the surface it slid along.
const float VERY_CLOSE_DISTANCE = 100.0f * 0.01f * 0.005f;
const float TRAIL_SPACING = 75.0f;
const Vector3 TRAIL_OFFSET(0.0f, 10.0f, 0.0f);
const Vector3 EYE_OFFSET(0.0f, 190.0f, 0.0f);

// Moves v toward 0 by amount without passing it.
float decayTowardZero(float v, float amount) {
    if (v > 0.0f) {
        v -= amount;
        return v < 0.0f ? 0.0f : v;
    }
    if (v < 0.0f) {
        v += amount;
        return v > 0.0f ? 0.0f : v;
    }
    return v;
}

Vector3 divideBy(const Vector3& v, const Vector3& r) {
    return Vector3(v.x / r.x, v.y / r.y, v.z / r.z);
}
Vector3 multiplyBy(const Vector3& v, const Vector3& r) {
    return Vector3(v.x * r.x, v.y * r.y, v.z * r.z);
}

// A fall, or a jump's rise, is shortened to the cap while it goes down.
void capFall(Vector3& v) {
    if (v.y < 0.0f && v.length() > FALL_CAP)
        v.setLength(FALL_CAP);
}

// One warning per bad access: the index comes from data or from a script.
bool checkIndex(const char* what, int i, int count) {
    if (i >= 0 && i < count)
        return true;
    logLine("WARNING: Player::%s - index %i out of range 0..%i", what, i, count - 1);
    return false;
}

} // namespace

Player* Player::instance() {
    static Player* player = new Player();
    return player;
}

Player::Player() : radii(77.0f, 110.0f, 77.0f), playerName("Ostravelin") {
    std::memset(questFlags, 0, sizeof questFlags);
    std::memset(variables, 0, sizeof variables);
    cameraController = new CameraController1stPerson();
    cameraController->eyeOffset = EYE_OFFSET;
    collisionPacket = new CollisionPacket();
    collisionPacket->radius = radii;
}

void Player::update() {
    Config* config = globalConfig;
    if (!config)
        return;
    if (!config->gameMode && MouseControl::getCurrentModeType() == MOUSE_MODE_VIEW && globalInputDriver) {
        double mouse[3] = {0.0, 0.0, 0.0};
        globalInputDriver->getMousePosition(mouse);
        cameraController->setAngles(static_cast<float>(mouse[0]), static_cast<float>(mouse[1]));
    }

    // Every frame the player takes part in moves him by its own time, so the
    // camera moves on every frame of the display; a frame that took no time
    // moves nothing. The time spent on the map or in a talk is not his.
    if (config->frameTime > 0.0f) {
        stepInterval = config->frameTime < MAX_STEP_INTERVAL ? config->frameTime : MAX_STEP_INTERVAL;
        // The velocities are distances per step at the physics rate; this
        // step covers its own share of such steps.
        const float steps = stepInterval * config->physicsRate;
        if (config->gameMode)
            updateWalk();
        else
            updateFly();

        // The fall over the interval follows the path that one step at the
        // physics rate after another traces (each adds its gravity before
        // it moves): the mean of the velocities at the interval's two ends,
        // less half a rate step's gravity. For an interval of one rate step
        // that is the new fall velocity itself.
        const Vector3 before = fallVelocity;
        fallVelocity += Vector3(0.0f, -1.0f, 0.0f) * (stepInterval * GRAVITY);
        Vector3 fall =
            (before + fallVelocity) * 0.5f - Vector3(0.0f, 0.5f * GRAVITY / config->physicsRate, 0.0f);
        capFall(fallVelocity);
        capFall(fall);

        if (config->collision) {
            // A short frame's move can stay below SMALLEST_MOVE, which the
            // collision drops; carried over, such moves add up until they go
            // through, so a slow walk or the top of a jump at a high frame
            // rate still moves. Only what was too short to go is kept: a
            // longer move that a wall stopped is not saved up to leap once
            // the way is clear. On the ground the gravity pass only probes,
            // and nothing of the probe is kept.
            const bool probing = onGround;
            const Vector3 move = velocity * steps + carriedMove;
            const Vector3 gravity = probing ? GROUND_PROBE : fall * steps + carriedFall;
            const Vector3 from = feet;
            collideWithWorld(move, gravity);
            const bool dropped = feet == from;
            carriedMove = dropped && move.length() <= SMALLEST_MOVE ? move : Vector3();
            carriedFall =
                dropped && !probing && !onGround && gravity.length() <= SMALLEST_MOVE ? gravity : Vector3();
        } else {
            feet += velocity * steps;
        }

        cameraController->setPosition(feet);
        lastStepTime = config->time;
    }

    if (cameraController->camera == globalCurrentCamera)
        cameraController->camera->apply();
}

void Player::updateWalk() {
    const float dt = stepInterval;
    Vector3 d0;
    cameraController->getDirection(d0);
    const Vector4 m = movementKeys.getDirection();

    const float base = speedFactor * speed;
    const float cap = 0.01f * base;
    const float acc = 0.5f * base;

    Vector3 look(d0.x, 0.0f, d0.z);
    look.normalize();
    if (m.y != 0.0f) {
        Matrix turn;
        turn.makeRotationY(turnFactor * turnRate * m.y * dt);
        look = turn.transformPoint(look);
        look.normalize();
    }
    look += Vector3(0.0f, pitchStep * PITCH_PER_STEP, 0.0f);
    look.normalize();
    cameraController->setDirection(look);

    // Fly mode may have left a vertical speed; walking never makes one, and
    // one left over would drift the player up or down for good.
    velocity.y = 0.0f;

    if (m.x != 0.0f) {
        velocity.x += m.x * acc * d0.x * dt;
        velocity.z += m.x * acc * d0.z * dt;
        if (velocity.length() > cap)
            velocity.setLength(cap);
    } else {
        velocity.x = decayTowardZero(velocity.x, acc * dt);
        velocity.z = decayTowardZero(velocity.z, acc * dt);
    }
}

void Player::updateFly() {
    const float dt = stepInterval;
    const Vector4 m = movementKeys.getDirection();
    Vector3 l;
    cameraController->getDirection(l);

    const float acc = 0.5f * speed;
    const float cap = 0.01f * speed;

    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f) {
        velocity.x = decayTowardZero(velocity.x, acc * dt);
        velocity.y = decayTowardZero(velocity.y, acc * dt);
        velocity.z = decayTowardZero(velocity.z, acc * dt);
        return;
    }
    velocity.x += acc * dt * (m.x * l.x + m.y * l.z);
    velocity.z += acc * dt * (m.x * l.z - m.y * l.x);
    velocity.y -= acc * dt * m.z;
    if (velocity.length() > cap)
        velocity.setLength(cap);
}

void Player::jump() {
    if (!onGround)
        return;
    fallVelocity = JUMP;
    onGround = false;
}

void Player::jumpForward() {
    if (!onGround)
        return;
    Vector3 d;
    cameraController->getDirection(d);
    fallVelocity = d * FORWARD_JUMP + JUMP;
    onGround = false;
}

void Player::changePitchStep(int delta) {
    // Compared before adding, so a huge delta cannot overflow.
    if (delta > 2 * PITCH_STEP_LIMIT)
        delta = 2 * PITCH_STEP_LIMIT;
    if (delta < -2 * PITCH_STEP_LIMIT)
        delta = -2 * PITCH_STEP_LIMIT;
    pitchStep = clamp(-PITCH_STEP_LIMIT, PITCH_STEP_LIMIT, pitchStep + delta);
}

void Player::setPosition(const Vector3& p) {
    feet = p;
    cameraController->setPosition(feet);
}

void Player::lookDirection(Vector3* out) {
    if (!cameraController) {
        *out = Vector3(1.0f, 0.0f, 0.0f);
        return;
    }
    cameraController->getDirection(*out);
}

void Player::setLookDirection(const Vector3& d) {
    cameraController->setDirection(d);
}

void Player::activateCamera() {
    cameraController->camera->apply();
}

float Player::lookRotation() {
    Vector3 d;
    lookDirection(&d);
    Vector3 flat(d.x, 0.0f, d.z);
    flat.normalize();
    return getHeadingAngle(flat);
}

int Player::uwDirection() {
    Vector3 d;
    lookDirection(&d);
    return WorldUnits::headingFromDirection(d);
}

bool Player::collideWithWorld(Vector3 move, Vector3 gravity) {
    CollisionPacket* packet = collisionPacket;
    const Vector3 r = packet->radius;
    float rmax = r.x;
    if (r.y > rmax)
        rmax = r.y;
    if (r.z > rmax)
        rmax = r.z;

    packet->worldPosition = feet + Vector3(0.0f, r.y, 0.0f);
    packet->worldVelocity = move;
    packet->sweepRadius = move.length() * SWEEP_RADIUS_FACTOR + rmax;

    slideDepth = 0;
    moveHit = false;
    Vector3 p1;
    collideAndSlide(&p1, divideBy(packet->worldPosition, r), divideBy(move, r), &moveHit);

    packet->worldPosition = multiplyBy(p1, r);
    packet->worldVelocity = gravity;
    packet->sweepRadius = gravity.length() * SWEEP_RADIUS_FACTOR + rmax;

    slideDepth = 0;
    onGround = false;
    Vector3 p2;
    collideAndSlide(&p2, divideBy(packet->worldPosition, r), divideBy(gravity, r), &onGround);

    const Vector3 f = multiplyBy(p2, r) - Vector3(0.0f, r.y, 0.0f);
    if ((f - feet).length() > SMALLEST_MOVE) {
        setPosition(f);
        if (onGround || moveHit)
            recordTrail();
    }
    return onGround || moveHit;
}

Vector3* Player::collideAndSlide(Vector3* out, const Vector3& position, const Vector3& velocity, bool* hit) {
    if (slideDepth > SLIDE_DEPTH_LIMIT) {
        *out = position;
        return out;
    }

    CollisionPacket* packet = collisionPacket;
    startSweep(*packet, position, velocity);
    World::instance()->collide(*packet);

    if (packet->foundCollision)
        *hit = true;
    else {
        *out = position + velocity;
        return out;
    }

    Vector3 toContact = velocity;
    toContact.setLength(static_cast<float>(packet->nearestDistance));
    Vector3 newBase = packet->basePoint + toContact;

    Vector3 n = newBase - packet->intersectionPoint;
    n.normalize();
    newBase += n * VERY_CLOSE_DISTANCE;
    packet->intersectionPoint += n * VERY_CLOSE_DISTANCE;

    const Vector3 destination = position + velocity;
    Plane slidingPlane;
    slidingPlane.fromPointNormal(packet->intersectionPoint, n);
    const Vector3 newDestination = destination - n * slidingPlane.distance(destination);
    const Vector3 newVelocity = newDestination - packet->intersectionPoint;

    slideDepth += 1;
    return collideAndSlide(out, newBase, newVelocity, hit);
}

void Player::recordTrail() {
    const Vector3 p = feet + TRAIL_OFFSET;
    if (trailHead < 0) {
        trailHead = 0;
        trailTail = 0;
        trail[0] = p;
        return;
    }
    if ((p - trail[trailHead]).length() < TRAIL_SPACING)
        return;
    const int next = (trailHead + 1) % TRAIL_LENGTH;
    if (next == trailTail)
        trailTail = (trailTail + 1) % TRAIL_LENGTH;
    trailHead = next;
    trail[trailHead] = p;
}

u8 Player::questFlag(int i) {
    if (!checkIndex("questFlag", i, QUEST_FLAG_COUNT))
        return 0;
    return questFlags[i];
}

void Player::setQuestFlag(int i, u8 value) {
    if (checkIndex("setQuestFlag", i, QUEST_FLAG_COUNT))
        questFlags[i] = value;
}

u8 Player::variable(int i) {
    if (!checkIndex("variable", i, VARIABLE_COUNT))
        return 0;
    return variables[i];
}

void Player::setVariable(int i, u8 value) {
    if (checkIndex("setVariable", i, VARIABLE_COUNT))
        variables[i] = value;
}

InventorySlot* Player::inventorySlot(int n) {
    if (!checkIndex("inventorySlot", n, SLOT_COUNT))
        return nullptr;
    return &slots[n];
}

bool Player::addToBackpack(ZOLTObject* object) {
    if (!object)
        return false;
    for (int i = BACKPACK_FIRST_SLOT; i < SLOT_COUNT; ++i) {
        if (!slots[i].object) {
            slots[i].object = object;
            return true;
        }
    }
    for (int i = BACKPACK_FIRST_SLOT; i < SLOT_COUNT; ++i)
        if (slots[i].object->addChild(object, false))
            return true;
    return false;
}

std::string Player::bodyTextureName() {
    return "uw1bodies" + intToString(appearance) + ".tga";
}

std::string Player::headTextureName() {
    return "uw1heads" + intToString(appearance) + ".tga";
}

std::string Player::name() {
    return playerName;
}
