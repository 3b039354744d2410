#include "world/Map.h"

#include <cstring>
#include <new>

#include "core/Compiler.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "objects/LinkFire.h"
#include "objects/ZOLTObject.h"
#include "world/World.h"

MaterialBatch::~MaterialBatch() {
    delete[] vertices;
    delete[] indices;
    delete mesh;
    for (int i = 0; i < extraMeshes.count; ++i)
        delete extraMeshes[i];
}

Map::Map() {}

Map::~Map() {
    // Fires put off in the level, and its link index, read its lists.
    LinkFire::forget(this);
    releaseBatches();
    releaseTiles();
}

void Map::releaseTiles() {
    // Pieces of a load are in the level's blocks and end with them, unread;
    // only a rebuild may have put pieces on the heap.
    const bool mayOwnPieces = rebuilt;
    if (storage.holdsTiles()) {
        for (int i = 0; i < tilesMade; ++i) {
            if (!mayOwnPieces)
                tiles[i].pieces.count = 0;
            tiles[i].~Tile();
        }
        storage.giveTileBlock();
    } else {
        delete[] tiles;
    }
    storage.giveRebuildRooms();
    tiles = nullptr;
    tilesMade = 0;
    rebuilt = false;
    pieceBytesKnown = false;
}

// What the pieces of tile take of the batch arrays: their vertices and
// indices.
static ZOLT_BOUNDED_POINTERS u64 batchBytesOf(const Tile& tile) {
    u64 vertices = 0;
    u64 indices = 0;
    MeshPiece* const* piece = tile.pieces.data;
    MeshPiece* const* const end = tile.pieces.data + tile.pieces.count;
    for (; piece != end; ++piece) {
        vertices += static_cast<u64>((*piece)->vertexCount);
        indices += static_cast<u64>((*piece)->indexCount);
    }
    return vertices * sizeof(NormalVertex) + indices * sizeof(u16);
}

bool Map::buildPieces(const TileSquare& square, TileSquare::Order order, bool rebuild) {
    int built = 0;
    bool spent = false;
    // The meter is read every 256 tiles of a pass.
    auto going = [&] {
        if (++built % 256 == 0 && storage.meter.spent())
            spent = true;
        return !spent;
    };
    // Each tile of the square in order: the whole level by row is its tiles
    // as they lie in memory.
    const bool wholeByRow = order == TileSquare::Order::BY_ROW && square.x0 == 0 && square.y0 == 0 &&
                            square.x1 == width - 1 && square.y1 == height - 1;
    auto each = [&](auto step) {
        if (wholeByRow) {
            Tile* const end = tiles + width * height;
            for (Tile* tile = tiles; tile != end; ++tile)
                step(tile);
        } else {
            square.forEachIn(order, [&](int x, int y) { step(getTile(x, y)); });
        }
    };
    // A load packs every piece into the level's blocks; a rebuild builds
    // each tile's into the room kept for its rebuilds.
    auto sinkFor = [&](Tile* tile, int pass) {
        return rebuild ? storage.rebuildSink(*tile, pass) : &storage.pieces;
    };
    each([&](Tile* tile) {
        if (!going())
            return;
        PieceSink* sink = sinkFor(tile, Tile::PASS_FLOOR_AND_CEILING);
        tile->buildFloor(sink);
        tile->buildCeiling(sink);
    });
    each([&](Tile* tile) {
        if (going())
            tile->buildWalls(sinkFor(tile, Tile::PASS_WALLS));
    });
    each([&](Tile* tile) {
        if (tile->decorations.count > 0 && !storage.meter.spent())
            tile->buildDecorations(sinkFor(tile, Tile::PASS_DECORATIONS));
    });
    return !spent && !storage.meter.spent();
}

bool Map::load(InStream& stream) {
    // What the level's objects make while they load is the level's.
    LevelMeter::Loading charged(&storage.meter);
    width = stream.readByte();
    height = stream.readByte();
    releaseTiles();
    const int count = width * height;
    if (count > 0) {
        // Each tile is made where its record is read; its pieces are built
        // once every tile has been read, as a rebuild builds them.
        tiles = storage.takeTileBlock(count);
        for (int i = 0; i < count; ++i) {
            // A level past its budget is left out: its load stops.
            if (i % 256 == 0 && storage.meter.spent())
                return stopLoad();
            Tile* tile = new (&tiles[i]) Tile(Tile::CornersFromFloor{});
            tilesMade = i + 1;
            tile->setMap(this);
            tile->read(stream);
            if (tile->decorations.count > 0)
                storage.meter.charge(static_cast<u64>(tile->decorations.capacity) * sizeof(Decoration));
            storage.lendPieceSlots(*tile);
        }
        if (!buildPieces(TileSquare(0, 0, width - 1, height - 1, width, height), TileSquare::Order::BY_ROW,
                         false))
            return stopLoad();
    }

    const bool loaded = loadObjects(stream);
    ZOLTObject::endLevelLoad();
    return loaded;
}

