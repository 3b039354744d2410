/*
 * Builds the one front end on first use and hands each frame and input event to the screen that
 * the current mode selects. instance() creates the object and construct() fills it, reading
 * globalGfxDriver for the sizes and textures, so the driver must exist before the first call.
 * After that update(), render() and the button and key entries each ask screen() for a row of
 * SCREENS and call the member it names. The functions at the end hold what the screens share: the
 * held object, the message scroll, and the 2-D render state with the main GUI drawn under it.
 */
#include "frontend/FrontEnd.h"

#include <cmath>

#include "core/Log.h"
#include "core/MathUtils.h"
#include "frontend/ObjectMessageReceiver.h"
#include "frontend/PanelSet.h"
#include "frontend/TextBox.h"
#include "graphics/GfxDriver.h"
#include "objects/ZOLTObject.h"
#include "overlay/ScreenImage.h"
#include "overlay/Sprite.h"
#include "shell/InputInterface.h"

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
        installObjectMessageReceiver();
        frontEnd->construct();
    }
    return frontEnd;
}

// Runs only the member initialisers and touches no driver or file, which lets instance() publish
// the pointer before construct() does the real work.
FrontEnd::FrontEnd() = default;

void FrontEnd::construct() {
    // The factors are 1/640 and 1/400, so each axis scales on its own: a 1280 x 800 back buffer
    // gives 2 and 2, a 1920 x 1080 one gives 3 and 2.7. The zones and text boxes below multiply by
    // them, so they must be set first.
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

    game.hoverZone = 0;
    // In the 640x400 layout; the top edge 35 of the zone ahead is meant.
    static const float WALK_ZONES[WALK_ZONE_COUNT][4] = {
        {218, 181, 332, 245}, {218, 35, 332, 181},  {218, 245, 332, 275},
        {100, 222, 218, 275}, {332, 222, 450, 275}, {100, 181, 218, 232},
        {332, 181, 450, 232}, {100, 36, 218, 181},  {332, 36, 450, 181},
    };
    for (int i = 0; i < WALK_ZONE_COUNT; ++i) {
        game.walkZones[i].x1 = WALK_ZONES[i][0] * scaleX;
        game.walkZones[i].y1 = WALK_ZONES[i][1] * scaleY;
        game.walkZones[i].x2 = WALK_ZONES[i][2] * scaleX;
        game.walkZones[i].y2 = WALK_ZONES[i][3] * scaleY;
    }

    conversation.converseScreen.loadScreen("converse.xml");
    mainScreen.loadScreen("mainscreen.xml");
    automap.mapScreen.loadScreen("mapscreen.xml");
    cutscene.cutScreen.loadScreen("cutScreen.xml");
    cutscene.cutScreenWin.loadScreen("cutScreenWin.xml");

    const float conversationSize[2] = {328.0f * scaleX, 165.0f * scaleY};
    conversation.conversationScroll = new TextBox(conversationSize, "font5x6p");
    const float messageSize[2] = {582.0f * scaleX, 58.0f * scaleY};
    messageScroll = new TextBox(messageSize, "font5x6p");

    // A failed creation is only logged; construction goes on and the member stays null.
    videoTexture = globalGfxDriver->createRenderTarget("videoTexture", VIDEO_WIDTH, VIDEO_HEIGHT);
    if (!videoTexture)
        logLine("ERROR - could not create video texture..");
    systemTexture = globalGfxDriver->createSystemTexture(VIDEO_WIDTH, VIDEO_HEIGHT);
    if (!systemTexture)
        logLine("ERROR - could not create software texture target");
    // Cleared, so an automap or cutscene upload before the first picture
    // shows nothing rather than stale memory.
    automap.pixelBuffer = new u8[PIXEL_BUFFER_SIZE]();

    static const char* const ATTACK_FILES[ATTACK_ANIMATION_COUNT] = {"sword.atk", "axe.atk", "mace.atk",
                                                                     "fist.atk"};
    for (int i = 0; i < ATTACK_ANIMATION_COUNT; ++i)
        game.attackAnimations[i].load(ATTACK_FILES[i], 95.0f, 260.0f);

    game.charge = 0;
    game.powerGem = 0;
    game.strikeFrame = 0;
    game.combatState = COMBAT_READY;
}

