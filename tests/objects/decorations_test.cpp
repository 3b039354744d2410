// Decorations and furniture on the headless device: the geometry each kind
// of decoration builds from its tile, the gravestone's turn, picking and
// collision against the meshes, and furniture without a usable model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CollisionSupport.h"
#include "ObjectRecords.h"
#include "graphics/Mesh.h"
#include "models/Collision.h"
#include "models/ModelInstance.h"
#include "objects/DecoObject.h"
#include "objects/FurnitureObject.h"
#include "objects/SwitchObject.h"
#include "shell/Camera.h"
#include "tests/graphics/GfxTestSupport.h"
#include "tests/models/ModelTestSupport.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/World.h"

namespace {

using objecttest::Base;
using objecttest::Bytes;
using objecttest::make;

// Builds the decoration's own part of a type 18 record: kind and solid as one byte each, the
// material as two, three empty strings and a closing two-byte 0. The order of the appends is the
// record's layout, so moving one call shifts what is read for the fields after it. The default
// material of 65535 sets all sixteen bits of its field.
std::string decoPart(int kind, bool solid = false, int material = 65535) {
    Bytes b;
    b.u8v(kind).u8v(solid ? 1 : 0).i16v(material).str("").str("").str("").i16v(0);
    return b.data;
}

// Gives its tests a started device and a 6 by 6 map. A fatal failure in SetUp() keeps the test
// body from running, so the bodies use map and driver without checking them first.
class Decorations : public gfxtest::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(start());
        worldtest::LevelBuilder level(6, 6);
        // Tile (3, 3) is the one the bridge tests stand on. Its height differs from the z those
        // bridges are given, and the slab is expected to follow the bridge's z.
        level.tile(3, 3).height = 4;
        map.reset(worldtest::loadMap(level.bytes()));
    }

    // Record type 18 is what makes the downcast valid. Graphics are built before returning, so a
    // null mesh afterwards means that the kind or its placing gave none. The caller owns the
    // object and wraps it in a unique_ptr.
    DecoObject* deco(const Base& b, const std::string& part) {
        DecoObject* d = static_cast<DecoObject*>(make(objecttest::object(18, b, {}, part)));
        d->initGraphics(map.get());
        return d;
    }

    // Reads through d->mesh, so a decoration without a mesh must not be passed in. The pointer is
    // good for as long as that mesh is.
    const NormalVertex* vertices(DecoObject* d) {
        return reinterpret_cast<const NormalVertex*>(d->mesh->vertices);
    }

    // A sweep of the player's ellipsoid, left with the packet's resting state
    // disturbed so that restoring it shows.
    CollisionPacket sweep(ZOLTObject* o, const Vector3& centre, const Vector3& move) {
        CollisionPacket p = testsupport::sweepPacket(centre, move);
        // Set after sweepPacket() and before collide(). The 5 sits in m[3][0], so the returned
        // packet tells an object that left it alone (still 5) from one that put it back to
        // identity (0).
        p.transform.makeTranslation(Vector3(5.0f, 0.0f, 0.0f));
        p.pointsInWorldSpace = 1;
        o->collide(p);
        return p;
    }

    // A fixture member outlives the locals of a test body, so decorations built on this map are
    // gone before it is freed.
    std::unique_ptr<Map> map;
};

// Even headings put the wall on an edge of the tile, odd ones on a diagonal. With a tile side of
// 375, heading 0 runs from (0, 375) to (375, 375) and heading 1 crosses from (0, 375) to (375, 0).
// The order of A and B matters, because the sign of the normal comes from it.
struct WallCase {
    int heading;
    float ax, az, bx, bz; // the corners A and B, relative to the tile's (X0, Z0)
};

