#include "conversation/GameConversationHost.h"

#include <cstdlib>

#include "conversation/AnswerItem.h"
#include "world/Player.h"
#include "world/World.h"

// Calls marked SEAM wait for their subsystem: the front end (the
// conversation screen) and the critter class. Until they exist such a call
// does nothing and reports nothing found; none of them invents a result.

GameConversationHost& GameConversationHost::instance() {
    static GameConversationHost* host = new GameConversationHost();
    return *host;
}

void GameConversationHost::addConversationText(const std::string& text, const Color& colour) {
    // SEAM: FrontEnd::instance()->addConversationText(text, colour).
}

void GameConversationHost::addMessage(const std::string& text, const Color& colour) {
    // SEAM: FrontEnd::instance()->addMessage(text, colour).
}

void GameConversationHost::showAnswers(Array<AnswerItem*>* menu) {
    // SEAM: FrontEnd::instance()->showAnswers(menu), which keeps the list.
    // Until then nobody takes it, so it is freed here.
    for (int i = 0; i < menu->count; ++i)
        delete (*menu)[i];
    delete menu;
}

void GameConversationHost::beginTextInput() {
    // SEAM: FrontEnd::instance()->beginTextInput().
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

void GameConversationHost::openDoor(ZOLTObject* door) {
    // SEAM: static_cast<DoorObject*>(door)->open().
}

void GameConversationHost::closeDoor(ZOLTObject* door) {
    // SEAM: static_cast<DoorObject*>(door)->close().
}

void GameConversationHost::dropToLevel(CritterObject* npc, ZOLTObject* item) {
    // SEAM: before this, item->setPosition(npc->tileX, npc->tileY, npc->subX,
    // npc->z, npc->subY), so that the item lands where the critter stands
    // (as CritterObject::dropInventory places it), not at its stale position
    // inside the critter's inventory.
    World::instance()->addObject(item);
}

std::string GameConversationHost::npcName(CritterObject* npc) {
    // SEAM: npc->npcName().
    return std::string();
}

NpcValues GameConversationHost::npcValues(CritterObject* npc) {
    // SEAM: npc->hp, npc->attitude, npc->whoAmI, npc->homeX, npc->homeY,
    // npc->talkedTo.
    return NpcValues();
}

int GameConversationHost::npcVariableCount(CritterObject* npc) {
    // SEAM: the count of npc->privateVariables.
    return 0;
}

u16 GameConversationHost::npcVariable(CritterObject* npc, int index) {
    // SEAM: npc->privateVariables[index].
    return 0;
}

void GameConversationHost::setNpcVariable(CritterObject* npc, int index, u16 value) {
    // SEAM: npc->privateVariables[index] = value.
}

void GameConversationHost::setNpcTalkedTo(CritterObject* npc) {
    // SEAM: npc->talkedTo = 1.
}

ZOLTObject* GameConversationHost::npcItemById(CritterObject* npc, u32 itemId) {
    // SEAM: npc->findItemById(itemId).
    return nullptr;
}

ZOLTObject* GameConversationHost::npcItemByType(CritterObject* npc, i32 type) {
    // SEAM: npc->findItemByType(type).
    return nullptr;
}

void GameConversationHost::removeNpcItem(CritterObject* npc, ZOLTObject* item) {
    // SEAM: npc->removeChild(item).
}

int GameConversationHost::randomNumber() {
    return std::rand();
}
