#include "world/Tile.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "core/Compiler.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "world/LevelStorage.h"
#include "world/Map.h"
#include "world/WorldUnits.h"

MeshPiece::MeshPiece(int kind) : kind(kind) {}

MeshPiece::MeshPiece(int kind, int material, NormalVertex* vertices, int vertexCount, u16* indices,
                     int indexCount, bool tileU, bool tileV, bool inLevelStorage)
    : kind(kind), material(material), vertices(vertices), vertexCount(vertexCount), indices(indices),
      indexCount(indexCount), tileU(tileU), tileV(tileV), inLevelStorage(inLevelStorage) {}

namespace {

// The body of MeshPiece::create, inlined where the tiles build their pieces:
// every tile of every level makes three or more at start-up, mostly of
// sizes known where they are made. The piece is made whole in one step.
//
// The builders below step their pointers only inside the arrays they make
// or were handed with their counts (a piece's block, a tile's corners, the
// walls' room), hence ZOLT_BOUNDED_POINTERS.
[[gnu::always_inline]] ZOLT_BOUNDED_POINTERS inline MeshPiece* newPiece(int kind, int newVertexCount,
                                                                        int newIndexCount, PieceSink* sink,
                                                                        int material = 0, bool tileU = true,
                                                                        bool tileV = true) {
    const size_t vertexCount = newVertexCount > 0 ? static_cast<size_t>(newVertexCount) : 0;
    const size_t indexCount = newIndexCount > 0 ? static_cast<size_t>(newIndexCount) : 0;
    static_assert(sizeof(MeshPiece) % alignof(NormalVertex) == 0, "vertices follow the piece");
    const size_t bytes = sizeof(MeshPiece) + vertexCount * sizeof(NormalVertex) + indexCount * sizeof(u16);
    void* block = sink ? sink->take(bytes) : nullptr;
    const bool inStorage = block != nullptr;
    if (!block)
        block = ::operator new(bytes);
    NormalVertex* arrays = reinterpret_cast<NormalVertex*>(static_cast<MeshPiece*>(block) + 1);
    return new (block)
        MeshPiece(kind, material, vertexCount > 0 ? arrays : nullptr, static_cast<int>(vertexCount),
                  indexCount > 0 ? reinterpret_cast<u16*>(arrays + vertexCount) : nullptr,
                  static_cast<int>(indexCount), tileU, tileV, inStorage);
}

} // namespace

MeshPiece* MeshPiece::create(int kind, int newVertexCount, int newIndexCount, PieceSink* sink) {
    return newPiece(kind, newVertexCount, newIndexCount, sink);
}

void MeshPiece::operator delete(MeshPiece* p, std::destroying_delete_t) {
    const bool own = !p->inLevelStorage;
    p->~MeshPiece();
    if (own)
        ::operator delete(p);
}

void Decoration::read(InStream& stream) {
    stream.fields(as<u8>(type), p0, p1, p2, p3, p4);
}

int Decoration::warningsOfABuild() const {
    // Tile::buildDecorations writes one for a decoration without geometry,
    // and a door frame of another heading writes its own before it.
    if (type != 0)
        return 1;
    return DoorFrame::takesHeading(p1) ? 0 : 2;
}

MeshPiece* Decoration::buildGeometry(Tile* tile, PieceSink* sink) const {
    if (type == 0)
        return DoorFrame::buildGeometry(*this, tile, sink);
    return nullptr;
}

static Vector3 positionOf(const NormalVertex& v) {
    return Vector3(v.x, v.y, v.z);
}

namespace {

// A door frame: its front and back faces, eight vertices each, and the
// eighteen triangles of the faces and the opening.
constexpr int FRAME_VERTICES = 16;
constexpr int FRAME_INDICES = 54;

} // namespace

