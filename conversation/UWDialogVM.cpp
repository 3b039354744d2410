#include "conversation/UWDialogVM.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "conversation/ConversationHost.h"
#include "conversation/LineText.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace {

// Opcodes followed by one operand word.
bool hasOperand(u16 op) {
    return (op >= UWDialogVM::JMP && op <= UWDialogVM::CALLI) || op == UWDialogVM::PUSHI ||
           op == UWDialogVM::PUSHI_EFF;
}

const char* const TRACE_INDENT = "                                                                         ";
static_assert(sizeof("                                                                         ") == 74,
              "memory traces are indented by 73 spaces");

} // namespace

UWDialogVM::UWDialogVM(InStream& stream, CritterObject* npc, ConversationHost& host) : npc(npc), host(&host) {
    logGate.admit = admitTurnLog;
    logGate.user = this;
    // Loading is the first turn's start: its lines (the pool's dump) count.
    LogGateScope charged(&logGate);
    fillWords(0, MEMORY_WORDS);
    load(stream);
    loadGlobals();
}

void UWDialogVM::fillWords(u16 first, u32 count) {
    // By doubling copies rather than single stores: as fast in a release
    // build, and the sanitizer and fuzzing builds then check a few copies
    // instead of every word.
    auto fill = [](u16* words, u32 n) {
        if (n == 0)
            return;
        words[0] = FILL;
        for (u32 filled = 1; filled < n; filled *= 2)
            std::memcpy(words + filled, words, sizeof(u16) * std::min(filled, n - filled));
    };
    u32 toEnd = std::min(count, u32(MEMORY_WORDS - first));
    fill(memory + first, toEnd);
    fill(memory, count - toEnd);
}

UWDialogVM::~UWDialogVM() {
    for (int i = 0; i < imports.count; ++i)
        delete imports[i];
}

namespace {

// A count from the file, cut to the items the rest of the file can hold
// (at least minBytes each) and to limit; the parts of a file that ends early
// are absent, so a corrupt count costs no more than the file's own size.
i32 boundedCount(InStream& stream, i32 count, u32 minBytes, i32 limit, const char* what,
                 const char* limitWord) {
    i32 bounded = count;
    if (bounded > limit) {
        logLine("WARNING: UWDialogVM - %s count %i exceeds the %i %s", what, count, limit, limitWord);
        bounded = limit;
    }
    u32 present = (stream.remaining() + minBytes - 1) / minBytes;
    if (bounded > 0 && u32(bounded) > present) {
        logLine("WARNING: UWDialogVM - %s count %i exceeds the file, %u read", what, count, present);
        bounded = i32(present);
    }
    return bounded;
}

} // namespace

void UWDialogVM::load(InStream& stream) {
    stackStart = u16(stream.readInt());
    sp = stackStart;

    // Records take at least seven bytes; the last may be cut short by the
    // end of the file and is read as far as it goes.
    i32 importCount = boundedCount(stream, stream.readInt(), 7, INT32_MAX, "import", "");
    for (i32 i = 0; i < importCount; ++i) {
        ImportRecord* import = new ImportRecord();
        import->name = stream.readString();
        import->kind = stream.readByte();
        import->unused = stream.readByte();
        import->id = u32(stream.readInt());
        imports.add(import);
    }
    // An id past 16 bits matches no operand and no address. The table never
    // replaces a key, so functions go in from the first and variables from
    // the last.
    for (int i = 0; i < imports.count; ++i)
        if (imports[i]->kind == 0 && imports[i]->id < u32(MEMORY_WORDS))
            functionIndex.insert(u16(imports[i]->id), i);
    for (int i = imports.count - 1; i >= 0; --i)
        if (imports[i]->kind == 1 && imports[i]->id < u32(MEMORY_WORDS))
            variableIndex.insert(u16(imports[i]->id), i);

    // The pool's slots made at once (with room for the two names after them),
    // and each string read into its slot.
    i32 stringCount = boundedCount(stream, stream.readInt(), 1, MAX_FILE_STRINGS, "string", "pool entries");
    std::string* strings = stringPool.addSlots(stringCount > 0 ? stringCount : 0);
    for (i32 i = 0; i < stringCount; ++i)
        stream.readString(strings[i]);

    npcNameIndex = u16(stringPool.count);
    stringPool.add(host->npcName(npc));
    playerNameIndex = u16(stringPool.count);
    stringPool.add(host->playerName());

    // pc is 16-bit, so words beyond the first 65,536 could never run.
    i32 wordCount = boundedCount(stream, stream.readInt(), 2, MEMORY_WORDS, "code word", "addressable words");
    codeWordCount = wordCount > 0 ? wordCount : 0;
    if (codeWordCount > 0) {
        code.reset(new u16[codeWordCount]);
        for (i32 i = 0; i < codeWordCount; ++i)
            code[i] = stream.readShort();
    }
}

