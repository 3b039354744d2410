// One instruction at a time: effects on the stack, pc, frame pointer and
// halting, 16-bit wrap, calls and returns, and the exact trace in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "ConversationTestSupport.h"
#include "tests/core/CoreTestSupport.h"

using namespace convtest;

namespace {

// The rows below count on this value: the first word pushed lands at 0x0201, which FETCH_MEM is
// given as an address, and SP_TO_FP with two words on the stack gives 0202.
const u16 STACK_START = 0x0200;

// The stack grows upwards and sp points at its top word, so with sp equal to STACK_START it is
// empty. The cast keeps the end in 16 bits: with sp at 0xFFFF the plain sum would be 0x10000,
// which the wrapping index can't reach. An sp below the start would be read the long way round the
// memory.
std::vector<u16> stackOf(const UWDialogVM& vm) {
    std::vector<u16> out;
    for (u16 a = STACK_START + 1; a != u16(vm.sp + 1); ++a)
        out.push_back(vm.memory[a]);
    return out;
}

struct StepRow {
    const char* name;
    std::vector<u16> stack; // bottom to top
    std::vector<u16> code;  // placed at address start
    u16 start;
    std::vector<u16> stackAfter;
    u16 pcAfter;
    bool running; // what step returns
    std::vector<std::string> log;
};

} // namespace

