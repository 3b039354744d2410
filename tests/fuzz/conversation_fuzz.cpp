// The conversation machine on arbitrary bytes: the code-file loader, then
// stepping with the front end's frame budgets, a player who always picks
// the first answer and types the same text, and the write-back at the end.
// The host keeps what the machine shows as the game does, word-wrapped in
// the two scrolls, and holds the machine to what one turn (from one of the
// player's answers to the next) may add.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "conversation/AnswerItem.h"
#include "conversation/ConversationHost.h"
#include "conversation/UWDialogVM.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "frontend/FrontEnd.h"
#include "frontend/TextBox.h"
#include "objects/ZOLTObject.h"
#include "overlay/Font.h"
#include "overlay/FontManager.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Each input runs FRAMES frames of at most this many steps and at most one
// frame's work each, as the front end counts it: the steps and work bounds of
// a whole turn are the machine's own tests' to reach.
const int STEP_BOUND = 3000;
const int FRAMES = 6;

class Thing : public ZOLTObject {
  public:
    Thing(i32 t, u32 id) {
        type = t;
        itemId = id;
    }
};

// The scrolls' font as the game's: 8 pixels a line, 5 a character and 4 a
// space. Made in memory, so no file and no texture is needed.
void installScrollFont() {
    FontManager* fm = FontManager::instance();
    Font* found = nullptr;
    if (fm->fonts.find("font5x6p", found))
        return;
    Font* font = new Font();
    font->name = "font5x6p";
    font->size = 8;
    for (int c = 33; c < 127; ++c)
        font->glyphWidth[c] = 5;
    font->glyphWidth[static_cast<unsigned char>(' ')] = 4;
    fm->fonts.insert("font5x6p", font);
}

// The scrolls at the sizes they have on an 800 x 600 back buffer.
TextBox* makeScroll(float width, float height) {
    const float size[2] = {width * 1.25f, height * 1.5f};
    return new TextBox(size, "font5x6p");
}

// Answers like a player would, so that menus and questions run on.
class FuzzHost : public ConversationHost {
  public:
    FuzzHost() : conversationScroll(makeScroll(328.0f, 165.0f)), messageScroll(makeScroll(582.0f, 58.0f)) {}
    ~FuzzHost() override {
        delete conversationScroll;
        delete messageScroll;
    }
    FuzzHost(const FuzzHost&) = delete;
    FuzzHost& operator=(const FuzzHost&) = delete;

    void addConversationText(const std::string& text, const Color& colour) override {
        shown(text.size());
        conversationScroll->addText(text, colour);
    }
    void addMessage(const std::string& text, const Color& colour) override {
        // Only trace lines come here, each after its copy in the other scroll.
        if (++traceLines > UWDialogVM::MAX_TRACE_LINES_PER_TURN)
            std::abort();
        messageScroll->addText(text, colour);
    }
    void showAnswers(Array<AnswerItem*>* menu) override {
        if (menu->count < 1 || menu->count > UWDialogVM::MAX_MENU_ANSWERS)
            std::abort();
        messageScroll->clear();
        for (int i = 0; i < menu->count; ++i) {
            shown((*menu)[i]->text.size());
            messageScroll->addText(std::to_string(i + 1) + ".  " + (*menu)[i]->text, Color());
        }
        const AnswerItem* chosen = (*menu)[0];
        conversationScroll->addText(chosen->text, Color());
        vm->resultRegister = chosen->value;
        freeAnswerMenu(menu);
        messageScroll->clear();
        newTurn();
    }
    void beginTextInput() override {
        const std::string typed = "yes";
        vm->resultRegister = vm->addString(typed);
        if (vm->stringPool[vm->resultRegister] != typed)
            std::abort();
        conversationScroll->addText(typed, Color());
        newTurn();
    }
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
    Thing door{OBJECT_DOOR, 9};
    Thing item{OBJECT_KEY, 7};

  private:
    // Each text shown takes its characters and a line of the turn's room.
    void shown(size_t chars) {
        textThisTurn += chars + 1;
        if (textThisTurn > size_t(UWDialogVM::MAX_TEXT_PER_TURN))
            std::abort();
    }
    void newTurn() {
        textThisTurn = 0;
        traceLines = 0;
    }

    TextBox* conversationScroll;
    TextBox* messageScroll;
    size_t textThisTurn = 0;
    int traceLines = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Formatting every trace line is part of what runs on the bytes.
    fuzzsupport::installDiscardingLog();
    installScrollFont();
    fuzzsupport::InputStream stream(data, size);
    stream.readByte(); // the format byte, which the front end checks
    FuzzHost host;
    UWDialogVM machine(stream, nullptr, host);
    host.vm = &machine;
    // Several frames, each within the front end's budget of work; the host
    // answers every menu and question, so the talk runs over several turns.
    bool running = true;
    for (int frame = 0; frame < FRAMES && running; ++frame) {
        const i64 workBefore = machine.work;
        for (int i = 0; i < STEP_BOUND && machine.work - workBefore < FrontEnd::CONVERSATION_WORK_PER_FRAME;
             ++i)
            if (!(running = machine.step()))
                break;
    }
    machine.storeGlobals();
    return 0;
}
