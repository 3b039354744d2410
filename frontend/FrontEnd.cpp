#include "frontend/FrontEnd.h"

#include <algorithm>
#include <cmath>

#include "conversation/AnswerItem.h"
#include "conversation/UWDialogVM.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/MathUtils.h"
#include "core/Matrix.h"
#include "core/Stream.h"
#include "core/Vector3.h"
#include "frontend/CutscenePlayer.h"
#include "frontend/PanelSet.h"
#include "frontend/TextBox.h"
#include "frontend/ViewHole.h"
#include "graphics/GfxDriver.h"
#include "objects/CritterObject.h"
#include "objects/ZOLTObject.h"
#include "overlay/ScreenImage.h"
#include "overlay/Sprite.h"
#include "shell/ButtonCode.h"
#include "shell/InputEvent.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "world/Map.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"
#include "world/WorldUnits.h"

const Color UI_PALETTE[UI_PALETTE_SIZE] = {
    Color(136.0f, 192.0f, 252.0f, 255.0f), Color(60.0f, 40.0f, 32.0f, 255.0f),
    Color(132.0f, 68.0f, 32.0f, 255.0f),   Color(252.0f, 252.0f, 252.0f, 255.0f),
    Color(20.0f, 40.0f, 112.0f, 255.0f),   Color(196.0f, 48.0f, 40.0f, 255.0f),
    Color(252.0f, 212.0f, 0.0f, 255.0f),   Color(88.0f, 184.0f, 64.0f, 255.0f),
    Color(100.0f, 88.0f, 168.0f, 255.0f),  Color(108.0f, 128.0f, 132.0f, 255.0f),
};

namespace {
FrontEnd* frontEnd = nullptr;
}

FrontEnd* FrontEnd::built() {
    return frontEnd;
}

FrontEnd* FrontEnd::instance() {
    // Published before the construction proper runs, so that anything it
    // reaches that prints a message finds the front end instead of building a
    // second one.
    if (!frontEnd) {
        frontEnd = new FrontEnd();
        frontEnd->construct();
    }
    return frontEnd;
}

FrontEnd::FrontEnd() = default;

void FrontEnd::construct() {
    scaleX = static_cast<float>(static_cast<u32>(globalGfxDriver->width)) * 0.0015625f;
    scaleY = static_cast<float>(static_cast<u32>(globalGfxDriver->height)) * 0.0025f;
    setVirtualScreenSize(640.0f, 400.0f);

    // Every cursor image loses its outermost texel on each side.
    for (int i = 0; i < CURSOR_COUNT; ++i) {
        const float origin[2] = {0.0f, 0.0f};
        cursors[i] = new Sprite(origin, "uw1cursor" + std::to_string(i) + ".tga", "", "");
        const float topLeft[2] = {1.0f, 1.0f};
        const float bottomRight[2] = {cursors[i]->width - 1.0f, cursors[i]->height - 1.0f};
        cursors[i]->setTextureRect(topLeft, bottomRight);
    }

    hoverZone = 0;
    // In the 640x400 layout; the top edge 35 of the zone ahead is meant.
    static const float WALK_ZONES[WALK_ZONE_COUNT][4] = {
        {218, 181, 332, 245}, {218, 35, 332, 181},  {218, 245, 332, 275},
        {100, 222, 218, 275}, {332, 222, 450, 275}, {100, 181, 218, 232},
        {332, 181, 450, 232}, {100, 36, 218, 181},  {332, 36, 450, 181},
    };
    for (int i = 0; i < WALK_ZONE_COUNT; ++i) {
        walkZones[i].x1 = WALK_ZONES[i][0] * scaleX;
        walkZones[i].y1 = WALK_ZONES[i][1] * scaleY;
        walkZones[i].x2 = WALK_ZONES[i][2] * scaleX;
        walkZones[i].y2 = WALK_ZONES[i][3] * scaleY;
    }

    converseScreen.loadScreen("converse.xml");
    mainScreen.loadScreen("mainscreen.xml");
    mapScreen.loadScreen("mapscreen.xml");
    cutScreen.loadScreen("cutScreen.xml");
    cutScreenWin.loadScreen("cutScreenWin.xml");

    const float conversationSize[2] = {328.0f * scaleX, 165.0f * scaleY};
    conversationScroll = new TextBox(conversationSize, "font5x6p");
    const float messageSize[2] = {582.0f * scaleX, 58.0f * scaleY};
    messageScroll = new TextBox(messageSize, "font5x6p");

    videoTexture = globalGfxDriver->createRenderTarget("videoTexture", VIDEO_WIDTH, VIDEO_HEIGHT);
    if (!videoTexture)
        logLine("ERROR - could not create video texture..");
    systemTexture = globalGfxDriver->createSystemTexture(VIDEO_WIDTH, VIDEO_HEIGHT);
    if (!systemTexture)
        logLine("ERROR - could not create software texture target");
    // Cleared, so an automap or cutscene upload before the first picture
    // shows nothing rather than stale memory.
    pixelBuffer = new u8[PIXEL_BUFFER_SIZE]();

    static const char* const ATTACK_FILES[ATTACK_ANIMATION_COUNT] = {"sword.atk", "axe.atk", "mace.atk",
                                                                     "fist.atk"};
    for (int i = 0; i < ATTACK_ANIMATION_COUNT; ++i)
        attackAnimations[i].load(ATTACK_FILES[i], 95.0f, 260.0f);

    charge = 0;
    powerGem = 0;
    strikeFrame = 0;
    combatState = COMBAT_READY;
}

