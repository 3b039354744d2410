// What the rest of the system does with the current level: drawing,
// collision, picking, the per-frame update and the object list.
#include <cmath>

#include "core/Compiler.h"
#include "core/Config.h"
#include "core/Log.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "graphics/TextureHandle.h"
#include "models/Collision.h"
#include "models/ModelInstance.h"
#include "objects/ZOLTObject.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/ViewPoint.h"
#include "world/World.h"
#include "world/WorldUnits.h"

#include "objects/CritterObject.h"
#include "objects/LinkFire.h"
#include "objects/Trigger.h"
#include "world/Player.h"

static const float OBJECT_DRAW_DISTANCE = 8000.0f;

static float distanceBetween(const Vector3& a, const Vector3& b) {
    return (a - b).length();
}

// Saturating float-to-tile conversion: a position far off the map must not
// overflow the integer.
static int tileOf(float v) {
    const float t = v * (1.0f / TILE_SIZE);
    if (!(t > -1000000.0f))
        return -1000000;
    if (t > 1000000.0f)
        return 1000000;
    return static_cast<int>(t);
}

// A world coordinate in tile units, bounded so a far-off ray stays in range.
static float clampTile(float v) {
    const float t = v * (1.0f / TILE_SIZE);
    if (!(t > -1000.0f))
        return -1000.0f;
    return t > 1000.0f ? 1000.0f : t;
}

void Map::render() {
    GfxDriver* gfx = globalGfxDriver;
    if (!tiles || !gfx)
        return;
    if (batchesStale) {
        batchesStale = false;
        releaseBatches();
        calculateBatches();
    }
    const bool game = globalConfig && globalConfig->gameMode;
    gfx->setLighting(game);
    gfx->setAmbientLight(game ? Color(150.0f, 150.0f, 150.0f, 255.0f)
                              : Color(255.0f, 255.0f, 255.0f, 255.0f));
    // The fog goes into the default state so every later resetState, in
    // this frame and the next, keeps it.
    gfx->defaultState.fogMode = game ? FOG_FIXED_FUNCTION : FOG_OFF;
    gfx->defaultState.fogBegin = 800.0f;
    gfx->defaultState.fogEnd = 4000.0f;
    gfx->defaultState.fogColor = Color(0.0f, 0.0f, 0.0f, 255.0f).toPacked();
    gfx->defaultState.dirty = true;
    gfx->resetState();

    gfx->blending = true;
    gfx->blendDestination = BLEND_INV_SRC_ALPHA;
    gfx->blendSource = BLEND_SRC_ALPHA;
    gfx->samplerStages[0].tileU = false;
    gfx->dirty = true;

    for (int i = 0; i < batchCount; ++i) {
        MaterialBatch& batch = batches[i];
        if (batch.vertexCount <= 0 || batch.indexCount <= 0 || !batch.mesh)
            continue;
        if (batch.material) {
            TextureHandle* frame = batch.material->currentFrame();
            if (frame)
                frame->bind(0);
        }
        gfx->samplerStages[0].tileU = batch.tileU;
        gfx->samplerStages[0].tileV = batch.tileV;
        gfx->dirty = true;
        batch.mesh->draw(true);
        for (int m = 0; m < batch.extraMeshes.count; ++m)
            batch.extraMeshes[m]->draw(true);
    }

    Vector3 eye;
    if (!currentViewPosition(&eye))
        return;
    ModelInstance::startFrame();
    for (int i = 0; i < objects.count; ++i) {
        ZOLTObject* object = objects[i];
        if (distanceBetween(object->worldPosition(), eye) < OBJECT_DRAW_DISTANCE)
            object->render();
    }
    const u32 notDrawn = ModelInstance::endFrame();
    if (notDrawn > 0 && !modelDrawsCut) {
        modelDrawsCut = true;
        logLine(
            "WARNING: Map::render - the models in view ask more than %u draws or %llu triangles a frame; %u "
            "are not drawn",
            ModelInstance::FrameDraws::MOST_DRAWS,
            static_cast<unsigned long long>(ModelInstance::FrameDraws::MOST_TRIANGLES), notDrawn);
    }
}

namespace {

// The world-space box a sweep can touch: the unit sphere's path in ellipsoid
// space, widened well beyond the rounding of the exact test. A triangle wholly
// outside it can record no contact, so skipping it leaves the nearest hit (and
// which of equal hits comes first) as the full sweep finds it.
struct SweepReach {
    bool usable = false;
    float lo[3] = {};
    float hi[3] = {};