// What each screen does with the frame and with the input the hub receives;
// a null entry means the screen ignores that event. Indexed by FrontEndMode.
const FrontEnd::ScreenHandlers FrontEnd::SCREENS[SCREEN_COUNT] = {
    {&FrontEnd::updateGame, &FrontEnd::renderGame, &FrontEnd::onFirstButtonGame,
     &FrontEnd::onSecondButtonGame, &FrontEnd::onNumberKeyGame},
    {&FrontEnd::updateConversation, &FrontEnd::renderConversation, &FrontEnd::onConversationClick,
     &FrontEnd::onConversationClick, &FrontEnd::selectAnswer},
    {nullptr, &FrontEnd::renderMap, &FrontEnd::onMapClick, nullptr, nullptr},
    {&FrontEnd::updateCutscene, &FrontEnd::renderCutscene, &FrontEnd::onCutsceneClick,
     &FrontEnd::onCutsceneClick, nullptr},
};
// A new mode needs its row at the matching place in SCREENS and a larger SCREEN_COUNT; without the
// latter screen() returns null for it.
static_assert(MODE_GAME == 0 && MODE_CONVERSATION == 1 && MODE_MAP == 2 && MODE_CUTSCENE == 3,
              "the screen table is indexed by the mode");

const FrontEnd::ScreenHandlers* FrontEnd::screen() const {
    // A mode no screen owns shows and handles nothing, rather than reading
    // past the table.
    if (mode < 0 || mode >= SCREEN_COUNT)
        return nullptr;
    return &SCREENS[mode];
}

void FrontEnd::update() {
    if (globalInputDriver)
        globalInputDriver->poll(0);
    // Looked up after the poll: a key handler may have changed the screen.
    const ScreenHandlers* handlers = screen();
    // Both tests are needed: a mode outside the table has no row, and the map's row has no update.
    if (handlers && handlers->update)
        (this->*handlers->update)();
}

void FrontEnd::render() {
    // Looked up afresh because the update may have switched screens: updateCutscene restores
    // MODE_GAME when a returning show ends, and the game is then drawn.
    const ScreenHandlers* handlers = screen();
    if (handlers && handlers->render)
        (this->*handlers->render)();
}

void FrontEnd::onFirstButton(bool pressed) {
    const ScreenHandlers* handlers = screen();
    // Releases are passed on too; a handler that wants presses only, such as onCutsceneClick,
    // filters them itself.
    if (handlers && handlers->firstButton)
        (this->*handlers->firstButton)(pressed);
}

void FrontEnd::onSecondButton(bool pressed) {
    const ScreenHandlers* handlers = screen();
    if (handlers && handlers->secondButton)
        (this->*handlers->secondButton)(pressed);
}

void FrontEnd::onNumberKey(int digit) {
    const ScreenHandlers* handlers = screen();
    if (handlers && handlers->numberKey)
        (this->*handlers->numberKey)(digit);
}

void FrontEnd::toggleActionMode(int newMode) {
    if (mode != MODE_GAME)
        return;
    // With ACTION_LOOK set, 3 clears it and 5 switches to ACTION_USE. The number is cast
    // unchecked, so callers must pass an ActionMode value.
    actionMode = actionMode == newMode ? ACTION_NONE : static_cast<ActionMode>(newMode);
}

bool FrontEnd::setHeldObject(ZOLTObject* object) {
    // Even the object already held is refused. Clearing with null only forgets the pointer;
    // nothing is deleted here.
    if (heldObject && object)
        return false;
    heldObject = object;
    return true;
}

void FrontEnd::addMessage(const std::string& text, Color colour) {
    messageScroll->addText(text, colour);
}

std::string FrontEnd::npcHeadImage() {
    return conversation.npcHeadTexture;
}

std::string FrontEnd::npcName() {
    return conversation.npcNameText;
}

void FrontEnd::set2DRenderState() {
    GfxDriver* driver = globalGfxDriver;
    // The reset comes first so that the settings below go on top of it. The blend and depth fields
    // are written directly, so dirty is raised by hand after them.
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
    // With depth testing off, draw order decides what covers what: the screen, then the panels,
    // then the messages.
    set2DRenderState();
    mainScreen.render();
    PanelSet::instance()->render();
    const float at[2] = {28.0f * scaleX, 340.0f * scaleY};
    messageScroll->render(at);
}
