// The automap on the demo module with the real driver: the cells of seen
// tiles, their edges, diagonals and doors, the player's marker, the cells
// that fall off the image, the upload into "videoTexture", and the ways in
// and out of the map screen (M, the map book, the close button).
#include <gtest/gtest.h>

#include <d3d9.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "core/FileDatabase.h"
#include "graphics/Dx9Driver.h"
#include "graphics/GfxTexture.h"
#include "objects/BookObject.h"
#include "shell/InputEvent.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"
#include "world/WorldUnits.h"
#include "zolt_platform/dinput_testing.h"

namespace {

// Fixture on the started demo. Tests swap in a blank level with useMap, mark tiles with open, and
// read the drawn picture back through cell and pixel.
class Automap : public apptest::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        skipSplash();
        fe = FrontEnd::instance();
        world = World::instance();
        ASSERT_NE(world->currentMap, nullptr) << "the demo's first level";
        demoMap = world->currentMap;
        // The player far off the image unless a test puts it somewhere.
        Player::instance()->feet = Vector3(-100000.0f, 0.0f, -100000.0f);
    }
    // The current level may point at the fixture's own map or be null, so the demo's level is put
    // back before the base class shuts down and before the map is freed.
    void TearDown() override {
        world->currentMap = demoMap;
        GameTest::TearDown();
    }

    // A level of solid, unseen tiles made current.
    Map* useMap(int width, int height) {
        map = std::make_unique<Map>();
        map->width = static_cast<u8>(width);
        map->height = static_cast<u8>(height);
        map->tiles = new Tile[width * height];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Tile* t = map->getTile(x, y);
                t->x = static_cast<u8>(x);
                t->y = static_cast<u8>(y);
                t->floorMaterial = -1;
                t->setMap(map.get());
            }
        world->currentMap = map.get();
        return map.get();
    }
    // Needs useMap first, since it looks the tile up in the fixture's map, not in the world's
    // current one.
    Tile* open(int x, int y, int type = TILE_OPEN) {
        Tile* t = map->getTile(x, y);
        t->type = type;
        t->seen = true;
        return t;
    }

    // The buffer holds four bytes per pixel, row after row. There is no range check here: column
    // and row must lie inside the image.
    u32 pixel(int column, int row) const {
        u32 p;
        std::memcpy(&p, fe->automap.pixelBuffer + (row * FrontEnd::VIDEO_WIDTH + column) * 4, 4);
        return p;
    }
    // The cell of tile (x, y), rows from the top: '.' clear, 'f' plain floor,
    // 'w' wall or door, 'b' and 'r' the floors of flags 16 and 32, 'P' the
    // player, '?' anything else.
    std::string cell(int x, int y) const {
        // Each tile covers 3 by 3 pixels, with x to the right and y upward: the left column is 25
        // + 3x and the top row 196 - 3y. Tile (2, 3) fills columns 31 to 33 and rows 187 to 189.
        std::string s;
        for (int row = 0; row < 3; ++row) {
            if (row)
                s += '/';
            for (int column = 0; column < 3; ++column)
                s += letter(pixel(25 + 3 * x + column, 196 - 3 * y + row));
        }
        return s;
    }
    static char letter(u32 p) {
        switch (p) {
        case 0x00000000u:
            return '.';
        case 0x19000000u:
            return 'f';
        case 0x33000000u:
            return 'w';
        case 0x99183884u:
            return 'b';
        case 0x99FF0000u:
            return 'r';
        case 0xFF000000u:
            return 'P';
        default:
            return '?';
        }
    }
    int drawnPixels() const {
        int n = 0;
        for (int r = 0; r < FrontEnd::VIDEO_HEIGHT; ++r)
            for (int c = 0; c < FrontEnd::VIDEO_WIDTH; ++c)
                n += pixel(c, r) != 0;
        return n;
    }
    void frame() {
        ASSERT_TRUE(globalGfxDriver->beginScene());
        fe->render();
        globalGfxDriver->endScene();
    }
    // "videoTexture" as the device holds it, 0xAARRGGBB per pixel.
    std::vector<u32> videoTexturePixels() {
        // Copies the render target into a system memory surface of the same size and format, which
        // can be locked for reading. A failure at any step gives an empty vector.
        std::vector<u32> out;
        Dx9Driver* driver = static_cast<Dx9Driver*>(globalGfxDriver);
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* copy = nullptr;
        if (!fe->videoTexture || !fe->videoTexture->texture ||
            FAILED(fe->videoTexture->texture->GetSurfaceLevel(0, &target)))
            return out;
        if (SUCCEEDED(driver->device->CreateOffscreenPlainSurface(320, 200, D3DFMT_A8R8G8B8,
                                                                  D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(driver->device->GetRenderTargetData(target, copy))) {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                out.resize(320 * 200);
                // Copied row by row, since Pitch may be larger than the 1280 bytes that 320 pixels
                // take.
                for (int r = 0; r < 200; ++r)
                    std::memcpy(&out[r * 320], static_cast<const u8*>(locked.pBits) + r * locked.Pitch,
                                320 * 4);
                copy->UnlockRect();
            }
        }
        // The copy stays null when its surface could not be created. The target came with a
        // reference of its own, so it is released on both paths.
        if (copy)
            copy->Release();
        target->Release();
        return out;
    }

    FrontEnd* fe = nullptr;
    World* world = nullptr;
    Map* demoMap = nullptr;
    std::unique_ptr<Map> map;
};

