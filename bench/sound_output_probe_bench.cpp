// The cost a window's start pays to ask OpenAL Soft whether it opens an output device: one child
// process that opens the library's default device and answers (OpenALOutputProbe), from the fork
// to the child reaped. The machine's sound output as the environment gives it: run it as it is, or
// with PULSE_SERVER naming a server, or one that is not there. Counter: found (1 where the library
// opened a device).
#include <benchmark/benchmark.h>

#include "audio/engine/OpenALOutputProbe.h"

namespace {

void BM_AskTheLibrary(benchmark::State& state) {
    const sg::experimental::OpenALOutputProbe library;
    bool found = false;
    for (auto _ : state) {
        found = library.defaultOutput().has_value();
    }
    state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(BM_AskTheLibrary)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