// Each row runs one instruction on a fresh machine. A relative branch goes to the address of its
// operand word plus the operand, so BEQ at 0x10 with 5 goes to 0x16 and BRA at 0x20 with 0xFFFE to
// 0x1F. CALL at 4 pushes 6, the address after its operand. OFFSET counts from 1: 0x100 and 3 give
// 0x102.
TEST(UWDialogVMStep, InstructionTable) {
    // The marker a new machine has in fp and in the result register, and also what ADDSP fills new
    // words with.
    const u16 F = 0xBAAD;
    // Indent of the second trace line, which names the memory word.
    const std::string T(73, ' ');
    // Results keep their low 16 bits: 0x100 * 0x101 is 0x10100 and leaves 0x100. NEG logs the
    // value before the cut, hence ffffffff for 1. In the first FETCH_MEM row the address is the
    // very slot it was pushed to, so it reads back itself. Errors and unknown opcodes still move
    // pc past the opcode, and RET at depth 1 halts with the stack untouched.
    const StepRow rows[] = {
        {"NOP", {}, {0}, 0, {}, 1, true, {"0000: NOP"}},
        {"ADD", {5, 3}, {1}, 0, {8}, 1, true, {"0000: ADD 0003 + 0005"}},
        {"ADD wraps", {0xFFFF, 2}, {1}, 0, {1}, 1, true, {"0000: ADD 0002 + ffff"}},
        {"MUL wraps", {0x100, 0x101}, {2}, 0, {0x100}, 1, true, {"0000: MUL 0101 * 0100"}},
        {"SUB", {5, 3}, {3}, 0, {2}, 1, true, {"0000: SUB 0005 - 0003"}},
        {"SUB wraps", {3, 5}, {3}, 0, {0xFFFE}, 1, true, {"0000: SUB 0003 - 0005"}},
        {"DIV", {7, 2}, {4}, 0, {3}, 1, true, {"0000: DIV 0007 / 0002"}},
        {"DIV unsigned", {0xFFFF, 2}, {4}, 0, {0x7FFF}, 1, true, {"0000: DIV ffff / 0002"}},
        {"DIV by zero",
         {7, 0},
         {4},
         0,
         {},
         1,
         false,
         {"0000: DIV 0007 / 0000", "UWDialogVM: DIV: division by zero"}},
        {"MOD", {7, 3}, {5}, 0, {1}, 1, true, {"0000: MOD 0007 / 0003"}},
        {"MOD by zero",
         {7, 0},
         {5},
         0,
         {},
         1,
         false,
         {"0000: MOD 0007 / 0000", "UWDialogVM: MOD: division by zero"}},
        {"OR", {0, 9}, {6}, 0, {1}, 1, true, {"0000: OR 0000 || 0009"}},
        {"OR both zero", {0, 0}, {6}, 0, {0}, 1, true, {"0000: OR 0000 || 0000"}},
        {"AND", {4, 9}, {7}, 0, {1}, 1, true, {"0000: AND 0004 && 0009"}},
        {"AND one zero", {4, 0}, {7}, 0, {0}, 1, true, {"0000: AND 0004 && 0000"}},
        {"NOT zero", {0}, {8}, 0, {1}, 1, true, {"0000: NOT"}},
        {"NOT other", {7}, {8}, 0, {0}, 1, true, {"0000: NOT"}},
        {"TSTGT false", {2, 7}, {9}, 0, {0}, 1, true, {"0000: TSTGT 0002 > 0007"}},
        {"TSTGT true", {7, 2}, {9}, 0, {1}, 1, true, {"0000: TSTGT 0007 > 0002"}},
        {"TSTGE equal", {7, 7}, {10}, 0, {1}, 1, true, {"0000: TSTGE 0007 >= 0007"}},
        {"TSTLT unsigned", {0xFFFF, 1}, {11}, 0, {0}, 1, true, {"0000: TSTLT ffff < 0001"}},
        {"TSTLT true", {1, 0xFFFF}, {11}, 0, {1}, 1, true, {"0000: TSTLT 0001 < ffff"}},
        {"TSTLE", {8, 7}, {12}, 0, {0}, 1, true, {"0000: TSTLE 0008 <= 0007"}},
        {"TSTEQ", {7, 7}, {13}, 0, {1}, 1, true, {"0000: TSTEQ 0007 == 0007"}},
        {"TSTNE", {7, 7}, {14}, 0, {0}, 1, true, {"0000: TSTNE 0007 != 0007"}},
        {"JMP", {}, {15, 0x1234}, 0, {}, 0x1234, true, {"0000: JMP -> 1234"}},
        {"BEQ taken", {0}, {16, 5}, 0x10, {}, 0x16, true, {"0010: BEQ -> 0016 (stack=0000, jump=0005)"}},
        {"BEQ not taken", {1}, {16, 5}, 0x10, {}, 0x12, true, {"0010: BEQ -> 0012 (stack=0001, jump=0005)"}},
        {"BNE taken", {3}, {17, 5}, 0x10, {}, 0x16, true, {"0010: BNE -> 0016 (stack=0003, jump=0005)"}},
        {"BNE not taken", {0}, {17, 5}, 0x10, {}, 0x12, true, {"0010: BNE -> 0012 (stack=0000, jump=0005)"}},
        {"BRA backward", {}, {18, 0xFFFE}, 0x20, {}, 0x1F, true, {"0020: BRA -> 001f"}},
        {"CALL", {}, {19, 0x30}, 0x04, {0x06}, 0x30, true, {"0004: CALL -> 0030 (depth=2)"}},
        {"RET at depth 1 halts", {9}, {21}, 0, {9}, 1, false, {"0000: RET -> 0001 (depth=0)"}},
        {"PUSHI", {}, {22, 0xBEEF}, 0, {0xBEEF}, 2, true, {"0000: PUSHI beef"}},
        {"POP", {1, 2}, {24}, 0, {1}, 1, true, {"0000: POP"}},
        {"SWAP", {1, 2}, {25}, 0, {2, 1}, 1, true, {"0000: SWAP (0002, 0001)"}},
        {"PUSHFP", {}, {26}, 0, {F}, 1, true, {"0000: PUSHFP (baad)"}},
        {"POPFP", {0x0123}, {27}, 0, {}, 1, true, {"0000: POPFP (=0123)"}},
        {"SP_TO_FP", {1, 2}, {28}, 0, {1, 2}, 1, true, {"0000: SP_TO_FP (fp=0202)"}},
        {"ADDSP", {3}, {30}, 0, {F, F, F}, 1, true, {"0000: ADDSP (0003)"}},
        {"ADDSP none", {0}, {30}, 0, {}, 1, true, {"0000: ADDSP (0000)"}},
        {"FETCH_MEM",
         {0x0201},
         {31},
         0,
         {0x0201},
         1,
         true,
         {"0000: FETCH_MEM: (0201)", T + "fetching 0201(<unnamed> = 0201)"}},
        {"FETCH_MEM named",
         {0x0050},
         {31},
         0,
         {77},
         1,
         true,
         {"0000: FETCH_MEM: (0050)", T + "fetching 0050(second = 004d)"}},
        {"STO",
         {0x0300, 0x0042},
         {32},
         0,
         {},
         1,
         true,
         {"0000: STO (0300=0042)", T + "0300(<unnamed>)=0042"}},
        {"OFFSET", {0x0100, 1}, {33}, 0, {0x0100}, 1, true, {"0000: OFFSET -> 0100 (0001 + 00ff)"}},
        {"OFFSET third", {0x0100, 3}, {33}, 0, {0x0102}, 1, true, {"0000: OFFSET -> 0102 (0003 + 00ff)"}},
        {"START", {}, {34}, 0, {}, 1, true, {"0000: START"}},
        {"SAVE_REG", {0x0077}, {35}, 0, {}, 1, true, {"0000: SAVE_REG (=0077)"}},
        {"PUSH_REG", {}, {36}, 0, {F}, 1, true, {"0000: PUSH_REG (baad)"}},
        {"37 is no instruction", {}, {37}, 0, {}, 1, false, {"0000: UWDialogVM: unknown opcode 0x0025", ""}},
        {"42 is no instruction", {}, {42}, 0, {}, 1, false, {"0000: UWDialogVM: unknown opcode 0x002a", ""}},
        {"ffff is no instruction",
         {},
         {0xFFFF},
         0,
         {},
         1,
         false,
         {"0000: UWDialogVM: unknown opcode 0xffff", ""}},
        {"EXIT", {}, {38}, 0, {}, 1, false, {"0000: EXIT"}},
        {"RESPOND", {}, {40}, 0, {}, 1, true, {"0000: WARNING: unhandled RESPOND opcode"}},
        {"NEG", {1}, {41}, 0, {0xFFFF}, 1, true, {"0000: NEG (0001 -> ffffffff)"}},
        {"NEG zero", {0}, {41}, 0, {0}, 1, true, {"0000: NEG (0000 -> 0000)"}},
        {"NEG of ffff", {0xFFFF}, {41}, 0, {1}, 1, true, {"0000: NEG (ffff -> ffff0001)"}},
        {"operand missing",
         {},
         {22},
         0,
         {},
         1,
         false,
         {"0000: UWDialogVM: operand missing at 0001, end of code"}},
    };
    for (const StepRow& row : rows) {
        CodeFile file;
        // Both names share address 0x50, and the trace shows the later one, "second".
        file.stack(STACK_START).variable("first", 0x50).variable("second", 0x50);
        // Pads the code up to the row's start; the NOPs are not run, since pc is set past them.
        for (u16 i = 0; i < row.start; ++i)
            file.op(Op::NOP);
        for (u16 w : row.code)
            file.word(w);
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
        // Set after the load, which has put 0 there for the two unknown names; 77 is the 004d of
        // the trace.
        vm->memory[0x50] = 77;
        vm->pc = row.start;
        for (u16 v : row.stack)
            vm->push(v);
        // Opened after the load, so that it holds the lines of this step alone.
        coretest::CapturedLog log;
        EXPECT_EQ(vm->step(), row.running) << row.name;
        EXPECT_EQ(bool(vm->halted), !row.running) << row.name;
        EXPECT_EQ(stackOf(*vm), row.stackAfter) << row.name;
        EXPECT_EQ(vm->pc, row.pcAfter) << row.name;
        EXPECT_EQ(log.lines(), row.log) << row.name;
    }
}