void FrontEnd::update() {
    if (globalInputDriver)
        globalInputDriver->poll(0);
    switch (mode) {
    case MODE_GAME:
        updateGame();
        break;
    case MODE_CONVERSATION:
        updateConversation();
        break;
    case MODE_MAP:
        break;
    case MODE_CUTSCENE:
        updateCutscene();
        break;
    }
}

void FrontEnd::render() {
    switch (mode) {
    case MODE_GAME:
        renderGame();
        break;
    case MODE_CONVERSATION:
        renderConversation();
        break;
    case MODE_MAP:
        renderMap();
        break;
    case MODE_CUTSCENE:
        renderCutscene();
        break;
    }
}

void FrontEnd::onFirstButton(bool pressed) {
    switch (mode) {
    case MODE_GAME:
        onFirstButtonGame(pressed);
        break;
    case MODE_CONVERSATION:
        onConversationClick(pressed);
        break;
    case MODE_MAP:
        onMapClick(pressed);
        break;
    case MODE_CUTSCENE:
        onCutsceneClick(pressed);
        break;
    }
}

void FrontEnd::onSecondButton(bool pressed) {
    switch (mode) {
    case MODE_GAME:
        onSecondButtonGame(pressed);
        break;
    case MODE_CONVERSATION:
        onConversationClick(pressed);
        break;
    case MODE_MAP:
        break;
    case MODE_CUTSCENE:
        onCutsceneClick(pressed);
        break;
    }
}

void FrontEnd::onNumberKey(int digit) {
    switch (mode) {
    case MODE_GAME:
        onNumberKeyGame(digit);
        break;
    case MODE_CONVERSATION:
        selectAnswer(digit);
        break;
    case MODE_MAP:
    case MODE_CUTSCENE:
        break;
    }
}

void FrontEnd::toggleActionMode(int newMode) {
    if (mode != MODE_GAME)
        return;
    actionMode = actionMode == newMode ? ACTION_NONE : static_cast<ActionMode>(newMode);
}

bool FrontEnd::setHeldObject(ZOLTObject* object) {
    if (heldObject && object)
        return false;
    heldObject = object;
    return true;
}

void FrontEnd::addMessage(const std::string& text, Color colour) {
    messageScroll->addText(text, colour);
}

std::string FrontEnd::npcHeadImage() {
    return npcHeadTexture;
}

std::string FrontEnd::npcName() {
    return npcNameText;
}

void FrontEnd::set2DRenderState() {
    GfxDriver* driver = globalGfxDriver;
    driver->resetState();
    driver->samplerStages[0].filter = FILTER_POINT;
    driver->setLighting(false);
    driver->blending = true;
    driver->blendSource = BLEND_SRC_ALPHA;
    driver->blendDestination = BLEND_INV_SRC_ALPHA;
    driver->zBufferType = ZBUFFER_OFF;
    driver->dirty = true;
}

void FrontEnd::renderMainGui() {
    set2DRenderState();
    mainScreen.render();
    PanelSet::instance()->render();
    const float at[2] = {28.0f * scaleX, 340.0f * scaleY};
    messageScroll->render(at);
}

