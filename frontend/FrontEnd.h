// The one object behind everything the player sees and does outside the 3-D
// world's own code: the screen mode, the player's action mode, the object on
// the cursor, the message scroll and the conversation scroll, the pick
// request and the video texture. The application drives it once a frame; the
// key handlers feed it buttons and keys; objects, traps, triggers and the
// conversation machine print through addMessage. Made on first use, never
// destroyed. What only one screen works on sits in that screen's own struct
// (game, conversation, automap, cutscene); the hub keeps what they share, and
// one table picks the screen's handlers by the mode.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Types.h"
#include "frontend/AttackAnimation.h"
#include "frontend/Gui.h"
#include "frontend/Rect.h"
#include "frontend/UiPalette.h"
#include "world/PickQuery.h"

class CritterObject;
struct InputEvent;
class TextBox;
class UWDialogVM;
class ZOLTObject;
class CutscenePlayer;
class Sprite;
struct AnswerItem;
struct GfxTexture;

enum FrontEndMode : i32 { MODE_GAME = 0, MODE_CONVERSATION = 1, MODE_MAP = 2, MODE_CUTSCENE = 3 };

enum ActionMode : i32 {
    ACTION_NONE = 0,
    ACTION_TALK = 1,
    ACTION_PICKUP = 2,
    ACTION_LOOK = 3,
    ACTION_COMBAT = 4,
    ACTION_USE = 5
};

// What FrontEnd::performAction does on the last pick: the default is a talk
// to a critter and a use of anything else; striking does nothing there.
enum ActionKind : i32 {
    ACT_DEFAULT = 0,
    ACT_TALK = 1,
    ACT_PICKUP = 2,
    ACT_LOOK = 3,
    ACT_NOTHING = 4,
    ACT_USE = 5
};

enum ConversationState : i32 {
    CONVERSATION_RUNNING = 0,
    CONVERSATION_WAIT_CLICK = 1,
    CONVERSATION_WAIT_ANSWER = 2,
    CONVERSATION_WAIT_TEXT = 3
};

enum CombatState : i32 { COMBAT_READY = 0, COMBAT_CHARGING = 1, COMBAT_STRIKING = 2 };

// The state of the game screen: the second-button press and the drag it may
// become, the item readied for a use, the sword's charge and strike, the
// cursor index and the mouse-walk zones, and the last pick along the mouse
// ray.
struct GameScreenState {
    static constexpr int ATTACK_ANIMATION_COUNT = 4;
    static constexpr int WALK_ZONE_COUNT = 9;

    float pressX = 0.0f;
    float pressY = 0.0f;
    bool dragging = false;
    bool secondButtonHeld = false;
    // The pick in pick was made by the current second-button press; a press
    // over the panels makes none, and a drag acts only on its own press.
    bool pressPicked = false;
    ZOLTObject* readiedObject = nullptr;
    CombatState combatState = COMBAT_READY;
    i32 attackType = 0;
    u8 charge = 0;
    bool struck = false;
    float chargeStartTime = 0.0f;
    u8 powerGem = 0;
    float strikeStartTime = 0.0f;
    u8 strikeFrame = 0;
    AttackAnimation attackAnimations[ATTACK_ANIMATION_COUNT]; // sword, axe, mace, fist
    i32 hoverZone = 0;
    Rect walkZones[WALK_ZONE_COUNT];
    PickQuery pick;
};

// The state of a talk: the machine and where it stands, the critter's head
// and name, the pages of the scrolls the player has seen, the answer menu on
// show and the answer being typed.
struct ConversationScreenState {
    ConversationState conversationState = CONVERSATION_RUNNING;
    UWDialogVM* dialogVM = nullptr;
    std::string npcHeadTexture;
    std::string npcNameText;
    TextBox* conversationScroll = nullptr; // owned
    Gui converseScreen;