    explicit SweepReach(const CollisionPacket& packet) {
        const float radius[3] = {packet.radius.x, packet.radius.y, packet.radius.z};
        const float base[3] = {packet.basePoint.x, packet.basePoint.y, packet.basePoint.z};
        const float move[3] = {packet.velocity.x, packet.velocity.y, packet.velocity.z};
        for (int a = 0; a < 3; ++a) {
            const float from = base[a];
            const float to = base[a] + move[a];
            const float low = from < to ? from : to;
            const float high = from < to ? to : from;
            const float size = std::fabs(low) > std::fabs(high) ? std::fabs(low) : std::fabs(high);
            const float margin = 1.5f + size * 1e-4f;
            lo[a] = (low - margin) * radius[a];
            hi[a] = (high + margin) * radius[a];
            // Odd radii or moves (zero, negative, not finite) get the full test.
            if (!(radius[a] > 0.0f) || !std::isfinite(lo[a]) || !std::isfinite(hi[a]) ||
                !std::isfinite(1.0f / radius[a]))
                return;
        }
        usable = true;
    }

    bool mayTouch(const NormalVertex* vertices, const u16* triangle) const {
        const NormalVertex& a = vertices[triangle[0]];
        const NormalVertex& b = vertices[triangle[1]];
        const NormalVertex& c = vertices[triangle[2]];
        return outsideNot(a.x, b.x, c.x, 0) && outsideNot(a.z, b.z, c.z, 2) && outsideNot(a.y, b.y, c.y, 1);
    }

  private:
    // Written so that a NaN coordinate never rejects.
    bool outsideNot(float p, float q, float r, int axis) const {
        const bool below = p < lo[axis] && q < lo[axis] && r < lo[axis];
        const bool above = p > hi[axis] && q > hi[axis] && r > hi[axis];
        return !below && !above;
    }
};

} // namespace

// collide and pick step their pointers only inside the map's tiles and each
// piece's own arrays.
ZOLT_BOUNDED_POINTERS void Map::collide(CollisionPacket& packet) {
    packet.transform = Matrix();
    packet.pointsInWorldSpace = 1;
    if (tiles) {
        const SweepReach reach(packet);
        const int tx = tileOf(packet.worldPosition.x);
        const int tz = tileOf(packet.worldPosition.z);
        // The tiles on both sides of the centre's tile: walls belong to the
        // tile that builds them, and the ellipsoid reaches into the +x and +z
        // neighbours as far as into the others (their diagonal walls and door
        // frames would otherwise be walked into).
        TileSquare::around(tx, tz, 1, width, height).forEach([&](int x, int z) {
            Tile& tile = tiles[width * z + x];
            for (int p = 0; p < tile.pieces.count; ++p) {
                MeshPiece* piece = tile.pieces.data[p];
                if (piece->indexCount < 3)
                    continue;
                const u16 triangleCount = static_cast<u16>(piece->indexCount / 3);
                if (!reach.usable) {
                    checkTriangles(&packet, piece->vertices, piece->indices, triangleCount);
                    continue;
                }
                for (int k = 0; k < triangleCount; ++k)
                    if (reach.mayTouch(piece->vertices, piece->indices + 3 * k))
                        checkTriangles(&packet, piece->vertices, piece->indices + 3 * k, 1);
            }
        });
    }
    for (int i = 0; i < objects.count; ++i)
        objects[i]->collide(packet);
}

ZOLT_BOUNDED_POINTERS void Map::pick(PickQuery& query) {
    if (tiles) {
        // Every tile the ray's segment can touch: its bounding box in tiles,
        // widened by one so that walls on tile borders are always included.
        // The ray is far longer than a few tiles around the camera reach, and
        // every object is tested whatever its distance: a wall left out would
        // let a click pass through it to an object behind.
        const float minX = query.start.x < query.end.x ? query.start.x : query.end.x;
        const float maxX = query.start.x < query.end.x ? query.end.x : query.start.x;
        const float minZ = query.start.z < query.end.z ? query.start.z : query.end.z;
        const float maxZ = query.start.z < query.end.z ? query.end.z : query.start.z;
        int x0 = static_cast<int>(std::floor(clampTile(minX))) - 1;
        int x1 = static_cast<int>(std::floor(clampTile(maxX))) + 1;
        int z0 = static_cast<int>(std::floor(clampTile(minZ))) - 1;
        int z1 = static_cast<int>(std::floor(clampTile(maxZ))) + 1;
        x0 = x0 < 0 ? 0 : x0;
        z0 = z0 < 0 ? 0 : z0;
        x1 = x1 > width - 1 ? width - 1 : x1;
        z1 = z1 > height - 1 ? height - 1 : z1;
        for (int x = x0; x <= x1; ++x) {
            for (int z = z0; z <= z1; ++z) {
                Tile& tile = tiles[width * z + x];
                for (int p = 0; p < tile.pieces.count; ++p) {
                    MeshPiece* piece = tile.pieces.data[p];
                    if (piece->indexCount < 3)
                        continue;
                    if (!query.intersectMesh(piece->vertices, piece->indices,
                                             static_cast<u16>(piece->indexCount / 3), false))
                        continue;
                    query.hitKind = PICK_HIT_TILE;
                    query.material = piece->material;
                    query.surface = piece->kind;
                    query.tileX = static_cast<i16>(x);
                    query.tileY = static_cast<i16>(z);
                    Vector3 local;
                    WorldUnits::worldToTileLocal(&local, query.hitPoint, x, z);
                    query.subX = static_cast<i16>(local.x);
                    query.z = static_cast<i16>(local.y);
                    query.subY = static_cast<i16>(local.z);
                }
            }
        }
    }
    for (int i = 0; i < objects.count; ++i)
        objects[i]->pick(query);
}

