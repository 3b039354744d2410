// One level: a grid of tiles read from its level file, the geometry built
// from them, the level's top-level game objects, and what the rest of the
// system does with the current level (drawing, collision, picking, update).
#pragma once

#include "core/Array.h"
#include "core/Types.h"
#include "graphics/VertexFormats.h"
#include "world/Tile.h"

class AnimatedTexture;
class InStream;
class Mesh;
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
    // all batches; tiles outside keep their walls.
    void rebuildArea(u8 x, u8 y, u8 radius);

    void render();
    // Feeds the tiles around the ellipsoid and every object to the sweep.
    void collide(CollisionPacket& packet);
    // Tests every tile the ray can reach, then every object.
    void pick(PickQuery& query);
    void update();

    void addObject(ZOLTObject* object);
    void removeObject(ZOLTObject* object);
    ZOLTObject* findDoorAt(int x, int y);
    void fireLink(u32 linkId);

    u8 width = 0;
    u8 height = 0;
    Tile* tiles = nullptr; // width * height, row-major
    Array<ZOLTObject*> objects;
    i32 batchCount = 0;
    MaterialBatch* batches = nullptr;
    Array<ZOLTObject*> activeTriggers;
    Array<ZOLTObject*> removals;

    // While Map::load builds the geometry: room for one piece in blocks the
    // map keeps until it is destroyed (null at other times, and for sizes
    // a block cannot hold). Thousands of small pieces per level would
    // otherwise each be a heap block of their own.
    void* pieceStorage(size_t bytes) {
        void* out = pieceRoom(bytes);
        if (out)
            pieceBlockUsed += pieceBytes(bytes);
        return out;
    }
    // Where the next piece of at most bytes will go, for one built in place
    // before its size is known: the following pieceStorage of no more than
    // bytes returns this. Null when pieceStorage would give null.
    void* pieceRoom(size_t bytes) {
        if (buildingPieces && pieceBlocks.count > 0 &&
            pieceBlockUsed + pieceBytes(bytes) <= PIECE_BLOCK_BYTES)
            return pieceBlocks.data[pieceBlocks.count - 1] + pieceBlockUsed;
        return pieceRoomInNewBlock(bytes);
    }

  private:
    // One unit of the levels' storage.
    static constexpr size_t PIECE_BLOCK_BYTES = 64 * 1024;
    // Piece slots lent to a tile at most: floor, ceiling, walls and one door
    // frame.
    static constexpr int PIECE_LIST_SLOTS = 4;

    // What a piece of bytes takes of a block: the next piece stays aligned.
    static constexpr size_t pieceBytes(size_t bytes) {
        return (bytes + alignof(MeshPiece) - 1) & ~(alignof(MeshPiece) - 1);
    }
    // Starts a fresh block (none yet used of it) and returns it.
    void* pieceRoomInNewBlock(size_t bytes);
    // Lends a fresh tile, just read, as many piece slots from the map's
    // blocks as its load makes pieces: a solid tile has no floor, and each
    // decoration can make one. A tile needing more than PIECE_LIST_SLOTS
    // keeps a list of its own.
    void lendPieceSlots(Tile& tile) {
        Array<MeshPiece*>& list = tile.pieces;
        const int slots = (tile.type == TILE_SOLID ? 2 : 3) + tile.decorations.count;
        if (list.data || list.count != 0 || slots > PIECE_LIST_SLOTS || list.capacity < slots)
            return;
        if (pieceSlotsLeft < slots && !takePieceSlots())
            return;
        list.useStorage(pieceSlots, slots);
        pieceSlots += slots;
        pieceSlotsLeft -= slots;
    }
    // Room for the slots of a run of tiles; false when there is none.
    bool takePieceSlots();
    void releaseTiles();
    // Ends a load that cannot go on: no tiles, false.
    bool stopLoad();
    // The walls of the tile at index, whose neighbours at its place in the
    // grid have all been read; one placed elsewhere by its record is left
    // in elsewhere for later.
    void buildWallsInOrder(int index, int gridX, int gridY, Array<int>& elsewhere);

    Array<u8*> pieceBlocks; // owned
    size_t pieceBlockUsed = 0;
    bool buildingPieces = false;
    MeshPiece** pieceSlots = nullptr; // the run of lent slots being handed out
    int pieceSlotsLeft = 0;           // slots, not tiles
    // Map::load makes each tile in place in one block, where it reads it
    // (tiles set from outside come from new[]); this many are made.
    void* tileBlock = nullptr;
    size_t tileBlockBytes = 0;
    int tilesMade = 0;
};
