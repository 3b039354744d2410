// The built-in functions that conversation code calls by import name, the
// "@" substitution of shown texts and the game values imported by name.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/AnswerItem.h"
#include "conversation/ConversationHost.h"
#include "conversation/LineText.h"
#include "conversation/UWDialogVM.h"
#include "core/Log.h"
#include "core/StringUtils.h"

namespace {

struct Builtin {
    const char* name;
    void (UWDialogVM::*run)();
};

const Builtin BUILTINS[] = {
    {"babl_menu", &UWDialogVM::in_babl_menu},
    {"babl_fmenu", &UWDialogVM::in_babl_fmenu},
    {"print", &UWDialogVM::in_print},
    {"babl_ask", &UWDialogVM::in_babl_ask},
    {"compare", &UWDialogVM::in_compare},
    {"random", &UWDialogVM::in_random},
    {"contains", &UWDialogVM::in_contains},
    {"get_quest", &UWDialogVM::in_get_quest},
    {"set_quest", &UWDialogVM::in_set_quest},
    {"sex", &UWDialogVM::in_sex},
    {"take_from_npc", &UWDialogVM::in_take_from_npc},
    {"gronk_door", &UWDialogVM::in_gronk_door},
    {"find_barter", &UWDialogVM::in_find_barter},
    {"give_ptr_npc", &UWDialogVM::in_give_ptr_npc},
    {"set_likes_dislikes", &UWDialogVM::in_set_likes_dislikes},
};
static_assert(std::size(BUILTINS) == 15, "the machine knows 15 built-ins");

// Object type of the item ids 1000 to 1028.
const i32 TYPE_OF_ITEM_ID[] = {0, 0,  1,  1,  2,  2,  2,  2,  3,  4,  6,  7,  8,  8, 9,
                               9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 20, 21, 21, 22};
static_assert(std::size(TYPE_OF_ITEM_ID) == 29, "item ids 1000 to 1028 have a type");
const i32 NO_TYPE = 23;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string number(int v) {
    return intToString(v);
}

// Whether the text holds the part, in time linear in both (a plain search
// can take the product of the two lengths, and both come from the file).
bool containsText(const std::string& text, const std::string& part) {
    const size_t m = part.size();
    if (m == 0)
        return true;
    if (m > text.size())
        return false;
    u64 compared = 0;
    // For each prefix of the part, the longest proper prefix that is also
    // its suffix.
    std::vector<size_t> border(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && (++compared, part[i] != part[k]))
            k = border[k - 1];
        ++compared;
        if (part[i] == part[k])
            ++k;
        border[i] = k;
    }
    bool found = false;
    for (size_t i = 0, k = 0; i < text.size() && !found; ++i) {
        while (k > 0 && (++compared, text[i] != part[k]))
            k = border[k - 1];
        ++compared;
        if (text[i] == part[k] && ++k == m)
            found = true;
    }
    UWDialogVM::charactersCompared += compared;
    return found;
}

} // namespace

u64 UWDialogVM::charactersCompared = 0;

using linetext::Line;
using linetext::putDecimal;
using linetext::putHex4;
using linetext::putText;

u16 UWDialogVM::argumentCount() const {
    return memory[sp];
}

u16 UWDialogVM::argumentAddress(int i) const {
    return memory[u16(sp - i)];
}

u16 UWDialogVM::argument(int i) const {
    return memory[argumentAddress(i)];
}

const std::string* UWDialogVM::poolText(u16 index, const char* user) {
    if (index < stringPool.count)
        return &stringPool[index];
    logLine("ERROR: argument to '%s' is out of bounds (index=%i, max=%i)", user, index, stringPool.count);
    halted = 1;
    return nullptr;
}

bool UWDialogVM::poolString(u16 index, const char* user, std::string* out) {
    const std::string* text = poolText(index, user);
    if (!text) {
        out->clear();
        return false;
    }
    addWork(charsWork(text->size()));
    *out = *text;
    return true;
}

int UWDialogVM::listEnd(u16 address, u16 endMarker, const char* user) {
    const int end = int(std::find(memory + address, memory + MEMORY_WORDS, endMarker) - memory);
    addWork(charsWork(size_t(end - address)));
    if (end == MEMORY_WORDS && logs())
        logLine("WARNING: UWDialogVM - list of '%s' at %04x has no end marker", user, address);
    return end;
}

