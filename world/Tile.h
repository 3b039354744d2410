// One cell of a level: its record from the level file and the triangles
// built from it. Collision and picking read the pieces directly; drawing
// concatenates them into one batch per world material (Map).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "core/Array.h"
#include "core/SpanReader.h"
#include "core/Types.h"
#include "core/Vector3.h"
#include "graphics/VertexFormats.h"

class InStream;
class Map;
class PieceSink;
class Tile;

enum TileType {
    TILE_SOLID = 0,
    TILE_OPEN = 1,
    TILE_DIAGONAL_PLUS_X_MINUS_Y = 2,  // open half toward +x, -y
    TILE_DIAGONAL_MINUS_X_MINUS_Y = 3, // open half toward -x, -y
    TILE_DIAGONAL_PLUS_X_PLUS_Y = 4,   // open half toward +x, +y
    TILE_DIAGONAL_MINUS_X_PLUS_Y = 5,  // open half toward -x, +y
    TILE_SLOPE_PLUS_Y = 6,             // rises one floor step toward +y
    TILE_SLOPE_MINUS_Y = 7,
    TILE_SLOPE_PLUS_X = 8,
    TILE_SLOPE_MINUS_X = 9
};

// The classes of tile types, for the geometry and the automap alike.
// The half tiles: one floor triangle and a diagonal wall.
constexpr bool isHalfTile(int type) {
    return type >= TILE_DIAGONAL_PLUS_X_MINUS_Y && type <= TILE_DIAGONAL_MINUS_X_PLUS_Y;
}
// Open and the slopes: floor over the whole tile, walls only toward neighbours.
constexpr bool isWholeOpenTile(int type) {
    return type == TILE_OPEN || (type >= TILE_SLOPE_PLUS_Y && type <= TILE_SLOPE_MINUS_X);
}
// Open, the half tiles and the slopes; solid tiles and types without a
// meaning have none.
constexpr bool hasWalls(int type) {
    return type >= TILE_OPEN && type <= TILE_SLOPE_MINUS_X;
}

enum TileSide { TILE_SIDE_PLUS_X = 0, TILE_SIDE_MINUS_X = 1, TILE_SIDE_PLUS_Y = 2, TILE_SIDE_MINUS_Y = 3 };

// A solid tile, or a half tile whose open triangle does not touch the side:
// a neighbour closed on the side it turns toward a tile walls that tile up
// to the ceiling.
constexpr bool closesSide(int type, TileSide side) {
    // Bit t: type t is closed on the side.
    constexpr u32 closed[4] = {
        1u << TILE_SOLID | 1u << TILE_DIAGONAL_MINUS_X_MINUS_Y | 1u << TILE_DIAGONAL_MINUS_X_PLUS_Y, // +x
        1u << TILE_SOLID | 1u << TILE_DIAGONAL_PLUS_X_MINUS_Y | 1u << TILE_DIAGONAL_PLUS_X_PLUS_Y,   // -x
        1u << TILE_SOLID | 1u << TILE_DIAGONAL_PLUS_X_MINUS_Y | 1u << TILE_DIAGONAL_MINUS_X_MINUS_Y, // +y
        1u << TILE_SOLID | 1u << TILE_DIAGONAL_PLUS_X_PLUS_Y | 1u << TILE_DIAGONAL_MINUS_X_PLUS_Y,   // -y
    };
    return static_cast<u32>(type) < 32 && (closed[side] >> type & 1u) != 0;
}

// Also what picking reports as the surface hit.
enum MeshPieceKind {
    MESH_PIECE_WALLS = 0,
    MESH_PIECE_FLOOR = 1,
    MESH_PIECE_CEILING = 2,
    MESH_PIECE_DOOR_FRAME = 3
};

// A triangle list of one material. The floor piece points at its tile's own
// corners and floor indices; every other piece owns both arrays, made with it
// in one block by create (levels are built at start-up, tile by tile).
struct MeshPiece {
    explicit MeshPiece(int kind);
    // Every field at once, as the tiles make their pieces.
    MeshPiece(int kind, int material, NormalVertex* vertices, int vertexCount, u16* indices, int indexCount,
              bool tileU, bool tileV, bool inLevelStorage);
    MeshPiece(const MeshPiece&) = delete;
    MeshPiece& operator=(const MeshPiece&) = delete;

    // A piece with its own arrays for the given counts (none for 0), freed
    // with it by delete. Given a loading level's sink, the block comes from
    // it and lives as long as the level (delete then only ends the piece).
    static MeshPiece* create(int kind, int vertexCount, int indexCount, PieceSink* sink = nullptr);
    static void operator delete(MeshPiece* p, std::destroying_delete_t);

    int kind;
    int material = 0;
    NormalVertex* vertices = nullptr;
    int vertexCount = 0;
    u16* indices = nullptr;
    int indexCount = 0;
    bool tileU = true; // texture wraps along u when drawn
    bool tileV = true;
    bool inLevelStorage = false;
};

// Only type 0, the door frame, has geometry: p1 its heading, p2 and p4 the
// fine x and y of its line. Nothing reads p0 and p3.
struct Decoration {
    i32 type = 0;
    i16 p0 = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0;

    void read(InStream& stream);
    // The warning lines a build of it writes: none for a door frame of a
    // heading it takes, else one or two.
    int warningsOfABuild() const;
    // Null (the caller warns) for every type without geometry. The piece
    // goes to the sink when one is given, as Tile's builders say.
    MeshPiece* buildGeometry(Tile* tile, PieceSink* sink = nullptr) const;
};