// ADDSP pops a count and pushes that many fill words. With sp 0xFFFD and count 5 the count lies at
// 0xFFFE, the fill goes to 0xFFFE, 0xFFFF, 0, 1 and 2, and sp ends at 2. With sp 0x0010 and count
// 0xFFFF the fill covers the whole memory but word 0x0010.
TEST(UWDialogVMStep, AddspPushesTheFillRoundTheEndOfMemory) {
    struct Row {
        u16 sp, count;
    };
    const Row rows[] = {{0x0200, 0}, {0x0200, 3},      {0xFFFD, 5},
                        {0xFFFF, 1}, {0x0010, 0xFFFF}, {0x8000, 0x8000}};
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile().op(Op::ADDSP).bytes(), host);
        for (int a = 0; a < UWDialogVM::MEMORY_WORDS; ++a)
            vm->memory[a] = 0x1111;
        vm->sp = u16(row.sp + 1);
        vm->memory[vm->sp] = row.count;
        EXPECT_TRUE(vm->step()) << row.sp << " " << row.count;
        EXPECT_EQ(vm->sp, u16(row.sp + row.count)) << row.sp << " " << row.count;
        // The count's own word is the first one pushed over.
        int wrong = 0;
        for (int a = 0; a < UWDialogVM::MEMORY_WORDS; ++a) {
            // The difference taken in 16 bits is the distance from the first filled word, so one
            // comparison also covers ranges that wrap. For a count of 0 no word is filled and the
            // count itself stays in its slot.
            u16 expected = u16(a - row.sp - 1) < row.count ? UWDialogVM::FILL
                           : a == u16(row.sp + 1)          ? row.count
                                                           : u16(0x1111);
            wrong += vm->memory[a] != expected;
        }
        EXPECT_EQ(wrong, 0) << row.sp << " " << row.count;
    }
}