Array<u16> UWDialogVM::readList(u16 address, u16 endMarker, const char* user) {
    const int end = listEnd(address, endMarker, user);
    Array<u16> list;
    if (end > address)
        std::copy(memory + address, memory + end, list.addSlots(end - address));
    return list;
}

void UWDialogVM::tracePrint(const std::string& text) {
    if (!takeTraceLine() || !takeText(text.size()))
        return;
    host->addConversationText(text, host->whiteColour());
    host->addMessage(text, host->whiteColour());
    if (logs())
        logLine("%s", text.c_str());
}

void UWDialogVM::callIntrinsic(u16 id) {
    i32 index = -1;
    if (!functionIndex.find(id, index)) {
        logLine("WARNING: UWDialogVM - could not find imported function %i", id);
        halted = 1;
        return;
    }
    ImportRecord* function = imports[index];
    if (logs())
        logLine("Calling intrinsic: %.*s", LOG_MESSAGE_CHARS, function->name.c_str());
    for (const Builtin& builtin : BUILTINS) {
        if (function->name == builtin.name) {
            (this->*builtin.run)();
            return;
        }
    }
    tracePrint("Unhandled intrinsic: " + function->name);
    halted = 1;
}

void UWDialogVM::sayOp(u16 index) {
    std::string& text = shownText;
    if (!poolString(index, "SAY_OP", &text))
        return;
    substitute(text);
    say(text);
}

void UWDialogVM::say(const std::string& text) {
    if (!takeText(text.size()))
        return;
    host->addConversationText(text, host->inkColour());
    if (logs())
        logLine("Printing: %.*s", LOG_MESSAGE_CHARS, text.c_str());
}

void UWDialogVM::substitute(std::string& text) {
    // A replacement is scanned for codes in turn, so the text is taken apart
    // from the front: done holds what no code can change any more, and the
    // rest stands at the back of rest, from head on, with room before it, so
    // that a replacement goes in front of the rest and a code is taken off it
    // without moving what lies behind. Every character is moved about once,
    // however many codes there are. Both are the machine's, kept from one
    // text to the next: a text that grows to the bound would otherwise take
    // large blocks anew every time it is shown.
    std::string& done = substituteDone;
    std::string& rest = substituteRest;
    done.clear();
    if (rest.size() < text.size())
        rest.resize(text.size());
    size_t head = rest.size() - text.size();
    std::memcpy(&rest[0] + head, text.data(), text.size());
    auto prepend = [&rest, &head](const std::string& replacement) {
        size_t n = replacement.size();
        if (n > head) {
            // Room for this replacement and as much as the rest again, so
            // that the rest is moved a few times at most.
            size_t left = rest.size() - head;
            size_t room = std::max(n, left) + 16;
            std::string grown(room + left, '\0');
            std::memcpy(&grown[room], rest.data() + head, left);
            rest.swap(grown);
            head = room;
        }
        head -= n;
        std::memcpy(&rest[head], replacement.data(), n);
    };

    // The codes' trace lines are written once the text is whole: a text that
    // runs into the limits (a replacement that reproduces its own code, say)
    // is reported by its warning alone, not by hundreds of lines of the same
    // codes.
    struct Traced {
        i32 address; // of a global value, or -1
        u16 value;
        bool varstring;
    };
    Array<Traced> traced;
    auto writeTrace = [this, &traced]() {
        for (int i = 0; i < traced.count; ++i) {
            const Traced& t = traced[i];
            if (t.address >= 0 && logs())
                logLine("global value %i = %i", t.address, t.value);
            if (t.varstring && logs())
                logLine("varstring at %i = %.*s", t.value, LOG_MESSAGE_CHARS, stringPool[t.value].c_str());
        }
        traced.count = 0;
    };

    int codes = 0;
    size_t growth = 0;
    for (;;) {
        const char* from = rest.data() + head;
        const char* code = static_cast<const char*>(std::memchr(from, '@', rest.size() - head));
        if (!code)
            break;
        done.append(from, static_cast<size_t>(code - from));
        head += static_cast<size_t>(code - from);
        size_t left = rest.size() - head;
        // An "@" without room for its two letters stays as it is.
        if (left <= 2)
            break;
        if (codes >= MAX_SUBSTITUTIONS || growth > MAX_SUBSTITUTION_GROWTH) {
            traced.count = 0;
            if (!(warned & WARNED_SUBSTITUTION) && logs()) {
                warned |= WARNED_SUBSTITUTION;
                logLine("WARNING: UWDialogVM - substitution stopped after %i codes", codes);
            }
            break;
        }
        char source = code[1];
        char format = code[2];

        size_t used = 3;
        size_t digits = used;
        while (digits < left && isBlank(code[digits]))
            ++digits;
        bool negative = false;
        if (digits < left && (code[digits] == '+' || code[digits] == '-')) {
            negative = code[digits] == '-';
            ++digits;
        }
        // Wraps like the 16-bit addresses it becomes.
        u32 n = 0;
        size_t last = digits;
        while (last < left && code[last] >= '0' && code[last] <= '9')
            n = n * 10 + u32(code[last++] - '0');
        if (last > digits) {
            used = last;
            if (negative)
                n = 0u - n;
        }
        head += used;

        u16 value = 0;
        switch (source) {
        case 'G':
            value = memory[u16(n)];
            break;
        case 'S':
            value = memory[u16(fp + n)];
            break;
        case 'P':
            value = memory[memory[u16(fp + n)]];
            break;
        default:
            break;
        }
        Traced& t = *traced.addSlots(1);
        t = {source == 'G' ? i32(n) : -1, value, format == 'S'};

        if (format == 'S' && value >= stringPool.count) {
            // The code goes and the rest stays as it is; the trace so far
            // comes before the error.
            t.varstring = false;
            writeTrace();
            std::string none;
            poolString(value, "substitute", &none);
            break;
        }
        std::string digitsText;
        const std::string* replacement = &digitsText;
        if (format == 'I')
            digitsText = number(value);
        else if (format == 'S')
            replacement = &stringPool[value];
        if (replacement->size() > used)
            growth += replacement->size() - used;
        prepend(*replacement);
        ++codes;
    }
    writeTrace();
    done.append(rest.data() + head, rest.size() - head);
    text.assign(done);
    addWork(codes + charsWork(text.size()));
}

