// The level reader and the world's list files on arbitrary bytes. The first
// byte chooses the reader: a level file (then swept, picked, batched, partly
// rebuilt and its first objects' links fired), "materials.dat", "levels.dat"
// (what follows its names is a level file it may name, "fuzz.lev") or
// "itemqualities.dat".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/Compiler.h"
#include "core/Config.h"
#include "core/Stream.h"
#include "models/Collision.h"
#include "objects/LinkFire.h"
#include "objects/Trigger.h"
#include "objects/ZOLTObject.h"
#include "shell/Camera.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/CollisionSupport.h"
#include "tests/support/WorldTeardown.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/Tile.h"
#include "world/World.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// A level that claims many more tiles than its bytes hold is tile after tile
// of the same cut-short sentinel, which a few tiles past the end reach as
// well as thousands do.
const size_t MIN_TILE_BYTES = TILE_RECORD_BYTES;
const int TILES_PAST_THE_END = 8;
// Every name in "levels.dat" up to the world's budget costs a search for its
// file and a load, so an input is that many loads of its level; the names
// after it cost nothing. A level of a few kilobytes names itself to the
// budget in fewer than eight loads.
const int MAX_LEVEL_NAMES = 8;
// The world's budget of what its levels build, lowered so that a few small
// levels spend it (a level file of a few hundred bytes builds a few hundred
// kilobytes): a list that passes it is cheap to read.
const u64 LEVEL_BUILD_BUDGET = 1ull << 20;

// The count that opens "levels.dat", as the reader reads it.
i32 levelNameCount(const uint8_t* body) {
    return loadLittleEndian<i32>(body);
}

std::string scratch() {
    static std::string dir;
    if (dir.empty()) {
        dir = fuzzsupport::scratchDir("zolt_fuzz_level");
        globalConfig = new Config();
        globalConfig->setDefaults();
        globalConfig->basePath = dir;
        globalConfig->dataPath = dir + "uw1module";
        World::instance()->levelBuildBudget = LEVEL_BUILD_BUDGET;
    }
    return dir;
}

// Where the names of a "levels.dat" of the body end, as its reader reads them.
size_t afterLevelNames(const uint8_t* body, size_t size) {
    if (size < 4)
        return size;
    const i32 count = levelNameCount(body);
    size_t at = 4;
    for (i32 i = 0; i < count && at < size; ++i) {
        while (at < size && body[at] != 0)
            ++at;
        if (at < size)
            ++at;
    }
    return at;
}

void writeFile(const std::string& name, const uint8_t* data, size_t size) {
    fuzzsupport::writeScratchFile(scratch() + name, data, size);
}

ZOLT_FUZZ_UNTRACED void collect(ZOLTObject* object, std::vector<ZOLTObject*>& out) {
    out.push_back(object);
    for (int i = 0; i < object->allChildren.count; ++i)
        collect(object->allChildren.data[i], out);
}

// Every child is in its lists by its type.
ZOLT_FUZZ_UNTRACED bool listsAgree(const std::vector<ZOLTObject*>& objects) {
    for (const ZOLTObject* o : objects)
        if (o->allChildren.count != o->otherChildren.count + o->traps.count + o->triggers.count)
            return false;
    return true;
}

// Fires, with the level current, every link its objects hold and every
// trigger as a player would set it off (walking onto it, using it, looking
// at it, opening it), all in one frame; then tears the level's objects down
// through its own teardown. Traps move objects into the level and take
// themselves out of it, so the objects fired are gathered before.
void fireLinksAndFree(Map& map) {
    std::vector<ZOLTObject*> all;
    for (int i = 0; i < map.objects.count; ++i)
        collect(map.objects.data[i], all);
    World* w = World::instance();
    Camera* camera = globalCurrentCamera;
    w->currentMap = &map;
    LinkFire::newFrame();
    for (ZOLTObject* o : all) {
        w->fireLink(o->linkId);
        if (o->type == OBJECT_TRIGGER) {
            Trigger* t = static_cast<Trigger*>(o);
            t->onMove();
            t->onUse();
            t->onLook();
            t->onOpen();
        }
    }
    // Every object given a link was paid for: a unit each, within the frame's
    // budget.
    check(LinkFire::objectsGivenLinksThisFrame() <= LinkFire::frameBudget);
    // What the budget put off goes on in the next frame, within a budget of
    // its own; what is left then goes with the level.
    if (LinkFire::waiting() > 0) {
        LinkFire::newFrame();
        check(LinkFire::objectsGivenLinksThisFrame() <= LinkFire::frameBudget);
    }
    LinkFire::forget(&map);
    check(LinkFire::waiting() == 0);
    w->currentMap = nullptr;
    // A camera-displace trap made its own camera current; it goes with the trap.
    globalCurrentCamera = camera;
    w->teleportPending = false;
    check(listsAgree(all));
    map.deleteObjects();
}

// The four materials a level's batches are built with, made once: they hold
// no frames, and nothing a level does changes them.
AnimatedTexture* const* batchMaterials() {
    static AnimatedTexture* const* made = [] {
        AnimatedTexture** list = new AnimatedTexture*[4];
        for (int i = 0; i < 4; ++i)
            list[i] = new AnimatedTexture();
        return list;
    }();
    return made;
}