// 0xFFFE + 3 is 0x10001: the log shows the sum in full, the stack gets 0x0001.
TEST(UWDialogVMStep, PushiEffLogsTheUnwrappedSum) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile().op(Op::PUSHI_EFF, 0x0003).bytes(), host);
    vm->fp = 0xFFFE;
    coretest::CapturedLog log;
    EXPECT_TRUE(vm->step());
    EXPECT_EQ(vm->memory[vm->sp], 0x0001);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"0000: PUSHI_EFF 10001 (fp=fffe, code=0003)"});
}

// From 0xFFFF a push goes to word 0. The two POPs then take sp back to 0xFFFF and on to 0xFFFE,
// below its start: popping more than was pushed does not halt the machine.
TEST(UWDialogVMStep, FpToSpAndStackWrapAroundMemory) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(
        CodeFile().stack(0xFFFF).op(Op::PUSHI, 0x11).op(Op::POP).op(Op::POP).op(Op::FP_TO_SP).bytes(), host);
    EXPECT_TRUE(vm->step());
    EXPECT_EQ(vm->sp, 0);
    EXPECT_EQ(vm->memory[0], 0x11);
    EXPECT_TRUE(vm->step());
    EXPECT_TRUE(vm->step());
    EXPECT_EQ(vm->sp, 0xFFFE);
    vm->fp = 0x1234;
    coretest::CapturedLog log;
    EXPECT_TRUE(vm->step());
    EXPECT_EQ(vm->sp, 0x1234);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"0004: FP_TO_SP (sp=1234)"});
}

// CALL pushes the address after its operand, 2 and then 7, and RET takes it back. The depth starts
// at 1, rises to 3 and is 1 again at the EXIT. run gives 6 for seven instructions, because the
// step that halts is not counted.
TEST(UWDialogVMStep, CallReturnsAfterItsOperandAndNestedDepthsCount) {
    CodeFile file;
    file.op(Op::CALL, 0x0005)  // 0: call the first function
        .op(Op::EXIT)          // 2
        .op(Op::NOP)           // 3
        .op(Op::NOP)           // 4
        .op(Op::CALL, 0x0008)  // 5: first function calls the second
        .op(Op::RET)           // 7
        .op(Op::PUSHI, 0x0009) // 8: second function
        .op(Op::POP)           // 10
        .op(Op::RET);          // 11
    coretest::CapturedLog log;
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    EXPECT_EQ(run(*vm), 6);
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(vm->callDepth, 1);
    EXPECT_EQ(vm->sp, 0x0200);
    std::vector<std::string> trace;
    // Keeps the lines that start with a four-digit address and a colon, which leaves out what the
    // load wrote.
    for (const std::string& line : log.lines())
        if (line.size() > 6 && line[4] == ':')
            trace.push_back(line);
    EXPECT_EQ(trace, (std::vector<std::string>{"0000: CALL -> 0005 (depth=2)", "0005: CALL -> 0008 (depth=3)",
                                               "0008: PUSHI 0009", "000a: POP", "000b: RET -> 0007 (depth=2)",
                                               "0007: RET -> 0002 (depth=1)", "0002: EXIT"}));
}

