#include "frontend/FrontEnd.h"

#include "core/Config.h"
#include "core/Log.h"
#include "frontend/TextBox.h"
#include "graphics/GfxDriver.h"
#include "overlay/ScreenImage.h"
#include "shell/InputInterface.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/World.h"

const Color UI_PALETTE[UI_PALETTE_SIZE] = {
    Color(136.0f, 192.0f, 252.0f, 255.0f), Color(60.0f, 40.0f, 32.0f, 255.0f),
    Color(132.0f, 68.0f, 32.0f, 255.0f),   Color(252.0f, 252.0f, 252.0f, 255.0f),
    Color(20.0f, 40.0f, 112.0f, 255.0f),   Color(196.0f, 48.0f, 40.0f, 255.0f),
    Color(252.0f, 212.0f, 0.0f, 255.0f),   Color(88.0f, 184.0f, 64.0f, 255.0f),
    Color(100.0f, 88.0f, 168.0f, 255.0f),  Color(108.0f, 128.0f, 132.0f, 255.0f),
};

FrontEnd* FrontEnd::instance() {
    // Published before the construction proper runs, so that anything it
    // reaches that prints a message finds the front end instead of building a
    // second one.
    static FrontEnd* frontEnd = nullptr;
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

    // The 15 cursor sprites "uw1cursor0.tga" to "uw1cursor14.tga" and the
    // nine walk rectangles (built with the cursor and mouse walking).
    hoverZone = 0;

    // Gui::loadScreen of "converse.xml", "mainscreen.xml", "mapscreen.xml",
    // "cutScreen.xml", "cutScreenWin.xml" (built with the screen descriptions)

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

    // AttackAnimation::load of "sword.atk", "axe.atk", "mace.atk", "fist.atk"
    // with the offsets 95 and 260 (built with the attack overlays)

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
        // updateConversation() (built with the conversation screen)
        break;
    case MODE_MAP:
        break;
    case MODE_CUTSCENE:
        // updateCutscene() (built with the cutscene screen)
        break;
    }
}

void FrontEnd::render() {
    switch (mode) {
    case MODE_GAME:
        renderGame();
        break;
    case MODE_CONVERSATION:
        // renderConversation() (built with the conversation screen)
        break;
    case MODE_MAP:
        // renderMap() (built with the automap screen)
        break;
    case MODE_CUTSCENE:
        // renderCutscene() (built with the cutscene screen)
        break;
    }
}

void FrontEnd::onFirstButton(bool pressed) {
    switch (mode) {
    case MODE_GAME:
        onFirstButtonGame(pressed);
        break;
    case MODE_CONVERSATION:
        // onConversationClick(pressed) (built with the conversation screen)
        break;
    case MODE_MAP:
        // onMapClick(pressed) (built with the automap screen)
        break;
    case MODE_CUTSCENE:
        // onCutsceneClick(pressed) (built with the cutscene screen)
        break;
    }
}

void FrontEnd::onSecondButton(bool pressed) {
    switch (mode) {
    case MODE_GAME:
        onSecondButtonGame(pressed);
        break;
    case MODE_CONVERSATION:
        // onConversationClick(pressed) (built with the conversation screen)
        break;
    case MODE_MAP:
        break;
    case MODE_CUTSCENE:
        // onCutsceneClick(pressed) (built with the cutscene screen)
        break;
    }
}

void FrontEnd::onNumberKey(int digit) {
    switch (mode) {
    case MODE_GAME:
        onNumberKeyGame(digit);
        break;
    case MODE_CONVERSATION:
        // selectAnswer(digit) (built with the conversation screen)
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
    // Gui::render of mainScreen (built with the screen descriptions)
    // PanelSet::instance()->render() (built with the panels)
    const float at[2] = {28.0f * scaleX, 340.0f * scaleY};
    messageScroll->render(at);
}

void FrontEnd::updateGame() {
    // In ACTION_COMBAT: the charge and the strike with pickForStrike and
    // ZOLTObject::hit (built with combat)
    // The drag test and beginDrag (built with dragging)
    Player::instance()->update();
    // When Config::gameMode is on: mouseWalk() (built with the cursor and
    // mouse walking)
    World::instance()->update();
}

void FrontEnd::renderGame() {
    World::instance()->render();
    if (!globalConfig->showGui)
        return;
    // In ACTION_COMBAT: the sword's AttackAnimation frame (built with the
    // attack overlays)
    renderMainGui();
    // renderCursor() (built with the cursor and mouse walking)
}

void FrontEnd::onFirstButtonGame(bool pressed) {
    if (!pressed) {
        movementKeys.clearAll();
        return;
    }
    // The element under the mouse, Gui::elementNameUnderMouse of mainScreen:
    // the action-mode toggles, "paneltoggle" and "panel" (built with the
    // screen descriptions and the panels)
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
        // The element under the mouse: "panel" to the PanelSet, "3dview" to
        // actInView() and the start of a charge in ACTION_COMBAT (built with
        // the screen descriptions, picking actions and combat)
        return;
    }
    // When dragging: endDrag() (built with dragging)
    secondButtonHeld = false;
    dragging = false;
    // In ACTION_COMBAT while COMBAT_CHARGING: the strike starts (built with
    // combat)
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