// The largest of n indices, which are checked to lie in their block once,
// not one by one.
ZOLT_FUZZ_UNTRACED ZOLT_RANGE_CHECKED u16 highestOf(const u16* indices, int n) {
    u16 highest = 0;
    for (int k = 0; k < n; ++k)
        highest = indices[k] > highest ? indices[k] : highest;
    return highest;
}

ZOLT_FUZZ_UNTRACED u16 highestIndex(const u16* indices, int n) {
    checkRange(indices, static_cast<size_t>(n) * sizeof(u16), false);
    return highestOf(indices, n);
}

// Every triangle of every piece names vertices of its own piece.
ZOLT_FUZZ_UNTRACED bool piecesWellFormed(Map& map) {
    const int tiles = map.width * map.height;
    for (int i = 0; i < tiles; ++i) {
        Tile* t = map.tileAt(i);
        if (!t)
            return false;
        for (int p = 0; p < t->pieces.count; ++p) {
            const MeshPiece* piece = t->pieces.data[p];
            if (piece->indexCount % 3 != 0)
                return false;
            if (piece->indexCount > 0 &&
                highestIndex(piece->indices, piece->indexCount) >= piece->vertexCount)
                return false;
        }
    }
    return true;
}

// Every material has a frame.
ZOLT_FUZZ_UNTRACED bool materialsFramed(const World& world) {
    for (int i = 0; i < world.materials.count; ++i)
        if (world.materials.data[i]->frames.count < 1)
            return false;
    return true;
}

// Every batch with triangles took all the vertices it counted.
ZOLT_FUZZ_UNTRACED bool batchesFilled(const Map& map) {
    for (int b = 0; b < map.batchCount; ++b)
        if (map.batches[b].vertexFill != (map.batches[b].indexCount > 0 ? map.batches[b].vertexCount : 0))
            return false;
    return true;
}

void exerciseMap(Map& map) {
    check(piecesWellFormed(map));
    const int tiles = map.width * map.height;
    if (tiles == 0)
        return;
    Tile* first = map.tileAt(0);
    // The player's ellipsoid moving (3, -1, 2) in ellipsoid space.
    CollisionPacket packet =
        testsupport::sweepPacket(Vector3(first->x * 375.0f + 200.0f, 200.0f, first->y * 375.0f + 200.0f),
                                 Vector3(231.0f, -110.0f, 154.0f));
    map.collide(packet);

    PickQuery q;
    q.start = packet.worldPosition;
    q.end = q.start + Vector3(3000.0f, -400.0f, 2000.0f);
    q.update();
    q.clearHit();
    map.pick(q);

    // The rebuild, then every batch built from every piece of the level
    // (the rebuilt square's and all others) once, as the next drawing of a
    // current level builds them. The shared materials leave the list again
    // with the batches.
    World* w = World::instance();
    const int listed = w->materials.count;
    for (int i = 0; i < 4; ++i)
        w->materials.add(batchMaterials()[i]);
    map.rebuildArea(first->x, first->y, 1);
    map.calculateBatches();
    check(batchesFilled(map));
    map.releaseBatches();
    w->materials.count = listed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    // Chains that spend a frame's budget, are cut and go on in the next
    // frame take the same paths on a smaller budget, at less cost an input.
    LinkFire::frameBudget = LinkFire::FRAME_WORK / 64;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    scratch();
    // Every object an input makes is its level's, and goes with it.
    const size_t registered = ZOLTObject::registeredCount();
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    switch (data[0] % 4) {
    case 0: {
        if (bodySize >= 2 &&
            static_cast<size_t>(body[0]) * body[1] > (bodySize - 2) / MIN_TILE_BYTES + TILES_PAST_THE_END)
            break;
        Map map;
        fuzzsupport::InputStream stream(body, bodySize);
        map.load(stream);
        exerciseMap(map);
        fireLinksAndFree(map);
        break;
    }
    case 1:
        writeFile("materials.dat", body, bodySize);
        World::instance()->loadMaterials();
        check(materialsFramed(*World::instance()));
        break;
    case 2: {
        if (bodySize >= 4 && levelNameCount(body) > MAX_LEVEL_NAMES)
            break;
        writeFile("levels.dat", body, bodySize);
        const size_t names = afterLevelNames(body, bodySize);
        writeFile("fuzz.lev", body + names, bodySize - names);
        World* w = World::instance();
        w->loadLevels();
        check(w->maps.count == w->levelFiles.count);
        check(w->levelBytesBuilt <= w->levelBuildBudget);
        break;
    }
    default:
        writeFile("itemqualities.dat", body, bodySize);
        World::instance()->loadItemQualities();
        check(World::instance()->qualityWords.count <= 96);
        // A one-byte input leaves no body to take a quality from.
        World::instance()->qualityName(bodySize > 0 ? body[0] : 0, 3);
        break;
    }
    testsupport::unloadWorld();
    check(ZOLTObject::registeredCount() == registered);
    return 0;
}