u16 UWDialogVM::getGameGlobal(ImportRecord& import) {
    // A file can import thousands of names: as views, each is compared by
    // its length first, and only with the names of that length.
    const std::string_view name = import.name;
    if (name == "npc_hp")
        return u16(host->npcValues(npc).hp);
    if (name == "npc_attitude")
        return host->npcValues(npc).attitude;
    if (name == "npc_whoami")
        return u16(host->npcValues(npc).whoAmI);
    if (name == "npc_xhome")
        return host->npcValues(npc).homeX;
    if (name == "npc_yhome")
        return host->npcValues(npc).homeY;
    if (name == "dungeon_level")
        return u16(host->currentLevel());
    if (name == "npc_talkedto")
        return host->npcValues(npc).talkedTo;
    if (name == "npc_name")
        return npcNameIndex;
    if (name == "play_name")
        return playerNameIndex;
    if (logs())
        Line().text("WARNING: Returning 0 as '").text(import.name).text("'").log();
    return 0;
}

void UWDialogVM::noteUnsetGlobal(ImportRecord& import, u16 value) {
    if (logs())
        Line().text("Did not set '").text(import.name).text("' to ").decimal(value).log();
}

i32 UWDialogVM::idToType(u16 id) {
    if (id < 1000) {
        tracePrint("WARNING: idToType on objectID");
        return NO_TYPE;
    }
    if (logs()) {
        char category[40];
        *putHex4(putText(category, "item is of UW category "), static_cast<u32>(id - 1000) * 16) = '\0';
        logLine("%s", category);
    }
    int index = id - 1000;
    if (index < int(std::size(TYPE_OF_ITEM_ID)))
        return TYPE_OF_ITEM_ID[index];
    // A list can name thousands of such items: past the turn's trace lines
    // the line is not put together only to be dropped (the bound says so
    // once, as tracePrint would).
    if (traceLinesLeft <= 0) {
        takeTraceLine();
        return NO_TYPE;
    }
    char digits[12];
    unhandledTypeTrace.assign("WARNING: unhandled type in 'idToType' = ");
    unhandledTypeTrace.append(digits, static_cast<size_t>(putDecimal(digits, id) - digits));
    tracePrint(unhandledTypeTrace);
    return NO_TYPE;
}