    bool textUnacknowledged = false;
    // The page the scrolls show has been drawn since it came up: only then
    // may a click move on from it.
    bool pageDrawn = false;
    // Lines of the conversation scroll that have been on screen: the window
    // never moves past the first line not drawn yet, however much text comes
    // in between two frames.
    i32 conversationLinesShown = 0;
    // Lines of the menu in the message scroll that have been on screen, and
    // the line count after each answer's last line.
    i32 menuLinesShown = 0;
    Array<i32> answerLineEnds;
    Array<AnswerItem*>* answers = nullptr;

    std::string typedText;
    bool textEntryActive = false;
    bool allowLetters = false;
    bool allowDigits = false;
    bool textEntryDone = false;
};

// The automap's picture and the screen that shows it.
struct AutomapScreenState {
    u8* pixelBuffer = nullptr; // owned, FrontEnd::PIXEL_BUFFER_SIZE bytes
    Gui mapScreen;
};

// The cutscene playing and how it is shown and left.
struct CutsceneScreenState {
    CutscenePlayer* cutscenePlayer = nullptr;
    bool returnAtEnd = false;
    bool fullScreenCutscene = false;
    Gui cutScreen;
    Gui cutScreenWin;
};

class FrontEnd {
  public:
    static constexpr int VIDEO_WIDTH = 320;
    static constexpr int VIDEO_HEIGHT = 200;
    static constexpr int PIXEL_BUFFER_SIZE = VIDEO_WIDTH * VIDEO_HEIGHT * 4;

    // The first call builds the front end; the back-buffer size at that
    // moment fixes the 2-D scale.
    static FrontEnd* instance();
    // The front end when it has been built, else null; never builds it.
    static FrontEnd* built();

    // The input poll first (handlers may change the screen mode), then the
    // screen of the mode that holds after it.
    void update();
    // The screen of the mode that holds now.
    void render();

    // Every press and release of the first and second mouse button.
    void onFirstButton(bool pressed);
    void onSecondButton(bool pressed);
    // 1 to 9, or 0 for the key 0.
    void onNumberKey(int digit);
    // On the game screen only: the mode, or no mode when it is already set.
    void toggleActionMode(int mode);
    // Refuses (false, nothing changed) a second object while one is held;
    // null always empties the cursor.
    bool setHeldObject(ZOLTObject* object);
    // Into the message scroll, word-wrapped, in one of the UI_PALETTE colours.
    void addMessage(const std::string& text, Color colour);
    std::string npcHeadImage();
    std::string npcName();

    // The main screen with the panels and the message scroll.
    void renderMainGui();
    // The game screen's cursor: only in game mode with the pointer on screen.
    void renderCursor();

