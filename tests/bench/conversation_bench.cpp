// The conversation machine stepping a long loop: a counter in memory counted
// down from 40,000 (eleven instructions a turn, with a memory fetch and a
// store), without a log and with the unbuffered log that a real conversation
// writes a line to per instruction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "conversation/UWDialogVM.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "frontend/GameConversationHost.h"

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

} // namespace

BENCHMARK_MAIN();
