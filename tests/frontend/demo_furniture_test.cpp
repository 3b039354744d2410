// The demo's furniture in the running game, on the headless device: the
// table is drawn with its own texture where it stands, the player walking at
// it stops short of it, and looking at it prints its description.
#include <cmath>
#include <vector>

#include "AppTestSupport.h"
#include "FrameReadback.h"
#include "frontend/TextBox.h"
#include "graphics/Dx9Driver.h"
#include "models/Animation.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/ModelInstance.h"
#include "models/OcTree.h"
#include "models/Submesh.h"
#include "objects/FurnitureObject.h"
#include "world/Map.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/World.h"

namespace {

class DemoFurniture : public apptest::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        skipSplash();
        Map* map = World::instance()->currentMap;
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < map->objects.count; ++i) {
            ZOLTObject* o = map->objects[i];
            if (o->type == OBJECT_FURNITURE && o->name == "table")
                table = static_cast<FurnitureObject*>(o);
        }
        ASSERT_NE(table, nullptr) << "the start hall has a table";
        ASSERT_NE(table->model, nullptr);
        ASSERT_NE(table->model->getMeshNodes(), nullptr) << "its model loaded";
    }

    // The player on the floor south of the table, looking north at it.
    void standSouthOfTable(float distance, float pitch) {
        Player* p = Player::instance();
        const Vector3 at = table->worldPosition();
        p->setPosition(Vector3(at.x, at.y + 20.0f, at.z + distance));
        p->setLookDirection(Vector3(0.0f, pitch, -1.0f));
        p->velocity = Vector3();
        settle(20);
    }
    void settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            globalConfig->frameTime = 1.0f / 30.0f;
            globalConfig->time += 1.0f / 30.0f;
            Player::instance()->update();
        }
    }

    std::vector<u32> frame() {
        EXPECT_TRUE(globalGfxDriver->beginScene());
        Application::instance()->render();
        globalGfxDriver->endScene();
        std::vector<u32> pixels = testsupport::readBackBuffer(static_cast<Dx9Driver*>(globalGfxDriver));
        globalGfxDriver->present();
        return pixels;
    }

    FurnitureObject* furniture(const std::string& name) {
        Map* map = World::instance()->currentMap;
        for (int i = 0; i < map->objects.count; ++i) {
            ZOLTObject* o = map->objects[i];
            if (o->type == OBJECT_FURNITURE && o->name == name)
                return static_cast<FurnitureObject*>(o);
        }
        return nullptr;
    }

    FurnitureObject* table = nullptr;
};

TEST_F(DemoFurniture, EveryModelLoadsWithWhatItsFilesHold) {
    // The chair: a skeleton, its animation started, two bones masked.
    FurnitureObject* chair = furniture("chair");
    ASSERT_NE(chair, nullptr);
    ASSERT_NE(chair->model, nullptr);
    ModelInstance* m = chair->model;
    ASSERT_NE(m->scene, nullptr);
    ASSERT_NE(m->scene->boneList, nullptr);
    ASSERT_EQ(m->scene->boneList->boneCount, 7);
    ASSERT_NE(m->animation, nullptr) << "chair.anm loaded";
    Animation* a = m->animation;
    EXPECT_EQ(a->frameCount, 8);
    EXPECT_NE(a->keyframes, nullptr);
    EXPECT_EQ(a->playing, 1);
    ASSERT_NE(a->mask, nullptr);
    const int back = a->findBone("Back"), leg = a->findBone("Leg FL"), seat = a->findBone("Seat");
    ASSERT_GE(back, 0);
    ASSERT_GE(leg, 0);
    ASSERT_GE(seat, 0);
    EXPECT_EQ(a->mask[back], 0);
    EXPECT_EQ(a->mask[leg], 0);
    EXPECT_EQ(a->mask[seat], 1);
    // Its two submeshes take their own sub-materials' textures.
    ASSERT_EQ(m->scene->frames.count, 1);
    ASSERT_EQ(m->scene->frames[0]->submeshes.count, 2);
    EXPECT_EQ(m->scene->frames[0]->submeshes[0]->textureName, "textures/chair_wood.tga");
    EXPECT_EQ(m->scene->frames[0]->submeshes[1]->textureName, "textures/chair_cushion.tga");

    // The bench has a skeleton and no animation file: it loads without one.
    FurnitureObject* bench = furniture("bench");
    ASSERT_NE(bench, nullptr);
    ASSERT_NE(bench->model->scene, nullptr);
    EXPECT_NE(bench->model->scene->boneList, nullptr);
    EXPECT_EQ(bench->model->animation, nullptr);
    EXPECT_EQ(bench->model->getMeshNodes()->count, 1);

    // The table's hull is built for collision and never drawn.
    Array<MeshNode*>* nodes = table->model->getMeshNodes();
    ASSERT_EQ(nodes->count, 2);
    Submesh* hull = (*nodes)[1]->submeshes[0];
    EXPECT_EQ(hull->visible, 0);
    EXPECT_NE(hull->mesh, nullptr);
    EXPECT_EQ((*nodes)[0]->submeshes[0]->visible, 1);

    // The cupboard's body is large enough for its octree to split.
    FurnitureObject* cupboard = furniture("cupboard");
    ASSERT_NE(cupboard, nullptr);
    Submesh* body = (*cupboard->model->getMeshNodes())[0]->submeshes[0];
    ASSERT_NE(body->octree, nullptr);
    EXPECT_EQ(body->octree->leaf, 0);

    int masks = 0;
    for (const std::string& l : lines()) {
        if (l == "loading mask-file 'chair.msk'")
            ++masks;
        // Start-up's own warnings (the settings file's end, the missing cache
        // folder) are not the models'.
        EXPECT_TRUE(l.rfind("WARNING", 0) != 0 || l.rfind("WARNING: Failed to find directory", 0) == 0 ||
                    l == "WARNING: InStream::getSymbol - reading past buffer. returning empty string")
            << l;
        EXPECT_TRUE(l.rfind("ERROR", 0) != 0) << l;
    }
    EXPECT_EQ(masks, 2) << "once for each chair of the level";
}