TEST_F(Decorations, WallQuadLiesOnTheEdgeOrDiagonalOfItsHeading) {
    const WallCase cases[] = {{0, 0, 375, 375, 375}, {1, 0, 375, 375, 0}, {2, 375, 375, 375, 0},
                              {3, 375, 375, 0, 0},   {4, 375, 0, 0, 0},   {5, 375, 0, 0, 375},
                              {6, 0, 0, 0, 375},     {7, 0, 0, 375, 375}};
    for (const WallCase& c : cases) {
        Base b;
        b.tileX = 2;
        b.tileY = 3;
        b.z = 8;
        b.heading = c.heading;
        std::unique_ptr<DecoObject> d(deco(b, decoPart(0)));
        ASSERT_NE(d->mesh, nullptr) << c.heading;
        ASSERT_EQ(d->mesh->vertexCount, 4);
        ASSERT_EQ(d->mesh->indexCount, 6);
        // Identity is right here because the vertices are already in world coordinates.
        EXPECT_EQ(d->worldMatrix, Matrix());
        const NormalVertex* v = vertices(d.get());
        // The normal is (0, 1, 0) x (B - A), normalised: into the tile.
        Vector3 n(c.bz - c.az, 0.0f, -(c.bx - c.ax));
        // For heading 0, B - A is (375, 0, 0), which gives (0, 0, -375) and so (0, 0, -1). For
        // heading 1 it gives (-375, 0, -375), about (-0.707, 0, -0.707).
        n.normalize();
        // Tile (2, 3) starts at 2 * 375 = 750 and 3 * 375 = 1125. A z of 8 lifts the foot of the
        // wall to 62, so its top lies at 437.
        const float x0 = 750.0f, z0 = 1125.0f, y0 = 8 * 7.75f;
        const float expect[4][4] = {{c.ax, y0 + 375.0f, c.az, 0},
                                    {c.bx, y0 + 375.0f, c.bz, 1},
                                    {c.ax, y0, c.az, 2},
                                    {c.bx, y0, c.bz, 3}};
        for (int i = 0; i < 4; ++i) {
            // The quad stands one unit off its line along the normal, so heading 0 has z = 1125 +
            // 375 - 1 = 1499. On a diagonal that unit splits into about 0.707 on x and on z.
            EXPECT_NEAR(v[i].x, x0 + expect[i][0] + n.x, 1e-3f) << c.heading << " vertex " << i;
            EXPECT_NEAR(v[i].y, expect[i][1], 1e-4f) << c.heading << " vertex " << i;
            EXPECT_NEAR(v[i].z, z0 + expect[i][2] + n.z, 1e-3f) << c.heading << " vertex " << i;
            EXPECT_NEAR(v[i].nx, n.x, 1e-6f);
            EXPECT_NEAR(v[i].nz, n.z, 1e-6f);
        }
        // u reaches 1 at corner B and v reaches 1 at the foot, so the texture covers the wall once
        // and needs no wrapping.
        EXPECT_EQ(v[1].u, 1.0f);
        EXPECT_EQ(v[2].v, 1.0f);
        // Both triangles share the line from the top of A to the foot of B. The order also fixes
        // the winding, and with it which side counts as the front.
        const u16 indices[6] = {0, 1, 3, 0, 3, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(d->mesh->indices[i], indices[i]);
        EXPECT_FALSE(d->wrapU);
        EXPECT_FALSE(d->wrapV);
    }
    // Heading 0 on tile (2, 3) at height 0: x 750..1125 at z 1499, y 0..375.
    Base b;
    b.tileX = 2;
    b.tileY = 3;
    std::unique_ptr<DecoObject> d(deco(b, decoPart(0)));
    const NormalVertex* v = vertices(d.get());
    EXPECT_EQ(v[0].x, 750.0f);
    EXPECT_EQ(v[1].x, 1125.0f);
    EXPECT_EQ(v[0].z, 1499.0f);
    EXPECT_EQ(v[0].y, 375.0f);
    EXPECT_EQ(v[3].y, 0.0f);
    EXPECT_EQ(v[0].nz, -1.0f);
}

TEST_F(Decorations, BridgeSlabOverItsTile) {
    Base b;
    b.tileX = 3;
    b.tileY = 3;
    b.z = 40;
    // Both headings give the same slab and differ in how the texture lies on it.
    for (int heading : {0, 2}) {
        b.heading = heading;
        std::unique_ptr<DecoObject> d(deco(b, decoPart(1, true)));
        ASSERT_NE(d->mesh, nullptr);
        ASSERT_EQ(d->mesh->vertexCount, 8);
        ASSERT_EQ(d->mesh->indexCount, 36);
        const NormalVertex* v = vertices(d.get());
        Tile* tile = map->getTile(3, 3);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, tile->corners[i].x);
            EXPECT_EQ(v[i].z, tile->corners[i].z);
            // 40 * 7.75 = 310 is the underside, and the upper face lies 18.75 higher, at 328.75.
            // Vertex i + 4 sits straight below vertex i, with the opposite normal.
            EXPECT_EQ(v[i].y, 40 * 7.75f + 18.75f);
            EXPECT_EQ(v[i + 4].y, 40 * 7.75f);
            EXPECT_EQ(v[i + 4].ny, -v[i].ny);
            EXPECT_EQ(v[i].ny, tile->corners[i].ny);
        }
        if (heading == 0) {
            EXPECT_EQ(v[0].u, tile->corners[0].u);
            EXPECT_EQ(v[3].v, tile->corners[3].v);
        } else {
            // For heading 2 the coordinates come from this table, one row per corner, and not from
            // the tile's corners.
            const float turned[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(v[i].u, turned[i][0]) << i;
                EXPECT_EQ(v[i].v, turned[i][1]) << i;
                EXPECT_EQ(v[i + 4].u, turned[i][0]) << i;
            }
        }
        // Entry 6 opens the third triangle and points into the lower ring, vertices 4 to 7. Entry
        // 35 is the last of the twelve triangles that close the six faces.
        EXPECT_EQ(d->mesh->indices[6], 6);
        EXPECT_EQ(d->mesh->indices[35], 5);
    }
}

