// Everything the conversation machine may do to the game goes through this
// one interface: the front end's scrolls, menus, text entry and colours, the player's
// record, the current level, the critter being talked to and the C runtime's
// random numbers. The game's own host forwards to the real subsystems; tests
// hand the machine a recording one.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Types.h"

struct AnswerItem;
class CritterObject;
class ZOLTObject;

// The critter's fields that conversations import as game values.
struct NpcValues {
    i16 hp = 0;
    u8 attitude = 0;
    i32 whoAmI = 0;
    u8 homeX = 0;
    u8 homeY = 0;
    u8 talkedTo = 0;
};

class ConversationHost {
  public:
    virtual ~ConversationHost() = default;

    // Front end.
    virtual void addConversationText(const std::string& text, const Color& colour) = 0;
    virtual void addMessage(const std::string& text, const Color& colour) = 0;
    // Takes the list and its items; the chosen value comes back through the
    // machine's result register.
    virtual void showAnswers(Array<AnswerItem*>* menu) = 0;
    // The typed text comes back through UWDialogVM::addString.
    virtual void beginTextInput() = 0;
    // The front end's palette: what the critter says is ink, trace lines are
    // white.
    virtual Color inkColour() = 0;
    virtual Color whiteColour() = 0;

    // Player. Flag numbers come unchecked from conversation code.
    virtual std::string playerName() = 0;
    virtual u8 questFlag(int number) = 0;
    virtual void setQuestFlag(int number, u8 value) = 0;
    virtual bool addToBackpack(ZOLTObject* item) = 0;

    // World: the current level.
    virtual i32 currentLevel() = 0;
    // Null when no door lies directly in the level at that tile.
    virtual ZOLTObject* findDoorAt(int tileX, int tileY) = 0;
    virtual void openDoor(ZOLTObject* door) = 0;
    virtual void closeDoor(ZOLTObject* door) = 0;
    // Puts an item taken from the critter into the current level, where the
    // critter stands.
    virtual void dropToLevel(CritterObject* npc, ZOLTObject* item) = 0;

    // The critter talked to.
    virtual std::string npcName(CritterObject* npc) = 0;
    virtual NpcValues npcValues(CritterObject* npc) = 0;
    // The count as stored (signed 16 bits); none when 0 or less.
    virtual int npcVariableCount(CritterObject* npc) = 0;
    virtual u16 npcVariable(CritterObject* npc, int index) = 0;
    virtual void setNpcVariable(CritterObject* npc, int index, u16 value) = 0;
    virtual void setNpcTalkedTo(CritterObject* npc) = 0;
    // Direct inventory only; null when the critter holds no such item.
    virtual ZOLTObject* npcItemById(CritterObject* npc, u32 itemId) = 0;
    virtual ZOLTObject* npcItemByType(CritterObject* npc, i32 type) = 0;
    // Takes the item out of the critter's lists (its parent is left alone).
    virtual void removeNpcItem(CritterObject* npc, ZOLTObject* item) = 0;
    // The item taken belongs to nothing until it is put somewhere.
    virtual void clearParent(ZOLTObject* item) = 0;

    // rand() of the C runtime, seeded at start-up.
    virtual int randomNumber() = 0;
};