TEST_F(DemoFurniture, TheTableIsDrawnWithItsOwnTextureWhereItStands) {
    standSouthOfTable(400.0f, -0.3f);
    const std::vector<u32> with = frame();
    // The same view with the table moved far out of the level.
    const Matrix kept = table->worldMatrix;
    table->worldMatrix.makeTranslation(Vector3(-100000.0f, 0.0f, -100000.0f));
    const std::vector<u32> without = frame();
    table->worldMatrix = kept;
    ASSERT_EQ(with.size(), without.size());
    ASSERT_FALSE(with.empty());
    testsupport::writePng(testsupport::binaryDir() + "/demo_furniture_table.png", with, screenWidth,
                          screenHeight);

    // Where the two frames differ the table stands; there the picture has
    // the hue of its red-brown oak (the hall around it is grey stone and
    // marble), and no grey of the floor behind it.
    int changed = 0, oak = 0;
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] == without[i])
            continue;
        ++changed;
        const int r = (with[i] >> 16) & 0xFF, g = (with[i] >> 8) & 0xFF, b = with[i] & 0xFF;
        if (r > g + 20 && g > b && r > 40)
            ++oak;
    }
    EXPECT_GT(changed, 2000) << "the table covers a good part of the view";
    EXPECT_GT(oak, changed * 8 / 10) << oak << " of " << changed;
}

TEST_F(DemoFurniture, WalkingAtTheTableStopsShortOfIt) {
    standSouthOfTable(700.0f, 0.0f);
    Player* p = Player::instance();
    const Vector3 at = table->worldPosition();
    const float start = p->feet.z;
    movementKeys.flags[MovementKeys::FORWARD] = true;
    float nearest = start;
    for (int i = 0; i < 90; ++i) {
        settle(1);
        nearest = std::min(nearest, p->feet.z);
    }
    movementKeys.clearAll();
    // The table's hull reaches 57 units south of its centre and higher than
    // the player's middle, so he neither passes nor climbs it; his
    // ellipsoid keeps its radius away from it.
    EXPECT_GT(nearest, at.z + 57.0f + p->radii.z - 1.0f) << "never inside the table";
    EXPECT_LT(nearest, at.z + 57.0f + p->radii.z + 30.0f) << "walked up to it";
    EXPECT_LT(nearest, start - 400.0f);
    EXPECT_NEAR(p->feet.x, at.x, 1.0f) << "straight at it, no slide";
    EXPECT_LT(p->feet.y, at.y + 5.0f) << "still on the floor";
}

TEST_F(DemoFurniture, LookingAtTheTablePrintsItsDescription) {
    standSouthOfTable(700.0f, -0.18f);
    frame(); // the view matrix the pick ray is taken from
    double centre[3] = {screenWidth / 2.0, screenHeight / 2.0, 0.0};
    globalInputDriver->setMousePosition(centre);
    FrontEnd* fe = FrontEnd::instance();
    fe->pickAt();
    ASSERT_TRUE(fe->game.pick.hasHit);
    EXPECT_EQ(fe->game.pick.hitKind, PICK_HIT_OBJECT);
    EXPECT_EQ(fe->game.pick.hitObject, table);
    fe->performAction(ACT_LOOK);
    ASSERT_GT(fe->messageScroll->lines.count, 0);
    EXPECT_EQ(fe->messageScroll->lines.back(), " You see a table.");
}

} // namespace