bool Map::loadObjects(InStream& stream) {
    const int objectCount = static_cast<i16>(stream.readShort());
    for (int i = 0; i < objectCount; ++i) {
        if (storage.meter.spent())
            return false;
        const u8 typeId = stream.readByte();
        ZOLTObject* object = ZOLTObject::createByType(typeId);
        if (!object) {
            logLine("ERROR: Could not create object of type '%i'", typeId);
            return false;
        }
        object->loadFromStream(stream);
        objects.add(object);
    }
    return true;
}

bool Map::stopLoad() {
    releaseTiles();
    width = 0;
    height = 0;
    return false;
}

void Map::releaseBatches() {
    delete[] batches;
    batches = nullptr;
    batchCount = 0;
}

// to[k] = from[k] + offset for n 16-bit indices, wrapping as they are
// stored; every index of the active level passes through here. Four at a
// time in a 64-bit word: the low 15 bits of each lane are added (their carry
// stays in the lane's top bit) and the top bits are added by exclusive or,
// so no carry crosses into the next lane.
static ZOLT_BOUNDED_POINTERS void offsetIndices(u16* to, const u16* from, int n, u16 offset) {
    const u64 LOW = 0x7FFF7FFF7FFF7FFFull;
    const u64 TOP = 0x8000800080008000ull;
    const u64 lanes = static_cast<u64>(offset) * 0x0001000100010001ull;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        u64 word;
        std::memcpy(&word, from + k, sizeof(word));
        word = ((word & LOW) + (lanes & LOW)) ^ ((word ^ lanes) & TOP);
        std::memcpy(to + k, &word, sizeof(word));
    }
    for (; k < n; ++k)
        to[k] = static_cast<u16>(from[k] + offset);
}

// Steps its pointers only inside the pieces' arrays and the batches' arrays
// sized from them.
ZOLT_BOUNDED_POINTERS void Map::calculateBatches() {
    releaseBatches();
    World* world = World::instance();
    const int materialCount = world->materials.count;
    if (materialCount > 0)
        batches = new MaterialBatch[materialCount];
    batchCount = materialCount;
    for (int i = 0; i < batchCount; ++i)
        batches[i].material = world->getMaterial(i);

    const Tile* const firstTile = tiles;
    const Tile* const endTile = tiles ? tiles + width * height : nullptr;
    // Pieces whose material lies outside the list (truncated tiles carry -1)
    // have no batch; they stay in the tile for collision and picking. One
    // unsigned comparison tells both sides of the list.
    const u32 materialsListed = static_cast<u32>(batchCount);
    bool warned = false;
    for (const Tile* tile = firstTile; tile != endTile; ++tile) {
        MeshPiece* const* piece = tile->pieces.data;
        MeshPiece* const* const endPiece = piece + tile->pieces.count;
        for (; piece != endPiece; ++piece) {
            const int m = (*piece)->material;
            if (static_cast<u32>(m) >= materialsListed) {
                if (!warned) {
                    logLine(
                        "WARNING: Map::calculateBatches - material %i of tile (%i,%i) is not in the material "
                        "list; its geometry is not drawn",
                        m, tile->x, tile->y);
                    warned = true;
                }
                continue;
            }
            MaterialBatch& batch = batches[m];
            batch.vertexCount += (*piece)->vertexCount;
            batch.indexCount += (*piece)->indexCount;
        }
    }

    for (int i = 0; i < batchCount; ++i) {
        MaterialBatch& batch = batches[i];
        if (batch.vertexCount > 0 && batch.indexCount > 0) {
            batch.vertices = new NormalVertex[batch.vertexCount];
            batch.indices = new u16[batch.indexCount];
        }
    }

    // The first vertex of each batch's current mesh, and where every later
    // mesh begins (its first vertex and first index; the first mesh begins
    // at 0, 0). A piece never straddles two meshes.
    int* meshStart = batchCount > 0 ? new int[batchCount]() : nullptr;
    Array<int>* splits = batchCount > 0 ? new Array<int>[batchCount] : nullptr;
    for (const Tile* tile = firstTile; tile != endTile; ++tile) {
        MeshPiece* const* const list = tile->pieces.data;
        const int pieceCount = tile->pieces.count;
        for (int p = 0; p < pieceCount; ++p) {
            const MeshPiece* piece = list[p];
            const int m = piece->material;
            if (static_cast<u32>(m) >= materialsListed)
                continue;
            MaterialBatch& batch = batches[m];
            if (!batch.vertices)
                continue;
            const int vertexCount = piece->vertexCount;
            const int indexCount = piece->indexCount;
            const int vertexFill = batch.vertexFill;
            const int indexFill = batch.indexFill;
            if (vertexFill - meshStart[m] + vertexCount > MAX_BATCH_VERTICES) {
                splits[m].add(vertexFill);
                splits[m].add(indexFill);
                meshStart[m] = vertexFill;
            }
            batch.tileU = piece->tileU;
            batch.tileV = piece->tileV;
            if (vertexCount > 0)
                std::memcpy(batch.vertices + vertexFill, piece->vertices, vertexCount * sizeof(NormalVertex));
            // Indices into the mesh the piece lands in (16 bits wrap as stored).
            const u16 offset = static_cast<u16>(vertexFill - meshStart[m]);
            const u16* from = piece->indices;
            u16* to = batch.indices + indexFill;
            if (offset == 0) {
                if (indexCount > 0)
                    std::memcpy(to, from, indexCount * sizeof(u16));
            } else {
                offsetIndices(to, from, indexCount, offset);
            }
            batch.indexFill = indexFill + indexCount;
            batch.vertexFill = vertexFill + vertexCount;
        }
    }

    for (int i = 0; i < batchCount; ++i) {
        MaterialBatch& batch = batches[i];
        if (!batch.vertices)
            continue;
        const Array<int>& split = splits[i];
        for (int s = -2; s < split.count; s += 2) {
            const int v0 = s < 0 ? 0 : split[s];
            const int i0 = s < 0 ? 0 : split[s + 1];
            const int v1 = s + 2 < split.count ? split[s + 2] : batch.vertexFill;
            const int i1 = s + 2 < split.count ? split[s + 3] : batch.indexFill;
            Mesh* mesh = globalGfxDriver ? globalGfxDriver->createMesh(false) : nullptr;
            if (!mesh)
                continue;
            mesh->setData(batch.vertices + v0, v1 - v0, batch.indices + i0, i1 - i0);
            if (!batch.mesh)
                batch.mesh = mesh;
            else
                batch.extraMeshes.add(mesh);
        }
        delete[] batch.vertices;
        delete[] batch.indices;
        batch.vertices = nullptr;
        batch.indices = nullptr;
    }
    delete[] splits;
    delete[] meshStart;
}

