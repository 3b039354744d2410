// One level: a grid of tiles read from its level file, the geometry built
// from them, the level's top-level game objects, and what the rest of the
// system does with the current level (drawing, collision, picking, update).
#pragma once

#include "core/Array.h"
#include "core/Types.h"
#include "graphics/VertexFormats.h"
#include "models/UseMeter.h"
#include "world/LevelStorage.h"
#include "world/Tile.h"

class AnimatedTexture;
class InStream;
class Mesh;
class Trigger;
class ZOLTObject;
struct CollisionPacket;
struct PickQuery;

// Every piece of one world material in the active level, uploaded as device
// meshes. A material needing more vertices than 16-bit indices reach gets
// further meshes: each mesh holds whole pieces and at most 65,536 vertices.
struct MaterialBatch {
    MaterialBatch() = default;
    ~MaterialBatch();
    MaterialBatch(const MaterialBatch&) = delete;
    MaterialBatch& operator=(const MaterialBatch&) = delete;

    i32 vertexFill = 0;
    i32 indexFill = 0;
    i32 vertexCount = 0; // totals of the material in the level
    i32 indexCount = 0;
    NormalVertex* vertices = nullptr; // only while building
    u16* indices = nullptr;
    AnimatedTexture* material = nullptr;
    Mesh* mesh = nullptr;     // owned; the first mesh
    Array<Mesh*> extraMeshes; // owned; the meshes after the first
    bool tileU = true;
    bool tileV = true;
};

// The tiles from (x0, y0) to (x1, y1), both included, cut to the level's
// grid: the one walk of a square of tiles round a point, x outer, y inner.
struct TileSquare {
    TileSquare(int x0, int y0, int x1, int y1, int width, int height)
        : x0(x0 < 0 ? 0 : x0), y0(y0 < 0 ? 0 : y0), x1(x1 > width - 1 ? width - 1 : x1),
          y1(y1 > height - 1 ? height - 1 : y1) {}
    static TileSquare around(int x, int y, int radius, int width, int height) {
        return TileSquare(x - radius, y - radius, x + radius, y + radius, width, height);
    }
    template <typename Visit> void forEach(Visit visit) const {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                visit(x, y);
    }
    // Row by row, in the order the tiles lie in memory.
    template <typename Visit> void forEachByRow(Visit visit) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                visit(x, y);
    }
    enum class Order { BY_COLUMN, BY_ROW };
    template <typename Visit> void forEachIn(Order order, Visit visit) const {
        if (order == Order::BY_COLUMN)
            forEach(visit);
        else
            forEachByRow(visit);
    }
    int x0, y0, x1, y1;
};

class Map {
  public:
    static constexpr int MAX_BATCH_VERTICES = 65536;

    Map();
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Reads one level file: tiles, their geometry, then the objects. False
    // when an object type without a class stops the object list (the tiles
    // and the objects read before it stay).
    bool load(InStream& stream);

    // Inline: geometry building asks for neighbours hundreds of thousands
    // of times per start-up.
    Tile* getTile(int x, int y) {
        if (!tiles || x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return &tiles[width * y + x];
    }
    Tile* tileAt(int index) {
        if (!tiles || index < 0 || index >= width * height)
            return nullptr;
        return &tiles[index];
    }

    // Batches and object graphics exist only for the current level.
    void activate();
    void deactivate();
    void calculateBatches();
    void releaseBatches();
    // Rebuilds the pieces of the square of tiles within radius of (x, y) and
    // all batches; tiles outside keep their walls. Only drawing reads the
    // batches, so they are rebuilt once, by the next render, however many
    // rebuilds the frame's traps make.
    void rebuildArea(u8 x, u8 y, u8 radius);
    // What rebuildArea(x, y, radius) would cost a frame's fires, in their
    // units: each tile of the square, each of its decorations and each
    // warning line a decoration without geometry writes.
    u32 rebuildWork(u8 x, u8 y, u8 radius) const;
    // Batches that a rebuild has made stale; the next render rebuilds them.
    bool batchesStale = false;

    void render();
    // Feeds the tiles around the ellipsoid and every object to the sweep.
    void collide(CollisionPacket& packet);
    // Tests every tile the ray can reach, then every object.
    void pick(PickQuery& query);
    void update();

    // What the level holds, charged by its load; the world sets its limit.
    LevelMeter& meter() { return storage.meter; }
    // What the rooms its rebuilt tiles keep for their rebuilds take.
    u64 rebuildRoomBytes() const { return storage.rebuildMeter.charged; }
    // What making the level current would build: its batches' vertices and
    // indices, in the batch arrays, the meshes' memory copies and the
    // device's buffers.
    u64 activationBytes();
    // What making the level current has built, charged as it is made: the
    // batches, and what the objects' graphics make (the meter charging
    // while they are made); given back when the level is deactivated. The
    // world sets its limit.
    UseMeter& activationMeter() { return activation; }

    void addObject(ZOLTObject* object);
    void removeObject(ZOLTObject* object);
    // An object that left the level (or its parent in it) of its own accord,
    // a trap that removed itself: the level still owns it. Each object is
    // retired once (the trap keeps a flag of it).
    void retire(ZOLTObject* object);
    // The one teardown of a level's objects: every object of the level and
    // every one it retired, each with everything inside it, the newest
    // first; the lists are left empty. An object that has moved into the
    // level's list is in no other list by then.
    void deleteObjects();
    ZOLTObject* findDoorAt(int x, int y);
    void fireLink(u32 linkId);

    u8 width = 0;
    u8 height = 0;
    Tile* tiles = nullptr; // width * height, row-major
    Array<ZOLTObject*> objects;
    i32 batchCount = 0;
    MaterialBatch* batches = nullptr;
    Array<ZOLTObject*> retired; // owned, as the objects are
    Array<ZOLTObject*> activeTriggers;
    // Entries the last update read to find the move triggers to fire: each
    // listed trigger and each object of the level, once (a trigger's through
    // listedInReach).
    u32 triggerChecks = 0;
    Array<ZOLTObject*> removals;
    // Whether a frame of this level had more models in view than a frame
    // draws (said once a level).
    bool modelDrawsCut = false;

  private:
    // Whether the trigger is in activeTriggers; each entry it reads counts
    // in triggerChecks.
    bool listedInReach(const Trigger* trigger);
    void releaseTiles();
    // Ends a load that cannot go on: no tiles, false.
    bool stopLoad();
    // The level's objects, after its tiles.
    bool loadObjects(InStream& stream);
    // The one build of tiles' pieces, for a load and for a rebuild: the
    // floors and ceilings of the square, then its walls (which read the
    // neighbours' corners), then its door frames (which cut the walls), each
    // pass over the whole square in order (a load goes row by row, the order
    // it reads the tiles in; a rebuild column by column, then row, and its
    // warnings come out so). A load's pieces go into the level's blocks, a
    // rebuild's into the rooms its tiles keep for rebuilds (each onto the
    // heap where a tile has none). False when the level's meter runs out on
    // the way.
    bool buildPieces(const TileSquare& square, TileSquare::Order order, bool rebuild);

    // Map::load makes each tile in place in the storage's tile block, where
    // it reads it (tiles set from outside come from new[]); this many are
    // made.
    LevelStorage storage;
    int tilesMade = 0;
    // What the tiles' pieces take of the batch arrays (their vertices and
    // indices), once known.
    u64 pieceBytes = 0;
    bool pieceBytesKnown = false;
    // The tiles have been rebuilt since their load.
    bool rebuilt = false;
    UseMeter activation;
    HeldBytes batchBytes; // the batches' share of the activation
};