TEST_F(Automap, UnseenLevelShowsOnlyThePlayer) {
    useMap(8, 8);
    std::memset(fe->automap.pixelBuffer, 0x7F, FrontEnd::PIXEL_BUFFER_SIZE);
    // Feet at 2.5 and 3.9 tiles fall in tile (2, 3): the fraction is cut off, not rounded.
    Player::instance()->feet = Vector3(2.5f * TILE_SIZE, 0.0f, 3.9f * TILE_SIZE);
    fe->drawAutomap();
    EXPECT_EQ(cell(2, 3), ".P./PPP/.P.");
    EXPECT_EQ(drawnPixels(), 5) << "the old picture is cleared";
}

// Walls are drawn on the outer pixels of a tile's own cell. Between (4, 4) and (5, 4) the middle
// pixel of the shared side becomes floor, but the corners stay wall because the top and bottom
// sides still run the full width.
TEST_F(Automap, LoneOpenTileIsWalledAndNeighboursShareNoEdge) {
    useMap(8, 8);
    open(1, 1);
    open(4, 4);
    open(5, 4);
    fe->drawAutomap();
    EXPECT_EQ(cell(1, 1), "www/wfw/www");
    EXPECT_EQ(cell(4, 4), "www/wff/www");
    EXPECT_EQ(cell(5, 4), "www/ffw/www");
    EXPECT_EQ(cell(0, 0), ".../.../...") << "solid and unseen";
    EXPECT_EQ(cell(2, 1), ".../.../...");
}

// The neighbour's type decides about a wall, not whether it was seen, so (0, 0) opens to the right
// although (1, 0) itself stays blank. The left and lower neighbours lie outside the level and
// count as solid.
TEST_F(Automap, UnseenNeighboursCountAndTheBorderIsAWall) {
    useMap(3, 3);
    open(0, 0);
    Tile* hidden = map->getTile(1, 0);
    hidden->type = TILE_OPEN; // open but never seen: no wall toward (0, 0)
    fe->drawAutomap();
    EXPECT_EQ(cell(0, 0), "www/wff/www");
    EXPECT_EQ(cell(1, 0), ".../.../...");
}

// A diagonal draws the two sides named by its type and the line joining their far ends, and leaves
// the rest clear. For plus x, minus y these are the right column and the bottom row, giving
// "..w/.ww/www".
TEST_F(Automap, DiagonalsCloseTheirOwnSides) {
    useMap(8, 8);
    open(1, 1, TILE_DIAGONAL_PLUS_X_MINUS_Y);
    open(3, 1, TILE_DIAGONAL_MINUS_X_MINUS_Y);
    open(5, 1, TILE_DIAGONAL_PLUS_X_PLUS_Y);
    open(1, 4, TILE_DIAGONAL_MINUS_X_PLUS_Y);
    fe->drawAutomap();
    // The diagonal from top right to bottom left; no edge on row 0 or column 0.
    EXPECT_EQ(cell(1, 1), "..w/.ww/www");
    EXPECT_EQ(cell(3, 1), "w../ww./www");
    EXPECT_EQ(cell(5, 1), "www/.ww/..w");
    EXPECT_EQ(cell(1, 4), "www/ww./w..");
}

