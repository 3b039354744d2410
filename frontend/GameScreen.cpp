// The game screen: its update and drawing, the mouse buttons and number keys,
// the cursor and the hover zones, mouse walking, picking along the mouse ray,
// the actions on what was picked, dropping and dragging, and combat.
#include "frontend/FrontEnd.h"

#include <cmath>

#include "core/Config.h"
#include "core/MathUtils.h"
#include "core/Matrix.h"
#include "core/Vector3.h"
#include "frontend/PanelSet.h"
#include "frontend/TextBox.h"
#include "graphics/GfxDriver.h"
#include "objects/CritterObject.h"
#include "objects/ZOLTObject.h"
#include "overlay/Sprite.h"
#include "shell/ButtonCode.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"

// Advances combat first, then the start of a drag, then the player, mouse walking and the world.
// Combat times come from stored start times and not from a count of frames, so a slow frame skips
// steps but does not stretch a charge or a strike.
void FrontEnd::updateGame() {
    const float now = globalConfig->time;
    if (actionMode == ACTION_COMBAT) {
        if (game.combatState == COMBAT_CHARGING) {
            // In int: a charge held for long must not overflow the u8 fields.
            const float steps = (now - game.chargeStartTime) * 9.0f;
            // Nine steps a second: a charge held for half a second gives 4.5, cut to 4. The
            // negated test also sends a NaN to 0, which a plain comparison would let through to
            // the conversion.
            const int n = !(steps > 0.0f) ? 0 : steps > 1000000.0f ? 1000000 : static_cast<int>(steps);
            // The charge stops at 13, while the gem goes on through 10 to 13 for as long as the
            // button is held: step 14 shows 11, step 16 shows 13 and step 17 shows 10 again.
            game.charge = static_cast<u8>(n < 13 ? n : 13);
            game.powerGem = static_cast<u8>(n <= 13 ? n : 10 + (n - 13) % 4);
        } else if (game.combatState == COMBAT_STRIKING) {
            // Clamped before the conversion: a strike left pending outside
            // combat mode for long would not fit the frame's u8.
            const float frames = (now - game.strikeStartTime) * 6.9999995f;
            const int frame = !(frames > 0.0f) ? 0 : frames > 255.0f ? 255 : static_cast<int>(frames);
            game.strikeFrame = static_cast<u8>(frame);
            // The blow lands once, from frame 1 on, about a seventh of a second after the release.
            // The test is "at least 1" because a slow frame may skip frame 1, and struck keeps the
            // later frames from hitting again.
            if (frame >= 1 && !game.struck) {
                game.struck = true;
                pickForStrike();
                if (game.pick.hasHit && game.pick.hitKind == PICK_HIT_OBJECT && game.pick.hitObject)
                    game.pick.hitObject->hit(2);
            }
            // Frame 5 ends the strike after about 0.7 seconds. This comes after the hit test, so
            // an update that jumps from frame 0 past 4 still lands its blow before the state is
            // reset.
            if (frame > 4) {
                game.combatState = COMBAT_READY;
                game.charge = 0;
                game.powerGem = 0;
                game.strikeFrame = 0;
            }
        }
    }

    // A press whose release went to another screen (the click started a
    // conversation or a cutscene) leaves no button held: no drag without it.
    if (game.secondButtonHeld && !game.dragging && actionMode != ACTION_COMBAT && globalInputDriver &&
        globalInputDriver->isDown(MOUSE_BUTTON_RIGHT)) {
        float mouseX = 0.0f, mouseY = 0.0f;
        mousePosition(mouseX, mouseY);
        const float dx = mouseX - game.pressX;
        const float dy = mouseY - game.pressY;
        // The pointer must move more than 20 units from the press before it counts as a drag; a
        // move of 12 by 16 is exactly 20 and does not.
        if (std::sqrt(dx * dx + dy * dy) > 20.0f) {
            // Set whether or not beginDrag finds something to take, so beginDrag runs at most once
            // for each press.
            game.dragging = true;
            beginDrag();
        }
    }

    Player::instance()->update();
    // What mouse walking writes here comes after the player's update, so that update can see it no
    // sooner than its next call.
    if (globalConfig->gameMode)
        mouseWalk();
    World::instance()->update();
}

