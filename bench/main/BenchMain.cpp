#include <benchmark/benchmark.h>

#include "engine/platform/sdl/SGSDLGLContext.h"

// Every benchmark program's entry. Its GL contexts are headless: the GL driver is prepared for them
// here, while the program has one thread, so the figures are those of the player's headless runs.
int main(int argc, char** argv) {
    sg::SGSDLGLContext::prepareDriver(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