void UWDialogVM::loadGlobals() {
    int variableCount = i16(host->npcVariableCount(npc));
    for (int i = 0; i < variableCount; ++i)
        memory[i] = host->npcVariable(npc, i);

    for (int i = 0; i < imports.count; ++i) {
        ImportRecord* import = imports[i];
        if (import->kind != 1)
            continue;
        u16 value = getGameGlobal(*import);
        memory[u16(import->id)] = value;
        // A file can import thousands: each line is put together here.
        if (logs())
            linetext::Line()
                .text("storing game global ")
                .text(import->name)
                .text("=")
                .decimal(value)
                .text(" at stack=")
                .decimal(i32(import->id))
                .log();
    }

    if (logs())
        logLine("player index = %i, npcIndex = %i", playerNameIndex, npcNameIndex);
    if (logs())
        logLine("dump of constant pool:");
    // A pool can hold thousands of strings: each line is put together here.
    for (int i = 0; i < stringPool.count && logs(); ++i)
        linetext::Line().text("string ").decimal(i).text(" = ").text(stringPool[i]).log();
}

void UWDialogVM::storeGlobals() {
    int variableCount = i16(host->npcVariableCount(npc));
    for (int i = 0; i < variableCount; ++i)
        host->setNpcVariable(npc, i, memory[i]);
    for (int i = 0; i < imports.count; ++i) {
        ImportRecord* import = imports[i];
        if (import->kind == 1)
            noteUnsetGlobal(*import, memory[u16(import->id)]);
    }
    host->setNpcTalkedTo(npc);
}

u16 UWDialogVM::addString(const std::string& text) {
    // Index 65,536 would wrap round to string 0.
    if (stringPool.count == MEMORY_WORDS) {
        stringPool[MEMORY_WORDS - 1] = text;
        return u16(MEMORY_WORDS - 1);
    }
    stringPool.add(text);
    return u16(stringPool.count - 1);
}

void UWDialogVM::playerAsked() {
    stepsWithoutPlayer = 0;
    workWithoutPlayer = 0;
    logLinesLeft = MAX_LOG_LINES_PER_TURN;
    logBytesLeft = MAX_LOG_BYTES_PER_TURN;
    traceLinesLeft = MAX_TRACE_LINES_PER_TURN;
    textLeft = MAX_TEXT_PER_TURN;
    warned = 0;
}

bool UWDialogVM::logs() {
    if (!logWrites())
        return false;
    if (logLinesLeft > 0 && logBytesLeft > 0) {
        --logLinesLeft;
        addWork(1);
        return true;
    }
    if (logLinesLeft <= 0)
        passedBound(WARNED_LOG, MAX_LOG_LINES_PER_TURN, "log lines", "not written");
    return false;
}

bool UWDialogVM::admitTurnLog(void* user, size_t bytes, bool startsLine) {
    UWDialogVM* vm = static_cast<UWDialogVM*>(user);
    if (!startsLine || i64(bytes) <= vm->logBytesLeft) {
        vm->logBytesLeft -= std::min(i64(bytes), vm->logBytesLeft);
        return true;
    }
    vm->logBytesLeft = 0;
    vm->passedBound(WARNED_LOG_BYTES, MAX_LOG_BYTES_PER_TURN, "bytes of log", "not written");
    return false;
}

void UWDialogVM::passedBound(u8 bound, long long limit, const char* what, const char* rest) {
    if (warned & bound)
        return;
    warned |= bound;
    // The warning itself is not the turn's to meter.
    LogGateScope unmetered(nullptr);
    logLine("WARNING: UWDialogVM - more than %lld %s since the player's last answer, the rest %s", limit,
            what, rest);
}