// The old fp goes to 0x0201, and that address becomes the new fp. ADDSP 2 then makes 0x0202 and
// 0x0203 the locals, so local 2 is at fp + 2. FP_TO_SP drops the locals in one go and leaves sp on
// the saved fp, where POPFP needs it.
TEST(UWDialogVMStep, LocalsThroughAFrame) {
    // The frame a function builds: PUSHFP, SP_TO_FP, room for two locals,
    // store into local 2 and read it back, FP_TO_SP, POPFP.
    CodeFile file;
    file.op(Op::PUSHFP)
        .op(Op::SP_TO_FP)
        .op(Op::PUSHI, 2)
        .op(Op::ADDSP)
        .op(Op::PUSHI_EFF, 2)
        .op(Op::PUSHI, 0x4242)
        .op(Op::STO)
        .op(Op::PUSHI_EFF, 2)
        .op(Op::FETCH_MEM)
        .op(Op::SAVE_REG)
        .op(Op::FP_TO_SP)
        .op(Op::POPFP)
        .op(Op::EXIT);
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    run(*vm);
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(vm->resultRegister, 0x4242);
    EXPECT_EQ(vm->memory[0x0203], 0x4242);
    EXPECT_EQ(vm->fp, 0xBAAD);
    EXPECT_EQ(vm->sp, 0x0200);
}

// pc stays at 1, where the first step left it: the PUSHI behind the EXIT is not run.
TEST(UWDialogVMStep, HaltedMachineDoesNothingAndLogsNothing) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile().op(Op::EXIT).op(Op::PUSHI, 1).bytes(), host);
    EXPECT_FALSE(vm->step());
    coretest::CapturedLog log;
    EXPECT_FALSE(vm->step());
    EXPECT_FALSE(vm->step());
    EXPECT_EQ(vm->pc, 1);
    EXPECT_EQ(vm->sp, 0x0200);
    EXPECT_TRUE(log.lines().empty());
}

// The JMP does not check its target and succeeds; the next step finds no word at 0x9000 and halts
// before any instruction is traced.
TEST(UWDialogVMStep, RunningOffTheCodeHalts) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile().op(Op::JMP, 0x9000).bytes(), host);
    EXPECT_TRUE(vm->step());
    coretest::CapturedLog log;
    EXPECT_FALSE(vm->step());
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"9000: UWDialogVM: no code at 9000, end of code"});
}

// The loop takes 999,999 steps. The next is the millionth, a JMP because its number is even, and
// still runs. The one after it is refused before its instruction, so the log has no NOP line.
TEST(UWDialogVMStep, EndlessLoopWithoutThePlayerIsStopped) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile().op(Op::NOP).op(Op::JMP, 0).bytes(), host);
    // Without a log, so that a million steps stay quick.
    for (int i = 0; i < UWDialogVM::MAX_STEPS_WITHOUT_PLAYER - 1; ++i)
        ASSERT_TRUE(vm->step()) << i;
    coretest::CapturedLog log;
    EXPECT_TRUE(vm->step());
    EXPECT_FALSE(vm->step());
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "0001: JMP -> 0000",
                  "ERROR: UWDialogVM - 1000000 steps without waiting for the player, conversation stopped"}));
}