TEST_F(Decorations, BridgeWithAnOddHeadingOrOffItsMapBuildsNothing) {
    Base b;
    b.tileX = 3;
    b.tileY = 3;
    // Solid is set in both records, so the sweep at the end misses for want of a mesh and not for
    // want of the flag.
    b.heading = 3;
    std::unique_ptr<DecoObject> odd(deco(b, decoPart(1, true)));
    EXPECT_EQ(odd->mesh, nullptr);
    EXPECT_EQ(logCount("WARNING: Bridge with heading=3. Can't handle...."), 1u);

    b.heading = 0;
    // The map is six tiles wide, so there is no tile 40 whose corners the slab could take.
    b.tileX = 40;
    std::unique_ptr<DecoObject> outside(deco(b, decoPart(1, true)));
    EXPECT_EQ(outside->mesh, nullptr);
    EXPECT_EQ(logCount("WARNING: Bridge on tile (40, 3) outside its map. Can't handle...."), 1u);

    // Without a mesh it is neither drawn nor solid, but picked as a billboard.
    const CollisionPacket p = sweep(odd.get(), Vector3(1300, 60, 1300), Vector3(100, 0, 0));
    // The sweep runs from x 1300 to 1400 at z 1300, inside tile (3, 3), which spans 1125 to 1500
    // on both axes.
    EXPECT_EQ(p.foundCollision, 0);
}