ZOLT_BOUNDED_POINTERS MeshPiece* DoorFrame::buildGeometry(const Decoration& decoration, Tile* tile,
                                                          PieceSink* sink) {
    const int heading = decoration.p1;
    // Any other value would leave the frame line undefined.
    if (!takesHeading(heading)) {
        logLine("WARNING: Tile=(%i,%i). Door with heading=%i. Can't handle....", tile->x, tile->y, heading);
        return nullptr;
    }
    const Vector3 c0 = positionOf(tile->corners[0]);
    const Vector3 c1 = positionOf(tile->corners[1]);
    const Vector3 c2 = positionOf(tile->corners[2]);
    const Vector3 c3 = positionOf(tile->corners[3]);

    Vector3 p, q;
    if (heading == 0 || heading == 4) {
        float t = static_cast<float>(decoration.p4) * 0.14285715f;
        if (t == 1.0f)
            t = 1.0f - 0.04f;
        p = c2 + (c0 - c2) * t;
        q = c3 + (c1 - c3) * t;
    } else {
        float t = static_cast<float>(decoration.p2) * 0.14285715f;
        if (t == 1.0f)
            t = 1.0f - 0.04f;
        p = c0 + (c1 - c0) * t;
        q = c2 + (c3 - c2) * t;
    }

    const Vector3 e = q - p;
    const Vector3 a = p + e * 0.25f;
    const Vector3 b = p + e * 0.75f;
    const float openingHeight = TILE_SIZE * 0.85f;
    const float depth = TILE_SIZE * 0.04f;
    const Vector3 pTop(p.x, CEILING_HEIGHT, p.z);
    const Vector3 qTop(q.x, CEILING_HEIGHT, q.z);
    const Vector3 aTop = a + Vector3(0.0f, openingHeight, 0.0f);
    const Vector3 bTop = b + Vector3(0.0f, openingHeight, 0.0f);

    Vector3 n = cross(pTop - p, q - p);
    n.normalize();
    const Vector3 d = -n * depth;

    const Vector3 front[8] = {pTop, qTop, p, q, aTop, bTop, a, b};
    const float us[8] = {0.0f, 1.0f, 0.0f, 1.0f, 0.25f, 0.75f, 0.25f, 0.75f};

    MeshPiece* piece =
        newPiece(MESH_PIECE_DOOR_FRAME, FRAME_VERTICES, FRAME_INDICES, sink, tile->wallMaterial, false, true);
    NormalVertex vertices[FRAME_VERTICES];
    for (int i = 0; i < 8; ++i) {
        vertices[i] = makeNormalVertex(front[i], n, us[i], WorldUnits::wallV(front[i].y));
        const Vector3 moved = front[i] + d;
        vertices[i + 8] = makeNormalVertex(moved, -n, us[i], WorldUnits::wallV(moved.y));
    }
    std::memcpy(piece->vertices, vertices, sizeof(vertices));
    static const u16 frameIndices[FRAME_INDICES] = {
        2,  0,  4,  2,  4,  6,  0,  5,  4, 0,  1, 5,  7,  5, 3,  3,  5,  1,  // front
        10, 12, 8,  14, 12, 10, 12, 13, 8, 13, 9, 8,  11, 9, 13, 15, 11, 13, // back
        4,  12, 14, 4,  14, 6,  13, 5,  7, 13, 7, 15, 12, 4, 5,  12, 5,  13, // opening
    };
    std::memcpy(piece->indices, frameIndices, sizeof(frameIndices));

    tile->doorAnchor = b + d * 0.5f;
    return piece;
}

Tile::~Tile() {
    clearPieces();
}

void Tile::read(InStream& stream) {
    // Past the end of the data every field is its sentinel (what the field
    // list gives read one by one there): the solid tile of materials -1 at
    // (0, 0), not seen, without decorations. A level that claims many more
    // tiles than its file holds has thousands of them.
    if (stream.isAtEnd()) {
        x = 0;
        y = 0;
        type = TILE_SOLID;
        floorHeight = 0;
        floorMaterial = -1;
        wallMaterial = -1;
        ceilingMaterial = -1;
        seen = false;
        return;
    }
    u8 count = 0;
    recordFields(stream, count);
    if (count == 0)
        return;
    // The decorations are made in one step, then read in place.
    Decoration* out = decorations.addSlots(count);
    for (int i = 0; i < count; ++i)
        out[i].read(stream);
}

// -1 outside the map, else the index of (nx, ny) in it. A negative
// coordinate is a large unsigned one, past either edge: every wall of every
// tile asks.
[[gnu::always_inline]] static inline int indexInMap(const Map* map, int nx, int ny) {
    if (!map || static_cast<unsigned>(nx) >= map->width || static_cast<unsigned>(ny) >= map->height)
        return -1;
    return map->width * ny + nx;
}

int Tile::neighbourIndex(int nx, int ny) const {
    return indexInMap(map, nx, ny);
}

