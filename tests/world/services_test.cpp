// Map services on built levels: ellipsoid sweeps against the tiles around
// the mover (walls, steps, the corners of +x/+z neighbours), picking along
// the whole ray, and the per-frame update.
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CollisionSupport.h"
#include "WorldObjects.h"
#include "WorldTestSupport.h"
#include "core/Config.h"
#include "models/Collision.h"
#include "shell/Camera.h"
#include "tests/core/CoreTestSupport.h"
#include "world/Map.h"
#include "world/PickQuery.h"

#include "world/Player.h"

namespace {

using worldtest::LevelBuilder;
using worldtest::loadMap;
using worldtest::RecordingObject;

// One sweep of the player's ellipsoid through the map.
CollisionPacket sweep(Map& map, const Vector3& centre, const Vector3& move) {
    CollisionPacket p = testsupport::sweepPacket(centre, move);
    // Leftovers of an object's own sweep must not reach the tiles.
    p.transform.makeTranslation(Vector3(1000.0f, 0.0f, 0.0f));
    p.pointsInWorldSpace = 0;
    map.collide(p);
    return p;
}

TEST(MapCollision, WalkingIntoAWallStopsAtTheRadius) {
    LevelBuilder level(3, 3);
    level.tile(2, 1).type = 0;
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const CollisionPacket p = sweep(*map, Vector3(600.0f, 200.0f, 560.0f), Vector3(200.0f, 0.0f, 0.0f));
    ASSERT_EQ(p.foundCollision, 1);
    EXPECT_NEAR(p.nearestDistance, 73.0 / 77.0, 1e-5);
    EXPECT_NEAR(p.intersectionPoint.x, 750.0f / 77.0f, 1e-5f);
    EXPECT_EQ(p.transform, Matrix()) << "the map leaves the packet at rest";
    EXPECT_EQ(p.pointsInWorldSpace, 1);

    // Moving away from the wall, or along it, hits nothing.
    EXPECT_EQ(sweep(*map, Vector3(600.0f, 200.0f, 560.0f), Vector3(-100.0f, 0.0f, 0.0f)).foundCollision, 0);
    EXPECT_EQ(sweep(*map, Vector3(600.0f, 200.0f, 560.0f), Vector3(0.0f, 0.0f, 100.0f)).foundCollision, 0);
}

TEST(MapCollision, AStepIsHitByTheLowerPartOfTheEllipsoid) {
    LevelBuilder level(3, 3);
    level.tile(2, 1).height = 2; // 125 units up
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const CollisionPacket p = sweep(*map, Vector3(600.0f, 112.0f, 560.0f), Vector3(200.0f, 0.0f, 0.0f));
    ASSERT_EQ(p.foundCollision, 1);
    EXPECT_LT(p.nearestDistance, 200.0 / 77.0);
    EXPECT_LT(p.intersectionPoint.y * 110.0f, 125.0f + 1e-3f) << "on the step's face";
    // High enough above it, the same move passes.
    EXPECT_EQ(sweep(*map, Vector3(600.0f, 240.0f, 560.0f), Vector3(200.0f, 0.0f, 0.0f)).foundCollision, 0);
}

TEST(MapCollision, TheCornerOfADiagonalNeighbourStops) {
    // (6, 6) solid: its walls belong to (6, 5) and (5, 6), the +x and +z
    // neighbours of the mover's tile (5, 5).
    LevelBuilder level(8, 8);
    level.tile(6, 6).type = 0;
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const CollisionPacket p = sweep(*map, Vector3(2150.0f, 200.0f, 2150.0f), Vector3(100.0f, 0.0f, 100.0f));
    ASSERT_EQ(p.foundCollision, 1);
    const double expected = (std::sqrt(2.0) * 100.0 - 77.0) / 77.0;
    EXPECT_NEAR(p.nearestDistance, expected, 1e-4);
}

TEST(MapCollision, GeometryOfTheXAndZNeighboursStopsTheMover) {
    // Walls belong to the tile that builds them: a half tile's diagonal and a
    // door frame lie wholly in their own tile, yet the ellipsoid reaches 77
    // units into its +x and +z neighbours before its centre leaves its tile.
    struct Case {
        const char* what;
        int tileX, tileY, type;
        bool doorFrame;
        Vector3 centre, move;
        double distance; // in ellipsoid units
    } cases[] = {
        // (6, 5) open toward -x and -y: its diagonal from (2250, 2250) to
        // (2625, 1875) faces the mover in (5, 5).
        {"diagonal wall of the +x neighbour",
         6,
         5,
         3,
         false,
         {2180.0f, 200.0f, 2180.0f},
         {60.0f, 0.0f, 0.0f},
         (140.0 - 77.0 * std::sqrt(2.0)) / 77.0},
        // The same half tile as the +z neighbour: its diagonal from (1875, 2625)
        // to (2250, 2250).
        {"diagonal wall of the +z neighbour",
         5,
         6,
         3,
         false,
         {2130.0f, 200.0f, 2230.0f},
         {0.0f, 0.0f, 60.0f},
         (140.0 - 77.0 * std::sqrt(2.0)) / 77.0},
        // A door frame on the -y edge of (5, 6): its post beside the opening.
        {"door frame of the +z neighbour",
         5,
         6,
         1,
         true,
         {1900.0f, 200.0f, 2150.0f},
         {0.0f, 0.0f, 60.0f},
         23.0 / 77.0},
        // A door frame on the -x edge of (6, 5), heading 2.
        {"door frame of the +x neighbour",
         6,
         5,
         1,
         true,
         {2150.0f, 200.0f, 1900.0f},
         {60.0f, 0.0f, 0.0f},
         23.0 / 77.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelBuilder level(8, 8);
        worldtest::TileLayout& t = level.tile(c.tileX, c.tileY);
        t.type = c.type;
        if (c.doorFrame) {
            worldtest::DecorationRecord frame;
            frame.p1 = c.tileX == 6 ? 2 : 0; // along the edge the mover faces
            t.decorations.push_back(frame);
        }
        std::unique_ptr<Map> map(loadMap(level.bytes()));
        const CollisionPacket p = sweep(*map, c.centre, c.move);
        EXPECT_EQ(p.foundCollision, 1);
        if (p.foundCollision) {
            EXPECT_NEAR(p.nearestDistance, c.distance, 1e-4);
        }
        // Far enough back, the same move stops short of it.
        EXPECT_EQ(sweep(*map, c.centre - c.move * 2.0f, c.move).foundCollision, 0);
    }
}

TEST(MapCollision, TilesFartherThanOneAwayAreNotSwept) {
    LevelBuilder level(8, 8);
    level.tile(7, 5).type = 0; // its wall belongs to (6, 5), two tiles from (4, 5)
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const Vector3 centre(4 * 375.0f + 300.0f, 200.0f, 5 * 375.0f + 180.0f);
    EXPECT_EQ(sweep(*map, centre, Vector3(900.0f, 0.0f, 0.0f)).foundCollision, 0);
    const Vector3 next(5 * 375.0f + 300.0f, 200.0f, 5 * 375.0f + 180.0f);
    EXPECT_EQ(sweep(*map, next, Vector3(900.0f, 0.0f, 0.0f)).foundCollision, 1);
}

TEST(MapCollision, ObjectsAreSweptAfterTheTilesAtTheMapEdge) {
    LevelBuilder level(2, 2);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    std::vector<std::string> journal;
    RecordingObject a(16, &journal, "a"), b(18, &journal, "b");
    map->addObject(&a);
    map->addObject(&b);
    // Centre outside the map: no tile, but the objects still collide.
    sweep(*map, Vector3(-5000.0f, 100.0f, -5000.0f), Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(journal, (std::vector<std::string>{"a collide", "b collide"}));
}

// What the map's sweep must end as: every triangle of every piece of the
// tiles round the centre's tile, column by column, none left out.
CollisionPacket plainSweep(Map& map, CollisionPacket p) {
    const int tx = static_cast<int>(p.worldPosition.x * (1.0f / 375.0f));
    const int tz = static_cast<int>(p.worldPosition.z * (1.0f / 375.0f));
    for (int x = tx - 1; x <= tx + 1; ++x)
        for (int z = tz - 1; z <= tz + 1; ++z) {
            Tile* tile = map.getTile(x, z);
            for (int k = 0; tile && k < tile->pieces.count; ++k) {
                const MeshPiece* piece = tile->pieces[k];
                checkTriangles(&p, piece->vertices, piece->indices, static_cast<u16>(piece->indexCount / 3));
            }
        }
    return p;
}

bool sameBits(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// The map passes over the triangles a sweep cannot reach; every sweep must
// end exactly as the plain one does: the same hit or none, the same distance
// to the bit, the same contact and triangle (of equal hits, the same first).
TEST(MapCollision, SkippingWhatASweepCannotReachEndsAsThePlainSweep) {
    // Every kind of tile at random heights, with door frames.
    std::mt19937 random(2024);
    LevelBuilder level(10, 10);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            worldtest::TileLayout& t = level.tile(x, y);
            t.type = static_cast<int>(random() % 10);
            t.height = static_cast<int>(random() % 16);
            if (t.type == 1 && random() % 3 == 0) {
                worldtest::DecorationRecord frame;
                frame.p1 = static_cast<int>(random() % 4) * 2;
                frame.p2 = frame.p4 = static_cast<int>(random() % 8);
                t.decorations.push_back(frame);
            }
        }
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    // Near each tile's edges and in its middle, low, high and under the
    // ceiling.
    std::vector<Vector3> centres;
    for (int tx = 0; tx < 10; ++tx)
        for (int tz = 0; tz < 10; ++tz)
            for (float ox : {30.0f, 187.5f, 350.0f})
                for (float oz : {30.0f, 187.5f, 350.0f})
                    for (float oy : {112.0f, 400.0f, 1010.0f})
                        centres.push_back(Vector3(tx * 375.0f + ox, map->getTile(tx, tz)->corners[0].y + oy,
                                                  tz * 375.0f + oz));
    const Vector3 radii[] = {testsupport::PLAYER_RADIUS, {20.0f, 30.0f, 20.0f}};
    const Vector3 moves[] = {{46, 0, 12},     {0, -5, 0},     {-200, 0, 0}, {0, 0, 400},
                             {150, 80, -150}, {-60, -40, 90}, {0, 300, 0},  {700, 0, -500}};
    int hits = 0, misses = 0;
    for (const Vector3& centre : centres)
        for (const Vector3& radius : radii)
            for (const Vector3& move : moves) {
                CollisionPacket tested = testsupport::sweepPacket(centre, move, radius);
                const CollisionPacket plain = plainSweep(*map, tested);
                map->collide(tested);
                if (tested.foundCollision != plain.foundCollision ||
                    !sameBits(&tested.nearestDistance, &plain.nearestDistance, sizeof(double)) ||
                    !sameBits(&tested.intersectionPoint, &plain.intersectionPoint, sizeof(Vector3)) ||
                    !sameBits(tested.triangle, plain.triangle, sizeof plain.triangle)) {
                    ADD_FAILURE() << "sweep from (" << centre.x << ", " << centre.y << ", " << centre.z
                                  << ") move (" << move.x << ", " << move.y << ", " << move.z << ") radius "
                                  << radius.x << ": found " << int(tested.foundCollision) << " at "
                                  << tested.nearestDistance << ", plainly " << int(plain.foundCollision)
                                  << " at " << plain.nearestDistance;
                    return;
                }
                ++(tested.foundCollision ? hits : misses);
            }
    EXPECT_GT(hits, 10000);
    EXPECT_GT(misses, 10000);
}

PickQuery makeRay(const Vector3& from, const Vector3& to) {
    PickQuery q;
    q.start = from;
    q.end = to;
    q.update();
    q.clearHit();
    return q;
}

TEST(MapPicking, TheNearestTileSurfaceAlongTheWholeRay) {
    // A corridor along +x with a wall of material 7 far beyond the camera's
    // own neighbourhood.
    LevelBuilder level(24, 3);
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 3; ++y)
            level.tile(x, y) = worldtest::tileShape(y == 1 && x < 15 ? 1 : 0, 0, 3, 7, 5);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    PickQuery q = makeRay(Vector3(400.0f, 500.0f, 560.0f), Vector3(10400.0f, 500.0f, 560.0f));
    map->pick(q);
    ASSERT_TRUE(q.hasHit);
    EXPECT_EQ(q.hitKind, PICK_HIT_TILE);
    EXPECT_EQ(q.hitObject, nullptr);
    EXPECT_EQ(q.material, 7);
    EXPECT_EQ(q.surface, MESH_PIECE_WALLS);
    EXPECT_EQ(q.tileX, 14);
    EXPECT_EQ(q.tileY, 1);
    EXPECT_EQ(q.subX, 8) << "the far edge of tile 14";
    EXPECT_EQ(q.z, 64) << "500 / 7.75";
    EXPECT_EQ(q.subY, 3) << "185 / 46.875";
    EXPECT_NEAR(q.hitDistance, 5625.0f - 400.0f, 1e-2f);

    // A pillar in front of that wall: the nearer surface wins.
    LevelBuilder pillar = level;
    pillar.tile(9, 1).type = 0;
    std::unique_ptr<Map> withPillar(loadMap(pillar.bytes()));
    PickQuery nearQuery = makeRay(Vector3(400.0f, 500.0f, 560.0f), Vector3(10400.0f, 500.0f, 560.0f));
    withPillar->pick(nearQuery);
    ASSERT_TRUE(nearQuery.hasHit);
    EXPECT_EQ(nearQuery.tileX, 8);
    EXPECT_NEAR(nearQuery.hitDistance, 3375.0f - 400.0f, 1e-2f);

    // Down onto the floor: kind 1 and the floor's material.
    PickQuery down = makeRay(Vector3(800.0f, 500.0f, 600.0f), Vector3(800.0f, -500.0f, 600.0f));
    map->pick(down);
    ASSERT_TRUE(down.hasHit);
    EXPECT_EQ(down.surface, MESH_PIECE_FLOOR);
    EXPECT_EQ(down.material, 3);
    EXPECT_EQ(down.tileX, 2);
    EXPECT_EQ(down.subX, 1);
    EXPECT_EQ(down.z, 0);
    EXPECT_EQ(down.subY, 4);

    // Up at the ceiling.
    PickQuery up = makeRay(Vector3(800.0f, 500.0f, 600.0f), Vector3(800.0f, 1500.0f, 600.0f));
    map->pick(up);
    ASSERT_TRUE(up.hasHit);
    EXPECT_EQ(up.surface, MESH_PIECE_CEILING);
    EXPECT_EQ(up.material, 5);
}

// A thing standing in the level: a square facing both ways across the ray,
// recorded as an object hit when it is the nearest.
class StandingObject : public RecordingObject {
  public:
    explicit StandingObject(const Vector3& at) : RecordingObject(2), at_(at) {}
    void pick(PickQuery& query) override {
        const Vector3 corners[4] = {
            at_ + Vector3(0.0f, -150.0f, -150.0f), at_ + Vector3(0.0f, -150.0f, 150.0f),
            at_ + Vector3(0.0f, 150.0f, -150.0f), at_ + Vector3(0.0f, 150.0f, 150.0f)};
        static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
        if (query.intersectMesh(corners, indices, 2, true)) {
            query.hitKind = PICK_HIT_OBJECT;
            query.hitObject = this;
        }
    }

  private:
    Vector3 at_;
};

TEST(MapPicking, AWallFarFromTheCameraHidesWhatStandsBehindIt) {
    // A corridor along row 1 cut by one solid tile; a critter stands in the
    // corridor beyond it. The click goes the length of the front end's pick
    // ray and must stop at the wall, however far from the camera it is.
    struct Case {
        int cameraTile, solidTile, critterTile;
        int wallTile; // the open tile that builds the wall facing the camera
    } cases[] = {
        {1, 10, 12, 9},  // eight tiles beyond the camera's tile, toward +x
        {1, 14, 18, 13}, // twelve
        {22, 12, 9, 13}, // nine toward -x
        {22, 5, 2, 6},   // sixteen toward -x
        {1, 5, 7, 4},    // near: the camera's own surroundings
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("camera in " + std::to_string(c.cameraTile) + ", wall of " + std::to_string(c.wallTile));
        LevelBuilder level(24, 3);
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < 3; ++y)
                level.tile(x, y) = worldtest::tileShape(y == 1 && x != c.solidTile ? 1 : 0, 0, 3, 7, 5);
        std::unique_ptr<Map> map(loadMap(level.bytes()));
        StandingObject critter(Vector3(c.critterTile * 375.0f + 187.5f, 400.0f, 560.0f));
        map->addObject(&critter);
        const Vector3 eye(c.cameraTile * 375.0f + 187.5f, 400.0f, 560.0f);
        const float dir = c.critterTile > c.cameraTile ? 1.0f : -1.0f;
        PickQuery q = makeRay(eye, eye + Vector3(10000.0f * dir, 0.0f, 0.0f));
        q.hitObject = nullptr;
        map->pick(q);
        ASSERT_TRUE(q.hasHit);
        EXPECT_EQ(q.hitKind, PICK_HIT_TILE);
        EXPECT_EQ(q.hitObject, nullptr);
        EXPECT_EQ(q.surface, MESH_PIECE_WALLS);
        EXPECT_EQ(q.material, 7);
        EXPECT_EQ(q.tileX, c.wallTile);
        const float wallX = (dir > 0.0f ? c.solidTile : c.solidTile + 1) * 375.0f;
        EXPECT_NEAR(q.hitDistance, std::fabs(wallX - eye.x), 1e-2f);
    }

    // With the wall gone the critter is what the click reaches.
    LevelBuilder open(24, 3);
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 3; ++y)
            open.tile(x, y) = worldtest::tileShape(y == 1 ? 1 : 0, 0, 3, 7, 5);
    std::unique_ptr<Map> map(loadMap(open.bytes()));
    StandingObject critter(Vector3(12 * 375.0f + 187.5f, 400.0f, 560.0f));
    map->addObject(&critter);
    PickQuery q = makeRay(Vector3(562.5f, 400.0f, 560.0f), Vector3(10562.5f, 400.0f, 560.0f));
    q.hitObject = nullptr;
    map->pick(q);
    ASSERT_TRUE(q.hasHit);
    EXPECT_EQ(q.hitKind, PICK_HIT_OBJECT);
    EXPECT_EQ(q.hitObject, &critter);
}