void UWDialogVM::offerMenu(Array<AnswerItem*>* menu, const char* user) {
    if (halted) {
        freeAnswerMenu(menu);
        return;
    }
    // A menu without answers could never be answered and would hold the
    // player in the conversation for good.
    if (menu->count == 0) {
        if (logs())
            logLine("WARNING: UWDialogVM - %s without answers, result 0", user);
        freeAnswerMenu(menu);
        resultRegister = 0;
        return;
    }
    playerAsked();
    host->showAnswers(menu);
}

bool UWDialogVM::addAnswer(Array<AnswerItem*>* menu, u16 index, const char* user, u16 value) {
    if (menu->count == MAX_MENU_ANSWERS) {
        logLine("WARNING: UWDialogVM - %s with more than %i answers, the rest dropped", user,
                MAX_MENU_ANSWERS);
        return false;
    }
    const std::string& text = stringPool[index];
    if (logs())
        logLine("adding possible answer: %04x (%.*s)", index, LOG_MESSAGE_CHARS, text.c_str());
    AnswerItem* item = new AnswerItem();
    item->text = text;
    substitute(item->text);
    if (!takeText(item->text.size())) {
        delete item;
        return false;
    }
    item->value = value;
    menu->add(item);
    return true;
}

void UWDialogVM::in_babl_menu() {
    Array<u16> list = readList(argumentAddress(1), 0, "babl_menu");
    Array<AnswerItem*>* menu = new Array<AnswerItem*>();
    for (int k = 0; k < list.count && !halted; ++k) {
        addWork(1);
        if (!poolText(list[k], "babl_menu") || !addAnswer(menu, list[k], "babl_menu", u16(k + 1)))
            break;
    }
    offerMenu(menu, "babl_menu");
}

void UWDialogVM::in_babl_fmenu() {
    u16 flags = argumentAddress(2);
    Array<u16> list = readList(argumentAddress(1), 0, "babl_fmenu");
    Array<AnswerItem*>* menu = new Array<AnswerItem*>();
    for (int k = 0; k < list.count && !halted; ++k) {
        addWork(1);
        const std::string* text = poolText(list[k], "babl_fmenu");
        if (!text)
            break;
        // The answers left out are no answers of the menu: only those kept
        // count toward its bound.
        if (memory[u16(flags + k)] == 0) {
            if (logs())
                logLine("skipping unavailable answer: %04x (%.*s)", list[k], LOG_MESSAGE_CHARS,
                        text->c_str());
            continue;
        }
        if (!addAnswer(menu, list[k], "babl_fmenu", list[k]))
            break;
    }
    offerMenu(menu, "babl_fmenu");
}

void UWDialogVM::in_print() {
    u16 count = argumentCount();
    if (count != 1) {
        logLine("WARNING: in_print() with argCount != 1 (%i)", count);
        halted = 1;
        return;
    }
    std::string& text = shownText;
    if (!poolString(argumentAddress(1), "print", &text))
        return;
    substitute(text);
    say(text);
}

void UWDialogVM::in_babl_ask() {
    playerAsked();
    host->beginTextInput();
}

void UWDialogVM::in_compare() {
    std::string first, second;
    if (!poolString(argument(1), "compare", &first) || !poolString(argument(2), "compare", &second))
        return;
    first = toLower(first);
    second = toLower(second);
    addWork(charsWork(first.size() + second.size()));
    bool equal = first == second;
    resultRegister = equal;
    tracePrint("check: ('" + first + "' == '" + second + "') == " + (equal ? "true" : "false"));
}

void UWDialogVM::in_random() {
    u16 n = argument(1);
    int result = 1;
    // rand() % 0 would trap; the range 1..n then holds only 1.
    if (n == 0) {
        if (logs())
            logLine("WARNING: in_random() with n = 0, result 1");
    } else {
        result = int(unsigned(host->randomNumber()) % n) + 1;
    }
    resultRegister = u16(result);
    tracePrint("in_random = " + number(result));
}