void FrontEnd::updateGame() {
    const float now = globalConfig->time;
    if (actionMode == ACTION_COMBAT) {
        if (combatState == COMBAT_CHARGING) {
            // In int: a charge held for long must not overflow the u8 fields.
            const float steps = (now - chargeStartTime) * 9.0f;
            const int n = !(steps > 0.0f) ? 0 : steps > 1000000.0f ? 1000000 : static_cast<int>(steps);
            charge = static_cast<u8>(n < 13 ? n : 13);
            powerGem = static_cast<u8>(n <= 13 ? n : 10 + (n - 13) % 4);
        } else if (combatState == COMBAT_STRIKING) {
            // Clamped before the conversion: a strike left pending outside
            // combat mode for long would not fit the frame's u8.
            const float frames = (now - strikeStartTime) * 6.9999995f;
            const int frame = !(frames > 0.0f) ? 0 : frames > 255.0f ? 255 : static_cast<int>(frames);
            strikeFrame = static_cast<u8>(frame);
            if (frame >= 1 && !struck) {
                struck = true;
                pickForStrike();
                if (pick.hasHit && pick.hitKind == PICK_HIT_OBJECT && pick.hitObject)
                    pick.hitObject->hit(2);
            }
            if (frame > 4) {
                combatState = COMBAT_READY;
                charge = 0;
                powerGem = 0;
                strikeFrame = 0;
            }
        }
    }

    // A press whose release went to another screen (the click started a
    // conversation or a cutscene) leaves no button held: no drag without it.
    if (secondButtonHeld && !dragging && actionMode != ACTION_COMBAT && globalInputDriver &&
        globalInputDriver->isDown(MOUSE_BUTTON_RIGHT)) {
        double mouse[3] = {0.0, 0.0, 0.0};
        globalInputDriver->getMousePosition(mouse);
        const float dx = static_cast<float>(mouse[0]) - pressX;
        const float dy = static_cast<float>(mouse[1]) - pressY;
        if (std::sqrt(dx * dx + dy * dy) > 20.0f) {
            dragging = true;
            beginDrag();
        }
    }

    Player::instance()->update();
    if (globalConfig->gameMode)
        mouseWalk();
    World::instance()->update();
}

void FrontEnd::renderGame() {
    // The level's pixels under the opaque interface would never be seen.
    int hole[4];
    const bool clip = globalConfig->showGui && globalGfxDriver &&
                      gameViewHole(mainScreen, globalGfxDriver->width, globalGfxDriver->height, hole);
    if (clip)
        globalGfxDriver->setScissor(true, hole[0], hole[1], hole[2], hole[3]);
    World::instance()->render();
    if (clip)
        globalGfxDriver->setScissor(false);
    if (!globalConfig->showGui)
        return;
    if (actionMode == ACTION_COMBAT) {
        globalGfxDriver->samplerStages[0].tileU = false;
        globalGfxDriver->samplerStages[0].tileV = false;
        globalGfxDriver->dirty = true;
        // Only the sword is drawn; the other sets are loaded for the weapons
        // to come.
        AttackAnimation& sword = attackAnimations[0];
        if (combatState == COMBAT_READY)
            sword.drawReadyFrame();
        else if (combatState == COMBAT_CHARGING)
            sword.drawChargeFrame(charge < 3 ? charge : 3, attackType);
        else
            sword.drawStrikeFrame(strikeFrame, attackType);
    }
    renderMainGui();
    renderCursor();
}

void FrontEnd::onFirstButtonGame(bool pressed) {
    if (!pressed) {
        movementKeys.clearAll();
        return;
    }
    // The 3-D view reacts to the first button only through mouse walking.
    const std::string element = mainScreen.elementNameUnderMouse();
    if (element == "talktoggle")
        toggleActionMode(ACTION_TALK);
    else if (element == "pickuptoggle")
        toggleActionMode(ACTION_PICKUP);
    else if (element == "looktoggle")
        toggleActionMode(ACTION_LOOK);
    else if (element == "combattoggle")
        toggleActionMode(ACTION_COMBAT);
    else if (element == "usetoggle")
        toggleActionMode(ACTION_USE);
    else if (element == "paneltoggle")
        PanelSet::instance()->cyclePanel();
    else if (element == "panel") {
        if (actionMode == ACTION_USE)
            readiedObject = PanelSet::instance()->itemUnderMouse();
        else
            PanelSet::instance()->onFirstButtonIfInventory(true);
    }
}

void FrontEnd::onSecondButtonGame(bool pressed) {
    if (pressed) {
        double mouse[3] = {0.0, 0.0, 0.0};
        if (globalInputDriver)
            globalInputDriver->getMousePosition(mouse);
        pressX = static_cast<float>(mouse[0]);
        pressY = static_cast<float>(mouse[1]);
        secondButtonHeld = true;
        dragging = false;
        pressPicked = false;
        pick.hasHit = false;
        const std::string element = mainScreen.elementNameUnderMouse();
        if (element == "panel") {
            if (actionMode == ACTION_USE)
                readiedObject = PanelSet::instance()->itemUnderMouse();
            else
                PanelSet::instance()->onSecondButtonIfInventory(true);
        } else if (element == "3dview") {
            actInView();
            if (actionMode == ACTION_COMBAT && combatState == COMBAT_READY) {
                charge = 0;
                powerGem = 0;
                combatState = COMBAT_CHARGING;
                chargeStartTime = globalConfig->time;
                // Tested in this order, so the later band wins on a shared
                // bound; outside all three the last type stays.
                if (pressY >= 33.0f * scaleY && pressY <= 100.0f * scaleY)
                    attackType = 1;
                if (pressY >= 100.0f * scaleY && pressY <= 200.0f * scaleY)
                    attackType = 0;
                if (pressY >= 200.0f * scaleY && pressY <= 265.0f * scaleY)
                    attackType = 2;
            }
        }
        return;
    }
    if (dragging)
        endDrag();
    secondButtonHeld = false;
    dragging = false;
    // The panels remember the item pressed until this release; without it a
    // later drag would take an item pressed long ago.
    PanelSet::instance()->onSecondButtonIfInventory(false);
    if (actionMode == ACTION_COMBAT && combatState == COMBAT_CHARGING) {
        combatState = COMBAT_STRIKING;
        strikeFrame = 0;
        struck = false;
        strikeStartTime = globalConfig->time;
    }
    Player::instance()->activateCamera();
}