// Draws from back to front: the world, the weapon, the panels, then the cursor. With the GUI
// switched off it stops after the world, and the hover zone is then not refreshed either, since
// renderCursor does that.
void FrontEnd::renderGame() {
    World::instance()->render();
    if (!globalConfig->showGui)
        return;
    if (actionMode == ACTION_COMBAT) {
        globalGfxDriver->samplerStages[0].tileU = false;
        globalGfxDriver->samplerStages[0].tileV = false;
        globalGfxDriver->dirty = true;
        // Only the sword is drawn; the other sets are loaded for the weapons
        // to come.
        AttackAnimation& sword = game.attackAnimations[0];
        if (game.combatState == COMBAT_READY)
            sword.drawReadyFrame();
        else if (game.combatState == COMBAT_CHARGING)
            sword.drawChargeFrame(game.charge < 3 ? game.charge : 3, game.attackType);
        else
            sword.drawStrikeFrame(game.strikeFrame, game.attackType);
    }
    renderMainGui();
    renderCursor();
}

// Handles the first button on the game screen. A release clears all movement flags, those set by
// held keys included, because mouse walking and the keyboard share them.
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
        // In use mode a click in the panel chooses the item to use on something else. The result
        // replaces the former choice even when it is null, which leaves nothing readied.
        if (actionMode == ACTION_USE)
            game.readiedObject = PanelSet::instance()->itemUnderMouse();
        else
            PanelSet::instance()->onFirstButtonIfInventory(true);
    }
}

// A press picks and acts at once, and in combat begins a charge; updateGame may then turn the held
// button into a drag, and the release ends the drag or lets the strike go. The press position and
// the pick are kept in game between these steps.
void FrontEnd::onSecondButtonGame(bool pressed) {
    if (pressed) {
        float mouseX = 0.0f, mouseY = 0.0f;
        mousePosition(mouseX, mouseY);
        game.pressX = mouseX;
        game.pressY = mouseY;
        game.secondButtonHeld = true;
        game.dragging = false;
        game.pressPicked = false;
        // Forgets the hit of an earlier press. A press outside the view makes no new pick, and a
        // drag or release after it must not act on the old object.
        game.pick.hasHit = false;
        const std::string element = mainScreen.elementNameUnderMouse();
        if (element == "panel") {
            if (actionMode == ACTION_USE)
                game.readiedObject = PanelSet::instance()->itemUnderMouse();
            else
                PanelSet::instance()->onSecondButtonIfInventory(true);
        } else if (element == "3dview") {
            actInView();
            // A charge starts only from the ready state, so a press during a strike does not cut
            // it short. The call above does no action in combat mode beyond dropping a held
            // object.
            if (actionMode == ACTION_COMBAT && game.combatState == COMBAT_READY) {
                game.charge = 0;
                game.powerGem = 0;
                game.combatState = COMBAT_CHARGING;
                game.chargeStartTime = globalConfig->time;
                // Tested in this order, so the later band wins on a shared
                // bound; outside all three the last type stays.
                if (game.pressY >= 33.0f * scaleY && game.pressY <= 100.0f * scaleY)
                    game.attackType = 1;
                // With scaleY at 2 the three bands are 66 to 200, 200 to 400 and 400 to 530. A
                // press at 200 passes the first test and this one, and so ends as type 0.
                if (game.pressY >= 100.0f * scaleY && game.pressY <= 200.0f * scaleY)
                    game.attackType = 0;
                if (game.pressY >= 200.0f * scaleY && game.pressY <= 265.0f * scaleY)
                    game.attackType = 2;
            }
        }
        return;
    }
    // Must come before the flags below are reset for the next press. A release without a drag does
    // nothing further to the picked object: the press has already acted on it.
    if (game.dragging)
        endDrag();
    game.secondButtonHeld = false;
    game.dragging = false;
    // The panels remember the item pressed until this release; without it a
    // later drag would take an item pressed long ago.
    PanelSet::instance()->onSecondButtonIfInventory(false);
    // Only a running charge becomes a strike; a release after a press that began no charge leaves
    // the state alone. The frame and struck are reset so that the new strike can hit once.
    if (actionMode == ACTION_COMBAT && game.combatState == COMBAT_CHARGING) {
        game.combatState = COMBAT_STRIKING;
        game.strikeFrame = 0;
        game.struck = false;
        game.strikeStartTime = globalConfig->time;
    }
    Player::instance()->activateCamera();
}

