// Helpers of the conversation machine tests: a writer of conversation code
// files, a host that records every call the machine makes, and a game object
// to hand around as an item or a door.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "conversation/AnswerItem.h"
#include "conversation/ConversationHost.h"
#include "conversation/UWDialogVM.h"
#include "core/Stream.h"
#include "frontend/UiPalette.h"
#include "objects/ZOLTObject.h"

namespace convtest {

using Op = UWDialogVM::Opcode;

// A conversation code file, written byte by byte as the loader reads it.
class CodeFile {
  public:
    struct Import {
        std::string name;
        u8 kind;
        i32 id;
    };

    CodeFile& stack(i32 start) {
        stackStart = start;
        return *this;
    }
    CodeFile& function(const std::string& name, i32 id) {
        imports.push_back({name, 0, id});
        return *this;
    }
    CodeFile& variable(const std::string& name, i32 id) {
        imports.push_back({name, 1, id});
        return *this;
    }
    CodeFile& string(const std::string& s) {
        strings.push_back(s);
        return *this;
    }
    CodeFile& op(Op o) {
        code.push_back(u16(o));
        return *this;
    }
    CodeFile& op(Op o, u16 operand) {
        code.push_back(u16(o));
        code.push_back(operand);
        return *this;
    }
    CodeFile& word(u16 w) {
        code.push_back(w);
        return *this;
    }
    // Stores value at address: PUSHI address, PUSHI value, STO.
    CodeFile& store(u16 address, u16 value) {
        return op(Op::PUSHI, address).op(Op::PUSHI, value).op(Op::STO);
    }

    // The whole file, format byte included.
    std::string bytes() const {
        std::string out(1, '\0');
        putInt(out, stackStart);
        putInt(out, i32(imports.size()));
        for (const Import& import : imports) {
            out += import.name;
            out += '\0';
            out += char(import.kind);
            out += char(0x5A); // the byte nobody reads
            putInt(out, import.id);
        }
        putInt(out, i32(strings.size()));
        for (const std::string& s : strings) {
            out += s;
            out += '\0';
        }
        putInt(out, i32(code.size()));
        for (u16 w : code) {
            out += char(w & 0xFF);
            out += char(w >> 8);
        }
        return out;
    }

    static void putInt(std::string& out, i32 v) {
        for (int i = 0; i < 4; ++i)
            out += char((u32(v) >> (8 * i)) & 0xFF);
    }

    i32 stackStart = 0x0200;
    std::vector<Import> imports;
    std::vector<std::string> strings;
    std::vector<u16> code;
};

// A plain game object: an item in a critter's inventory, or a door.
class TestObject : public ZOLTObject {
  public:
    TestObject(i32 objectType, u32 id) {
        type = objectType;
        itemId = id;
    }
};

// Records every call in a journal ("call arguments"), answers from its
// fields, and takes the menus it is handed.
class RecordingHost : public ConversationHost {
  public:
    void addConversationText(const std::string& text, const Color& colour) override {
        note("conversation " + colourName(colour) + " " + text);
    }
    void addMessage(const std::string& text, const Color& colour) override {
        note("message " + colourName(colour) + " " + text);
    }
    void showAnswers(Array<AnswerItem*>* menu) override {
        std::string line = "showAnswers";
        for (int i = 0; i < menu->count; ++i)
            line += " [" + std::to_string((*menu)[i]->value) + " " + (*menu)[i]->text + "]";
        note(line);
        menus.emplace_back(menu);
        for (int i = 0; i < menu->count; ++i)
            menuItems.emplace_back((*menu)[i]);
    }
    void beginTextInput() override { note("beginTextInput"); }
    // The game's own colours, so that texts compare as the game shows them.
    Color inkColour() override { return UI_PALETTE[UI_INK]; }
    Color whiteColour() override { return UI_PALETTE[UI_WHITE]; }