void FrontEnd::onNumberKeyGame(int digit) {
    Player* player = Player::instance();
    if (digit == 1)
        player->changePitchStep(-1);
    else if (digit == 2)
        player->pitchStep = 0;
    else if (digit == 3)
        player->changePitchStep(1);
}

void FrontEnd::renderCursor() {
    if (!globalConfig->gameMode || MouseControl::getCurrentModeType() != MOUSE_MODE_CURSOR)
        return;
    set2DRenderState();
    globalGfxDriver->samplerStages[0].tileU = false;
    globalGfxDriver->samplerStages[0].tileV = false;
    globalGfxDriver->dirty = true;
    updateHoverZone();
    // In ACTION_USE the readied item stands in for the cursor, and an object
    // on the cursor is not shown.
    ZOLTObject* shown = actionMode == ACTION_USE ? readiedObject : heldObject;
    if (shown && shown->icon)
        shown->icon->drawAtMouse(true);
    else if (!shown)
        cursors[hoverZone]->drawAtMouse(false);
}

void FrontEnd::updateHoverZone() {
    hoverZone = 0;
    if (mode != MODE_GAME)
        return;
    if (actionMode == ACTION_PICKUP || actionMode == ACTION_LOOK || actionMode == ACTION_USE) {
        hoverZone = 11;
        return;
    }
    double mouse[3] = {0.0, 0.0, 0.0};
    if (globalInputDriver)
        globalInputDriver->getMousePosition(mouse);
    const float x = static_cast<float>(mouse[0]);
    const float y = static_cast<float>(mouse[1]);
    for (int i = 0; i < WALK_ZONE_COUNT; ++i) {
        if (walkZones[i].contains(x, y)) {
            hoverZone = i;
            return;
        }
    }
}

float FrontEnd::walkSpeedFromMouse() {
    if (hoverZone == 2)
        return 0.5f;
    double mouse[3] = {0.0, 0.0, 0.0};
    if (globalInputDriver)
        globalInputDriver->getMousePosition(mouse);
    const float y = static_cast<float>(mouse[1]);
    if (y < 36.0f * scaleY || y > 181.0f * scaleY)
        return 0.0f;
    return clamp(0.4f, 1.0f, (181.0f * scaleY - y) / (90.0f * scaleY));
}

float FrontEnd::turnSpeedFromMouse() {
    double mouse[3] = {0.0, 0.0, 0.0};
    if (globalInputDriver)
        globalInputDriver->getMousePosition(mouse);
    const float x = static_cast<float>(mouse[0]);
    const float d = hoverZone == 5 || hoverZone == 7 ? 218.0f * scaleX - x : x - 332.0f * scaleX;
    return clamp(0.6f, 1.0f, d / (120.0f * scaleX));
}

void FrontEnd::mouseWalk() {
    if (!globalInputDriver || !globalInputDriver->isDown(MOUSE_BUTTON_LEFT) || hoverZone < 1 || hoverZone > 8)
        return;
    Player* player = Player::instance();
    player->speedFactor = walkSpeedFromMouse();
    player->turnFactor = turnSpeedFromMouse();
    movementKeys.clearAll();
    bool* f = movementKeys.flags;
    switch (hoverZone) {
    case 1:
        f[MovementKeys::FORWARD] = true;
        break;
    case 2:
        f[MovementKeys::BACK] = true;
        break;
    case 5:
        f[MovementKeys::LEFT] = true;
        break;
    case 6:
        f[MovementKeys::RIGHT] = true;
        break;
    case 7:
        f[MovementKeys::LEFT] = true;
        f[MovementKeys::FORWARD] = true;
        break;
    case 8:
        f[MovementKeys::RIGHT] = true;
        f[MovementKeys::FORWARD] = true;
        break;
    default: // 3 and 4 stop the walk
        break;
    }
}