void Tile::computeCornerHeights() {
    const float lo = static_cast<float>(floorHeight) * FLOOR_HEIGHT_STEP;
    const float hi = static_cast<float>(floorHeight + 1) * FLOOR_HEIGHT_STEP;
    float h[4] = {lo, lo, lo, lo};
    switch (type) {
    case TILE_SLOPE_PLUS_Y:
        h[0] = hi;
        h[1] = hi;
        break;
    case TILE_SLOPE_MINUS_Y:
        h[2] = hi;
        h[3] = hi;
        break;
    case TILE_SLOPE_PLUS_X:
        h[1] = hi;
        h[3] = hi;
        break;
    case TILE_SLOPE_MINUS_X:
        h[0] = hi;
        h[2] = hi;
        break;
    default:
        break;
    }
    for (int i = 0; i < 4; ++i)
        corners[i].y = h[i];
}

namespace {

// Every field of one vertex written in place. The builders write each value
// of their vertices and indices where it goes, in the piece or the tile: a
// vertex or an index group put together on the stack and copied would be
// read back with wide loads right after narrow stores, which the processor
// cannot forward, a stall on every corner of every tile and every wall quad.
inline void setVertex(NormalVertex& out, float x, float y, float z, float nx, float ny, float nz, float u,
                      float v) {
    out.x = x;
    out.y = y;
    out.z = z;
    out.nx = nx;
    out.ny = ny;
    out.nz = nz;
    out.u = u;
    out.v = v;
}

} // namespace