    std::string playerName() override { return player; }
    u8 questFlag(int number) override {
        note("questFlag " + std::to_string(number));
        return questFlags.count(number) ? questFlags[number] : 0;
    }
    void setQuestFlag(int number, u8 value) override {
        note("setQuestFlag " + std::to_string(number) + " " + std::to_string(value));
        questFlags[number] = value;
    }
    bool addToBackpack(ZOLTObject* item) override {
        note("addToBackpack " + std::to_string(item->itemId));
        if (backpackFull)
            return false;
        backpack.push_back(item);
        return true;
    }

    i32 currentLevel() override { return level; }
    ZOLTObject* findDoorAt(int tileX, int tileY) override {
        note("findDoorAt " + std::to_string(tileX) + " " + std::to_string(tileY));
        auto found = doors.find({tileX, tileY});
        return found == doors.end() ? nullptr : found->second;
    }
    void openDoor(ZOLTObject* door) override { note("openDoor " + std::to_string(door->itemId)); }
    void closeDoor(ZOLTObject* door) override { note("closeDoor " + std::to_string(door->itemId)); }
    void dropToLevel(CritterObject* critter, ZOLTObject* item) override {
        note("dropToLevel " + std::to_string(item->itemId));
        floor.push_back(item);
    }

    std::string npcName(CritterObject*) override { return npc; }
    NpcValues npcValues(CritterObject*) override { return values; }
    int npcVariableCount(CritterObject*) override { return variableCount; }
    u16 npcVariable(CritterObject*, int index) override { return variables.at(index); }
    void setNpcVariable(CritterObject*, int index, u16 value) override {
        note("setNpcVariable " + std::to_string(index) + " " + std::to_string(value));
        variables.at(index) = value;
    }
    void setNpcTalkedTo(CritterObject*) override { note("setNpcTalkedTo"); }
    ZOLTObject* npcItemById(CritterObject*, u32 itemId) override {
        note("npcItemById " + std::to_string(itemId));
        for (ZOLTObject* item : inventory)
            if (item->itemId == itemId)
                return item;
        return nullptr;
    }
    ZOLTObject* npcItemByType(CritterObject*, i32 type) override {
        note("npcItemByType " + std::to_string(type));
        for (ZOLTObject* item : inventory)
            if (item->type == type)
                return item;
        return nullptr;
    }
    void removeNpcItem(CritterObject*, ZOLTObject* item) override {
        note("removeNpcItem " + std::to_string(item->itemId));
        for (size_t i = 0; i < inventory.size(); ++i)
            if (inventory[i] == item) {
                inventory.erase(inventory.begin() + long(i));
                break;
            }
    }
    void clearParent(ZOLTObject* item) override { item->parent = nullptr; }
    int randomNumber() override { return randomValue; }

    static std::string colourName(const Color& c) {
        if (c == UI_PALETTE[UI_INK])
            return "ink";
        if (c == UI_PALETTE[UI_WHITE])
            return "white";
        return c.toString();
    }
    void note(const std::string& line) { journal.push_back(line); }

