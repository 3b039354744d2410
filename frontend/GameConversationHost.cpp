#include "frontend/GameConversationHost.h"

#include <cstdlib>

#include "conversation/AnswerItem.h"
#include "frontend/FrontEnd.h"
#include "frontend/UiPalette.h"
#include "objects/CritterObject.h"
#include "objects/DoorObject.h"
#include "world/Player.h"
#include "world/World.h"

// The screen calls go to the front end only when it has been built: a
// machine run without the game (tests, tools) must not build one, and its
// text then goes nowhere.

GameConversationHost& GameConversationHost::instance() {
    static GameConversationHost* host = new GameConversationHost();
    return *host;
}

void GameConversationHost::addConversationText(const std::string& text, const Color& colour) {
    if (FrontEnd* frontEnd = FrontEnd::built())
        frontEnd->addConversationText(text, colour);
}

void GameConversationHost::addMessage(const std::string& text, const Color& colour) {
    if (FrontEnd* frontEnd = FrontEnd::built())
        frontEnd->addMessage(text, colour);
}

void GameConversationHost::showAnswers(Array<AnswerItem*>* menu) {
    if (FrontEnd* frontEnd = FrontEnd::built()) {
        frontEnd->showAnswers(menu);
        return;
    }
    // Nobody takes the list, so it is freed here.
    freeAnswerMenu(menu);
}

Color GameConversationHost::inkColour() {
    return UI_PALETTE[UI_INK];
}

Color GameConversationHost::whiteColour() {
    return UI_PALETTE[UI_WHITE];
}

void GameConversationHost::beginTextInput() {
    if (FrontEnd* frontEnd = FrontEnd::built())
        frontEnd->beginTextInput();
}

std::string GameConversationHost::playerName() {
    return Player::instance()->name();
}

u8 GameConversationHost::questFlag(int number) {
    return Player::instance()->questFlag(number);
}

void GameConversationHost::setQuestFlag(int number, u8 value) {
    Player::instance()->setQuestFlag(number, value);
}

bool GameConversationHost::addToBackpack(ZOLTObject* item) {
    return Player::instance()->addToBackpack(item);
}

i32 GameConversationHost::currentLevel() {
    return World::instance()->currentLevel;
}

ZOLTObject* GameConversationHost::findDoorAt(int tileX, int tileY) {
    // The world takes 8-bit coordinates; a larger number must not wrap onto
    // a door at another tile.
    if (tileX < 0 || tileX > 255 || tileY < 0 || tileY > 255)
        return nullptr;
    return World::instance()->findDoorAt(u8(tileX), u8(tileY));
}

// The world finds doors by their object type, so the object is a door.
void GameConversationHost::openDoor(ZOLTObject* door) {
    static_cast<DoorObject*>(door)->open();
}

void GameConversationHost::closeDoor(ZOLTObject* door) {
    static_cast<DoorObject*>(door)->close();
}

void GameConversationHost::dropToLevel(CritterObject* npc, ZOLTObject* item) {
    // Where the critter stands, as its dropped inventory lands; the position
    // the item had inside the inventory means nothing in the level.
    if (npc)
        item->setPosition(npc->tileX, npc->tileY, npc->subX, npc->z, npc->subY);
    World::instance()->addObject(item);
}

// A machine may run without a critter (tests, tools): it then has no name,
// no values, no variables and no inventory.
std::string GameConversationHost::npcName(CritterObject* npc) {
    return npc ? npc->npcName() : std::string();
}

NpcValues GameConversationHost::npcValues(CritterObject* npc) {
    NpcValues values;
    if (npc) {
        values.hp = npc->hp;
        values.attitude = npc->attitude;
        values.whoAmI = npc->whoAmI;
        values.homeX = npc->homeX;
        values.homeY = npc->homeY;
        values.talkedTo = npc->talkedTo;
    }
    return values;
}

int GameConversationHost::npcVariableCount(CritterObject* npc) {
    return npc ? npc->privateVariables.count : 0;
}

u16 GameConversationHost::npcVariable(CritterObject* npc, int index) {
    if (!npc || index < 0 || index >= npc->privateVariables.count)
        return 0;
    return npc->privateVariables[index];
}

void GameConversationHost::setNpcVariable(CritterObject* npc, int index, u16 value) {
    if (npc && index >= 0 && index < npc->privateVariables.count)
        npc->privateVariables[index] = value;
}

void GameConversationHost::setNpcTalkedTo(CritterObject* npc) {
    if (npc)
        npc->talkedTo = true;
}

ZOLTObject* GameConversationHost::npcItemById(CritterObject* npc, u32 itemId) {
    return npc ? npc->findItemById(itemId) : nullptr;
}

ZOLTObject* GameConversationHost::npcItemByType(CritterObject* npc, i32 type) {
    return npc ? npc->findItemByType(type) : nullptr;
}

void GameConversationHost::removeNpcItem(CritterObject* npc, ZOLTObject* item) {
    if (npc)
        npc->removeChild(item);
}

void GameConversationHost::clearParent(ZOLTObject* item) {
    item->parent = nullptr;
}

int GameConversationHost::randomNumber() {
    return std::rand();
}