    // A cutscene (a ".cut" play list); startFrame and endFrame -1 for the
    // whole list, both n for a still of frame n. A list that cannot be played
    // leaves the screen as it was.
    void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd,
                       bool fullScreen);
    void updateCutscene();
    void renderCutscene();
    // A press of either button skips the cutscene or closes the still.
    void onCutsceneClick(bool pressed);

    // The automap: the game screen and the map swap; other screens ignore it.
    void toggleMap();
    void renderMap();
    // A first-button press over "closeButton" goes back to the game.
    void onMapClick(bool pressed);
    // The seen tiles of the current level, its doors and the player, into
    // pixelBuffer and on into videoTexture; without a level both keep what
    // they hold.
    void drawAutomap();

    // The game screen.
    void updateGame();
    void renderGame();
    void onFirstButtonGame(bool pressed);
    void onSecondButtonGame(bool pressed);
    void onNumberKeyGame(int digit);
    // The cursor index: a walk zone under the mouse, or 11 for the object
    // actions; 0 elsewhere and off the game screen.
    void updateHoverZone();
    float walkSpeedFromMouse();
    float turnSpeedFromMouse();
    // While the first button is held over a walk zone of the 3-D view.
    void mouseWalk();
    // Along the mouse ray into the current level: pick holds the result.
    void pickAt();
    // A 500-unit ray; a hit more than 350 units away on the ground is none.
    void pickForStrike();
    // On the last pick: 0 default (talk to a critter, use anything else),
    // 1 talk, 2 pick up, 3 look, 4 nothing, 5 use.
    // kind: one of the ActionKind values.
    void performAction(ActionKind kind);
    // A second-button press over the 3-D view.
    void actInView();
    // Where the mouse is: onto the inventory or onto a tile's floor; anywhere
    // else the object stays on the cursor.
    void dropHeldObject();
    void beginDrag();
    void endDrag();

    // The conversation screen. A critter without a readable conversation
    // file gives no conversation and no message.
    void startConversation(CritterObject* critter);
    // The machine's text, counted as unread until the player clicks.
    void addConversationText(const std::string& text, Color colour);
    // Takes the menu, which is freed with its items once it is answered.
    void showAnswers(Array<AnswerItem*>* menu);
    void beginTextInput();
    // Every pressed key while a typed answer is being entered.
    void onTextInput(InputEvent* event);
    // Digits 1 up to the number of answers shown choose; any other is ignored,
    // and so is every digit while the critter's text has a page left unread,
    // and an answer whose line has not been on screen yet.
    void selectAnswer(int digit);
    void updateConversation();
    void renderConversation();
    void renderConversationBox();
    // A press turns the page shown (the release of the same click does
    // nothing); once the last page has been on screen, a press ends the talk.
    // While a menu or a typed question waits, a press turns the critter's
    // text first, then the menu's pages, and from the menu's last page back
    // to its first.
    void onConversationClick(bool pressed);
    // Steps of the machine in one frame, and its work (a step and its log
    // line are two of it, a built-in that walks a long list much more); a
    // longer computation goes on in the next frame, so no frame stalls on it.
    static constexpr int CONVERSATION_STEPS_PER_FRAME = 20000;
    static constexpr i64 CONVERSATION_WORK_PER_FRAME = 50000;

    // The render state of every 2-D screen: no depth, no lighting, alpha
    // blending, point filtering.
    static void set2DRenderState();

    static constexpr int CURSOR_COUNT = 15;
    static constexpr int WALK_ZONE_COUNT = GameScreenState::WALK_ZONE_COUNT;
    static constexpr int ATTACK_ANIMATION_COUNT = GameScreenState::ATTACK_ANIMATION_COUNT;

    // What every screen shares: the scale, the screen and action modes, the
    // object on the cursor, the video textures, the message scroll, the main
    // screen and the cursor images.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    FrontEndMode mode = MODE_GAME;
    ActionMode actionMode = ACTION_NONE;
    ZOLTObject* heldObject = nullptr;
    GfxTexture* videoTexture = nullptr;  // the driver's
    GfxTexture* systemTexture = nullptr; // the driver's
    TextBox* messageScroll = nullptr;    // owned
    Gui mainScreen;
    Sprite* cursors[CURSOR_COUNT] = {}; // owned

    // What only the game screen works on: the press and the drag, combat,
    // the cursor index, the walk zones and the pick.
    GameScreenState game;
    // What only the conversation screen works on: the machine, the pages
    // seen, the menu and the typed answer.
    ConversationScreenState conversation;
    // What only the automap screen works on.
    AutomapScreenState automap;
    // What only the cutscene screen works on.
    CutsceneScreenState cutscene;

  private:
    // One screen's share of the hub's per-frame and input operations.
    struct ScreenHandlers {
        void (FrontEnd::*update)();
        void (FrontEnd::*render)();
        void (FrontEnd::*firstButton)(bool pressed);
        void (FrontEnd::*secondButton)(bool pressed);
        void (FrontEnd::*numberKey)(int digit);
    };
    static constexpr int SCREEN_COUNT = 4;
    static const ScreenHandlers SCREENS[SCREEN_COUNT];
    // The handlers of the screen of the current mode; null for a mode no
    // screen owns.
    const ScreenHandlers* screen() const;

    FrontEnd();
    ~FrontEnd() = default;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;
    void construct();
    void pickAlong(float length);
    void freeAnswers();
    void endConversation();
    void holdUnreadConversation();
    bool answerShown(int digit) const;
};
