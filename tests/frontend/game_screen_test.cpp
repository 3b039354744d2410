// The game screen's mouse on the demo module, with real picks along the mouse
// ray where the result depends on what the ray meets: a drop lands on the
// floor the ray hit and never on a wall, the strike reaches 350 units along
// the ground, the height of the press chooses the attack type, and a drag in
// the 3-D view talks to a critter or picks up an item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "frontend/TextBox.h"
#include "objects/CritterObject.h"
#include "shell/Camera.h"
#include "tests/conversation/ConversationTestSupport.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"
#include "world/WorldUnits.h"
#include "zolt_platform/dinput_testing.h"

namespace {

using apptest::GameTest;

class GameScreen : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        fe = FrontEnd::instance();
        fe->mode = MODE_GAME;
        map = World::instance()->currentMap;
        ASSERT_NE(map, nullptr);
    }

    bool open(int x, int y, int height) {
        Tile* t = map->getTile(x, y);
        return t && t->type == TILE_OPEN && t->floorHeight == height && !objectOn(x, y);
    }
    bool objectOn(int x, int y) {
        for (int i = 0; i < map->objects.count; ++i)
            if (map->objects[i]->tileX == x && map->objects[i]->tileY == y)
                return true;
        return false;
    }
    // A column x with tiles y - 1 and y open at one floor height, free of
    // objects, and tile y + 1 solid: a wall faces +z at z = 375 (y + 1).
    bool findWallAhead(int& x, int& y) {
        for (int ty = 1; ty + 1 < map->height; ++ty)
            for (int tx = 0; tx < map->width; ++tx) {
                Tile* t = map->getTile(tx, ty);
                Tile* ahead = map->getTile(tx, ty + 1);
                if (t && ahead && ahead->type == TILE_SOLID && open(tx, ty, t->floorHeight) &&
                    open(tx, ty - 1, t->floorHeight) && open(tx - 1, ty, t->floorHeight) &&
                    open(tx + 1, ty, t->floorHeight)) {
                    x = tx;
                    y = ty;
                    return true;
                }
            }
        return false;
    }
    float floorY(int x, int y) { return map->getTile(x, y)->floorHeight * FLOOR_HEIGHT_STEP; }

    // The view from eye toward target, its up square to the direction; the
    // mouse at the middle of the back buffer, so the pick ray runs along the
    // view's axis.
    void look(const Vector3& eye, const Vector3& target) {
        const Vector3 d = target - eye;
        const Vector3 up = Vector3(0.0f, dot(d, d), 0.0f) - d * d.y;
        camera = std::make_unique<Camera>(globalConfig->fieldOfView, globalConfig->viewDistance);
        camera->lookAt(eye, target, up);
        camera->apply();
        mouseAt(globalGfxDriver->width / 2.0f, globalGfxDriver->height / 2.0f);
    }
    void mouseAt(float x, float y) {
        const double p[3] = {x, y, 0.0};
        globalInputDriver->setMousePosition(p);
    }

    FrontEnd* fe = nullptr;
    Map* map = nullptr;
    std::unique_ptr<Camera> camera;
};