bool Map::listedInReach(const Trigger* trigger) {
    // The trigger's own flag, kept with the list: one entry read.
    ++triggerChecks;
    return trigger->inReach;
}

void Map::update() {
    if (globalConfig && globalConfig->gameMode) {
        const Vector3 feet = Player::instance()->feet;
        const int tx = tileOf(feet.x);
        const int tz = tileOf(feet.z);
        TileSquare(tx - 5, tz - 5, tx + 4, tz + 4, width, height).forEach([this](int x, int z) {
            if (Tile* tile = getTile(x, z))
                tile->seen = true;
        });

        const float reach = 3.0f * FINE_XZ_STEP;
        // Whether a trigger is listed is its own flag, so that this reads
        // each listed trigger once and each object of the level once: the
        // count is of the entries read.
        triggerChecks = 0;
        int kept = 0;
        for (int i = 0; i < activeTriggers.count; ++i) {
            ZOLTObject* listed = activeTriggers[i];
            ++triggerChecks;
            if (distanceBetween(listed->worldPosition(), feet) > reach)
                static_cast<Trigger*>(listed)->inReach = false;
            else
                activeTriggers[kept++] = listed;
        }
        activeTriggers.count = kept;
        for (int i = 0; i < objects.count; ++i) {
            ZOLTObject* object = objects[i];
            if (object->type != OBJECT_TRIGGER) {
                ++triggerChecks;
                continue;
            }
            Trigger* trigger = static_cast<Trigger*>(object);
            if (listedInReach(trigger) || distanceBetween(object->worldPosition(), feet) > reach)
                continue;
            // A fire that would be refused now (the frame's fires have spent
            // its budget) is left to a later frame: the trigger is not
            // listed, so it fires when that frame finds the player in reach.
            if (!LinkFire::accepting())
                break;
            trigger->onMove();
            trigger->inReach = true;
            activeTriggers.add(object);
        }
    }

    removals.count = 0;
    for (int i = 0; i < objects.count; ++i) {
        ZOLTObject* object = objects[i];
        object->update();
        if (object->type == OBJECT_CRITTER && static_cast<CritterObject*>(object)->state == 4) {
            static_cast<CritterObject*>(object)->dropInventory();
            removals.add(object);
        }
    }
    for (int i = 0; i < removals.count; ++i)
        removeObject(removals[i]);
}

void Map::addObject(ZOLTObject* object) {
    LinkFire::joining(objects);
    objects.add(object);
}

void Map::removeObject(ZOLTObject* object) {
    for (int i = 0; i < objects.count; ++i)
        if (objects[i] == object) {
            // Fires walking the list, or put off in it, keep their places.
            LinkFire::leaving(objects, i);
            objects.removeAt(i);
            return;
        }
}

void Map::retire(ZOLTObject* object) {
    retired.add(object);
}

namespace {

// The object and everything inside it; the order costs nothing, as an object
// leaves the registry of every object in one step. (The reader bounds the
// nesting, so the recursion is bounded too.)
void deleteObjectTree(ZOLTObject* object) {
    for (int i = object->allChildren.count; i-- > 0;)
        deleteObjectTree(object->allChildren[i]);
    delete object;
}

} // namespace

void Map::deleteObjects() {
    // Fires put off in the level read its lists.
    LinkFire::forget(this);
    for (int i = retired.count; i-- > 0;)
        deleteObjectTree(retired[i]);
    for (int i = objects.count; i-- > 0;)
        deleteObjectTree(objects[i]);
    retired.count = 0;
    objects.count = 0;
    activeTriggers.count = 0;
    removals.count = 0;
}

ZOLTObject* Map::findDoorAt(int x, int y) {
    for (int i = 0; i < objects.count; ++i) {
        ZOLTObject* object = objects[i];
        if (object->type == OBJECT_DOOR && object->tileX == x && object->tileY == y)
            return object;
    }
    return nullptr;
}

void Map::fireLink(u32 linkId) {
    LinkFire::fire(objects, linkId, this);
}
