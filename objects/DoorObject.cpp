/*
 * Runs a door as a small state machine over openness. Using, toggling, opening, closing or hitting
 * it sets state; update then moves openness frame by frame and rebuilds doorMatrix, the one pose
 * that drawing, picking and collision share. initGraphics must come first, since it takes the
 * hinge point from the tile and builds the mesh in object space around that hinge. A lock is
 * looked up among the children and holds the door only when it is used while resting shut.
 */
#include "objects/DoorObject.h"

#include <cmath>

#include "core/Config.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "graphics/TextureHandle.h"
#include "graphics/VertexFormats.h"
#include "objects/BoxIndices.h"
#include "objects/KeyObject.h"
#include "objects/LockObject.h"
#include "objects/Messages.h"
#include "objects/Trigger.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/WorldUnits.h"

namespace {

struct DoorBox {
    float x0, x1, y0, y1, z0, z1;
    // Texture coordinates of the -z face's corners, top-left, top-right,
    // bottom-left, bottom-right; the +z face repeats them.
    float uv[4][2];
};

// Writes box number boxIndex into arrays shared by several boxes: 8 vertices and 36 indices each,
// so box 2 fills vertices 16..23 and indices 72..107. The caller must size both arrays for the
// highest boxIndex.
void addBox(const DoorBox& box, NormalVertex* vertices, u16* indices, int boxIndex) {
    // Corners run top-left, top-right, bottom-left, bottom-right, the order that uv uses and
    // BOX_INDICES expects.
    const float xs[4] = {box.x0, box.x1, box.x0, box.x1};
    const float ys[4] = {box.y1, box.y1, box.y0, box.y0};
    NormalVertex* v = vertices + boxIndex * 8;
    for (int face = 0; face < 2; ++face) {
        for (int corner = 0; corner < 4; ++corner) {
            v[face * 4 + corner] = makeNormalVertex(
                Vector3(xs[corner], ys[corner], face == 0 ? box.z0 : box.z1),
                Vector3(0.0f, 0.0f, face == 0 ? -1.0f : 1.0f), box.uv[corner][0], box.uv[corner][1]);
        }
    }
    for (int i = 0; i < 36; ++i)
        indices[boxIndex * 36 + i] = static_cast<u16>(BOX_INDICES[i] + boxIndex * 8);
}

} // namespace

DoorObject::DoorObject() {
    type = OBJECT_DOOR;
}

DoorObject::~DoorObject() {
    delete mesh;
    delete texture;
}

void DoorObject::loadClassPart(InStream& stream) {
    stream.readString(doorTexture);
    // state is not part of the record, so a newly loaded door rests wherever openness puts it,
    // even part-way.
    stream.fields(as<u8>(kind), openness);
    // A door that is neither open nor shut by any finite measure would move
    // for ever and never block.
    if (!std::isfinite(openness))
        openness = 0.0f;
}

// The type test is what makes the cast valid. The first lock found counts; null means the door has
// none.
LockObject* DoorObject::findLock() {
    for (int i = 0; i < allChildren.count; ++i)
        if (allChildren[i]->type == OBJECT_LOCK)
            return static_cast<LockObject*>(allChildren[i]);
    return nullptr;
}

// Only starts the movement: openness stays as it is until the next update. A closing door that is
// reversed comes through here too, so its Open triggers run again.
void DoorObject::startOpening() {
    state = DOOR_OPENING;
    for (int i = 0; i < triggers.count; ++i)
        static_cast<Trigger*>(triggers[i])->onOpen();
}

void DoorObject::stepStateMachine(bool checkLock) {
    // A moving door is reversed without a look at the lock. One resting part-way, say at 0.5,
    // falls to the last branch and closes.
    if (state == DOOR_OPENING) {
        state = DOOR_CLOSING;
    } else if (state == DOOR_CLOSING) {
        // The exact comparison with 0 that follows relies on update clamping openness to 0 at the
        // end of a closing move.
        startOpening();
    } else if (openness == 0.0f) {
        LockObject* lock = checkLock ? findLock() : nullptr;
        if (lock && lock->locked)
            ObjectMessages::addMessage("The " + name + " is locked.", ObjectMessages::INK);
        else
            startOpening();
    } else {
        state = DOOR_CLOSING;
    }
}