TEST_F(Decorations, ColumnRisesFromItsFineCellToTheCeiling) {
    Base b;
    b.subX = 7;
    b.subY = 7;
    std::unique_ptr<DecoObject> d(deco(b, decoPart(2, true)));
    ASSERT_NE(d->mesh, nullptr);
    ASSERT_EQ(d->mesh->vertexCount, 16);
    // Four sides of four vertices and six indices each; the column has no top or bottom face.
    ASSERT_EQ(d->mesh->indexCount, 24);
    const NormalVertex* v = vertices(d.get());
    for (int i = 0; i < 16; ++i) {
        // A fine cell is an eighth of a tile, 375 / 8 = 46.875, so cell 7 runs from 328.125 to
        // 375.
        EXPECT_TRUE(v[i].x == 328.125f || v[i].x == 375.0f) << i;
        EXPECT_TRUE(v[i].z == 328.125f || v[i].z == 375.0f) << i;
        EXPECT_TRUE(v[i].y == 0.0f || v[i].y == 1125.0f) << i;
        // Six repeats over a height of 1125 make one every 187.5 units, which is why v has to wrap
        // while u does not.
        EXPECT_EQ(v[i].v, v[i].y == 0.0f ? 6.0f : 0.0f) << i;
    }
    // Faces -z, +z, -x, +x, each top-left, top-right, bottom-left,
    // bottom-right seen from outside.
    EXPECT_EQ(v[0].nz, -1.0f);
    EXPECT_EQ(v[0].x, 328.125f);
    EXPECT_EQ(v[1].x, 375.0f);
    EXPECT_EQ(v[4].nz, 1.0f);
    EXPECT_EQ(v[4].x, 375.0f);
    EXPECT_EQ(v[8].nx, -1.0f);
    EXPECT_EQ(v[8].z, 375.0f);
    EXPECT_EQ(v[12].nx, 1.0f);
    EXPECT_EQ(v[12].z, 328.125f);
    // Entry 18 starts the fourth side, whose vertices begin at 12. Entry 20 is 15, which fits the
    // 0, 1, 3 start of the wall quad moved up by 12.
    EXPECT_EQ(d->mesh->indices[18], 12);
    EXPECT_EQ(d->mesh->indices[20], 15);
    EXPECT_FALSE(d->wrapU);
    EXPECT_TRUE(d->wrapV);

    // A solid column stops the player walking into it; the packet is left
    // at rest.
    const CollisionPacket hit = sweep(d.get(), Vector3(200, 110, 351), Vector3(100, 0, 0));
    // The centre stops at x 300, still 28.125 short of the face at 328.125, so the hit depends on
    // the width of the ellipsoid.
    EXPECT_EQ(hit.foundCollision, 1);
    EXPECT_EQ(hit.transform, Matrix());
    EXPECT_EQ(hit.pointsInWorldSpace, 1);
}

TEST_F(Decorations, GravestoneTurnsAboutItsOwnPosition) {
    Base b;
    b.tileX = 2;
    b.tileY = 2;
    b.subX = 3;
    b.subY = 4;
    b.heading = 2;
    std::unique_ptr<DecoObject> d(deco(b, decoPart(3, true)));
    ASSERT_NE(d->mesh, nullptr);
    ASSERT_EQ(d->mesh->vertexCount, 8);
    ASSERT_EQ(d->mesh->indexCount, 36);
    const Vector3 at = d->worldPosition();
    // A quarter turn takes the slab's -z face to face -x.
    const Vector3 corner = d->worldMatrix.transformPoint(Vector3(-50.25f, 150.0f, -5.0f));
    EXPECT_NEAR(corner.x, at.x - 5.0f, 1e-3f);
    EXPECT_NEAR(corner.y, at.y + 150.0f, 1e-3f);
    EXPECT_NEAR(corner.z, at.z + 50.25f, 1e-3f);
    const NormalVertex* v = vertices(d.get());
    EXPECT_EQ(v[0].v, 0.26f);
    // The vertices stay in object space: this face still points to +z although the stone is
    // turned, because the world matrix carries the turn.
    EXPECT_EQ(v[4].nz, 1.0f);

    // Picked on its turned face from -x, through the object-space mesh.
    PickQuery q;
    // The ray runs along x at half the stone's height of 150, straight through its centre.
    // update() is called once both ends are set.
    q.start = Vector3(at.x - 400.0f, at.y + 75.0f, at.z);
    q.end = Vector3(at.x + 400.0f, at.y + 75.0f, at.z);
    q.update();
    // The ray has to be taken into object space and brought back. If it were left there, the next
    // object tested with the same query would see the wrong ray.
    d->pick(q);
    EXPECT_EQ(q.hitObject, d.get());
    EXPECT_EQ(q.hitKind, PICK_HIT_OBJECT);
    EXPECT_NEAR(q.hitPoint.x, at.x - 5.0f, 1e-2f) << "the hit point in world space";
    EXPECT_EQ(q.start, Vector3(at.x - 400.0f, at.y + 75.0f, at.z)) << "the world ray restored";

    const CollisionPacket p = sweep(d.get(), Vector3(at.x - 90.0f, at.y + 110.0f, at.z), Vector3(40, 0, 0));
    // The centre ends 50 units from the stone's middle and 45 from its face, so again it is the
    // ellipsoid's width that touches.
    EXPECT_EQ(p.foundCollision, 1);
    EXPECT_EQ(p.transform, Matrix());
    EXPECT_EQ(p.pointsInWorldSpace, 1);
}

