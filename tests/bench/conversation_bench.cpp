// The conversation machine stepping a long loop: a counter in memory counted
// down from 40,000 (eleven instructions a turn, with a memory fetch and a
// store), without a log and with the unbuffered log that a real conversation
// writes a line to per instruction; the same steps of fetches, stores and
// calls after one import and after 300,000; and contains over a part that
// overlaps itself, whose search would take the product of the lengths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "conversation/UWDialogVM.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "frontend/GameConversationHost.h"
#include "tests/conversation/ConversationTestSupport.h"

namespace {

using Op = UWDialogVM::Opcode;

const u16 TURNS = 40000;
const u16 COUNTER = 0x0030;

std::string loopFile() {
    const std::vector<u16> code = {
        Op::PUSHI, COUNTER, Op::PUSHI,     TURNS,   Op::STO,           // 0: counter = TURNS
        Op::PUSHI, COUNTER, Op::PUSHI,     COUNTER, Op::FETCH_MEM,     // 5: address, counter
        Op::PUSHI, 1,       Op::SUB,       Op::STO,                    // 10: counter - 1
        Op::PUSHI, COUNTER, Op::FETCH_MEM, Op::BNE, u16(0x10000 - 13), // 14: back to 5 while not 0
        Op::EXIT};
    std::string bytes(1, '\0');
    auto putInt = [&bytes](int v) {
        for (int i = 0; i < 4; ++i)
            bytes += char((unsigned(v) >> (8 * i)) & 0xFF);
    };
    putInt(0x0200); // stack start
    putInt(0);      // imports
    putInt(0);      // strings
    putInt(int(code.size()));
    for (u16 w : code) {
        bytes += char(w & 0xFF);
        bytes += char(w >> 8);
    }
    return bytes;
}

void runLoop(benchmark::State& state) {
    const std::string bytes = loopFile();
    long steps = 0;
    for (auto _ : state) {
        InStream stream(bytes.data(), u32(bytes.size()));
        stream.readByte();
        UWDialogVM vm(stream, nullptr, GameConversationHost::instance());
        while (vm.step())
            ++steps;
        if (vm.memory[COUNTER] != 0) {
            state.SkipWithError("the loop did not count down");
            break;
        }
    }
    state.SetItemsProcessed(steps);
}

void BM_StepLoopWithoutLog(benchmark::State& state) {
    Log* saved = globalLog;
    globalLog = nullptr;
    runLoop(state);
    globalLog = saved;
}
BENCHMARK(BM_StepLoopWithoutLog)->Unit(benchmark::kMillisecond);

void BM_StepLoopWithLog(benchmark::State& state) {
    const std::string path = std::string(ZOLT_BINARY_DIR) + "/bench/conversation_bench_log.txt";
    Log* saved = globalLog;
    Log* log = new Log(path.c_str());
    globalLog = log;
    runLoop(state);
    globalLog = saved;
    delete log;
    std::remove(path.c_str());
}
BENCHMARK(BM_StepLoopWithLog)->Unit(benchmark::kMillisecond);

// The steps of the test that shows the look-ups compare as many keys with
// many imports; here their time, the log writing.
void BM_StepsAfterImports(benchmark::State& state) {
    const std::string path = std::string(ZOLT_BINARY_DIR) + "/bench/conversation_bench_imports.txt";
    Log* saved = globalLog;
    Log* log = new Log(path.c_str());
    globalLog = log;
    const std::string bytes = convtest::crafted::importFlood(int(state.range(0))).bytes();
    convtest::RecordingHost host;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<UWDialogVM> vm = convtest::makeVM(bytes, host);
        state.ResumeTiming();
        if (convtest::run(*vm, 20000) != 20000) {
            state.SkipWithError("the loop stopped");
            break;
        }
        state.PauseTiming();
        vm.reset();
        host.journal.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
    globalLog = saved;
    delete log;
    std::remove(path.c_str());
}
BENCHMARK(BM_StepsAfterImports)->Arg(1)->Arg(300000)->Unit(benchmark::kMillisecond);

// contains over a text of that many characters and a part of half as many
// that matches everywhere but at its last character.
void BM_ContainsSelfOverlappingPart(benchmark::State& state) {
    const size_t length = size_t(state.range(0));
    convtest::CodeFile file;
    file.function("contains", 7);
    file.string(std::string(length, 'a')).string(std::string(length / 2 - 1, 'a') + "b");
    convtest::RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = convtest::makeVM(file.bytes(), host);
    // The calling convention: memory[sp] is the count, memory[sp - i] the
    // address of argument i.
    vm->memory[vm->sp] = 2;
    vm->memory[u16(vm->sp - 1)] = 0x1001;
    vm->memory[u16(vm->sp - 2)] = 0x1002;
    vm->memory[0x1001] = 0;
    vm->memory[0x1002] = 1;
    Log* saved = globalLog;
    globalLog = nullptr;
    for (auto _ : state) {
        vm->callIntrinsic(7);
        if (vm->resultRegister != 0) {
            state.SkipWithError("the part was found");
            break;
        }
    }
    globalLog = saved;
    state.SetBytesProcessed(state.iterations() * int64_t(length + length / 2));
}
BENCHMARK(BM_ContainsSelfOverlappingPart)->Arg(1 << 16)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