void DoorObject::use() {
    stepStateMachine(true);
    ZOLTObject::use();
}

void DoorObject::toggle() {
    stepStateMachine(false);
}

// Ignores any lock. A moving door, or one already fully open, is left alone and its triggers do
// not run.
void DoorObject::open() {
    if (state == DOOR_AT_REST && openness < 1.0f)
        startOpening();
}

void DoorObject::close() {
    if (state == DOOR_AT_REST && openness > 0.0f)
        state = DOOR_CLOSING;
}

bool DoorObject::useWith(ZOLTObject* item) {
    if (!item || item->type != OBJECT_KEY)
        return false;
    LockObject* lock = findLock();
    if (!lock) {
        ObjectMessages::addMessage("There is no lock on that.", ObjectMessages::INK);
        return true;
    }
    if (lock->lockId != static_cast<KeyObject*>(item)->keyId) {
        ObjectMessages::addMessage("The key does not fit.", ObjectMessages::INK);
        return true;
    }
    // One key both locks and unlocks, whatever the door's position. Locking an open door does not
    // stop it from closing; the lock takes effect at the next use once it is shut.
    lock->locked = !lock->locked;
    ObjectMessages::addMessage(lock->locked ? "The key locks the lock." : "The key unlocks the lock.",
                               ObjectMessages::INK);
    return true;
}

void DoorObject::hit(int damage) {
    // The amount of damage plays no part; a moving or even slightly open door ignores the hit.
    if (state != DOOR_AT_REST || openness != 0.0f)
        return;
    ObjectMessages::addMessage("DEBUG - Bashing open the door", ObjectMessages::YELLOW);
    // open would not ask the lock anyway; taking it off matters for later uses, once the door is
    // shut again.
    if (LockObject* lock = findLock())
        removeChild(lock);
    open();
}

void DoorObject::update() {
    if (state != DOOR_OPENING && state != DOOR_CLOSING)
        return;
    // At 1.2 swings per second a full move takes about 0.83 seconds. A frame of 0.05 seconds adds
    // 0.06, so the end is reached on the 17th frame.
    const float step = (globalConfig ? globalConfig->frameTime : 0.0f) * SPEED;
    if (state == DOOR_OPENING) {
        openness += step;
        // Clamping keeps an overshoot such as 1.02 out of the pose and ends the move.
        if (openness >= 1.0f) {
            openness = 1.0f;
            state = DOOR_AT_REST;
        }
    } else {
        openness -= step;
        if (openness <= 0.0f) {
            openness = 0.0f;
            state = DOOR_AT_REST;
        }
    }
    // A resting door returns earlier and keeps its last matrix.
    updateMatrix();
}

void DoorObject::updateMatrix() {
    Matrix rotation, translation;
    // A portcullis keeps its angle and rises: openness 0.5 lifts it by 150 units. A leaf stays at
    // the pivot and turns instead, 58.5 degrees from baseAngle at the same openness.
    if (kind == DOOR_PORTCULLIS) {
        rotation.makeRotationY(baseAngle);
        translation.makeTranslation(pivot + Vector3(0.0f, PORTCULLIS_LIFT * openness, 0.0f));
    } else {
        rotation.makeRotationY(openness * SWING_ANGLE + baseAngle);
        translation.makeTranslation(pivot);
    }
    // Rotation comes first so that the leaf turns about its hinge at x = 0; the hinge is then
    // moved to the pivot.
    doorMatrix = rotation * translation;
}