TEST_F(Automap, DoorsMaterialsAndSlopes) {
    useMap(8, 8);
    Decoration door;
    door.type = 0;
    // Open ground across each door's line, so the line shows inside walls.
    door.p1 = 0;
    // The tiles above and below are open, so without the door the cell would be "wfw/wfw/wfw"; the
    // door's row turns the centre pixel into wall.
    open(1, 1)->decorations.add(door);
    open(1, 0);
    open(1, 2);
    door.p1 = 6;
    open(4, 1)->decorations.add(door);
    open(3, 1);
    open(5, 1);
    door.p1 = 1;
    // The field p1 is the door's heading: 0 and 4 draw the middle row, 6 the middle column, and 1
    // nothing.
    open(6, 3)->decorations.add(door);
    Tile* solidDoor = map->getTile(6, 6);
    solidDoor->seen = true;
    door.p1 = 4;
    solidDoor->decorations.add(door);

    AnimatedTexture* water = new AnimatedTexture();
    water->flags = 16;
    AnimatedTexture* lava = new AnimatedTexture();
    lava->flags = 32;
    AnimatedTexture* other = new AnimatedTexture();
    // The value 48 holds both bits, 16 and 32, yet its cell must get the plain floor colour, so
    // testing for a single bit would colour it wrongly.
    other->flags = 48;
    world->materials.add(water);
    world->materials.add(lava);
    world->materials.add(other);
    // The count is read after the three adds, so n - 3, n - 2 and n - 1 are the indices of water,
    // lava and other, however many materials the demo loaded before.
    const int n = world->materials.count;
    open(1, 4, TILE_SLOPE_PLUS_X)->floorMaterial = static_cast<i16>(n - 3);
    open(3, 4, TILE_SLOPE_MINUS_Y)->floorMaterial = static_cast<i16>(n - 2);
    open(5, 4)->floorMaterial = static_cast<i16>(n - 1);
    // The values 500 and -2 lie beyond the two ends of the material list, and both must fall back
    // to plain floor.
    open(1, 6)->floorMaterial = 500;
    open(3, 6)->floorMaterial = -2;
    fe->drawAutomap();
    EXPECT_EQ(cell(1, 1), "wfw/www/wfw") << "heading 0: the middle row";
    EXPECT_EQ(cell(4, 1), "www/fwf/www") << "heading 6: the middle column";
    EXPECT_EQ(cell(6, 3), "www/wfw/www") << "heading 1 draws no door";
    EXPECT_EQ(cell(6, 6), ".../www/...") << "a seen solid tile still shows its door";
    EXPECT_EQ(cell(1, 4), "www/wbw/www");
    EXPECT_EQ(cell(3, 4), "www/wrw/www");
    EXPECT_EQ(cell(5, 4), "www/wfw/www");
    EXPECT_EQ(cell(1, 6), "www/wfw/www") << "material outside the list";
    EXPECT_EQ(cell(3, 6), "www/wfw/www") << "material outside the list";
}

// The cell of x = 97 takes columns 316 to 318 and that of y = 65 rows 1 to 3. Going one further, x
// = 98 would need columns 319 to 321 and y = 66 rows -2 to 0, so those cells are dropped whole,
// not cut. That leaves 98 by 66 cells of nine pixels.
TEST_F(Automap, CellsOffTheImageAreSkipped) {
    // 100 x 70 seen tiles: columns past 98 and rows past 66 fall off.
    useMap(100, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            open(x, y);
    // A player off the image must leave no mark. At tile (-1, -1) the marker would start at column
    // 22 and row 199, the last row of the image, so it is dropped though part of it would fit. The
    // value 3e30 is beyond what an int can hold.
    for (const Vector3& feet :
         {Vector3(-1.0f * TILE_SIZE, 0, -1.0f * TILE_SIZE),
          Vector3(200.0f * TILE_SIZE, 0, 200.0f * TILE_SIZE),
          Vector3(-9.0f * TILE_SIZE, 0, 80.0f * TILE_SIZE), Vector3(3e30f, 0, -3e30f)}) {
        Player::instance()->feet = feet;
        fe->drawAutomap();
        EXPECT_EQ(cell(0, 0), "wff/wff/www");
        EXPECT_EQ(cell(97, 65), "fff/fff/fff") << "the last cells wholly inside";
        EXPECT_EQ(pixel(319, 0), 0u);
        EXPECT_EQ(drawnPixels(), 98 * 66 * 9);
    }
}

TEST_F(Automap, WithoutALevelThePictureStays) {
    world->currentMap = nullptr;
    std::memset(fe->automap.pixelBuffer, 0x11, FrontEnd::PIXEL_BUFFER_SIZE);
    // With no current level the buffer is not even cleared, so the fill value survives.
    fe->drawAutomap();
    EXPECT_EQ(pixel(100, 100), 0x11111111u);
}

TEST_F(Automap, MapScreenUploadsThePictureIntoTheVideoTexture) {
    useMap(8, 8);
    open(2, 2);
    Player::instance()->feet = Vector3(5.5f * TILE_SIZE, 0.0f, 5.5f * TILE_SIZE);
    fe->toggleMap();
    ASSERT_EQ(fe->mode, MODE_MAP);
    frame();
    EXPECT_EQ(cell(2, 2), "www/wfw/www");
    const std::vector<u32> shown = videoTexturePixels();
    ASSERT_EQ(shown.size(), 320u * 200u) << "videoTexture read back";
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 320; ++c)
            ASSERT_EQ(shown[r * 320 + c], pixel(c, r)) << c << ", " << r;
    EXPECT_EQ(shown[(196 - 6 + 1) * 320 + 25 + 6 + 1], 0x19000000u) << "the seen tile's floor";
    EXPECT_EQ(shown[(196 - 9 + 1) * 320 + 25 + 9 + 1], 0u) << "an unseen tile";
    EXPECT_EQ(shown[(196 - 15 + 1) * 320 + 25 + 15 + 1], 0xFF000000u) << "the player";

    // Each frame draws the level as it is now.
    open(3, 3);
    frame();
    EXPECT_EQ(videoTexturePixels()[(196 - 9 + 1) * 320 + 25 + 9 + 1], 0x19000000u);

    fe->toggleMap();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Automap, ToggleSwapsOnlyTheGameAndTheMap) {
    fe->toggleMap();
    EXPECT_EQ(fe->mode, MODE_MAP);
    fe->toggleMap();
    EXPECT_EQ(fe->mode, MODE_GAME);
    for (FrontEndMode m : {MODE_CONVERSATION, MODE_CUTSCENE}) {
        fe->mode = m;
        fe->toggleMap();
        EXPECT_EQ(fe->mode, m);
    }
}

