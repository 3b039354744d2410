// The game's own host of the conversation machine: forwards to the Player,
// the World, the critter talked to and its doors, and (once it exists) the
// front end's conversation screen.
#pragma once

#include "conversation/ConversationHost.h"

class GameConversationHost : public ConversationHost {
  public:
    // The one instance, made on first use and never destroyed.
    static GameConversationHost& instance();

    void addConversationText(const std::string& text, const Color& colour) override;
    void addMessage(const std::string& text, const Color& colour) override;
    void showAnswers(Array<AnswerItem*>* menu) override;
    void beginTextInput() override;
    Color inkColour() override;
    Color whiteColour() override;

    std::string playerName() override;
    u8 questFlag(int number) override;
    void setQuestFlag(int number, u8 value) override;
    bool addToBackpack(ZOLTObject* item) override;

    i32 currentLevel() override;
    // Coordinates that no tile of a level can have find no door.
    ZOLTObject* findDoorAt(int tileX, int tileY) override;
    void openDoor(ZOLTObject* door) override;
    void closeDoor(ZOLTObject* door) override;
    void dropToLevel(CritterObject* npc, ZOLTObject* item) override;

    std::string npcName(CritterObject* npc) override;
    NpcValues npcValues(CritterObject* npc) override;
    int npcVariableCount(CritterObject* npc) override;
    u16 npcVariable(CritterObject* npc, int index) override;
    void setNpcVariable(CritterObject* npc, int index, u16 value) override;
    void setNpcTalkedTo(CritterObject* npc) override;
    ZOLTObject* npcItemById(CritterObject* npc, u32 itemId) override;
    ZOLTObject* npcItemByType(CritterObject* npc, i32 type) override;
    void removeNpcItem(CritterObject* npc, ZOLTObject* item) override;
    void clearParent(ZOLTObject* item) override;

    int randomNumber() override;
};