bool UWDialogVM::takeText(size_t chars) {
    addWork(1 + charsWork(chars));
    // Every text takes a line of the scroll, an empty one too.
    const size_t cost = chars + 1;
    if (cost <= size_t(textLeft)) {
        textLeft -= i32(cost);
        return true;
    }
    textLeft = 0;
    passedBound(WARNED_TEXT, MAX_TEXT_PER_TURN, "characters of text", "dropped");
    return false;
}

bool UWDialogVM::takeTraceLine() {
    if (traceLinesLeft > 0) {
        --traceLinesLeft;
        return true;
    }
    passedBound(WARNED_TRACE, MAX_TRACE_LINES_PER_TURN, "trace lines", "dropped");
    return false;
}

void UWDialogVM::push(u16 value) {
    ++sp;
    memory[sp] = value;
}

u16 UWDialogVM::pop() {
    u16 value = memory[sp];
    --sp;
    return value;
}

u16 UWDialogVM::peek(u16 address) const {
    return memory[address];
}

void UWDialogVM::poke(u16 address, u16 value) {
    memory[address] = value;
}

const char* UWDialogVM::variableName(u16 address) {
    i32 index = -1;
    if (variableIndex.find(address, index))
        return imports[index]->name.c_str();
    return "<unnamed>";
}

u16 UWDialogVM::fetchMem(u16 address) {
    u16 value = memory[address];
    if (logs())
        logLine("%sfetching %04x(%.*s = %04x)", TRACE_INDENT, address, LOG_MESSAGE_CHARS,
                variableName(address), value);
    return value;
}

void UWDialogVM::storeMem(u16 address, u16 value) {
    memory[address] = value;
    if (logs())
        logLine("%s%04x(%.*s)=%04x", TRACE_INDENT, address, LOG_MESSAGE_CHARS, variableName(address), value);
}

bool UWDialogVM::fetchOperand(u16* out) {
    if (pc >= codeWordCount) {
        logLine("UWDialogVM: operand missing at %04x, end of code", pc);
        halted = 1;
        return false;
    }
    *out = code[pc++];
    return true;
}

namespace {

// A step's line as logLine(format, values...) writes it, for the step lines'
// formats: text, "%04x" (of the value as unsigned) and "%i", at most three
// of them. Every step writes one, so it is put together by hand, not by
// printf.
ZOLT_UNSTEERED void logStepLine(const char* format, const i64* values) {
    // The longest format and three values of at most 11 characters each,
    // with room for the end the log adds.
    char line[128];
    char* at = line;
    for (const char* f = format; *f != '\0' && at < line + sizeof(line) - 16; ++f) {
        if (f[0] == '%' && f[1] == '0' && f[2] == '4' && f[3] == 'x') {
            at = linetext::putHex4(at, static_cast<u32>(*values++));
            f += 3;
        } else if (f[0] == '%' && f[1] == 'i') {
            at = linetext::putDecimal(at, static_cast<i32>(*values++));
            f += 1;
        } else {
            *at++ = *f;
        }
    }
    logPreparedLine(line, static_cast<size_t>(at - line));
}

// True when every conversion of format is one logStepLine writes.
constexpr bool stepFormatTakes(const char* format) {
    for (const char* f = format; *f != '\0'; ++f)
        if (f[0] == '%') {
            if (f[1] == '0' && f[2] == '4' && f[3] == 'x')
                f += 3;
            else if (f[1] == 'i')
                f += 1;
            else
                return false;
        }
    return true;
}

template <typename... V> void stepLine(const char* format, V... values) {
    static_assert(sizeof...(V) <= 3, "a step's line has at most three values");
    const i64 list[] = {static_cast<i64>(values)..., 0};
    logStepLine(format, list);
}

} // namespace

