// The conversation machine: a 16-bit stack machine that runs the compiled
// conversation code of the critter being talked to. Its words are unsigned
// 16-bit values that wrap, its stack lives in its own 65,536-word memory (so
// every address is valid), and it reaches the game only through the host it
// is given. Every instruction leaves one line in the log, so the log holds a
// full trace of each conversation.
#pragma once

#include <memory>
#include <string>

#include "core/Array.h"
#include "core/Color.h"
#include "core/HashTable.h"
#include "core/Log.h"
#include "core/Types.h"

struct AnswerItem;
class CritterObject;
class ConversationHost;
class InStream;

struct ImportRecord {
    std::string name;
    u32 kind = 0;   // 0 built-in function, 1 game variable
    u32 unused = 0; // the record's second byte
    u32 id = 0;     // a variable's memory address, or the number CALLI names
};

class UWDialogVM {
  public:
    enum Opcode {
        NOP = 0,
        ADD = 1,
        MUL = 2,
        SUB = 3,
        DIV = 4,
        MOD = 5,
        OR = 6,
        AND = 7,
        NOT = 8,
        TSTGT = 9,
        TSTGE = 10,
        TSTLT = 11,
        TSTLE = 12,
        TSTEQ = 13,
        TSTNE = 14,
        JMP = 15,
        BEQ = 16,
        BNE = 17,
        BRA = 18,
        CALL = 19,
        CALLI = 20,
        RET = 21,
        PUSHI = 22,
        PUSHI_EFF = 23,
        POP = 24,
        SWAP = 25,
        PUSHFP = 26,
        POPFP = 27,
        SP_TO_FP = 28,
        FP_TO_SP = 29,
        ADDSP = 30,
        FETCH_MEM = 31,
        STO = 32,
        OFFSET = 33,
        START = 34,
        SAVE_REG = 35,
        PUSH_REG = 36,
        // 37 is no instruction.
        EXIT = 38,
        SAY_OP = 39,
        RESPOND = 40,
        NEG = 41
    };
    static constexpr int OPCODE_COUNT = 42;
    static constexpr int MEMORY_WORDS = 65536;
    static constexpr u16 FILL = 0xBAAD;
    // The pool's indices are 16-bit; the file's strings leave room for the
    // two names and for one typed answer.
    static constexpr int MAX_FILE_STRINGS = MEMORY_WORDS - 3;
    // Code that neither halts nor waits for the player would otherwise keep
    // the game inside one frame for good; this many steps in a row without a
    // menu or a question end the conversation.
    static constexpr int MAX_STEPS_WITHOUT_PLAYER = 1000000;

    // What the machine may add between two of the player's answers (from a
    // menu or a question to the next, from the start to the first). Code can
    // loop over memory it never stored to, or show texts that grow by
    // substitution, without end; what passes a bound is dropped, with one
    // warning a bound and a turn.
    // Answers of one menu; the screen shows ten or more, and 1 to 9 choose.
    static constexpr int MAX_MENU_ANSWERS = 16;
    // Characters of the texts the scrolls get: what the critter says, the
    // menu's answers and the trace lines.
    static constexpr int MAX_TEXT_PER_TURN = 65536;
    static constexpr int MAX_TRACE_LINES_PER_TURN = 1000;
    static constexpr int MAX_LOG_LINES_PER_TURN = 100000;
    // Bytes of log, the host's lines during the turn included: a whole real
    // talk traces about 10 KB.
    static constexpr i64 MAX_LOG_BYTES_PER_TURN = 4 << 20;

    // Work, counted in steps' worth: a step, a log line and an entry of a
    // list that a built-in takes in count one each, and WORK_CHARS words
    // searched or characters copied, changed or shown count one. The front
    // end bounds each frame by it; this much of it without a menu or a
    // question ends the conversation, as the steps do.
    static constexpr int WORK_CHARS = 64;
    // Characters that `contains` has compared, in every machine: a search
    // compares at most three times the lengths of the text and the part.
    static u64 charactersCompared;
    static constexpr i64 MAX_WORK_WITHOUT_PLAYER = 2500000;
    // Codes replaced in one text; a replacement that reproduces its own code
    // would otherwise never end.
    static constexpr int MAX_SUBSTITUTIONS = 256;
    static constexpr size_t MAX_SUBSTITUTION_GROWTH = 65536;

    // The stream stands after the format byte, which the caller has checked.
    // The host is not owned and must outlive the machine.
    UWDialogVM(InStream& stream, CritterObject* npc, ConversationHost& host);
    ~UWDialogVM();
    UWDialogVM(const UWDialogVM&) = delete;
    UWDialogVM& operator=(const UWDialogVM&) = delete;

    // One instruction; false when the machine is halted afterwards (or
    // already was, in which case nothing happens and nothing is logged).
    bool step();
    // Appends a typed answer to the pool; its index is what the front end
    // puts into the result register. A full pool gives its last slot, which
    // the file's strings leave free, to the newest typed answer.
    u16 addString(const std::string& text);
    void loadGlobals();
    // Once halted: the critter's variables get the memory's words back and it
    // is marked talked to; game values are never written back.
    void storeGlobals();

    void push(u16 value);
    u16 pop();
    u16 peek(u16 address) const;
    void poke(u16 address, u16 value);
    u16 fetchMem(u16 address);
    void storeMem(u16 address, u16 value);