TEST(UWDialogVMStep, AMenuRestartsTheStepCount) {
    // PUSHI list, PUSHI 1, CALLI babl_menu, then on and on.
    CodeFile file;
    file.function("babl_menu", 3)
        .op(Op::PUSHI, 0x10)
        .op(Op::PUSHI, 1)
        .op(Op::CALLI, 3)
        .op(Op::NOP)
        .op(Op::NOP);
    // The count starts three below the bound, and the three steps up to the CALLI use that up. A
    // shown menu sets it back, so a fourth step runs; with the empty list no menu is shown and the
    // fourth step is refused.
    for (u16 first : {u16(1), u16(0)}) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
        // The menu's list holds pool indices and ends at a 0, so a 0 in its first word makes it
        // empty.
        vm->memory[0x10] = first; // pool index 1 ("Bragit"), or an empty list
        vm->memory[0x11] = 0;
        vm->stepsWithoutPlayer = UWDialogVM::MAX_STEPS_WITHOUT_PLAYER - 3;
        EXPECT_TRUE(vm->step());
        EXPECT_TRUE(vm->step());
        EXPECT_TRUE(vm->step());
        // Only a menu that is shown waits for the player.
        EXPECT_EQ(host.menus.size(), first ? 1u : 0u);
        EXPECT_EQ(vm->step(), first != 0) << first;
    }
}

TEST(UWDialogVMStep, ATypedQuestionRestartsTheStepCount) {
    // PUSHI 0, CALLI babl_ask, then on.
    CodeFile file;
    file.function("babl_ask", 4).op(Op::PUSHI, 0).op(Op::CALLI, 4).op(Op::NOP).op(Op::NOP);
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    // Two steps below the bound: PUSHI and CALLI reach it, so the NOP after them can run only if
    // the question has set the count back.
    vm->stepsWithoutPlayer = UWDialogVM::MAX_STEPS_WITHOUT_PLAYER - 2;
    vm->workWithoutPlayer = UWDialogVM::MAX_WORK_WITHOUT_PLAYER - 2;
    EXPECT_TRUE(vm->step());
    EXPECT_TRUE(vm->step());
    EXPECT_EQ(std::count(host.journal.begin(), host.journal.end(), "beginTextInput"), 1);
    // The player's answer came after the question: the steps after it are
    // the first of a new count, not the last of the old one; so is the work.
    EXPECT_TRUE(vm->step());
    EXPECT_FALSE(vm->halted);
    EXPECT_EQ(vm->stepsWithoutPlayer, 1);
}

TEST(UWDialogVMStep, HeavyBuiltinsWithoutThePlayerAreStoppedByTheirWork) {
    // Each step of this loop's call walks two lists of 64,500 words: far
    // from a million steps, but as much work as many millions.
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(crafted::likesLoop().bytes(), host);
    coretest::CapturedLog log;
    // The limit given to run equals the step bound, so the halt has to come from the work. The
    // total may end above the work bound, since one call adds a lot at once; that is why the
    // expected message is built from the machine's own counter.
    run(*vm, UWDialogVM::MAX_STEPS_WITHOUT_PLAYER);
    EXPECT_TRUE(vm->halted);
    EXPECT_LT(vm->stepsWithoutPlayer, 1000);
    EXPECT_GE(vm->workWithoutPlayer, UWDialogVM::MAX_WORK_WITHOUT_PLAYER);
    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ERROR: UWDialogVM - " + std::to_string(vm->workWithoutPlayer) +
                                " units of work without waiting for the player, conversation stopped");
}

namespace {

// The machine's two import indices are its own. A test reads their meters
// through pointers to the members, taken where the language checks no
// access: in the explicit instantiation of a template.
using ImportIndex = HashTable<u16, i32> UWDialogVM::*;
// Both pointers stay null until the instantiations below have written them; the test asserts that
// before it uses them.
ImportIndex functionIndexMember = nullptr;
ImportIndex variableIndexMember = nullptr;
// Instantiating the struct explicitly also instantiates its static member opened, whose
// initializer stores Member in Slot as a side effect; the comma makes the value true. An implicit
// instantiation would not initialize opened unless it was used, and the pointers would stay null.
template <ImportIndex* Slot, ImportIndex Member> struct ImportIndexDoor {
    static inline const bool opened = (*Slot = Member, true);
};
template struct ImportIndexDoor<&functionIndexMember, &UWDialogVM::functionIndex>;
template struct ImportIndexDoor<&variableIndexMember, &UWDialogVM::variableIndex>;

struct LookupCost {
    u64 functionLookups, variableLookups, keysCompared;
};

} // namespace