u64 Map::activationBytes() {
    // Walked once, when first asked (the world asks as the level loads, and
    // again as it is made current); a rebuild keeps the sum up to date.
    if (!pieceBytesKnown) {
        pieceBytes = 0;
        for (int t = 0; tiles && t < width * height; ++t)
            pieceBytes += batchBytesOf(tiles[t]);
        pieceBytesKnown = true;
    }
    const int materialCount = World::instance()->materials.count;
    return 3 * pieceBytes + static_cast<u64>(materialCount) * sizeof(MaterialBatch);
}

void Map::activate() {
    batchesStale = false;
    releaseBatches();
    batchBytes.giveBack();
    // Everything this activation makes is charged to the level's meter,
    // its objects' graphics included.
    activation.restart(World::instance()->activationBudget);
    UseMeter::Charging charging(&activation);
    double t0 = getTimeSeconds();
    // A level whose batches do not fit is current without them: it draws
    // no tiles, and its objects and collision stay.
    if (batchBytes.take(activationBytes(), "the geometry of level", World::instance()->levelName(this)))
        calculateBatches();
    logLine("Time calculate batches: %f", getTimeSeconds() - t0);
    t0 = getTimeSeconds();
    for (int i = 0; i < objects.count; ++i)
        objects[i]->initGraphics(this);
    logLine("Time load obj: %f", getTimeSeconds() - t0);
}

void Map::deactivate() {
    batchesStale = false;
    releaseBatches();
    for (int i = 0; i < objects.count; ++i)
        objects[i]->releaseGraphics(this);
    batchBytes.giveBack();
}

u32 Map::rebuildWork(u8 x, u8 y, u8 radius) const {
    if (!tiles)
        return 0;
    u64 work = 0;
    TileSquare::around(x, y, radius, width, height).forEach([this, &work](int cx, int cy) {
        const Array<Decoration>& decorations = tiles[cy * width + cx].decorations;
        work += LinkFire::TILE_REBUILD_WORK;
        for (int i = 0; i < decorations.count; ++i)
            work += LinkFire::DECORATION_REBUILD_WORK +
                    static_cast<u64>(decorations.data[i].warningsOfABuild()) * LinkFire::MESSAGE_WORK;
    });
    return work > UINT32_MAX ? UINT32_MAX : static_cast<u32>(work);
}

void Map::rebuildArea(u8 x, u8 y, u8 radius) {
    if (!tiles)
        return;
    const TileSquare square = TileSquare::around(x, y, radius, width, height);
    rebuilt = true;
    const bool counting = pieceBytesKnown;
    square.forEach([this, counting](int cx, int cy) {
        Tile* tile = getTile(cx, cy);
        if (counting)
            pieceBytes -= batchBytesOf(*tile);
        tile->clearPieces();
    });
    buildPieces(square, TileSquare::Order::BY_COLUMN, true);
    if (counting)
        square.forEach([this](int cx, int cy) { pieceBytes += batchBytesOf(*getTile(cx, cy)); });
    // Only a current level has batches to bring up to date.
    if (batches)
        batchesStale = true;
}