TEST_F(GameScreen, DropLandsWhereTheRayMeetsTheFloorAndNeverOnAWall) {
    int x = 0, y = 0;
    ASSERT_TRUE(findWallAhead(x, y));
    const float floor = floorY(x, y);
    const Vector3 eye(x * 375.0f + 187.5f, floor + 300.0f, y * 375.0f + 187.5f);
    ZOLTObject* item = ZOLTObject::createByType(8);
    item->pickable = true;
    ASSERT_TRUE(fe->setHeldObject(item));
    const int objects = map->objects.count;

    look(eye, eye + Vector3(0.0f, 0.0f, 1.0f)); // level, at the wall
    fe->dropHeldObject();
    ASSERT_TRUE(fe->game.pick.hasHit);
    EXPECT_EQ(fe->game.pick.hitKind, PICK_HIT_TILE);
    EXPECT_EQ(fe->game.pick.surface, 0) << "the wall";
    EXPECT_EQ(fe->heldObject, item) << "kept on the cursor";
    EXPECT_EQ(map->objects.count, objects);

    mouseAt(5.0f, 5.0f); // over no element of the screen
    look(eye, eye + Vector3(0.0f, -2.0f, 1.0f));
    mouseAt(5.0f, 5.0f);
    fe->dropHeldObject();
    EXPECT_EQ(fe->heldObject, item) << "outside the 3-D view";

    // Down and ahead: the floor 150 units ahead of the eye, inside its tile,
    // fine cell (4, 7).
    look(eye, eye + Vector3(0.0f, -2.0f, 1.0f));
    fe->dropHeldObject();
    ASSERT_TRUE(fe->game.pick.hasHit);
    EXPECT_EQ(fe->game.pick.surface, 1);
    EXPECT_EQ(fe->heldObject, nullptr);
    ASSERT_EQ(map->objects.count, objects + 1);
    EXPECT_EQ(map->objects.back(), item);
    EXPECT_EQ(item->tileX, x);
    EXPECT_EQ(item->tileY, y);
    const Vector3 at = item->worldPosition();
    EXPECT_NEAR(at.x, eye.x, 46.875f);
    EXPECT_NEAR(at.z, eye.z + 150.0f, 46.875f);
    EXPECT_NEAR(at.y, floor, 8.0f);
}

TEST_F(GameScreen, SecondButtonClickInTheViewLooksWhenNoActionModeIsOn) {
    int x = 0, y = 0;
    ASSERT_TRUE(findWallAhead(x, y));
    const Vector3 eye(x * 375.0f + 187.5f, floorY(x, y) + 300.0f, y * 375.0f + 187.5f);
    // A click on the wall ahead, through the button handler as the input
    // poll calls it; the lines it adds to the message scroll.
    auto click = [&](ActionMode m) {
        fe->actionMode = m;
        look(eye, eye + Vector3(0.0f, 0.0f, 1.0f));
        const int before = fe->messageScroll->lines.count;
        fe->onSecondButton(true);
        fe->onSecondButton(false);
        fe->game.combatState = COMBAT_READY;
        std::vector<std::string> added;
        for (int i = before; i < fe->messageScroll->lines.count; ++i)
            added.push_back(fe->messageScroll->lines[i]);
        return added;
    };
    const std::vector<std::string> looked = click(ACTION_LOOK);
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_EQ(looked[0].rfind(" You see ", 0), 0u) << looked[0];
    EXPECT_EQ(click(ACTION_NONE), looked) << "no action mode: the click looks";
    EXPECT_EQ(click(ACTION_COMBAT), std::vector<std::string>()) << "a strike says nothing";
    EXPECT_EQ(click(ACTION_TALK), std::vector<std::string>{" You cannot talk to that!"});
}

TEST_F(GameScreen, StrikeReachesThreeHundredFiftyUnitsAlongTheGround) {
    int x = 0, y = 0;
    ASSERT_TRUE(findWallAhead(x, y));
    const float floor = floorY(x, y);
    const float wallZ = (y + 1) * 375.0f;
    const struct {
        float distance; // from the feet to the wall, along the ground
        float drop;     // how far below the eye the ray meets the wall
        bool hit;
    } cases[] = {
        {349.0f, 0.0f, true},   {351.0f, 0.0f, false},
        {340.0f, 200.0f, true}, // 394 units along the ray, 340 along the ground
        {450.0f, 0.0f, false},  // within the ray's 500 units, beyond the reach
        {520.0f, 0.0f, false},  // beyond the ray
    };
    for (const auto& c : cases) {
        const Vector3 eye(x * 375.0f + 187.5f, floor + 300.0f, wallZ - c.distance);
        Player::instance()->feet = Vector3(eye.x, floor, eye.z);
        look(eye, Vector3(eye.x, eye.y - c.drop, wallZ));
        fe->pickForStrike();
        EXPECT_EQ(fe->game.pick.hasHit, c.hit) << c.distance << " away, " << c.drop << " below";
        fe->pickAt();
        EXPECT_EQ(fe->game.pick.hasHit, true) << "the long ray meets the wall";
    }
}