// Keys 1 and 3 move the view pitch one step down or up in number, and 2 sets it back to step 0;
// the other digits do nothing here.
void FrontEnd::onNumberKeyGame(int digit) {
    Player* player = Player::instance();
    if (digit == 1)
        player->changePitchStep(-1);
    else if (digit == 2)
        player->pitchStep = 0;
    else if (digit == 3)
        player->changePitchStep(1);
}

// Draws the pointer, and on the way works out the hover zone that mouseWalk and the two speed
// functions read. When it returns early, they go on with the zone of the last drawing.
void FrontEnd::renderCursor() {
    if (!globalConfig->gameMode || MouseControl::getCurrentModeType() != MOUSE_MODE_CURSOR)
        return;
    set2DRenderState();
    globalGfxDriver->samplerStages[0].tileU = false;
    globalGfxDriver->samplerStages[0].tileV = false;
    globalGfxDriver->dirty = true;
    // Must run before the zone is used as an index into cursors below.
    updateHoverZone();
    // In ACTION_USE the readied item stands in for the cursor, and an object
    // on the cursor is not shown.
    ZOLTObject* shown = actionMode == ACTION_USE ? game.readiedObject : heldObject;
    // An object without an icon draws nothing at all: the zone cursor appears only when there is
    // no object to show.
    if (shown && shown->icon)
        shown->icon->drawAtMouse(true);
    else if (!shown)
        cursors[game.hoverZone]->drawAtMouse(false);
}

// Finds the number that serves both as cursor index and as walking direction, with 0 when no zone
// holds the pointer.
void FrontEnd::updateHoverZone() {
    game.hoverZone = 0;
    if (mode != MODE_GAME)
        return;
    if (actionMode == ACTION_PICKUP || actionMode == ACTION_LOOK || actionMode == ACTION_USE) {
        // Zone 11 lies outside the 1 to 8 that mouseWalk accepts, so the player cannot walk by
        // mouse in these three modes.
        game.hoverZone = 11;
        return;
    }
    float x = 0.0f, y = 0.0f;
    mousePosition(x, y);
    // The first zone that contains the pointer wins, so the order of walkZones decides where zones
    // overlap.
    for (int i = 0; i < WALK_ZONE_COUNT; ++i) {
        if (game.walkZones[i].contains(x, y)) {
            game.hoverZone = i;
            return;
        }
    }
}

// Gives a faster walk the higher the pointer stands: at 136 * scaleY the result is 45 / 90 = 0.5,
// and from 91 * scaleY upwards it is 1. Walking back, zone 2, has one fixed speed.
float FrontEnd::walkSpeedFromMouse() {
    if (game.hoverZone == 2)
        return 0.5f;
    float x = 0.0f, y = 0.0f;
    mousePosition(x, y);
    // Outside this strip the speed is 0, which the clamp below would otherwise raise to 0.4.
    if (y < 36.0f * scaleY || y > 181.0f * scaleY)
        return 0.0f;
    return clamp(0.4f, 1.0f, (181.0f * scaleY - y) / (90.0f * scaleY));
}