void FrontEnd::startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd,
                             bool fullScreen) {
    // Callers start one only while none is held; an old one is not leaked.
    delete cutscenePlayer;
    cutscenePlayer = new CutscenePlayer();
    if (!cutscenePlayer->play(name)) {
        delete cutscenePlayer;
        cutscenePlayer = nullptr;
        return;
    }
    fullScreenCutscene = fullScreen;
    mode = MODE_CUTSCENE;
    this->returnAtEnd = returnAtEnd;
    if (endFrame != -1)
        cutscenePlayer->endFrame = endFrame;
    if (startFrame != -1)
        cutscenePlayer->seek(startFrame);
}

void FrontEnd::updateCutscene() {
    if (!cutscenePlayer)
        return;
    if (cutscenePlayer->showFrame(systemTexture, videoTexture))
        return;
    // Without a return the last picture stays until a click.
    if (returnAtEnd) {
        delete cutscenePlayer;
        cutscenePlayer = nullptr;
        mode = MODE_GAME;
    }
}

void FrontEnd::renderCutscene() {
    if (fullScreenCutscene) {
        cutScreen.render();
        return;
    }
    cutScreenWin.render();
    renderMainGui();
}

void FrontEnd::onCutsceneClick(bool pressed) {
    if (!pressed)
        return;
    delete cutscenePlayer;
    cutscenePlayer = nullptr;
    mode = MODE_GAME;
}

void FrontEnd::toggleMap() {
    if (mode == MODE_GAME)
        mode = MODE_MAP;
    else if (mode == MODE_MAP)
        mode = MODE_GAME;
}

void FrontEnd::renderMap() {
    drawAutomap();
    mapScreen.render();
    cursors[0]->drawAtMouse(false);
}

void FrontEnd::onMapClick(bool pressed) {
    if (pressed && mapScreen.elementNameUnderMouse() == "closeButton")
        toggleMap();
}

namespace {

// One 3x3 cell of the automap: bit 8 is the cell's top-left pixel, bit 0 its
// bottom-right one, rows from the top.
using CellMask = u16;

constexpr CellMask mask(u16 row0, u16 row1, u16 row2) {
    return static_cast<CellMask>(row0 << 6 | row1 << 3 | row2);
}

constexpr CellMask FULL_CELL = mask(7, 7, 7);
constexpr CellMask PLAYER_MARKER = mask(2, 7, 2);
constexpr CellMask COLUMN_0 = mask(4, 4, 4);
constexpr CellMask COLUMN_1 = mask(2, 2, 2);
constexpr CellMask COLUMN_2 = mask(1, 1, 1);
constexpr CellMask ROW_0 = mask(7, 0, 0);
constexpr CellMask ROW_1 = mask(0, 7, 0);
constexpr CellMask ROW_2 = mask(0, 0, 7);

CellMask fillMask(int type) {
    switch (type) {
    case TILE_OPEN:
    case TILE_SLOPE_PLUS_Y:
    case TILE_SLOPE_MINUS_Y:
    case TILE_SLOPE_PLUS_X:
    case TILE_SLOPE_MINUS_X:
        return FULL_CELL;
    case TILE_DIAGONAL_PLUS_X_MINUS_Y:
        return mask(1, 3, 7);
    case TILE_DIAGONAL_MINUS_X_MINUS_Y:
        return mask(4, 6, 7);
    case TILE_DIAGONAL_PLUS_X_PLUS_Y:
        return mask(7, 3, 1);
    case TILE_DIAGONAL_MINUS_X_PLUS_Y:
        return mask(7, 6, 4);
    default:
        return 0;
    }
}

CellMask diagonalMask(int type) {
    switch (type) {
    case TILE_DIAGONAL_PLUS_X_MINUS_Y:
    case TILE_DIAGONAL_MINUS_X_PLUS_Y:
        return mask(1, 2, 4);
    case TILE_DIAGONAL_MINUS_X_MINUS_Y:
    case TILE_DIAGONAL_PLUS_X_PLUS_Y:
        return mask(4, 2, 1);
    default:
        return 0;
    }
}

// Bytes blue, green, red, alpha: the little-endian 0xAARRGGBB of the textures.
constexpr u32 bgra(u32 r, u32 g, u32 b, u32 a) {
    return a << 24 | r << 16 | g << 8 | b;
}

constexpr u32 FLOOR_WATER = bgra(24, 56, 132, 153);
constexpr u32 FLOOR_LAVA = bgra(255, 0, 0, 153);
constexpr u32 FLOOR_OTHER = bgra(0, 0, 0, 25);
constexpr u32 WALL = bgra(0, 0, 0, 51);
constexpr u32 MAP_MARKER = bgra(80, 38, 13, 255);
constexpr u32 PLAYER = bgra(0, 0, 0, 255);

// Tiles (x, y) of a level wider than 98 or taller than 66 tiles, and a
// player outside the level, have cells off the image: those are skipped.
void paintCell(u8* image, int x, int y, CellMask cells, u32 colour) {
    const int left = 25 + 3 * x;
    const int top = 196 - 3 * y;
    if (left < 0 || top < 0 || left + 2 >= FrontEnd::VIDEO_WIDTH || top + 2 >= FrontEnd::VIDEO_HEIGHT)
        return;
    const u8 bytes[4] = {static_cast<u8>(colour), static_cast<u8>(colour >> 8), static_cast<u8>(colour >> 16),
                         static_cast<u8>(colour >> 24)};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            if (!(cells & 1 << (8 - (row * 3 + column))))
                continue;
            u8* pixel = image + ((top + row) * FrontEnd::VIDEO_WIDTH + left + column) * 4;
            for (int i = 0; i < 4; ++i)
                pixel[i] = bytes[i];
        }
}

} // namespace

