// Level files and the map structure: the grid, truncated and corrupt files,
// the object list; material batches on a real (headless) device, including
// levels whose one material needs more than 16-bit indices reach.
#include <memory>

#include "WorldObjects.h"
#include "WorldTestSupport.h"
#include "graphics/Mesh.h"
#include "tests/graphics/GfxTestSupport.h"
#include "world/Tile.h"
#include "world/World.h"

namespace {

using worldtest::Bytes;
using worldtest::LevelBuilder;
using worldtest::loadMap;
using worldtest::pieceOfKind;
using worldtest::RecordingObject;

TEST(MapStructure, GridIsRowMajorAndBounded) {
    LevelBuilder level(3, 2);
    level.tile(2, 1).height = 9;
    bool ok = false;
    std::unique_ptr<Map> map(loadMap(level.bytes(), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(map->height, 2);
    EXPECT_EQ(map->getTile(2, 1), map->tileAt(5));
    EXPECT_EQ(map->getTile(2, 1)->floorHeight, 9);
    EXPECT_EQ(map->getTile(2, 1)->map, map.get());
    EXPECT_EQ(map->getTile(3, 0), nullptr);
    EXPECT_EQ(map->getTile(0, -1), nullptr);
    EXPECT_EQ(map->getTile(0, 2), nullptr);
    EXPECT_EQ(map->tileAt(6), nullptr);
    EXPECT_EQ(map->getTile(1, 1)->neighbourIndex(2, 1), 5);
    EXPECT_EQ(map->getTile(1, 1)->neighbourIndex(3, 1), -1);
    EXPECT_EQ(map->getTile(1, 1)->neighbourIndex(1, -1), -1);

    Map empty;
    EXPECT_EQ(empty.getTile(0, 0), nullptr);
    EXPECT_EQ(empty.tileAt(0), nullptr);
}

TEST(MapStructure, TileRecordFieldsAndDecorations) {
    Bytes b;
    b.u8v(1).u8v(1);
    b.u8v(4).u8v(6).u8v(8).u8v(3).i16v(-7).i16v(300).i16v(2).u8v(5).u8v(2);
    b.u8v(0).i16v(1).i16v(2).i16v(3).i16v(4).i16v(5);
    b.u8v(9).i16v(-1).i16v(-2).i16v(-3).i16v(-4).i16v(-5);
    b.i16v(0);
    std::unique_ptr<Map> map(loadMap(b.data));
    Tile* t = map->getTile(0, 0);
    EXPECT_EQ(t->x, 4);
    EXPECT_EQ(t->y, 6);
    EXPECT_EQ(t->type, 8);
    EXPECT_EQ(t->floorHeight, 3);
    EXPECT_EQ(t->floorMaterial, -7);
    EXPECT_EQ(t->wallMaterial, 300);
    EXPECT_EQ(t->ceilingMaterial, 2);
    EXPECT_TRUE(t->seen);
    ASSERT_EQ(t->decorations.count, 2);
    EXPECT_EQ(t->decorations[0].type, 0);
    EXPECT_EQ(t->decorations[0].p4, 5);
    EXPECT_EQ(t->decorations[1].type, 9);
    EXPECT_EQ(t->decorations[1].p0, -1);
    EXPECT_EQ(t->decorations[1].p4, -5);
}

TEST(MapStructure, TruncatedFileGivesSolidSentinelTiles) {
    LevelBuilder level(4, 4);
    std::string bytes = level.bytes();
    bytes.resize(2 + 12 * 5 + 7); // five whole tiles and part of the sixth
    bool ok = false;
    std::unique_ptr<Map> map(loadMap(bytes, &ok));
    EXPECT_TRUE(ok) << "a missing object count ends the object list";
    EXPECT_EQ(map->getTile(0, 1)->type, 1);
    for (int i = 6; i < 16; ++i) {
        Tile* t = map->tileAt(i);
        EXPECT_EQ(t->type, 0) << "tile " << i;
        EXPECT_EQ(t->floorMaterial, -1) << "tile " << i;
        EXPECT_EQ(t->wallMaterial, -1) << "tile " << i;
        EXPECT_EQ(t->ceilingMaterial, -1) << "tile " << i;
        EXPECT_EQ(pieceOfKind(t, MESH_PIECE_FLOOR), nullptr);
    }
    EXPECT_EQ(map->objects.count, 0);
}

namespace {

// What the level reader must make of the bytes it is given: each field read
// in turn from a cursor, a field that does not fit before the end read as
// the sentinel (0 for a byte, -1 for a 16-bit value) with the cursor left
// where it was.
struct SentinelReader {
    const std::string& bytes;
    size_t at = 0;
    int byte() { return at < bytes.size() ? static_cast<u8>(bytes[at++]) : 0; }
    int shortValue() {
        if (at + 2 > bytes.size())
            return -1;
        const int v = static_cast<i16>(
            static_cast<u16>(static_cast<u8>(bytes[at]) | (static_cast<u8>(bytes[at + 1]) << 8)));
        at += 2;
        return v;
    }
};

// Loads the level file cut after its first cut bytes (filler after the cut
// in the buffer, so a read past the end gives values no record holds) and
// compares every tile and decoration of its one row with what
// SentinelReader reads.
void expectTilesReadUpToCut(const std::string& whole, size_t cut) {
    SCOPED_TRACE(cut);
    std::string buffer = whole.substr(0, cut) + std::string(64, '\x5A');
    InStream stream(buffer.data(), static_cast<u32>(buffer.size()));
    stream.size = static_cast<u32>(cut);
    coretest::CapturedLog quiet;
    Map map;
    EXPECT_TRUE(map.load(stream));
    ASSERT_EQ(map.height, 1);

    const std::string kept = whole.substr(0, cut);
    SentinelReader r{kept, 2};
    for (int t = 0; t < map.width; ++t) {
        SCOPED_TRACE(t);
        const Tile* tile = map.tileAt(t);
        EXPECT_EQ(tile->x, r.byte());
        EXPECT_EQ(tile->y, r.byte());
        EXPECT_EQ(tile->type, r.byte());
        EXPECT_EQ(tile->floorHeight, r.byte());
        EXPECT_EQ(tile->floorMaterial, r.shortValue());
        EXPECT_EQ(tile->wallMaterial, r.shortValue());
        EXPECT_EQ(tile->ceilingMaterial, r.shortValue());
        EXPECT_EQ(tile->seen, r.byte() != 0);
        const int count = r.byte();
        ASSERT_EQ(tile->decorations.count, count);
        for (int d = 0; d < count; ++d) {
            SCOPED_TRACE(d);
            const Decoration& got = tile->decorations[d];
            EXPECT_EQ(got.type, r.byte());
            EXPECT_EQ(got.p0, r.shortValue());
            EXPECT_EQ(got.p1, r.shortValue());
            EXPECT_EQ(got.p2, r.shortValue());
            EXPECT_EQ(got.p3, r.shortValue());
            EXPECT_EQ(got.p4, r.shortValue());
        }
    }
    EXPECT_EQ(map.objects.count, 0);
    EXPECT_EQ(stream.cursor, r.at + (cut == whole.size() ? 2 : 0)) << "the reader stops where the data does";
}

} // namespace

static_assert(TILE_RECORD_BYTES == 12, "x, y, type, floor height, three materials, seen, decoration count");

TEST(MapStructure, TileAndDecorationRecordsCutAtEveryByte) {
    // Two tiles with two and one decorations; every field distinct and no
    // short a sentinel, so a value read from the wrong place shows.
    worldtest::LevelBuilder level(2, 1);
    worldtest::TileLayout& a = level.tile(0, 0);
    a = worldtest::tileShape(8, 3, 0x0102, 0x0304, 0x0506);
    a.seen = true;
    a.storedX = 0x41;
    a.storedY = 0x42;
    a.decorations = {{0, 0x1112, 0, 0x1314, 0x1516, 5}, {9, 0x2122, 0x2324, 0x2526, 0x2728, 0x292A}};
    worldtest::TileLayout& b = level.tile(1, 0);
    b = worldtest::tileShape(6, 7, 0x3132, 0x3334, 0x3536);
    b.storedX = 0x43;
    b.storedY = 0x44;
    b.decorations = {{7, 0x4142, 0x4344, 0x4546, 0x4748, 0x494A}};
    const std::string whole = level.bytes();
    ASSERT_EQ(whole.size(), 2u + (12 + 22) + (12 + 11) + 2);

    for (size_t cut = 2; cut <= whole.size(); ++cut)
        expectTilesReadUpToCut(whole, cut);

    // The whole file once more against the values written, so the reading
    // rule above is not all the test relies on.
    std::unique_ptr<Map> map(loadMap(whole));
    const Tile* t0 = map->tileAt(0);
    EXPECT_EQ(t0->x, 0x41);
    EXPECT_EQ(t0->ceilingMaterial, 0x0506);
    ASSERT_EQ(t0->decorations.count, 2);
    EXPECT_EQ(t0->decorations[1].p4, 0x292A);
    EXPECT_EQ(t0->decorations[0].p4, 5);
    ASSERT_EQ(map->tileAt(1)->decorations.count, 1);
    EXPECT_EQ(map->tileAt(1)->decorations[0].type, 7);
    EXPECT_EQ(map->tileAt(1)->decorations[0].p0, 0x4142);
}

TEST(MapStructure, ManyDecorationsCutShortByTheEnd) {
    // More decorations than an array's first storage holds, each field
    // distinct, then a tile after them; cut at the first decoration, inside
    // the last one the buffer holds whole and after it, at the next tile,
    // and not at all.
    worldtest::LevelBuilder level(2, 1);
    worldtest::TileLayout& a = level.tile(0, 0);
    a = worldtest::tileShape(1, 2, 0x0102, 0x0304, 0x0506);
    for (int d = 0; d < 40; ++d)
        a.decorations.push_back({1 + d % 9, 0x100 + d, 0x200 + d, 0x300 + d, 0x400 + d, 0x500 + d});
    level.tile(1, 0) = worldtest::tileShape(6, 7, 0x3132, 0x3334, 0x3536);
    const std::string whole = level.bytes();
    const size_t first = 2 + 12;
    ASSERT_EQ(whole.size(), first + 40 * 11 + 12 + 2);
    const size_t cuts[] = {
        first,           first + 5,           first + 29 * 11 + 10, first + 30 * 11, first + 30 * 11 + 1,
        first + 40 * 11, first + 40 * 11 + 7, whole.size()};
    for (size_t cut : cuts)
        expectTilesReadUpToCut(whole, cut);
}

TEST(MapStructure, ObjectListStopsAtATypeWithoutAClass) {
    coretest::CapturedLog log;
    LevelBuilder level(2, 2);
    bool ok = true;
    std::unique_ptr<Map> map(loadMap(level.bytes(3, std::string("\x05\x00\x00\x00", 4)), &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(map->objects.count, 0);
    EXPECT_EQ(map->getTile(1, 1)->pieces.count, 3) << "the tiles still load";
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: Could not create object of type '5'"});

    coretest::CapturedLog quiet;
    std::unique_ptr<Map> none(loadMap(level.bytes(-5), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(none->objects.count, 0);
    EXPECT_TRUE(quiet.lines().empty());
}

TEST(MapObjects, ListOperations) {
    std::vector<std::string> journal;
    RecordingObject a(15, &journal, "a"), b(8, &journal, "b"), door(15, &journal, "door");
    door.tileX = 3;
    door.tileY = 4;
    a.tileX = 3;
    a.tileY = 5;
    Map map;
    map.addObject(&a);
    map.addObject(&b);
    map.addObject(&a);
    map.addObject(&door);
    EXPECT_EQ(map.findDoorAt(3, 4), &door);
    EXPECT_EQ(map.findDoorAt(3, 5), &a);
    EXPECT_EQ(map.findDoorAt(9, 9), nullptr);
    RecordingObject box(16);
    box.container = true;
    RecordingObject inner(15);
    inner.tileX = 9;
    inner.tileY = 9;
    ASSERT_TRUE(box.addChild(&inner, false));
    map.addObject(&box);
    EXPECT_EQ(map.findDoorAt(9, 9), nullptr) << "doors inside containers are not searched";

    map.removeObject(&a);
    ASSERT_EQ(map.objects.count, 4);
    EXPECT_EQ(map.objects[0], &b);
    EXPECT_EQ(map.objects[1], &a) << "only the first entry goes";
    map.removeObject(&inner);
    EXPECT_EQ(map.objects.count, 4);

    map.fireLink(77);
    EXPECT_EQ(journal, (std::vector<std::string>{"b trigger 77", "a trigger 77", "door trigger 77"}));
}

TEST(MapObjects, UpdateReachesObjectsAddedDuringTheWalk) {
    Map map;
    RecordingObject first(8), late(8);
    first.onUpdate = [&] {
        if (first.updates == 1)
            map.addObject(&late);
    };
    map.addObject(&first);
    map.update();
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(late.updates, 1);
    map.update();
    EXPECT_EQ(first.updates, 2);
    EXPECT_EQ(late.updates, 2);
}

// Batches need a device: the real driver, headless.
class MapBatches : public gfxtest::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(start());
        // The world lives for the whole process; start from its material list.
        Array<AnimatedTexture*>& materials = World::instance()->materials;
        for (int i = 0; i < materials.count; ++i)
            delete materials[i];
        materials.count = 0;
        for (int i = 0; i < 4; ++i)
            materials.add(new AnimatedTexture());
    }
};

TEST_F(MapBatches, OneBatchPerMaterialWithOffsetIndicesAndLastPieceWrapFlags) {
    LevelBuilder level(2, 1);
    level.tile(0, 0) = worldtest::tileShape(1, 0, 0, 1, 2);
    level.tile(1, 0) = worldtest::tileShape(0, 0, 3, 3, 3); // solid: a ceiling without triangles
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    map->activate();
    ASSERT_EQ(map->batchCount, 4);
    MaterialBatch* b = map->batches;
    EXPECT_EQ(b[0].material, World::instance()->materials[0]);
    // Floor (material 0), +x wall to the solid tile (material 1), ceiling (2).
    EXPECT_EQ(b[0].vertexCount, 4);
    EXPECT_EQ(b[0].indexCount, 6);
    EXPECT_FALSE(b[0].tileU || b[0].tileV);
    EXPECT_EQ(b[1].vertexCount, 4);
    EXPECT_FALSE(b[1].tileU);
    EXPECT_TRUE(b[1].tileV);
    EXPECT_TRUE(b[2].tileU && b[2].tileV);
    // Material 3 has the solid tile's ceiling vertices but no triangles.
    EXPECT_EQ(b[3].vertexCount, 4);
    EXPECT_EQ(b[3].indexCount, 0);
    EXPECT_EQ(b[3].mesh, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(b[i].mesh, nullptr) << i;
        EXPECT_EQ(b[i].mesh->vertexCount, b[i].vertexCount);
        EXPECT_EQ(b[i].mesh->indexCount, b[i].indexCount);
        EXPECT_EQ(b[i].vertices, nullptr) << "memory copies go after the upload";
    }
    const NormalVertex* v = reinterpret_cast<const NormalVertex*>(b[1].mesh->vertices);
    EXPECT_EQ(v[0].y, 1125.0f);
    EXPECT_EQ(v[0].x, 375.0f);

    map->deactivate();
    EXPECT_EQ(map->batchCount, 0);
    EXPECT_EQ(map->batches, nullptr);
}

TEST_F(MapBatches, IndicesAreOffsetByThePiecesBefore) {
    LevelBuilder level(2, 1);
    level.tile(0, 0) = worldtest::tileShape(1, 0, 0, 0, 0);
    level.tile(1, 0) = worldtest::tileShape(1, 0, 0, 0, 0);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    map->calculateBatches();
    MaterialBatch& b = map->batches[0];
    // Per tile: floor 4, ceiling 4, one zero-height wall 4.
    ASSERT_EQ(b.vertexCount, 24);
    ASSERT_EQ(b.indexCount, 36);
    const u16* idx = b.mesh->indices;
    const u16 expected[] = {0, 1, 2, 2, 1, 3, 4, 6, 5, 6, 7, 5, 8, 9, 10, 9, 11, 10, 12, 13, 14, 14, 13, 15};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(idx[i], expected[i]) << "index " << i;
}

TEST_F(MapBatches, MaterialsOutsideTheListAreLeftOutWithOneWarning) {
    LevelBuilder level(3, 1);
    level.tile(0, 0) = worldtest::tileShape(1, 0, 0, 9, 2);
    level.tile(1, 0) = worldtest::tileShape(1, 0, -1, 0, 2);
    std::string bytes = level.bytes();
    bytes.resize(2 + 24 + 3); // the third tile is cut off: material -1
    std::unique_ptr<Map> map(loadMap(bytes));
    map->calculateBatches();
    EXPECT_EQ(
        logCount("WARNING: Map::calculateBatches - material 9 of tile (0,0) is not in the material list; "
                 "its geometry is not drawn"),
        1u);
    int warnings = 0;
    for (const std::string& l : logLines())
        warnings += l.rfind("WARNING: Map::calculateBatches", 0) == 0;
    EXPECT_EQ(warnings, 1);
    // The first floor, and the second tile's two walls (toward the first and
    // toward the cut-off solid tile); not the first tile's walls (material 9).
    EXPECT_EQ(map->batches[0].vertexCount, 12);
    EXPECT_EQ(map->batches[2].vertexCount, 8);
    // Still there for collision and picking.
    EXPECT_NE(pieceOfKind(map->getTile(1, 0), MESH_PIECE_FLOOR), nullptr);
}

TEST_F(MapBatches, AMaterialPastSixteenBitIndicesGetsFurtherMeshes) {
    LevelBuilder level(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            level.tile(x, y) = worldtest::tileShape(1, 0, 0, 0, 0);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    map->calculateBatches();
    MaterialBatch& b = map->batches[0];
    ASSERT_GT(b.vertexCount, Map::MAX_BATCH_VERTICES);
    ASSERT_NE(b.mesh, nullptr);
    ASSERT_GE(b.extraMeshes.count, 1);
    int vertices = 0, indices = 0;
    std::vector<Mesh*> meshes = {b.mesh};
    for (int i = 0; i < b.extraMeshes.count; ++i)
        meshes.push_back(b.extraMeshes[i]);
    for (Mesh* m : meshes) {
        EXPECT_LE(m->vertexCount, Map::MAX_BATCH_VERTICES);
        for (int i = 0; i < m->indexCount; ++i)
            ASSERT_LT(m->indices[i], m->vertexCount);
        vertices += m->vertexCount;
        indices += m->indexCount;
    }
    EXPECT_EQ(vertices, b.vertexCount);
    EXPECT_EQ(indices, b.indexCount) << "no triangle lost";
    // The second mesh starts with a whole piece: its first triangle is that
    // piece's, in its own vertices.
    Mesh* second = meshes[1];
    const NormalVertex* v = reinterpret_cast<const NormalVertex*>(second->vertices);
    EXPECT_EQ(second->indices[0], 0);
    bool found = false;
    for (int t = 0; t < 64 * 64 && !found; ++t) {
        Tile* tile = map->tileAt(t);
        for (int p = 0; p < tile->pieces.count && !found; ++p) {
            const MeshPiece* piece = tile->pieces[p];
            if (piece->vertexCount > 0 &&
                std::memcmp(piece->vertices, v, piece->vertexCount * sizeof(NormalVertex)) == 0)
                found = true;
        }
    }
    EXPECT_TRUE(found);
}

// One mesh of more than 32,768 vertices: every index is its piece's own
// plus the vertices of the pieces before it, also where that sum needs all
// sixteen bits.
TEST_F(MapBatches, EveryIndexIsThePiecesOwnPlusTheVerticesBeforeIt) {
    LevelBuilder level(45, 45);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 45; ++x)
            level.tile(x, y) = worldtest::tileShape(x % 5 == 4 ? 3 : 1, (x * 7 + y * 3) % 4, 0, 0, 0);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    map->calculateBatches();
    MaterialBatch& b = map->batches[0];
    ASSERT_GT(b.vertexCount, 32768);
    ASSERT_LE(b.vertexCount, Map::MAX_BATCH_VERTICES);
    ASSERT_NE(b.mesh, nullptr);
    ASSERT_EQ(b.extraMeshes.count, 0);
    std::vector<u16> expected;
    int before = 0;
    for (int t = 0; t < 45 * 45; ++t) {
        Tile* tile = map->tileAt(t);
        for (int p = 0; p < tile->pieces.count; ++p) {
            const MeshPiece* piece = tile->pieces[p];
            for (int k = 0; k < piece->indexCount; ++k)
                expected.push_back(static_cast<u16>(piece->indices[k] + before));
            before += piece->vertexCount;
        }
    }
    ASSERT_EQ(static_cast<int>(expected.size()), b.mesh->indexCount);
    int wrong = 0;
    for (int i = 0; i < b.mesh->indexCount; ++i)
        wrong += b.mesh->indices[i] != expected[static_cast<size_t>(i)];
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(expected.back(), 32768);
}

TEST_F(MapBatches, RebuildAreaClampsAndRebuildsTheSquare) {
    LevelBuilder level(4, 4);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    map->activate();
    Tile* corner = map->getTile(0, 0);
    corner->floorHeight = 4;
    Tile* farTile = map->getTile(3, 3);
    farTile->floorHeight = 4;
    map->rebuildArea(0, 0, 2);
    EXPECT_EQ(pieceOfKind(corner, MESH_PIECE_FLOOR)->vertices[0].y, 250.0f);
    EXPECT_EQ(pieceOfKind(farTile, MESH_PIECE_FLOOR)->vertices[0].y, 0.0f) << "outside the square";
    EXPECT_EQ(corner->pieces.count, 3);
    EXPECT_EQ(map->batchCount, 4);
    EXPECT_NE(map->batches[0].mesh, nullptr);
}

// A frame of rebuilds (a trap's fire of floor cycles) rebuilds the tiles each
// time and the batches once, when the level is next drawn.
TEST_F(MapBatches, RebuildsOfAFrameRebuildTheBatchesOnceAtTheNextRender) {
    LevelBuilder level(4, 4);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    map->activate();
    ASSERT_EQ(map->batches[0].vertexCount, 16 * 4);
    const Mesh* before = map->batches[0].mesh;
    for (int h = 1; h <= 50; ++h) {
        map->getTile(0, 0)->floorHeight = static_cast<u8>(h % 8 + 1);
        map->rebuildArea(0, 0, 1);
    }
    EXPECT_TRUE(map->batchesStale);
    EXPECT_EQ(map->batches[0].mesh, before) << "no batch rebuilt yet";
    map->render();
    EXPECT_FALSE(map->batchesStale);
    ASSERT_NE(map->batches[0].mesh, nullptr);
    // The corner's floor now stands at its last height, 50 % 8 + 1 steps.
    const Mesh* mesh = map->batches[0].mesh;
    float highest = 0.0f;
    const NormalVertex* vertices = reinterpret_cast<const NormalVertex*>(mesh->vertices);
    for (int i = 0; i < mesh->vertexCount; ++i)
        highest = std::max(highest, vertices[i].y);
    EXPECT_EQ(highest, 3 * 62.5f);
}

} // namespace