    void callIntrinsic(u16 id);
    void sayOp(u16 index);
    void substitute(std::string& text);
    void tracePrint(const std::string& text);
    u16 getGameGlobal(ImportRecord& import);
    void noteUnsetGlobal(ImportRecord& import, u16 value);
    i32 idToType(u16 id);

    void in_babl_menu();
    void in_babl_fmenu();
    void in_print();
    void in_babl_ask();
    void in_compare();
    void in_random();
    void in_contains();
    void in_get_quest();
    void in_set_quest();
    void in_sex();
    void in_take_from_npc();
    void in_gronk_door();
    void in_find_barter();
    void in_give_ptr_npc();
    void in_set_likes_dislikes();

    // Part of the machine rather than a block of its own, which would be made
    // and freed (and its pages faulted in anew) with every conversation.
    u16 memory[MEMORY_WORDS];
    Array<std::string> stringPool;
    Array<ImportRecord*> imports; // owned
    i32 codeWordCount = 0;
    std::unique_ptr<u16[]> code;
    u16 pc = 0;
    u16 sp = 0;
    u16 fp = FILL;
    u16 stackStart = 0;
    u16 resultRegister = FILL;
    CritterObject* npc = nullptr; // not owned
    u16 npcNameIndex = 0;
    u16 playerNameIndex = 0;
    u8 halted = 0;
    i32 callDepth = 1;
    // Steps since the player was last asked something.
    i32 stepsWithoutPlayer = 0;
    // Work since the machine was made, and since the player was last asked
    // something.
    i64 work = 0;
    i64 workWithoutPlayer = 0;

  private:
    void load(InStream& stream);
    // The built-ins' arguments: memory[sp] holds their count and
    // memory[sp - i] the address of argument i; nothing is popped.
    u16 argumentCount() const;
    u16 argumentAddress(int i) const;
    u16 argument(int i) const;
    // The pool string, or "" after logging and halting when the index lies
    // outside the pool (as SAY_OP does).
    bool poolString(u16 index, const char* user, std::string* out);
    // The same without the copy: null after logging and halting.
    const std::string* poolText(u16 index, const char* user);
    // The name of the last imported variable living at the address.
    const char* variableName(u16 address);
    // Words of a list from address on, up to (not including) the end marker.
    // A list never wraps round to address 0: one without an end marker ends
    // with the memory's last word, with a warning.
    Array<u16> readList(u16 address, u16 endMarker, const char* user);
    // Where that list's end marker is, or MEMORY_WORDS (with the warning)
    // for a list without one.
    int listEnd(u16 address, u16 endMarker, const char* user);
    bool fetchOperand(u16* out);
    // Stores the fill in count words from first on, round to the start of
    // memory past its end (count at most MEMORY_WORDS).
    void fillWords(u16 first, u32 count);
    // Hands a menu to the front end, which then waits for the player; a
    // halted machine or an empty menu shows nothing.
    void offerMenu(Array<AnswerItem*>* menu, const char* user);
    // Pool string index, substituted, as the menu's next answer; false when
    // the menu is full or the turn has no room for the text, and the menu
    // ends there.
    bool addAnswer(Array<AnswerItem*>* menu, u16 index, const char* user, u16 value);
    // What the critter says, to the conversation scroll while the turn has
    // room for it.
    void say(const std::string& text);

    void addWork(i64 units) {
        work += units;
        workWithoutPlayer += units;
    }
    static i64 charsWork(size_t chars) { return i64(chars / WORK_CHARS); }
    // The player is asked something: the next turn starts with every bound
    // of it whole.
    void playerAsked();
    // Whether this turn may still write a log line, counted when it may (and
    // only while the log writes at all); the first line refused writes the
    // warning instead.
    bool logs();
    // Whether this turn may still show a text of that many characters, or a
    // trace line; the first one refused warns, and once a text has been
    // refused the turn shows none.
    bool takeText(size_t chars);
    bool takeTraceLine();
    // The warning of a bound of the turn, the first time it refuses.
    void passedBound(u8 bound, long long limit, const char* what, const char* rest);
    // The log gate's meter: a line that starts when the turn's bytes are
    // spent is dropped.
    static bool admitTurnLog(void* vm, size_t bytes, bool startsLine);

    ConversationHost* host;
    // Index into imports of the first function and the last variable of each
    // id, made when the imports are read: looked up by every CALLI and every
    // traced memory access.
    HashTable<u16, i32> functionIndex;
    HashTable<u16, i32> variableIndex;
    // What is left of this turn's bounds.
    i32 logLinesLeft = MAX_LOG_LINES_PER_TURN;
    i64 logBytesLeft = MAX_LOG_BYTES_PER_TURN;
    // Charges every line written while the machine runs to its turn.
    LogGate logGate;
    i32 traceLinesLeft = MAX_TRACE_LINES_PER_TURN;
    i32 textLeft = MAX_TEXT_PER_TURN;
    // The bounds that have warned this turn, one bit each.
    enum : u8 {
        WARNED_LOG = 1,
        WARNED_TRACE = 2,
        WARNED_TEXT = 4,
        WARNED_SUBSTITUTION = 8,
        WARNED_LOG_BYTES = 16
    };
    u8 warned = 0;
    // The text being shown and substitution's scratch texts, kept from one
    // text to the next.
    std::string shownText;
    std::string substituteDone;
    std::string substituteRest;
    // The trace of an item id without a type, kept from one to the next: a
    // list of ids can give one for each of its words.
    std::string unhandledTypeTrace;
};