class DoorFrame {
  public:
    // The four axis headings, the only ones with a frame line.
    static bool takesHeading(int heading) {
        return heading == 0 || heading == 2 || heading == 4 || heading == 6;
    }
    // A wall across the tile with an opening in its middle half; sets the
    // tile's door anchor. Null (with a warning) for headings other than 0,
    // 2, 4 and 6.
    static MeshPiece* buildGeometry(const Decoration& decoration, Tile* tile, PieceSink* sink = nullptr);
};

class Tile {
  public:
    Tile() : corners{} {}
    // For a tile whose floor is built at once (Map::load): the corners are
    // left for buildFloor, which sets every field of them, so that the tile
    // is not written twice.
    struct CornersFromFloor {};
    explicit Tile(CornersFromFloor) {}
    ~Tile();
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    void setMap(Map* owner) { map = owner; }
    // One tile record; a short file gives the stream's sentinels (type 0,
    // materials -1).
    void read(InStream& stream);
    // The record up to its decoration count, in file order, handed to in:
    // the stream, for read, or FieldSizes, for TILE_RECORD_BYTES.
    template <typename In> auto recordFields(In& in, u8& count) {
        return in.fields(x, y, as<u8>(type), floorHeight, floorMaterial, wallMaterial, ceilingMaterial, seen,
                         count);
    }
    // -1 outside the owning map, else its index.
    int neighbourIndex(int nx, int ny) const;

    // Geometry. A tile's walls read its neighbours' corners, which their
    // floors set, so those floors are built before the walls; door frames
    // come last, in tile order. Map::load and Map::rebuildArea both run the
    // steps as passes over their square (the load once it has read every
    // tile, by row; a rebuild by column, then row).
    // The pieces go to the sink given (a loading level's blocks, a rebuilt
    // tile's room); without one, or past what the sink holds, each is a heap
    // block of its own.
    void computeCornerHeights();
    void buildFloor(PieceSink* sink = nullptr);
    void buildCeiling(PieceSink* sink = nullptr);
    void buildWalls(PieceSink* sink = nullptr);
    void buildDecorations(PieceSink* sink = nullptr);
    void clearPieces();
    // The passes the steps above run in, and what each can take of a sink
    // for this tile at most, every piece packed as a sink packs it.
    enum BuildPass { PASS_FLOOR_AND_CEILING = 0, PASS_WALLS = 1, PASS_DECORATIONS = 2, BUILD_PASSES = 3 };
    size_t mostPassBytes(int pass) const;
    // The pieces the steps above make: ceiling and walls, a floor unless
    // solid, and at most one per decoration.
    static constexpr int PIECES_OF_AN_OPEN_TILE = 3;
    int pieceBudget() const {
        return (type == TILE_SOLID ? PIECES_OF_AN_OPEN_TILE - 1 : PIECES_OF_AN_OPEN_TILE) + decorations.count;
    }

    // The walls of one tile while buildWalls collects them, in room it
    // chose: counts and room in vertices and indices.
    struct WallBuilder {
        NormalVertex* vertices;
        int vertexRoom;
        u16* indices;
        int indexRoom;
        int vertexCount = 0;
        int indexCount = 0;
    };
    void addWallPlusY(WallBuilder& walls);
    void addWallMinusY(WallBuilder& walls);
    void addWallPlusX(WallBuilder& walls);
    void addWallMinusX(WallBuilder& walls);
    void addWallQuad(WallBuilder& walls, int cornerA, int cornerB, float topA, float topB, Vector3 normal);
    // Nothing once the room is full.
    void addWallQuadVertices(WallBuilder& walls, const NormalVertex& v0, const NormalVertex& v1,
                             const NormalVertex& v2, const NormalVertex& v3);

    bool hasDoorFrame() const;
    i16 doorHeading() const;
    bool hasMapMarker() const { return false; }

    // Packed so that a level's tiles take as few cache lines as they can:
    // every tile of every level is written at start-up.
    u8 x = 0, y = 0; // as stored in the record; geometry and neighbours use these
    u8 floorHeight = 0;
    bool seen = false;
    i32 type = TILE_SOLID;
    i16 floorMaterial = 0;
    i16 wallMaterial = 0;
    i16 ceilingMaterial = 0;
    u16 floorIndexStorage[6] = {};
    i32 floorIndexCount = 0;
    Map* map = nullptr;
    // c0 (x, y+1), c1 (x+1, y+1), c2 (x, y), c3 (x+1, y)
    NormalVertex corners[4];
    u16* floorIndices = nullptr; // into floorIndexStorage; null for a solid tile
    Vector3 doorAnchor;
    // The room the level's storage keeps for the tile's rebuilds, counted
    // from 1; 0 until its first rebuild.
    u32 rebuildRoom = 0;
    Array<Decoration> decorations;
    Array<MeshPiece*> pieces; // owned

  private:
    // The wall toward the neighbour at (nx, ny), whose side facingSide faces
    // this tile.
    void addSideWall(WallBuilder& walls, int nx, int ny, TileSide facingSide, int cornerA, int cornerB,
                     int topCornerA, int topCornerB, const Vector3& normal);
};

// The bytes of a tile record before its decorations.
inline constexpr u32 TILE_RECORD_BYTES =
    decltype(std::declval<Tile&>().recordFields(std::declval<FieldSizes&>(), std::declval<u8&>()))::value;