void FrontEnd::drawAutomap() {
    World* world = World::instance();
    Map* map = world->currentMap;
    if (!map)
        return;
    std::fill(pixelBuffer, pixelBuffer + PIXEL_BUFFER_SIZE, static_cast<u8>(0));
    const int width = map->width;
    const int height = map->height;
    // A missing neighbour is the level's border, which shows a wall.
    auto typeAt = [map](int x, int y) {
        Tile* tile = map->getTile(x, y);
        return tile ? tile->type : static_cast<i32>(TILE_SOLID);
    };
    auto isOneOf = [](int type, int a, int b, int c) { return type == a || type == b || type == c; };

    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            Tile* tile = map->getTile(x, y);
            if (!tile || !tile->seen || tile->type == TILE_SOLID)
                continue;
            const int type = tile->type;
            // Material indices come unchecked from the level file; any that
            // is not in the list draws as an ordinary floor.
            u32 floor = FLOOR_OTHER;
            if (AnimatedTexture* material = world->getMaterial(tile->floorMaterial)) {
                if (material->flags == 16)
                    floor = FLOOR_WATER;
                else if (material->flags == 32)
                    floor = FLOOR_LAVA;
            }
            paintCell(pixelBuffer, x, y, fillMask(type), floor);
            paintCell(pixelBuffer, x, y, diagonalMask(type), WALL);
            // A side shows an edge where the neighbour is a wall toward this
            // tile, unless this tile's own diagonal closes that side.
            CellMask edges = 0;
            if (isOneOf(typeAt(x - 1, y), 0, 3, 5) && type != 2 && type != 4)
                edges |= COLUMN_0;
            if (isOneOf(typeAt(x + 1, y), 0, 2, 4) && type != 3 && type != 5)
                edges |= COLUMN_2;
            if (isOneOf(typeAt(x, y + 1), 0, 4, 5) && type != 2 && type != 3)
                edges |= ROW_0;
            if (isOneOf(typeAt(x, y - 1), 0, 2, 3) && type != 4 && type != 5)
                edges |= ROW_2;
            paintCell(pixelBuffer, x, y, edges, WALL);
        }

    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            Tile* tile = map->getTile(x, y);
            if (!tile || !tile->seen)
                continue;
            if (tile->hasMapMarker())
                paintCell(pixelBuffer, x, y, FULL_CELL, MAP_MARKER);
            if (tile->hasDoorFrame()) {
                const int heading = tile->doorHeading();
                if (heading == 0 || heading == 4)
                    paintCell(pixelBuffer, x, y, ROW_1, WALL);
                else if (heading == 2 || heading == 6)
                    paintCell(pixelBuffer, x, y, COLUMN_1, WALL);
            }
        }

    // Far outside the level (fly mode) the tile number may not fit an int;
    // such a marker is off the image anyway.
    const Vector3& feet = Player::instance()->feet;
    const float tileX = std::trunc(feet.x / TILE_SIZE);
    const float tileY = std::trunc(feet.z / TILE_SIZE);
    if (std::fabs(tileX) < 1000.0f && std::fabs(tileY) < 1000.0f)
        paintCell(pixelBuffer, static_cast<int>(tileX), static_cast<int>(tileY), PLAYER_MARKER, PLAYER);

    globalGfxDriver->copyImageToSystemTexture(systemTexture, reinterpret_cast<const u32*>(pixelBuffer),
                                              VIDEO_WIDTH, VIDEO_HEIGHT);
    globalGfxDriver->copySystemTexToHWTex(systemTexture, videoTexture);
}

void FrontEnd::pickAt() {
    pickAlong(10000.0f);
}

void FrontEnd::pickForStrike() {
    pickAlong(500.0f);
    if (!pick.hasHit)
        return;
    // The hit point in world space, whatever space an object recorded it in.
    const Vector3 at = pick.start + pick.dir * pick.hitDistance;
    const Vector3 feet = Player::instance()->feet;
    const float dx = at.x - feet.x;
    const float dz = at.z - feet.z;
    if (std::sqrt(dx * dx + dz * dz) > 350.0f)
        pick.hasHit = false;
}