void UWDialogVM::in_contains() {
    std::string first, second;
    if (!poolString(argument(1), "contains", &first) || !poolString(argument(2), "contains", &second))
        return;
    first = toLower(first);
    second = toLower(second);
    addWork(charsWork(first.size() + second.size()));
    bool found = containsText(first, second);
    resultRegister = found;
    tracePrint("check: does '" + first + "' contain '" + second + "' == " + (found ? "1" : "0"));
}

void UWDialogVM::in_get_quest() {
    u16 flag = argument(1);
    u8 value = host->questFlag(flag);
    resultRegister = value;
    tracePrint("in_get_quest(" + number(flag) + ") == " + number(value));
}

void UWDialogVM::in_set_quest() {
    u16 value = argument(1);
    u16 flag = argument(2);
    host->setQuestFlag(flag, u8(value & 0xFF));
    tracePrint("in_set_quest - flag " + number(flag) + " = " + number(value));
}

void UWDialogVM::in_sex() {
    u16 count = argumentCount();
    if (count != 2) {
        logLine("WARNING: in_sex() with argCount != 2 (%i)", count);
        halted = 1;
        return;
    }
    u16 female = argument(1);
    u16 male = argument(2);
    std::string text;
    if (!poolString(female, "sex", &text))
        return;
    if (logs())
        logLine("in_sec female: %04x (%.*s)", female, LOG_MESSAGE_CHARS, text.c_str());
    if (!poolString(male, "sex", &text))
        return;
    if (logs())
        logLine("in_sec male: %04x (%.*s)", male, LOG_MESSAGE_CHARS, text.c_str());
    resultRegister = male;
}

void UWDialogVM::in_take_from_npc() {
    u16 id = argument(1);
    ZOLTObject* item = id >= 1000 ? host->npcItemByType(npc, idToType(id)) : host->npcItemById(npc, id);
    if (!item) {
        tracePrint("in_take_from_npc: ERROR could not find ID = " + number(id));
        resultRegister = 1;
        return;
    }
    tracePrint("in_take_from_npc: ID = " + number(id));
    host->removeNpcItem(npc, item);
    host->clearParent(item);
    if (host->addToBackpack(item)) {
        resultRegister = 1;
    } else {
        host->dropToLevel(npc, item);
        resultRegister = 2;
    }
}

void UWDialogVM::in_gronk_door() {
    u16 close = argument(1);
    u16 y = argument(2);
    u16 x = argument(3);
    if (logs())
        logLine("Gronk_door: (%i,%i) - %i", x, y, close);
    ZOLTObject* door = host->findDoorAt(x, y);
    if (!door)
        return;
    if (close == 0)
        host->openDoor(door);
    else
        host->closeDoor(door);
}

void UWDialogVM::in_find_barter() {
    u16 id = argument(1);
    resultRegister = 25;
    tracePrint("in_find_barter: ID = " + number(id));
}

void UWDialogVM::in_give_ptr_npc() {
    tracePrint("in_give_ptr_npc: quant = " + number(argument(1)) + " pos = " + number(argument(2)));
}

void UWDialogVM::in_set_likes_dislikes() {
    tracePrint("set_likes_dislikes: " + number(argumentCount()) + " args.");
    // An item list ends with 0xFFFF; one that meets the end of memory first
    // has run past what the code put there: it is reported once and none of
    // its words is taken for an item. A list can hold thousands of words, so
    // each entry's line is put together by hand rather than by the log's
    // formatting (the same text).
    auto note = [this](u16 address, const char* which) {
        const int end = listEnd(address, 0xFFFF, "set_likes_dislikes");
        if (end == MEMORY_WORDS)
            return;
        char line[48];
        for (int k = address; k < end; ++k) {
            addWork(1);
            const bool isType = memory[k] >= 1000;
            const i32 type = isType ? idToType(memory[k]) : 0;
            if (!logs())
                continue;
            char* at = putText(line, which);
            if (isType)
                at = putDecimal(putText(at, " object type: "), type);
            else
                at = putHex4(putText(at, " specific item: "), memory[k]);
            *at = '\0';
            logLine("%s", line);
        }
    };
    note(argumentAddress(1), "likes");
    note(argumentAddress(2), "dislikes");
}