// Turns faster the further the pointer is from the middle, measured leftwards from 218 in the
// left-turning zones and rightwards from 332 in the others. At 128 * scaleX in zone 5 the result
// is 90 / 120 = 0.75; less than 0.6 is raised to 0.6.
float FrontEnd::turnSpeedFromMouse() {
    float x = 0.0f, y = 0.0f;
    mousePosition(x, y);
    const float d = game.hoverZone == 5 || game.hoverZone == 7 ? 218.0f * scaleX - x : x - 332.0f * scaleX;
    return clamp(0.6f, 1.0f, d / (120.0f * scaleX));
}

// Walks while the first button is held over a walking zone, by setting the same flags as the
// movement keys. Outside those zones it leaves flags and speeds untouched, so the keyboard keeps
// control.
void FrontEnd::mouseWalk() {
    if (!globalInputDriver || !globalInputDriver->isDown(MOUSE_BUTTON_LEFT) || game.hoverZone < 1 ||
        game.hoverZone > 8)
        return;
    Player* player = Player::instance();
    // These factors stay after the button is let go; the movement key handlers put them back to 1
    // at the next key event on the game screen.
    player->speedFactor = walkSpeedFromMouse();
    player->turnFactor = turnSpeedFromMouse();
    // Cleared on every call so that moving from one zone to another drops the former direction. It
    // also overrides movement keys held at the same time.
    movementKeys.clearAll();
    bool* f = movementKeys.flags;
    switch (game.hoverZone) {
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

void FrontEnd::pickAt() {
    pickAlong(10000.0f);
}

// Picks the target of a blow. The ray is limited to 500 from the eye, but reach is measured on the
// ground from the player's feet, so height does not count: 210 by 280 away is exactly 350 and
// still hits.
void FrontEnd::pickForStrike() {
    pickAlong(500.0f);
    if (!game.pick.hasHit)
        return;
    // The hit point in world space, whatever space an object recorded it in.
    const Vector3 at = game.pick.start + game.pick.dir * game.pick.hitDistance;
    const Vector3 feet = Player::instance()->feet;
    const float dx = at.x - feet.x;
    const float dz = at.z - feet.z;
    if (std::sqrt(dx * dx + dz * dz) > 350.0f)
        game.pick.hasHit = false;
}

// Builds the ray in view space, from the eye at the origin through the pointer, then carries it
// into world space and lets the world fill in the nearest details of the hit. Without an input
// driver the ray runs straight along z.
void FrontEnd::pickAlong(float length) {
    Vector3 d(0.0f, 0.0f, 1.0f);
    if (globalInputDriver)
        globalInputDriver->getPickRay(&d, &globalGfxDriver->projectionMatrix);
    Ray ray;
    ray.start = Vector3(0.0f, 0.0f, 0.0f);
    ray.end = d * length;
    ray.update();
    // Assigns only the Ray part of the pick; the hit fields are reset one by one below.
    static_cast<Ray&>(game.pick) = ray;
    game.pick.transform(globalGfxDriver->viewMatrix.inverse());
    // hitKind and surface keep their values; they mean something only with
    // a hit, and every hit sets them.
    game.pick.clearHit();
    // Reset so that nothing of an earlier hit is read with the new one; a material of -1, for
    // example, means none when looking at a surface.
    game.pick.hitObject = nullptr;
    game.pick.material = -1;
    game.pick.tileX = game.pick.tileY = game.pick.subX = game.pick.z = game.pick.subY = -1;
    World::instance()->pick(game.pick);
}

// Acts on the result of the last pick and makes none itself, so the caller must have picked first.
// Without a hit it does nothing and shows no message.
void FrontEnd::performAction(ActionKind kind) {
    if (!game.pick.hasHit)
        return;
    const bool objectHit = game.pick.hitKind == PICK_HIT_OBJECT && game.pick.hitObject;
    // Null for a hit on a tile, which the cases below use to tell tiles from objects.
    ZOLTObject* object = objectHit ? game.pick.hitObject : nullptr;
    switch (kind) {
    case ACT_DEFAULT:
        if (object)
            performAction(object->type == OBJECT_CRITTER ? ACT_TALK : ACT_USE);
        break;
    case ACT_TALK:
        // The type test is what makes the cast to CritterObject valid.
        if (object && object->type == OBJECT_CRITTER) {
            startConversation(static_cast<CritterObject*>(object));
        } else {
            addMessage("You cannot talk to that!", UI_PALETTE[UI_INK]);
        }
        break;
    case ACT_PICKUP:
        // The object leaves the world only once setHeldObject has accepted it; in the other order
        // a refused object would be in neither place.
        if (object && object->pickable && setHeldObject(object))
            World::instance()->removeObject(object);
        break;
    case ACT_LOOK:
        if (object) {
            object->look();
        } else if (game.pick.hitKind == PICK_HIT_TILE) {
            std::string text;
            if (game.pick.surface == MESH_PIECE_CEILING) {
                text = "You see the ceiling.";
            } else if (game.pick.material != -1) {
                // An index from the level file outside the material list
                // reads as no material.
                if (AnimatedTexture* material = World::instance()->getMaterial(game.pick.material))
                    text = "You see " + material->description + ".";
            }
            messageScroll->addText(text, UI_PALETTE[UI_INK]);
        }
        break;
    case ACT_USE:
        if (!object)
            break;
        // The item stays readied when the target refuses it, so the player can try it on something
        // else without choosing it again.
        if (game.readiedObject) {
            if (object->useWith(game.readiedObject))
                game.readiedObject = nullptr;
            else
                addMessage("You cannot use that here.", UI_PALETTE[UI_INK]);
        } else {
            object->use();
        }
        break;
    default:
        break;
    }
}

// Handles a press in the view. A held object is dropped in place of any action, and pressPicked
// then stays false, so a drag that follows can neither pick up nor use anything.
void FrontEnd::actInView() {
    if (heldObject) {
        dropHeldObject();
        return;
    }
    pickAt();
    game.pressPicked = true;
    // Indexed by action mode: 1 talks, 2 picks up, 3 looks and 5 uses, while 4, combat, does
    // nothing since its press begins a charge. Mode 0 and values out of range look.
    static const ActionKind KIND_BY_MODE[6] = {ACT_LOOK, ACT_TALK,    ACT_PICKUP,
                                               ACT_LOOK, ACT_NOTHING, ACT_USE};
    performAction(KIND_BY_MODE[actionMode >= 0 && actionMode <= 5 ? actionMode : 0]);
}

// Puts the held object into the open inventory panel or on a floor in the view. Anywhere else, or
// when the panel refuses it, it stays on the cursor, so an object is not lost by a bad drop.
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
        // Only a floor takes the object: a hit on a ceiling, or on another object, leaves it held.
        if (game.pick.hasHit && game.pick.hitKind == PICK_HIT_TILE && game.pick.surface == MESH_PIECE_FLOOR) {
            // The position is set before the world takes the object, as dropToLevel does for a
            // critter's items.
            heldObject->setPosition(game.pick.tileX, game.pick.tileY, game.pick.subX, game.pick.z,
                                    game.pick.subY);
            World::instance()->addObject(heldObject);
            heldObject = nullptr;
        }
    }
}

// Takes up what the press hit, not what is under the pointer now. In the view this needs action
// mode 0, where the press itself has only looked at the object.
void FrontEnd::beginDrag() {
    const std::string element = mainScreen.elementNameUnderMouse();
    if (element == "panel")
        PanelSet::instance()->beginDrag();
    else if (element == "3dview" && actionMode == ACTION_NONE && game.pressPicked && game.pick.hasHit &&
             game.pick.hitKind == PICK_HIT_OBJECT)
        performAction(ACT_PICKUP);
}

// Drops what the drag carries. If nothing is held, the object picked at the press gets its default
// action: a critter is talked to, another object used.
void FrontEnd::endDrag() {
    if (heldObject)
        dropHeldObject();
    else if (game.pressPicked)
        performAction(ACT_DEFAULT);
}