[[gnu::flatten]] ZOLT_BOUNDED_POINTERS void Tile::buildFloor(PieceSink* sink) {
    const float x0 = static_cast<float>(x) * TILE_SIZE;
    const float x1 = static_cast<float>(x + 1) * TILE_SIZE;
    const float z0 = static_cast<float>(y) * TILE_SIZE;
    const float z1 = static_cast<float>(y + 1) * TILE_SIZE;
    setVertex(corners[0], x0, 0.0f, z1, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    setVertex(corners[1], x1, 0.0f, z1, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    setVertex(corners[2], x0, 0.0f, z0, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    setVertex(corners[3], x1, 0.0f, z0, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    computeCornerHeights();

    // A rebuild replaces the previous list.
    floorIndices = nullptr;
    floorIndexCount = 0;
    if (type == TILE_SOLID)
        return;

    // Each list padded to six, so that it is copied in one fixed-size step
    // (only the first count are the tile's).
    static const u16 lists[5][6] = {
        {0, 1, 2, 2, 1, 3}, // the whole tile
        {2, 1, 3, 0, 0, 0}, // type 2
        {0, 3, 2, 0, 0, 0}, // type 3
        {0, 1, 3, 0, 0, 0}, // type 4
        {0, 1, 2, 0, 0, 0}, // type 5
    };
    const bool half = isHalfTile(type);
    const u16* source = lists[half ? type - 1 : 0];
    const int count = half ? 3 : 6;
    floorIndices = floorIndexStorage;
    std::memcpy(floorIndexStorage, source, sizeof(floorIndexStorage));
    floorIndexCount = count;

    void* block = sink ? sink->take(sizeof(MeshPiece)) : nullptr;
    const bool inStorage = block != nullptr;
    if (!block)
        block = ::operator new(sizeof(MeshPiece));
    pieces.add(new (block) MeshPiece(MESH_PIECE_FLOOR, floorMaterial, corners, 4, floorIndices,
                                     floorIndexCount, false, false, inStorage));
}

[[gnu::flatten]] ZOLT_BOUNDED_POINTERS void Tile::buildCeiling(PieceSink* sink) {
    MeshPiece* piece = newPiece(MESH_PIECE_CEILING, 4, floorIndexCount, sink, ceilingMaterial, true, true);
    // The corners' x, z, u and v, read field by field (the corners were just
    // written the same way), with the ceiling's height and normal.
    NormalVertex* out = piece->vertices;
    const float top = CEILING_HEIGHT;
    for (int i = 0; i < 4; ++i) {
        const NormalVertex& c = corners[i];
        setVertex(out[i], c.x, top, c.z, 0.0f, -1.0f, 0.0f, c.u, c.v);
    }
    // Reversed winding: the ceiling faces down. The floor has one or two
    // triangles; each keeps its first corner and swaps the other two.
    const u16* floor = floorIndexStorage;
    u16* to = piece->indices;
    if (floorIndexCount >= 3) {
        to[0] = floor[0];
        to[1] = floor[2];
        to[2] = floor[1];
    }
    if (floorIndexCount == 6) {
        to[3] = floor[3];
        to[4] = floor[5];
        to[5] = floor[4];
    }
    pieces.add(piece);
}

namespace {

// The walls a tile of each type can have, one quad each, in the order they
// are built: a side toward a neighbour, or a half tile's diagonal between two
// of its corners, facing along the horizontal of one corner less another. A
// new wall shape is one row here; the room a walls piece takes, and the
// room's alignment, are worked out from the rows.
enum class WallPart : u8 { NONE, PLUS_Y, MINUS_Y, PLUS_X, MINUS_X, DIAGONAL };

struct WallShape {
    WallPart parts[4];
    int from = 0, to = 0;             // the diagonal's corners
    int facingTo = 0, facingFrom = 0; // its normal: corner facingTo less corner facingFrom
};

constexpr WallPart N = WallPart::NONE, PY = WallPart::PLUS_Y, MY = WallPart::MINUS_Y, PX = WallPart::PLUS_X,
                   MX = WallPart::MINUS_X, DG = WallPart::DIAGONAL;
constexpr WallShape SIDES = {{PY, MY, PX, MX}};

constexpr WallShape WALL_SHAPES[] = {
    {{N, N, N, N}},                // solid
    SIDES,                         // open
    {{DG, PX, MY, N}, 2, 1, 3, 0}, // diagonal open toward +x -y
    {{DG, MX, MY, N}, 0, 3, 2, 1}, // toward -x -y
    {{DG, PX, PY, N}, 3, 0, 1, 2}, // toward +x +y
    {{DG, MX, PY, N}, 1, 2, 0, 3}, // toward -x +y
    SIDES,                         // the four slopes
    SIDES,
    SIDES,
    SIDES,
};
static_assert(sizeof(WALL_SHAPES) / sizeof(WALL_SHAPES[0]) == TILE_SLOPE_MINUS_X + 1, "a row per tile type");

constexpr int quadsOf(const WallShape& shape) {
    int n = 0;
    for (WallPart part : shape.parts)
        n += part != WallPart::NONE;
    return n;
}

constexpr int mostQuads() {
    int most = 0;
    for (const WallShape& shape : WALL_SHAPES)
        most = quadsOf(shape) > most ? quadsOf(shape) : most;
    return most;
}

// The vertices of a walls piece follow the room of its indices.
constexpr bool verticesAligned() {
    for (const WallShape& shape : WALL_SHAPES)
        if ((sizeof(MeshPiece) + quadsOf(shape) * 6 * sizeof(u16)) % alignof(NormalVertex) != 0)
            return false;
    return true;
}
static_assert(verticesAligned(), "the vertices follow the indices' room");

constexpr int WALL_MOST_QUADS = mostQuads();
constexpr int WALL_WORK_VERTICES = WALL_MOST_QUADS * 4;
constexpr int WALL_WORK_INDICES = WALL_MOST_QUADS * 6;

} // namespace

size_t Tile::mostPassBytes(int pass) const {
    switch (pass) {
    case PASS_FLOOR_AND_CEILING:
        // The floor's piece points at the tile's corners; the ceiling has
        // four vertices and at most the floor's two triangles.
        return PieceSink::packedBytes(sizeof(MeshPiece)) +
               PieceSink::packedBytes(sizeof(MeshPiece) + 4 * sizeof(NormalVertex) + 6 * sizeof(u16));
    case PASS_WALLS:
        // As much as the walls of the type with the most reserve.
        return PieceSink::packedBytes(sizeof(MeshPiece) + WALL_WORK_INDICES * sizeof(u16) +
                                      WALL_WORK_VERTICES * sizeof(NormalVertex));
    case PASS_DECORATIONS: {
        // A frame for each door frame it takes; the others build nothing.
        size_t frames = 0;
        for (int i = 0; i < decorations.count; ++i)
            frames += decorations.data[i].warningsOfABuild() == 0;
        return frames * PieceSink::packedBytes(sizeof(MeshPiece) + FRAME_VERTICES * sizeof(NormalVertex) +
                                               FRAME_INDICES * sizeof(u16));
    }
    default:
        return 0;
    }
}

static Vector3 horizontal(const Vector3& v) {
    Vector3 h(v.x, 0.0f, v.z);
    h.normalize();
    return h;
}

[[gnu::flatten]] ZOLT_BOUNDED_POINTERS void Tile::buildWalls(PieceSink* sink) {
    // Solid tiles (most of every level) and types without walls get their
    // empty walls piece and nothing else.
    if (!hasWalls(type)) {
        pieces.add(newPiece(MESH_PIECE_WALLS, 0, 0, sink, wallMaterial, false, true));
        return;
    }
    // With a sink the walls are collected where the walls piece will hold
    // them, so that they are written once: the indices first, in room for as
    // many quads as the tile's type can have, then the vertices. Without one
    // they are collected on the stack and copied into the piece.
    NormalVertex workVertices[WALL_WORK_VERTICES];
    u16 workIndices[WALL_WORK_INDICES];
    const WallShape& shape = WALL_SHAPES[type];
    const int mostQuads = quadsOf(shape);
    const size_t indexBytes = static_cast<size_t>(mostQuads) * 6 * sizeof(u16);
    const size_t mostBytes = sizeof(MeshPiece) + indexBytes + mostQuads * 4 * sizeof(NormalVertex);
    MeshPiece* room = sink ? static_cast<MeshPiece*>(sink->reserve(mostBytes)) : nullptr;
    u16* indicesInPlace = room ? reinterpret_cast<u16*>(room + 1) : nullptr;
    NormalVertex* inPlace =
        room ? reinterpret_cast<NormalVertex*>(reinterpret_cast<u8*>(indicesInPlace) + indexBytes) : nullptr;
    WallBuilder walls = inPlace
                            ? WallBuilder{inPlace, mostQuads * 4, indicesInPlace, mostQuads * 6}
                            : WallBuilder{workVertices, WALL_WORK_VERTICES, workIndices, WALL_WORK_INDICES};

    for (WallPart part : shape.parts) {
        switch (part) {
        case WallPart::PLUS_Y:
            addWallPlusY(walls);
            break;
        case WallPart::MINUS_Y:
            addWallMinusY(walls);
            break;
        case WallPart::PLUS_X:
            addWallPlusX(walls);
            break;
        case WallPart::MINUS_X:
            addWallMinusX(walls);
            break;
        case WallPart::DIAGONAL:
            addWallQuad(
                walls, shape.from, shape.to, CEILING_HEIGHT, CEILING_HEIGHT,
                horizontal(positionOf(corners[shape.facingTo]) - positionOf(corners[shape.facingFrom])));
            break;
        case WallPart::NONE:
            break;
        }
    }

    MeshPiece* piece;
    const int vertexCount = walls.vertexCount;
    const int indexCount = walls.indexCount;
    if (inPlace) {
        // The piece takes the room its walls were collected in (only its
        // header when there are none).
        const size_t bytes = vertexCount > 0 ? sizeof(MeshPiece) + indexBytes +
                                                   static_cast<size_t>(vertexCount) * sizeof(NormalVertex)
                                             : sizeof(MeshPiece);
        piece = new (sink->commit(bytes))
            MeshPiece(MESH_PIECE_WALLS, wallMaterial, vertexCount > 0 ? inPlace : nullptr, vertexCount,
                      indexCount > 0 ? indicesInPlace : nullptr, indexCount, false, true, true);
    } else {
        piece = newPiece(MESH_PIECE_WALLS, vertexCount, indexCount, sink, wallMaterial, false, true);
        if (vertexCount > 0)
            std::memcpy(piece->vertices, walls.vertices, vertexCount * sizeof(NormalVertex));
        if (indexCount > 0)
            std::memcpy(piece->indices, walls.indices, indexCount * sizeof(u16));
    }
    pieces.add(piece);
}

ZOLT_BOUNDED_POINTERS inline void Tile::addSideWall(WallBuilder& walls, int nx, int ny, TileSide facingSide,
                                                    int cornerA, int cornerB, int topCornerA, int topCornerB,
                                                    const Vector3& normal) {
    // Inside the map, so among its tiles.
    const int index = indexInMap(map, nx, ny);
    if (index < 0)
        return;
    const Tile* neighbour = map->tiles + index;
    float topA, topB;
    if (closesSide(neighbour->type, facingSide)) {
        topA = CEILING_HEIGHT;
        topB = CEILING_HEIGHT;
    } else {
        topA = neighbour->corners[topCornerA].y;
        topB = neighbour->corners[topCornerB].y;
    }
    // Lower at both ends: that wall is the neighbour's.
    if (topA < corners[cornerA].y && topB < corners[cornerB].y)
        return;
    addWallQuad(walls, cornerA, cornerB, topA, topB, normal);
}

inline void Tile::addWallPlusY(WallBuilder& walls) {
    addSideWall(walls, x, y + 1, TILE_SIDE_MINUS_Y, 0, 1, 2, 3, Vector3(0.0f, 0.0f, -1.0f));
}

inline void Tile::addWallMinusY(WallBuilder& walls) {
    addSideWall(walls, x, y - 1, TILE_SIDE_PLUS_Y, 3, 2, 1, 0, Vector3(0.0f, 0.0f, 1.0f));
}

inline void Tile::addWallPlusX(WallBuilder& walls) {
    addSideWall(walls, x + 1, y, TILE_SIDE_MINUS_X, 1, 3, 0, 2, Vector3(-1.0f, 0.0f, 0.0f));
}

inline void Tile::addWallMinusX(WallBuilder& walls) {
    addSideWall(walls, x - 1, y, TILE_SIDE_PLUS_X, 2, 0, 3, 1, Vector3(1.0f, 0.0f, 0.0f));
}

ZOLT_BOUNDED_POINTERS inline void Tile::addWallQuad(WallBuilder& walls, int cornerA, int cornerB, float topA,
                                                    float topB, Vector3 normal) {
    const Vector3 a = positionOf(corners[cornerA]);
    const Vector3 b = positionOf(corners[cornerB]);
    const Vector3 aTop(a.x, topA, a.z);
    const Vector3 bTop(b.x, topB, b.z);
    addWallQuadVertices(walls, makeNormalVertex(aTop, normal, 0.0f, WorldUnits::wallV(aTop.y)),
                        makeNormalVertex(bTop, normal, 1.0f, WorldUnits::wallV(bTop.y)),
                        makeNormalVertex(a, normal, 0.0f, WorldUnits::wallV(a.y)),
                        makeNormalVertex(b, normal, 1.0f, WorldUnits::wallV(b.y)));
}

ZOLT_BOUNDED_POINTERS inline void Tile::addWallQuadVertices(WallBuilder& walls, const NormalVertex& v0,
                                                            const NormalVertex& v1, const NormalVertex& v2,
                                                            const NormalVertex& v3) {
    if (walls.vertexCount + 4 > walls.vertexRoom || walls.indexCount + 6 > walls.indexRoom)
        return;
    const int base = walls.vertexCount;
    NormalVertex* out = walls.vertices + base;
    out[0] = v0;
    out[1] = v1;
    out[2] = v2;
    out[3] = v3;
    walls.vertexCount += 4;
    const u16 b = static_cast<u16>(base);
    u16* to = walls.indices + walls.indexCount;
    to[0] = b;
    to[1] = static_cast<u16>(b + 1);
    to[2] = static_cast<u16>(b + 2);
    to[3] = static_cast<u16>(b + 1);
    to[4] = static_cast<u16>(b + 3);
    to[5] = static_cast<u16>(b + 2);
    walls.indexCount += 6;
}

ZOLT_BOUNDED_POINTERS void Tile::buildDecorations(PieceSink* sink) {
    const Decoration* list = decorations.data;
    for (int i = 0; i < decorations.count; ++i) {
        MeshPiece* piece = list[i].buildGeometry(this, sink);
        if (piece)
            pieces.add(piece);
        else
            logLine("WARNING: No geometry for decoration of type %i in tile (%i,%i)", list[i].type, x, y);
    }
}

ZOLT_BOUNDED_POINTERS void Tile::clearPieces() {
    // A piece in the level's storage ends with nothing to free (its
    // destructor does nothing): only pieces of their own are deleted.
    static_assert(std::is_trivially_destructible_v<MeshPiece>, "a piece in level storage needs no ending");
    MeshPiece* const* list = pieces.data;
    for (int i = 0; i < pieces.count; ++i)
        if (!list[i]->inLevelStorage)
            delete list[i];
    pieces.count = 0;
}

bool Tile::hasDoorFrame() const {
    for (int i = 0; i < decorations.count; ++i)
        if (decorations[i].type == 0)
            return true;
    return false;
}

i16 Tile::doorHeading() const {
    for (int i = 0; i < decorations.count; ++i)
        if (decorations[i].type == 0)
            return decorations[i].p1;
    return 0;
}