    std::vector<std::string> journal;
    std::string player = "Avatar";
    std::string npc = "Bragit";
    NpcValues values;
    int variableCount = 0;
    std::vector<u16> variables;
    std::map<int, u8> questFlags;
    bool backpackFull = false;
    std::vector<ZOLTObject*> backpack;
    std::vector<ZOLTObject*> floor;
    std::vector<ZOLTObject*> inventory;
    std::map<std::pair<int, int>, ZOLTObject*> doors;
    i32 level = 0;
    int randomValue = 0;
    std::vector<std::unique_ptr<Array<AnswerItem*>>> menus;
    std::vector<std::unique_ptr<AnswerItem>> menuItems;
};

// A machine built from the file's bytes as the front end builds it: the
// format byte read first.
inline std::unique_ptr<UWDialogVM> makeVM(const std::string& bytes, ConversationHost& host) {
    InStream stream(bytes.data(), u32(bytes.size()));
    stream.readByte();
    return std::make_unique<UWDialogVM>(stream, nullptr, host);
}

// Steps until the machine halts or stops for the player; the number of steps.
inline int run(UWDialogVM& vm, int limit = 10000) {
    int steps = 0;
    while (steps < limit && vm.step())
        ++steps;
    return steps;
}

// The operand that makes a branch placed next in the file land on target.
inline u16 branchTo(const CodeFile& f, u16 target) {
    return u16(target - (f.code.size() + 1));
}

// Programs that would flood the game between two of the player's answers.
namespace crafted {

// A text that is its own substitution (memory[address] holding its index),
// so that every code it holds brings in the whole text again; each turn of
// that adds some 1,000 characters, until the substitution stops.
inline std::string selfGrowingText(u16 address) {
    std::string text = "@GS" + std::to_string(address);
    for (int i = 0; i < 200; ++i)
        text += " grow";
    return text;
}

// Fills memory from 0x0400 to its end with the index of a self-growing
// text, by pushes that run the stack round the end of memory, and offers the
// whole of it (tens of thousands of words, no end marker) as one menu.
inline CodeFile menuFlood() {
    CodeFile f;
    f.function("babl_menu", 1);
    f.string("Farewell.").string(selfGrowingText(5));
    f.op(Op::PUSHI, 0x03FF).op(Op::POPFP).op(Op::FP_TO_SP);
    const u16 fill = u16(f.code.size());
    for (int i = 0; i < 60; ++i)
        f.op(Op::PUSHI, 1);
    // On until sp has wrapped round to the bottom of memory.
    f.op(Op::SP_TO_FP).op(Op::PUSHFP).op(Op::PUSHI, 0x0100).op(Op::TSTLT);
    f.op(Op::BEQ, branchTo(f, fill));
    f.store(5, 1);
    f.op(Op::PUSHI, 0x02FF).op(Op::POPFP).op(Op::FP_TO_SP);
    f.op(Op::PUSHI, 0x0400).op(Op::PUSHI, 1).op(Op::CALLI, 1).op(Op::POP).op(Op::POP);
    f.op(Op::PUSHI, 0).op(Op::SAY_OP).op(Op::EXIT);
    return f;
}

// Says a self-growing text over and over.
inline CodeFile growingSpeech() {
    CodeFile f;
    f.string(selfGrowingText(5));
    f.store(5, 0);
    const u16 loop = u16(f.code.size());
    f.op(Op::PUSHI, 0).op(Op::SAY_OP).op(Op::BRA, branchTo(f, loop));
    return f;
}

// Calls set_likes_dislikes over and over with two lists of memory the code
// never stored to, up to one end marker at its last word: every word is an
// item id without a type, traced. Each call counts itself in memory[0x0300].
inline CodeFile likesLoop(u16 endMarkerAt = 0xFFFF) {
    CodeFile f;
    f.function("set_likes_dislikes", 1);
    f.store(endMarkerAt, 0xFFFF).store(0x0300, 0);
    const u16 loop = u16(f.code.size());
    f.op(Op::PUSHI, 0x0300).op(Op::PUSHI, 0x0300).op(Op::FETCH_MEM).op(Op::PUSHI, 1).op(Op::ADD).op(Op::STO);
    f.op(Op::PUSHI, 0x0400).op(Op::PUSHI, 0x0400).op(Op::PUSHI, 2).op(Op::CALLI, 1);
    f.op(Op::POP).op(Op::POP).op(Op::POP).op(Op::BRA, branchTo(f, loop));
    return f;
}

// So many imports before the one function it calls, in a loop with a
// memory fetch and a store: every look-up of a name or a function would
// walk them all.
inline CodeFile importFlood(int imports) {
    CodeFile f;
    for (int i = 0; i < imports; ++i)
        f.function("x", 1000);
    f.function("find_barter", 2);
    const u16 loop = u16(f.code.size());
    f.op(Op::PUSHI, 0x0300).op(Op::FETCH_MEM).op(Op::POP).store(0x0301, 7);
    f.op(Op::PUSHI, 0x0301).op(Op::PUSHI, 1).op(Op::CALLI, 2).op(Op::POP).op(Op::POP);
    f.op(Op::BRA, branchTo(f, loop));
    return f;
}

} // namespace crafted

} // namespace convtest