TEST_F(Automap, MKeyThroughThePollOpensAndClosesTheMap) {
    // The key is held over three updates and then let go over three more, so the poll can see the
    // release as well; the second call then counts as a new press.
    auto press = [this] {
        ASSERT_TRUE(zoltDinputInjectKey(50, true));
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            fe->update();
        }
        ASSERT_TRUE(zoltDinputInjectKey(50, false));
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            fe->update();
        }
    };
    press();
    EXPECT_EQ(fe->mode, MODE_MAP);
    frame();
    press();
    EXPECT_EQ(fe->mode, MODE_GAME);
    // Straight to the handler: a poll would also run those screens' updates.
    InputEvent m = {};
    m.code = 50;
    m.down = true;
    for (FrontEndMode other : {MODE_CONVERSATION, MODE_CUTSCENE}) {
        fe->mode = other;
        onMapKey(&m);
        EXPECT_EQ(fe->mode, other) << "M does nothing on screen " << other;
    }
    fe->mode = MODE_GAME;
    m.down = false;
    onMapKey(&m);
    EXPECT_EQ(fe->mode, MODE_GAME) << "a release does nothing";
}

TEST_F(Automap, UsingTheMapBookTogglesTheMap) {
    BookObject book;
    book.itemId = BookObject::MAP_BOOK_ITEM;
    book.use();
    EXPECT_EQ(fe->mode, MODE_MAP);
    book.use();
    EXPECT_EQ(fe->mode, MODE_GAME);
    BookObject other;
    other.itemId = 314;
    other.use();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

TEST_F(Automap, CloseButtonPressReturnsToTheGame) {
    ASSERT_TRUE(testsupport::writeFile(
        dir.file("mapscreen.xml"),
        "<guicomps><region name=\"closeButton\" x=\"600\" y=\"10\" width=\"30\" height=\"30\"/></guicomps>"));
    FileDatabase::instance()->addFile(dir.file("mapscreen.xml"));
    // Only this file's elements: loading appends.
    fe->automap.mapScreen = Gui();
    fe->automap.mapScreen.loadScreen(dir.file("mapscreen.xml"));
    fe->toggleMap();
    // The region covers x from 600 to 630 and y from 10 to 40: (100, 100) lies outside it, and
    // (615, 25) below is its centre.
    double away[3] = {100.0, 100.0, 0.0};
    globalInputDriver->setMousePosition(away);
    fe->onFirstButton(true);
    EXPECT_EQ(fe->mode, MODE_MAP) << "a press elsewhere";
    double over[3] = {615.0, 25.0, 0.0};
    globalInputDriver->setMousePosition(over);
    // The events that must not close the map come first, with the mouse already on the button, so
    // the map is still open when the press that counts arrives.
    fe->onFirstButton(false);
    EXPECT_EQ(fe->mode, MODE_MAP) << "a release";
    fe->onSecondButton(true);
    EXPECT_EQ(fe->mode, MODE_MAP) << "the second button";
    fe->onFirstButton(true);
    EXPECT_EQ(fe->mode, MODE_GAME);
}

// With no elements the press finds no button at the place used in the test above, so the map stays
// open until it is toggled. Drawing the level needs none of the elements.
TEST_F(Automap, WithoutTheScreenFileTheMapStillDrawsAndClosesByKey) {
    // A map screen without elements, as a missing file leaves it.
    fe->automap.mapScreen = Gui();
    useMap(4, 4);
    open(1, 1);
    fe->toggleMap();
    double mouse[3] = {615.0, 25.0, 0.0};
    globalInputDriver->setMousePosition(mouse);
    fe->onFirstButton(true);
    EXPECT_EQ(fe->mode, MODE_MAP);
    frame();
    EXPECT_EQ(cell(1, 1), "www/wfw/www");
    fe->toggleMap();
    EXPECT_EQ(fe->mode, MODE_GAME);
}

} // namespace
