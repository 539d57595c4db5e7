// One decode of a full cycle's reply text, and one typed setpoint turned into
// its command line: the two pieces of work the panel does on its own clock.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "protocol/decode.h"
#include "protocol/setpoint.h"

namespace {

// Every field tag, capital and lower-case limits both, and the status, as the
// supply's replies arrive within one cycle.
constexpr std::string_view kFullCycle =
    "V12.34\r\nA1.234\r\nW015.2\r\nU15\r\nI2.50\r\nP100\r\n"
    "u15\r\ni2.50\r\np100\r\nF100010\r\nB05\r\nD05\r\n";
static_assert(kFullCycle.size() <= decode::kMaxCollected);

void BM_DecodeFullCycle(benchmark::State& state) {
    std::string collected;
    collected.reserve(decode::kMaxCollected + 1);
    for (auto _ : state) {
        collected.clear();
        decode::AppendReceived(collected, kFullCycle);
        decode::CycleReply reply = decode::DecodeCycle(collected);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_DecodeFullCycle);

void BM_SetpointConversion(benchmark::State& state) {
    for (auto _ : state) {
        auto line = setpoint::CommandFor(setpoint::Kind::OutputVoltage, "12.5");
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_SetpointConversion);

}  // namespace

BENCHMARK_MAIN();
