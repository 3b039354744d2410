// The conversation machine on arbitrary bytes: the code-file loader, then
// stepping with a bound, a player who always picks the first answer and
// types the same text, and the write-back at the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "conversation/AnswerItem.h"
#include "conversation/ConversationHost.h"
#include "conversation/UWDialogVM.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "objects/ZOLTObject.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const int STEP_BOUND = 3000;

class Thing : public ZOLTObject {
  public:
    Thing(i32 t, u32 id) {
        type = t;
        itemId = id;
    }
};

// Answers like a player would, so that menus and questions run on.
class FuzzHost : public ConversationHost {
  public:
    void addConversationText(const std::string& text, const Color&) override { shown += text.size(); }
    void addMessage(const std::string& text, const Color&) override { shown += text.size(); }
    void showAnswers(Array<AnswerItem*>* menu) override {
        if (menu->count > 0)
            vm->resultRegister = (*menu)[0]->value;
        for (int i = 0; i < menu->count; ++i)
            delete (*menu)[i];
        delete menu;
    }
    void beginTextInput() override { vm->resultRegister = vm->addString("yes"); }
    Color inkColour() override { return Color(); }
    Color whiteColour() override { return Color(); }
    std::string playerName() override { return "Avatar"; }
    u8 questFlag(int number) override { return flags[number & 0xFF]; }
    void setQuestFlag(int number, u8 value) override { flags[number & 0xFF] = value; }
    bool addToBackpack(ZOLTObject*) override { return (++moves & 1) != 0; }
    i32 currentLevel() override { return 1; }
    ZOLTObject* findDoorAt(int x, int y) override { return x == 3 && y == 5 ? &door : nullptr; }
    void openDoor(ZOLTObject*) override {}
    void closeDoor(ZOLTObject*) override {}
    void dropToLevel(CritterObject*, ZOLTObject*) override {}
    std::string npcName(CritterObject*) override { return "Bragit"; }
    NpcValues npcValues(CritterObject*) override { return NpcValues(); }
    int npcVariableCount(CritterObject*) override { return 4; }
    u16 npcVariable(CritterObject*, int index) override { return variables[index]; }
    void setNpcVariable(CritterObject*, int index, u16 value) override {
        if (index < 0 || index >= 4)
            std::abort();
        variables[index] = value;
    }
    void setNpcTalkedTo(CritterObject*) override {}
    ZOLTObject* npcItemById(CritterObject*, u32 id) override { return id == item.itemId ? &item : nullptr; }
    ZOLTObject* npcItemByType(CritterObject*, i32 type) override {
        return type == item.type ? &item : nullptr;
    }
    void removeNpcItem(CritterObject*, ZOLTObject*) override {}
    void clearParent(ZOLTObject* item) override { item->parent = nullptr; }
    int randomNumber() override { return ++moves * 7919; }

    UWDialogVM* vm = nullptr;
    u8 flags[256] = {};
    u16 variables[4] = {1, 2, 3, 4};
    int moves = 0;
    size_t shown = 0;
    Thing door{OBJECT_DOOR, 9};
    Thing item{OBJECT_KEY, 7};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Formatting every trace line is part of what runs on the bytes.
    fuzzsupport::installDiscardingLog();
    fuzzsupport::InputStream stream(data, size);
    stream.readByte(); // the format byte, which the front end checks
    FuzzHost host;
    UWDialogVM machine(stream, nullptr, host);
    host.vm = &machine;
    for (int i = 0; i < STEP_BOUND && machine.step(); ++i) {
    }
    machine.storeGlobals();
    return 0;
}