TEST(UWDialogVMStep, ImportLookupsCostAsMuchWithManyImports) {
    // The same 20,000 steps of fetches, stores and calls, with the function
    // called after one import and after 300,000; the names of the memory
    // traces are looked up while the log writes. What the look-ups of the
    // steps compare is counted, not what the load did.
    ASSERT_NE(functionIndexMember, nullptr);
    ASSERT_NE(variableIndexMember, nullptr);
    // The meters are read after the load and again after the run, and the differences are
    // returned.
    auto lookupsOfSteps = [](int imports) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = makeVM(crafted::importFlood(imports).bytes(), host);
        coretest::CapturedLog log;
        // unique_ptr has no ->* of its own, hence the get().
        HashTable<u16, i32>& functions = vm.get()->*functionIndexMember;
        HashTable<u16, i32>& variables = vm.get()->*variableIndexMember;
        const LookupCost before{functions.lookups, variables.lookups, functions.probes + variables.probes};
        // A full 20,000 means that the program did not halt early, so both machines are compared
        // over the same number of steps.
        EXPECT_EQ(run(*vm, 20000), 20000) << imports;
        return LookupCost{functions.lookups - before.functionLookups,
                          variables.lookups - before.variableLookups,
                          functions.probes + variables.probes - before.keysCompared};
    };
    const LookupCost few = lookupsOfSteps(1);
    const LookupCost many = lookupsOfSteps(300000);
    // Each round of the loop's twelve steps looks up its call, and the
    // traced fetch and store their names.
    EXPECT_GE(few.functionLookups, 20000u / 12);
    // 20000 / 12 is 1666 whole rounds, so there are at least 1666 calls and 3332 names to look up.
    EXPECT_GE(few.variableLookups, 2 * (20000u / 12));
    EXPECT_LE(few.keysCompared, few.functionLookups + few.variableLookups) << "at most one key a look-up";
    EXPECT_EQ(many.functionLookups, few.functionLookups);
    EXPECT_EQ(many.variableLookups, few.variableLookups);
    EXPECT_EQ(many.keysCompared, few.keysCompared) << "as many keys compared with 300,000 imports";
}

TEST(UWDialogVMStep, ImportsSharingAnIdCallTheFirstFunctionAndNameTheLastVariable) {
    CodeFile file;
    file.variable("first_name", 0x0300).function("babl_ask", 1).variable("last_name", 0x0300);
    // Shares id 1 with babl_ask but comes later, so the call must not reach it; beginTextInput in
    // the journal shows that babl_ask was called.
    file.function("no_such_builtin", 1);
    file.op(Op::PUSHI, 0x0300).op(Op::FETCH_MEM).op(Op::POP);
    file.op(Op::PUSHI, 0).op(Op::CALLI, 1).op(Op::POP).op(Op::EXIT);
    coretest::CapturedLog log;
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    run(*vm);
    EXPECT_EQ(std::count(host.journal.begin(), host.journal.end(), "beginTextInput"), 1);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("fetching 0300(last_name = ") != std::string::npos;
    }));
    // The bracket matters: the load's own lines mention first_name as well, but not right after a
    // bracket.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("(first_name") != std::string::npos;
    }));
}