void FrontEnd::pickAlong(float length) {
    Vector3 d(0.0f, 0.0f, 1.0f);
    if (globalInputDriver)
        globalInputDriver->getPickRay(&d, &globalGfxDriver->projectionMatrix);
    Ray ray;
    ray.start = Vector3(0.0f, 0.0f, 0.0f);
    ray.end = d * length;
    ray.update();
    static_cast<Ray&>(pick) = ray;
    pick.transform(globalGfxDriver->viewMatrix.inverse());
    // hitKind and surface keep their values; they mean something only with
    // a hit, and every hit sets them.
    pick.clearHit();
    pick.hitObject = nullptr;
    pick.material = -1;
    pick.tileX = pick.tileY = pick.subX = pick.z = pick.subY = -1;
    World::instance()->pick(pick);
}

void FrontEnd::performAction(int kind) {
    if (!pick.hasHit)
        return;
    const bool objectHit = pick.hitKind == PICK_HIT_OBJECT && pick.hitObject;
    ZOLTObject* object = objectHit ? pick.hitObject : nullptr;
    switch (kind) {
    case 0:
        if (object)
            performAction(object->type == 2 ? 1 : 5);
        break;
    case 1:
        if (object && object->type == 2) {
            startConversation(static_cast<CritterObject*>(object));
        } else {
            addMessage("You cannot talk to that!", UI_PALETTE[1]);
        }
        break;
    case 2:
        if (object && object->pickable && setHeldObject(object))
            World::instance()->removeObject(object);
        break;
    case 3:
        if (object) {
            object->look();
        } else if (pick.hitKind == PICK_HIT_TILE) {
            std::string text;
            if (pick.surface == 2) {
                text = "You see the ceiling.";
            } else if (pick.material != -1) {
                // An index from the level file outside the material list
                // reads as no material.
                if (AnimatedTexture* material = World::instance()->getMaterial(pick.material))
                    text = "You see " + material->description + ".";
            }
            messageScroll->addText(text, UI_PALETTE[1]);
        }
        break;
    case 5:
        if (!object)
            break;
        if (readiedObject) {
            if (object->useWith(readiedObject))
                readiedObject = nullptr;
            else
                addMessage("You cannot use that here.", UI_PALETTE[1]);
        } else {
            object->use();
        }
        break;
    default:
        break;
    }
}

void FrontEnd::actInView() {
    if (heldObject) {
        dropHeldObject();
        return;
    }
    pickAt();
    pressPicked = true;
    static const int KIND_BY_MODE[6] = {3, 1, 2, 3, 4, 5};
    performAction(KIND_BY_MODE[actionMode >= 0 && actionMode <= 5 ? actionMode : 0]);
}

void FrontEnd::dropHeldObject() {
    if (!heldObject)
        return;
    const std::string element = mainScreen.elementNameUnderMouse();
    if (element == "panel") {
        PanelSet* panels = PanelSet::instance();
        if (panels->shownPanel == PANEL_INVENTORY && panels->dropOn(heldObject))
            heldObject = nullptr;
    } else if (element == "3dview") {
        pickAt();
        if (pick.hasHit && pick.hitKind == PICK_HIT_TILE && pick.surface == 1) {
            heldObject->setPosition(pick.tileX, pick.tileY, pick.subX, pick.z, pick.subY);
            World::instance()->addObject(heldObject);
            heldObject = nullptr;
        }
    }
}

void FrontEnd::beginDrag() {
    const std::string element = mainScreen.elementNameUnderMouse();
    if (element == "panel")
        PanelSet::instance()->beginDrag();
    else if (element == "3dview" && actionMode == ACTION_NONE && pressPicked && pick.hasHit &&
             pick.hitKind == PICK_HIT_OBJECT)
        performAction(2);
}

void FrontEnd::endDrag() {
    if (heldObject)
        dropHeldObject();
    else if (pressPicked)
        performAction(0);
}

void FrontEnd::startConversation(CritterObject* critter) {
    // One machine at a time: a second would leak the first and lose its
    // critter's variables.
    if (!critter || dialogVM)
        return;
    const std::string file = critter->conversationFile();
    if (file.empty())
        return;
    npcHeadTexture = critter->headImage();
    npcNameText = critter->npcName();
    FileInStream stream(file);
    if (!stream.isValid() || stream.readByte() != 0)
        return;
    dialogVM = new UWDialogVM(stream, critter);
    mode = MODE_CONVERSATION;
    conversationState = CONVERSATION_RUNNING;
    conversationScroll->clear();
}

void FrontEnd::addConversationText(const std::string& text, Color colour) {
    if (!conversationScroll)
        return;
    conversationScroll->addText(text, colour);
    textUnacknowledged = true;
}