TEST_F(Decorations, OnlySolidDecorationsStopThePlayer) {
    Base b;
    b.subX = 3;
    b.subY = 3;
    std::unique_ptr<DecoObject> column(deco(b, decoPart(2, false)));
    ASSERT_NE(column->mesh, nullptr);
    // Cell 3 spans 140.625 to 187.5 and the centre ends at x 150, inside the column, so a solid
    // one would have been hit.
    const CollisionPacket p = sweep(column.get(), Vector3(50, 110, 164), Vector3(100, 0, 0));
    EXPECT_EQ(p.foundCollision, 0);
    EXPECT_EQ(p.transform.m[3][0], 5.0f) << "a decoration that is not solid leaves the packet alone";

    // The mesh goes first and solid is set afterwards, which shows that the flag alone stops
    // nobody: collide() needs both.
    column->releaseGraphics(map.get());
    EXPECT_EQ(column->mesh, nullptr);
    column->solid = true;
    EXPECT_EQ(sweep(column.get(), Vector3(50, 110, 164), Vector3(100, 0, 0)).foundCollision, 0);
}

TEST_F(Decorations, EveryKindDraws) {
    Camera camera(config->fieldOfView, 20000);
    camera.lookAt(Vector3(100, 200, 100), Vector3(600, 100, 600), Vector3(0, 1, 0));
    camera.apply();
    ASSERT_TRUE(driver->beginScene());
    // Kind 4 builds no mesh and is rendered all the same, so render() has to cope with a null one.
    // No pixels are compared.
    for (int kind = 0; kind < 5; ++kind) {
        Base b;
        b.tileX = 1;
        b.tileY = 1;
        std::unique_ptr<DecoObject> d(deco(b, decoPart(kind)));
        d->render();
        EXPECT_EQ(d->mesh != nullptr, kind < 4) << kind;
    }
    driver->endScene();
}

TEST_F(Decorations, SwitchStateOutsideItsTexturesDrawsUntextured) {
    // Added before initGraphics(), so that the texture is there to be loaded.
    addFile("lever.tga", gfxtest::tgaBytes(2, 2, {0xFF00FF00u}));
    Bytes part;
    part.i16v(1).str("lever.tga").i16v(0);
    std::unique_ptr<ZOLTObject> s(make(objecttest::object(19, Base(), {}, part.data)));
    s->initGraphics(map.get());
    SwitchObject* sw = static_cast<SwitchObject*>(s.get());
    ASSERT_TRUE(driver->beginScene());
    sw->render();
    // This gives the null checks below their meaning: the draw with state 7 has to clear stage 0,
    // or it would still hold the lever's texture from this draw.
    EXPECT_NE(driver->samplerStages[0].texture, nullptr);
    sw->state = 7;
    sw->render();
    EXPECT_EQ(driver->samplerStages[0].texture, nullptr);
    // A negative state needs a bound of its own, since a check against the number of textures
    // alone would let -1 through.
    sw->state = -1;
    sw->render();
    EXPECT_EQ(driver->samplerStages[0].texture, nullptr);
    driver->endScene();
}