// A turn's log is bounded in bytes too, and what the host writes while the
// machine runs (a warning for every quest flag read) is charged to the turn.
TEST(UWDialogVMStep, LogBytesOfATurnStopAtTheirBoundWithTheHostsLinesCharged) {
    struct WordyHost : RecordingHost {
        u8 questFlag(int number) override {
            ++asked;
            // At least 929 characters a line, so some 4,500 of them would fill the 4,194,304 bytes
            // even without the trace; hence the upper limit of 4700 below.
            logLine("WARNING: host - quest flag %d %s", number, std::string(900, 'x').c_str());
            return RecordingHost::questFlag(number);
        }
        int asked = 0;
    };
    CodeFile file;
    file.function("get_quest", 1).function("babl_ask", 2).store(0x0300, 5).store(0x0301, 0);
    // Code starts at address 0, so its size so far is the address of the next word. The two stores
    // stand before it and run once.
    const u16 loop = u16(file.code.size());
    file.op(Op::PUSHI, 0x0300).op(Op::PUSHI, 1).op(Op::CALLI, 1).op(Op::POP).op(Op::POP);
    file.op(Op::PUSHI, 0x0301)
        .op(Op::PUSHI, 0x0301)
        .op(Op::FETCH_MEM)
        .op(Op::PUSHI, 1)
        .op(Op::ADD)
        .op(Op::STO);
    file.op(Op::PUSHI, 0x0301).op(Op::FETCH_MEM).op(Op::PUSHI, 20000).op(Op::TSTLT);
    // branchTo is evaluated before op appends the branch, so file still ends where the branch will
    // stand, and the relative operand depends on that place.
    file.op(Op::BNE, branchTo(file, loop));
    file.op(Op::PUSHI, 0).op(Op::CALLI, 2).op(Op::POP).op(Op::EXIT);
    coretest::CapturedLog log;
    WordyHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    // A round has 16 steps, so 20,000 rounds need about 320,000: below run's limit and below the
    // machine's own bound of a million.
    run(*vm, 1000000);
    EXPECT_EQ(host.asked, 20000) << "the code ran on, unlogged";
    const std::string bytes = log.bytes();
    // The bound falls somewhere within a line, so the size is checked with 4096 bytes of room on
    // both sides.
    EXPECT_LE(bytes.size(), size_t(UWDialogVM::MAX_LOG_BYTES_PER_TURN) + 4096);
    EXPECT_GT(bytes.size(), size_t(UWDialogVM::MAX_LOG_BYTES_PER_TURN) - 4096);
    const std::vector<std::string> lines = log.lines();
    const auto hostLines = std::count_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("WARNING: host - ", 0) == 0; });
    EXPECT_GT(hostLines, 1000);
    EXPECT_LT(hostLines, 4700);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(),
                   "WARNING: UWDialogVM - more than 4194304 bytes of log since the player's last answer, "
                   "the rest not written"),
        1);
}

TEST(UWDialogVMStep, LogLinesOfATurnStopAtTheirBoundWithOneWarning) {
    // Counts to 20,000 (15 lines a turn of the loop), then asks, says "Done"
    // and halts.
    CodeFile file;
    file.function("babl_ask", 1).string("Done").store(0x0300, 0);
    const u16 loop = u16(file.code.size());
    file.op(Op::PUSHI, 0x0300)
        .op(Op::PUSHI, 0x0300)
        .op(Op::FETCH_MEM)
        .op(Op::PUSHI, 1)
        .op(Op::ADD)
        .op(Op::STO);
    file.op(Op::PUSHI, 0x0300).op(Op::FETCH_MEM).op(Op::PUSHI, 20000).op(Op::TSTLT);
    file.op(Op::BNE, branchTo(file, loop));
    file.op(Op::PUSHI, 0).op(Op::CALLI, 1).op(Op::POP).op(Op::PUSHI, 0).op(Op::SAY_OP).op(Op::EXIT);
    coretest::CapturedLog log;
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    run(*vm, 1000000);
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(vm->memory[0x0300], 20000) << "the code ran on, unlogged";
    const std::vector<std::string> lines = log.lines();
    const std::string warning = "WARNING: UWDialogVM - more than 100000 log lines since the player's last "
                                "answer, the rest not written";
    const auto warned = std::find(lines.begin(), lines.end(), warning);
    ASSERT_NE(warned, lines.end());
    // The warning's index is the number of lines before it, so exactly as many as the bound allows
    // were written ahead of it.
    EXPECT_EQ(warned - lines.begin(), UWDialogVM::MAX_LOG_LINES_PER_TURN) << "the load's lines count too";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1);
    // After the question, a turn of its own.
    const size_t end = file.code.size();
    auto at = [](size_t address, const std::string& line) {
        // Room for four hex digits, colon, blank and NUL, which take 7 characters.
        char prefix[8];
        std::snprintf(prefix, sizeof(prefix), "%04x: ", unsigned(address));
        return prefix + line;
    };
    EXPECT_EQ(
        std::vector<std::string>(warned + 1, lines.end()),
        (std::vector<std::string>{at(end - 5, "POP"), at(end - 4, "PUSHI 0000"), at(end - 2, "SAY_OP (0000)"),
                                  "Printing: Done", at(end - 1, "EXIT")}));
}