void DoorObject::buildMesh() {
    delete mesh;
    mesh = nullptr;
    if (!globalGfxDriver)
        return;
    if (kind == DOOR_PORTCULLIS) {
        // Seven boxes, three uprights and four cross bars, at 8 vertices and 36 indices each.
        NormalVertex vertices[56];
        u16 indices[252];
        // Three uprights a third of the width apart and four cross bars a
        // quarter of the height apart, each 11.25 thick, centred in its share.
        for (int i = 0; i < 3; ++i) {
            // Gives p = 25, 88 and 150. The bars lie on the negative side of the hinge, the first
            // from x = -36.25 to -25.
            const float p = std::trunc(25.625f + static_cast<float>(i) * 62.5f);
            const DoorBox bar = {-(p + 11.25f),
                                 -p,
                                 0.0f,
                                 HEIGHT,
                                 -5.625f,
                                 5.625f,
                                 {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}};
            addBox(bar, vertices, indices, i);
        }
        for (int i = 0; i < 4; ++i) {
            // Gives p = 34, 113, 193 and 273. Cross bars are 9.375 high and reach only 4.6875 from
            // the middle plane against 5.625 for the uprights, so their faces do not coincide
            // where they cross.
            const float p = std::trunc(34.21875f + static_cast<float>(i) * 79.6875f);
            const DoorBox bar = {-WIDTH,
                                 0.0f,
                                 p,
                                 p + 9.375f,
                                 -4.6875f,
                                 4.6875f,
                                 {{1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}}};
            // The texture is turned a quarter here: v runs along the bar and u across it.
            addBox(bar, vertices, indices, 3 + i);
        }
        mesh = globalGfxDriver->createMesh(false);
        if (mesh)
            mesh->setData(vertices, 56, indices, 252);
        return;
    }
    float uLeft = 0.0f, uRight = 1.0f, vTop = 0.203125f, vBottom = 1.0f;
    if (kind == DOOR_WALL_MAPPED) {
        // The leaf continues the texture rows of the wall around it.
        uLeft = 0.25f;
        uRight = 0.75f;
        // Needs pivot.y, so pivot must be set before the mesh is built.
        vBottom = WorldUnits::wallV(pivot.y);
        vTop = WorldUnits::wallV(pivot.y + HEIGHT);
    }
    const DoorBox leaf = {-WIDTH,
                          0.0f,
                          0.0f,
                          HEIGHT,
                          -7.5f,
                          7.5f,
                          {{uLeft, vTop}, {uRight, vTop}, {uLeft, vBottom}, {uRight, vBottom}}};
    NormalVertex vertices[8];
    u16 indices[36];
    addBox(leaf, vertices, indices, 0);
    mesh = globalGfxDriver->createMesh(false);
    if (mesh)
        mesh->setData(vertices, 8, indices, 36);
}

void DoorObject::initGraphics(Map* map) {
    ZOLTObject::initGraphics(map);
    Tile* tile = map ? map->getTile(tileX, tileY) : nullptr;
    if (!tile) {
        // Without a tile there is no door frame to hang the door in.
        logLine("WARNING: Door at tile (%i,%i) lies outside its level", tileX, tileY);
        return;
    }
    // The order matters: buildMesh reads pivot, and updateMatrix reads both pivot and baseAngle.
    pivot = tile->doorAnchor;
    buildMesh();
    delete texture;
    texture = new TextureHandle(doorTexture, false);
    // Doors heading along x are turned 90 degrees; the mesh itself is built with its width along
    // x.
    baseAngle = (heading == HEADING_PLUS_X || heading == HEADING_MINUS_X) ? 1.5707964f : 0.0f;
    // Applies the loaded openness, so a door stored open appears open without waiting for an
    // update.
    updateMatrix();
}

void DoorObject::releaseGraphics(Map* map) {
    ZOLTObject::releaseGraphics(map);
    delete mesh;
    mesh = nullptr;
    delete texture;
    texture = nullptr;
}

void DoorObject::render() {
    GfxDriver* gfx = globalGfxDriver;
    if (!mesh || !gfx)
        return;
    gfx->resetState();
    gfx->setWorldMatrix(doorMatrix);
    if (texture)
        texture->bind(0);
    gfx->samplerStages[0].tileU = false;
    // A wall-mapped leaf takes v from its height in the world, which need not stay within 0..1.
    gfx->samplerStages[0].tileV = kind == DOOR_WALL_MAPPED;
    gfx->dirty = true;
    mesh->draw(true);
}

// An open door at rest still blocks, but at its swung or lifted pose.
void DoorObject::collide(CollisionPacket& packet) {
    // A moving door does not block.
    if (state == DOOR_AT_REST)
        collideMesh(packet, doorMatrix, mesh);
}

// Unlike collision, picking also works while the door moves, so it can be used again to reverse
// it.
void DoorObject::pick(PickQuery& query) {
    pickMesh(query, doorMatrix, mesh);
}