// The step's own line, written while the turn may still log one; the
// errors that halt the machine are written whatever the turn has written.
// The call to logLine is never made: it has the compiler check each format
// against its values as printf would, and the assertion that it holds only
// the conversions the line is put together with.
#define STEP_LINE(format, ...)                                                                               \
    do {                                                                                                     \
        static_assert(stepFormatTakes(format), "a step line takes %04x and %i alone");                       \
        if (false)                                                                                           \
            logLine(format __VA_OPT__(, ) __VA_ARGS__);                                                      \
        if (traced)                                                                                          \
            stepLine(format __VA_OPT__(, ) __VA_ARGS__);                                                     \
    } while (false)

bool UWDialogVM::step() {
    if (halted)
        return false;
    // What the step and the host write is charged to the turn.
    LogGateScope charged(&logGate);
    if (stepsWithoutPlayer >= MAX_STEPS_WITHOUT_PLAYER) {
        logLine("ERROR: UWDialogVM - %i steps without waiting for the player, conversation stopped",
                stepsWithoutPlayer);
        halted = 1;
        return false;
    }
    if (workWithoutPlayer >= MAX_WORK_WITHOUT_PLAYER) {
        logLine("ERROR: UWDialogVM - %lld units of work without waiting for the player, conversation stopped",
                static_cast<long long>(workWithoutPlayer));
        halted = 1;
        return false;
    }
    ++stepsWithoutPlayer;
    addWork(1);

    // Every step's line starts with its address; a turn past its log lines
    // writes neither.
    const bool traced = logs();
    if (traced) {
        char address[16];
        *linetext::putText(linetext::putHex4(address, pc), ": ") = '\0';
        logNoNewline("%s", address);
    }
    // The code array holds exactly the file's words; running off its end
    // ends the conversation like a halt.
    if (pc >= codeWordCount) {
        logLine("UWDialogVM: no code at %04x, end of code", pc);
        halted = 1;
        return false;
    }
    u16 op = code[pc++];
    if (op >= OPCODE_COUNT || op == 37) {
        logLine("UWDialogVM: unknown opcode 0x%04x\n", op);
        halted = 1;
        return false;
    }
    u16 operandAddress = pc;
    u16 operand = 0;
    if (hasOperand(op) && !fetchOperand(&operand))
        return false;

    u16 a, b, v;
    switch (op) {
    case NOP:
        STEP_LINE("NOP");
        break;
    case ADD:
        a = pop();
        b = pop();
        STEP_LINE("ADD %04x + %04x", a, b);
        push(u16(b + a));
        break;
    case MUL:
        a = pop();
        b = pop();
        STEP_LINE("MUL %04x * %04x", a, b);
        push(u16(u32(b) * u32(a)));
        break;
    case SUB:
        a = pop();
        b = pop();
        STEP_LINE("SUB %04x - %04x", b, a);
        push(u16(b - a));
        break;
    case DIV:
        a = pop();
        b = pop();
        STEP_LINE("DIV %04x / %04x", b, a);
        if (a == 0) {
            logLine("UWDialogVM: DIV: division by zero");
            halted = 1;
            return false;
        }
        push(u16(b / a));
        break;
    case MOD:
        a = pop();
        b = pop();
        STEP_LINE("MOD %04x / %04x", b, a);
        if (a == 0) {
            logLine("UWDialogVM: MOD: division by zero");
            halted = 1;
            return false;
        }
        push(u16(b % a));
        break;
    case OR:
        a = pop();
        b = pop();
        STEP_LINE("OR %04x || %04x", b, a);
        push(a != 0 || b != 0);
        break;
    case AND:
        a = pop();
        b = pop();
        STEP_LINE("AND %04x && %04x", b, a);
        push(a != 0 && b != 0);
        break;
    case NOT:
        a = pop();
        STEP_LINE("NOT");
        push(a == 0);
        break;
    case TSTGT:
        a = pop();
        b = pop();
        STEP_LINE("TSTGT %04x > %04x", b, a);
        push(b > a);
        break;
    case TSTGE:
        a = pop();
        b = pop();
        STEP_LINE("TSTGE %04x >= %04x", b, a);
        push(b >= a);
        break;
    case TSTLT:
        a = pop();
        b = pop();
        STEP_LINE("TSTLT %04x < %04x", b, a);
        push(b < a);
        break;
    case TSTLE:
        a = pop();
        b = pop();
        STEP_LINE("TSTLE %04x <= %04x", b, a);
        push(b <= a);
        break;
    case TSTEQ:
        a = pop();
        b = pop();
        STEP_LINE("TSTEQ %04x == %04x", b, a);
        push(b == a);
        break;
    case TSTNE:
        a = pop();
        b = pop();
        STEP_LINE("TSTNE %04x != %04x", b, a);
        push(b != a);
        break;
    case JMP:
        pc = operand;
        STEP_LINE("JMP -> %04x", pc);
        break;
    case BEQ:
        v = pop();
        if (v == 0)
            pc = u16(operandAddress + operand);
        STEP_LINE("BEQ -> %04x (stack=%04x, jump=%04x)", pc, v, operand);
        break;
    case BNE:
        v = pop();
        if (v != 0)
            pc = u16(operandAddress + operand);
        STEP_LINE("BNE -> %04x (stack=%04x, jump=%04x)", pc, v, operand);
        break;
    case BRA:
        pc = u16(operandAddress + operand);
        STEP_LINE("BRA -> %04x", pc);
        break;
    case CALL:
        push(u16(operandAddress + 1));
        pc = operand;
        ++callDepth;
        STEP_LINE("CALL -> %04x (depth=%i)", operand, callDepth);
        break;
    case CALLI:
        STEP_LINE("CALLI %04x", operand);
        callIntrinsic(operand);
        break;
    case RET:
        --callDepth;
        if (callDepth == 0)
            halted = 1;
        else
            pc = pop();
        STEP_LINE("RET -> %04x (depth=%i)", pc, callDepth);
        break;
    case PUSHI:
        STEP_LINE("PUSHI %04x", operand);
        push(operand);
        break;
    case PUSHI_EFF:
        STEP_LINE("PUSHI_EFF %04x (fp=%04x, code=%04x)", int(fp) + int(operand), fp, operand);
        push(u16(fp + operand));
        break;
    case POP:
        pop();
        STEP_LINE("POP");
        break;
    case SWAP:
        a = pop();
        b = pop();
        STEP_LINE("SWAP (%04x, %04x)", a, b);
        push(a);
        push(b);
        break;
    case PUSHFP:
        STEP_LINE("PUSHFP (%04x)", fp);
        push(fp);
        break;
    case POPFP:
        fp = pop();
        STEP_LINE("POPFP (=%04x)", fp);
        break;
    case SP_TO_FP:
        fp = sp;
        STEP_LINE("SP_TO_FP (fp=%04x)", fp);
        break;
    case FP_TO_SP:
        sp = fp;
        STEP_LINE("FP_TO_SP (sp=%04x)", sp);
        break;
    case ADDSP:
        v = pop();
        STEP_LINE("ADDSP (%04x)", v);
        // v pushes of the fill: the words after sp, round to the start of
        // memory.
        fillWords(u16(sp + 1), v);
        sp = u16(sp + v);
        break;
    case FETCH_MEM:
        a = pop();
        STEP_LINE("FETCH_MEM: (%04x)", a);
        push(fetchMem(a));
        break;
    case STO:
        v = pop();
        a = pop();
        STEP_LINE("STO (%04x=%04x)", a, v);
        storeMem(a, v);
        break;
    case OFFSET:
        a = pop();
        b = pop();
        STEP_LINE("OFFSET -> %04x (%04x + %04x)", u16(b + a - 1), a, u16(b - 1));
        push(u16(b + a - 1));
        break;
    case START:
        STEP_LINE("START");
        break;
    case SAVE_REG:
        resultRegister = pop();
        STEP_LINE("SAVE_REG (=%04x)", resultRegister);
        break;
    case PUSH_REG:
        STEP_LINE("PUSH_REG (%04x)", resultRegister);
        push(resultRegister);
        break;
    case EXIT:
        STEP_LINE("EXIT");
        halted = 1;
        break;
    case SAY_OP:
        v = pop();
        STEP_LINE("SAY_OP (%04x)", v);
        sayOp(v);
        break;
    case RESPOND:
        STEP_LINE("WARNING: unhandled RESPOND opcode");
        break;
    case NEG:
        a = pop();
        STEP_LINE("NEG (%04x -> %04x)", a, unsigned(-int(a)));
        push(u16(-int(a)));
        break;
    }
    return !halted;
}

#undef STEP_LINE