TEST_F(GameScreen, PressHeightChoosesTheAttackTypeAndTheLaterBandWinsItsBound) {
    // In the 640 x 400 layout: 33..100 type 1, 100..200 type 0, 200..265 type
    // 2; outside them the last type stays.
    ASSERT_EQ(globalGfxDriver->height, 400);
    fe->actionMode = ACTION_COMBAT;
    const struct {
        float y;
        int type;
    } presses[] = {{280, 0}, {50, 1}, {33, 1},    {100, 0}, {150, 0},   {200, 2},
                   {265, 2}, {32, 2}, {99.5f, 1}, {270, 1}, {200.5f, 2}};
    for (const auto& p : presses) {
        fe->game.combatState = COMBAT_READY;
        mouseAt(275.0f, p.y);
        fe->onSecondButton(true);
        EXPECT_EQ(fe->game.combatState, COMBAT_CHARGING) << p.y;
        EXPECT_EQ(fe->game.attackType, p.type) << p.y;
        fe->onSecondButton(false);
        EXPECT_EQ(fe->game.combatState, COMBAT_STRIKING) << p.y;
    }
}

class GameScreenDrag : public GameScreen {
  protected:
    // A second-button press at (200, 150) through the input poll, the press's
    // pick meeting `object` as the world would have left it, then the mouse
    // moved `distance` pixels with the button held and an update.
    void dragFrom(ZOLTObject* object, float distance) {
        mouseAt(200.0f, 150.0f);
        zoltDinputInjectMouseButton(1, true);
        globalInputDriver->poll(0);
        ASSERT_TRUE(fe->game.secondButtonHeld);
        fe->game.pick.hasHit = true;
        fe->game.pick.hitKind = PICK_HIT_OBJECT;
        fe->game.pick.hitObject = object;
        mouseAt(200.0f + distance, 150.0f);
        fe->updateGame();
    }
    void release() {
        zoltDinputInjectMouseButton(1, false);
        globalInputDriver->poll(0);
        ASSERT_FALSE(fe->game.secondButtonHeld);
    }
};

TEST_F(GameScreenDrag, DragThatStartsOnAnItemPicksItUp) {
    ZOLTObject* item = ZOLTObject::createByType(8);
    item->pickable = true;
    World::instance()->addObject(item);
    dragFrom(item, 20.0f);
    EXPECT_FALSE(fe->game.dragging) << "20 pixels are not yet a drag";
    EXPECT_EQ(fe->heldObject, nullptr);
    release();

    dragFrom(item, 21.0f);
    EXPECT_TRUE(fe->game.dragging);
    EXPECT_EQ(fe->heldObject, item) << "taken as the drag starts";
    EXPECT_EQ(map->objects.countOf(item), 0) << "out of the level";
}

TEST_F(GameScreenDrag, DragThatStartsOnACritterTalksToItOnRelease) {
    convtest::CodeFile code;
    code.op(convtest::Op::EXIT);
    ASSERT_TRUE(testsupport::writeFile(dir.file("drag.cnv"), code.bytes()));
    CritterObject* critter = static_cast<CritterObject*>(ZOLTObject::createByType(2));
    ASSERT_NE(critter, nullptr);
    critter->setConversationFile("drag.cnv");
    critter->setNpcName("Gorn");
    World::instance()->addObject(critter);
    dragFrom(critter, 30.0f);
    EXPECT_TRUE(fe->game.dragging);
    EXPECT_EQ(fe->heldObject, nullptr) << "a critter is not picked up";
    EXPECT_EQ(fe->mode, MODE_GAME);
    release();
    EXPECT_EQ(fe->mode, MODE_CONVERSATION);
    EXPECT_EQ(fe->conversation.npcNameText, "Gorn");
    fe->update(); // the code halts at once: back to the game
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->conversation.dialogVM, nullptr);
}

} // namespace