void FrontEnd::showAnswers(Array<AnswerItem*>* menu) {
    if (!menu)
        return;
    freeAnswers();
    answers = menu;
    conversationState = CONVERSATION_WAIT_ANSWER;
    textUnacknowledged = false;
    messageScroll->clear();
    for (int i = 0; i < menu->count; ++i)
        messageScroll->addText(std::to_string(i + 1) + ".  " + (*menu)[i]->text, UI_PALETTE[1]);
}

void FrontEnd::freeAnswers() {
    if (!answers)
        return;
    for (int i = 0; i < answers->count; ++i)
        delete (*answers)[i];
    delete answers;
    answers = nullptr;
}

void FrontEnd::selectAnswer(int digit) {
    if (conversationState != CONVERSATION_WAIT_ANSWER || !answers || !dialogVM)
        return;
    logLine("waiting for a selection and we have %i options", answers->count);
    if (digit < 1 || digit > answers->count)
        return;
    const AnswerItem* chosen = (*answers)[digit - 1];
    conversationScroll->addText(chosen->text, UI_PALETTE[2]);
    dialogVM->resultRegister = chosen->value;
    freeAnswers();
    messageScroll->clear();
    conversationState = CONVERSATION_RUNNING;
}

void FrontEnd::beginTextInput() {
    textEntryActive = true;
    allowLetters = true;
    allowDigits = true;
    conversationState = CONVERSATION_WAIT_TEXT;
    textEntryDone = false;
    typedText = "";
}

void FrontEnd::onTextInput(InputEvent* event) {
    if (!event || !textEntryActive || mode != MODE_CONVERSATION ||
        conversationState != CONVERSATION_WAIT_TEXT)
        return;
    const char c = event->ascii;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
    const bool digit = c >= '0' && c <= '9';
    if ((allowLetters && letter) || (allowDigits && digit))
        typedText += c;
    if (event->code == 14 && !typedText.empty())
        typedText.pop_back();
    if (event->code == 28) {
        if (globalInputDriver)
            globalInputDriver->releaseAll(0);
        textEntryDone = true;
        textEntryActive = false;
    }
}

void FrontEnd::updateConversation() {
    if (!dialogVM) {
        mode = MODE_GAME;
        return;
    }
    if (conversationState == CONVERSATION_WAIT_TEXT && textEntryDone) {
        dialogVM->resultRegister = dialogVM->addString(typedText);
        addConversationText(typedText, UI_PALETTE[2]);
        conversationState = CONVERSATION_RUNNING;
    }
    // The machine itself ends code that runs on without ever waiting for the
    // player, so this loop always ends.
    while (conversationState == CONVERSATION_RUNNING && dialogVM->step()) {
    }
    if (!dialogVM->halted)
        return;
    if (textUnacknowledged) {
        conversationState = CONVERSATION_WAIT_CLICK;
        return;
    }
    endConversation();
}

void FrontEnd::endConversation() {
    dialogVM->storeGlobals();
    delete dialogVM;
    dialogVM = nullptr;
    // A menu left open when the machine stopped can no longer be answered.
    if (answers) {
        freeAnswers();
        messageScroll->clear();
    }
    textEntryActive = false;
    mode = MODE_GAME;
}

void FrontEnd::onConversationClick(bool pressed) {
    (void)pressed; // press and release alike
    if (conversationState != CONVERSATION_WAIT_CLICK)
        return;
    if (conversationScroll->hasMore())
        conversationScroll->nextPage();
    if (messageScroll->hasMore())
        messageScroll->nextPage();
    // Read only once the last page is up: text longer than two windows would
    // otherwise end the conversation before its later pages were shown.
    if (!conversationScroll->hasMore() && !messageScroll->hasMore())
        textUnacknowledged = false;
}

void FrontEnd::renderConversation() {
    set2DRenderState();
    mainScreen.render();
    PanelSet* panels = PanelSet::instance();
    if (panels->shownPanel != PANEL_INVENTORY)
        panels->cyclePanel();
    panels->render();
    renderConversationBox();
    if (conversationState == CONVERSATION_WAIT_TEXT) {
        messageScroll->clear();
        messageScroll->addText("(Type in a string. End with return.)", UI_PALETTE[1]);
        messageScroll->addText("", Color(255.0f, 255.0f, 255.0f, 255.0f));
        messageScroll->addText(typedText + "_", UI_PALETTE[1]);
    }
    const float at[2] = {28.0f * scaleX, 340.0f * scaleY};
    messageScroll->render(at);
    cursors[0]->drawAtMouse(false);
}

void FrontEnd::renderConversationBox() {
    converseScreen.render();
    const float at[2] = {114.0f * scaleX, 102.0f * scaleY};
    conversationScroll->render(at);
}