TEST(MapPicking, AMissLeavesTheResetValuesAndObjectsAreAskedAfterTheTiles) {
    LevelBuilder level(4, 4);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    std::vector<std::string> journal;
    RecordingObject a(8, &journal, "a");
    map->addObject(&a);
    // Between floor and ceiling, parallel to both and ending inside the map.
    PickQuery q = makeRay(Vector3(100.0f, 500.0f, 100.0f), Vector3(1000.0f, 500.0f, 900.0f));
    q.surface = 2;
    map->pick(q);
    EXPECT_FALSE(q.hasHit);
    EXPECT_EQ(q.material, -1);
    EXPECT_EQ(q.tileX, -1);
    EXPECT_EQ(q.tileY, -1);
    EXPECT_EQ(q.subX, -1);
    EXPECT_EQ(q.z, -1);
    EXPECT_EQ(q.subY, -1);
    EXPECT_EQ(q.surface, 2);
    EXPECT_EQ(journal, std::vector<std::string>{"a pick"});
}

TEST(MapUpdate, GameModeMarksTheTilesAroundThePlayerAsSeen) {
    Config* config = coretest::makeConfig("/tmp/");
    LevelBuilder level(20, 20);
    level.tile(19, 19).seen = true;
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    Player::instance()->feet = Vector3(7 * 375.0f + 10.0f, 0.0f, 8 * 375.0f + 300.0f);
    config->gameMode = false;
    map->update();
    EXPECT_FALSE(map->getTile(7, 8)->seen) << "fly mode marks nothing";
    config->gameMode = true;
    map->update();
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) {
            const bool inside = x >= 2 && x < 12 && y >= 3 && y < 13;
            EXPECT_EQ(map->getTile(x, y)->seen, inside || (x == 19 && y == 19)) << x << "," << y;
        }
}

} // namespace