TEST_F(Decorations, FurnitureWithoutAModelIsABillboard) {
    Bytes none;
    none.str("");
    Base b;
    b.heading = 2;
    std::unique_ptr<ZOLTObject> o(make(objecttest::object(16, b, {}, none.data)));
    o->initGraphics(map.get());
    FurnitureObject* f = static_cast<FurnitureObject*>(o.get());
    EXPECT_EQ(f->model, nullptr);
    Matrix expected;
    Matrix r;
    r.makeRotationY(2 * 3.14159265358979f / 4.0f);
    Matrix t;
    t.makeTranslation(o->worldPosition());
    // Vectors are rows here, so r * t turns first and then moves. The other order would swing the
    // position round the world's origin.
    expected = r * t;
    EXPECT_EQ(f->worldMatrix, expected);

    Camera camera(config->fieldOfView, 20000);
    camera.lookAt(o->worldPosition() + Vector3(0, 50, -300), o->worldPosition() + Vector3(0, 50, 0),
                  Vector3(0, 1, 0));
    camera.apply();
    PickQuery q;
    q.start = camera.position;
    // The ray starts 300 units in front of the object and ends 300 behind it, 50 above its
    // position.
    q.end = o->worldPosition() + Vector3(0, 50, 300);
    q.update();
    o->pick(q);
    EXPECT_EQ(q.hitObject, o.get()) << "picked as its billboard";
    const CollisionPacket p = sweep(o.get(), o->worldPosition() + Vector3(-100, 110, 0), Vector3(100, 0, 0));
    EXPECT_EQ(p.foundCollision, 0);
    // The packet is back at identity although nothing was hit, unlike with a decoration that is
    // not solid, which leaves the 5 in place.
    EXPECT_EQ(p.transform, Matrix());
    EXPECT_EQ(p.pointsInWorldSpace, 1);
}

// Kept apart from Decorations because the paths in config must be set before start(), which that
// fixture's SetUp() has already called.
class DemoDecorations : public gfxtest::DriverTest {};

TEST_F(DemoDecorations, EveryDemoDecorationBuildsItsMeshWithoutAComplaint) {
    const std::string bin = testsupport::binaryDir() + "/bin/";
    config->basePath = bin;
    config->dataPath = bin + "uw1module";
    ASSERT_TRUE(start());
    World* world = World::instance();
    world->load();
    ASSERT_EQ(world->maps.count, 2);
    int decorations = 0;
    for (int level = 0; level < 2; ++level) {
        // Checked after setLevel(), since activating a level is what builds the graphics of its
        // objects.
        world->setLevel(level);
        Map* map = world->currentMap;
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < map->objects.count; ++i) {
            if (map->objects[i]->type != OBJECT_DECORATION)
                continue;
            DecoObject* d = static_cast<DecoObject*>(map->objects[i]);
            ++decorations;
            EXPECT_NE(d->mesh, nullptr) << d->name << " at " << d->tileX << "," << d->tileY;
            // A decoration may do without a material, but an id that is given has to resolve to
            // one.
            if (d->materialId != DecoObject::NO_MATERIAL) {
                EXPECT_NE(d->material, nullptr) << d->name;
            }
        }
    }
    // Keeps the test from passing with hardly a decoration looked at.
    EXPECT_GT(decorations, 4);
    // Scans the whole log, start and load included, for either word anywhere in a line.
    for (const std::string& line : logLines())
        EXPECT_TRUE(line.find("ERROR") == std::string::npos && line.find("WARNING") == std::string::npos)
            << line;
}

TEST_F(Decorations, FurnitureWhoseModelFailedIsNeitherHitNorSolid) {
    Bytes part;
    part.str("no_such_model.m5");
    std::unique_ptr<ZOLTObject> o(make(objecttest::object(16, Base(), {}, part.data)));
    o->initGraphics(map.get());
    FurnitureObject* f = static_cast<FurnitureObject*>(o.get());
    // A name that fails to load still leaves a model object, which sets this case apart from an
    // empty name: no billboard stands in, and the pick below has to miss.
    ASSERT_NE(f->model, nullptr) << "kept whatever the load gave";
    Camera camera(config->fieldOfView, 20000);
    camera.lookAt(o->worldPosition() + Vector3(0, 50, -300), o->worldPosition() + Vector3(0, 50, 0),
                  Vector3(0, 1, 0));
    camera.apply();
    PickQuery q;
    q.start = camera.position;
    q.end = o->worldPosition() + Vector3(0, 50, 300);
    q.update();
    o->pick(q);
    EXPECT_EQ(q.hitObject, nullptr);
    // The ray must come back unchanged after a miss as well as after a hit.
    EXPECT_EQ(q.start, camera.position);
    const CollisionPacket p = sweep(o.get(), o->worldPosition() + Vector3(-100, 110, 0), Vector3(100, 0, 0));
    EXPECT_EQ(p.foundCollision, 0);
    EXPECT_EQ(p.transform, Matrix());
    EXPECT_EQ(p.pointsInWorldSpace, 1);
    ASSERT_TRUE(driver->beginScene());
    o->render();
    driver->endScene();
    o->releaseGraphics(map.get());
    EXPECT_EQ(f->model, nullptr);
}

TEST_F(Decorations, FurnitureIsPickedAndCollidedByItsTurnedModel) {
    // One triangle of 200 units facing -z in the model's own space.
    const std::vector<modeltest::Vertex> corners = {
        {0, 0, 0, 0, 0, -1, 0, 0}, {0, 200, 0, 0, 0, -1, 0, 1}, {200, 0, 0, 0, 0, -1, 1, 0}};
    // The triangle covers x + y up to 200 in the plane z = 0. The ray at (40, 40) sums to 80 and
    // the sweep at (60, 60) to 120, so both meet its inside.
    const modeltest::Bytes file =
        modeltest::header().add(modeltest::object("table", 0, {modeltest::submesh(corners, {0, 1, 2})}));
    addFile("table.m5", file.data);
    Bytes part;
    part.str("table.m5");
    for (int heading : {0, 4}) {
        Base b;
        b.tileX = 2;
        b.tileY = 2;
        b.heading = heading;
        std::unique_ptr<ZOLTObject> o(make(objecttest::object(16, b, {}, part.data)));
        o->initGraphics(map.get());
        FurnitureObject* f = static_cast<FurnitureObject*>(o.get());
        ASSERT_NE(f->model, nullptr);
        ASSERT_NE(f->model->getMeshNodes(), nullptr);
        const Vector3 at = o->worldPosition();
        // Heading 4 turns the model half round: its triangle then spans -x
        // and faces +z.
        const float side = heading == 0 ? 1.0f : -1.0f;
        PickQuery q;
        // Half a turn negates x and z, so side mirrors the ray and the sweep to keep them over the
        // triangle. Which way it faces is then the difference between the two passes.
        q.start = Vector3(at.x + side * 40.0f, at.y + 40.0f, at.z - 300.0f);
        q.end = Vector3(at.x + side * 40.0f, at.y + 40.0f, at.z + 300.0f);
        q.update();
        o->pick(q);
        if (heading == 0) {
            EXPECT_EQ(q.hitObject, o.get());
            EXPECT_EQ(q.hitKind, PICK_HIT_OBJECT);
            EXPECT_NEAR(q.hitPoint.z, at.z, 1e-2f) << "the hit point back in world space";
            EXPECT_NEAR(q.hitPoint.x, at.x + 40.0f, 1e-2f);
        } else {
            EXPECT_EQ(q.hitObject, nullptr) << "its back faces the ray";
        }
        EXPECT_EQ(q.start.z, at.z - 300.0f) << "the world ray restored";

        const CollisionPacket p =
            sweep(o.get(), Vector3(at.x + side * 60.0f, at.y + 60.0f, at.z - 100.0f), Vector3(0, 0, 80));
        // The centre moves from 100 to 20 units before the plane. Seen from behind, the triangle
        // lets it pass, so collision is one-sided just as picking is.
        EXPECT_EQ(p.foundCollision, heading == 0 ? 1 : 0) << heading;
        EXPECT_EQ(p.transform, Matrix());
        EXPECT_EQ(p.pointsInWorldSpace, 1);
        o->releaseGraphics(map.get());
        EXPECT_EQ(f->model, nullptr);
    }
}
} // namespace
