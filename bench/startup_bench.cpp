// Start-up of the sample game in the real shell, headless and unpaced: the time from process start
// and from the shell's start to the first drawn frame and to the end of loading (the loading screen
// asks for one step per drawn frame), with the application's own launch time, which it compares with
// its 0.4 s slow-load line. Next to it the raw baseline: the same archive loaded by the model store in
// one go, without frames, GL or screens. Each runs once per process (the director and the shared
// application are process-wide). Run from the build folder: bench/startup_bench.
//
// Counters: process_to_first_frame_ms / process_to_loaded_ms count from the process's start (10 ms
// resolution of /proc), shell_to_first_frame_ms / shell_to_loaded_ms from the shell's start; frames is
// the drawn frames until loading ended; launch_s is "[KXPAppDelegate] loading time"; slow_load is its
// flag.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "app/FrameLoop.h"
#include "app/KXPAppDelegate.h"
#include "app/Shell.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "player/progress/KXPSettingsController.h"

#ifndef KX_GAMES_DIR
#define KX_GAMES_DIR "games"
#endif

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds since the process started, from /proc (clock ticks since boot); -1 when unreadable.
double processAgeMilliseconds() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    std::ifstream uptimeFile("/proc/uptime");
    double uptime = -1.0;
    uptimeFile >> uptime;
    if (close == std::string::npos || uptime < 0.0) {
        return -1.0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Field 22 (starttime); the text after ')' starts at field 3.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (uptime - std::strtod(field.c_str(), nullptr) / ticks) * 1000.0;
}

bool enterSample(benchmark::State& state) {
    char* absolute = ::realpath(kSample.c_str(), nullptr);
    const std::string folder = absolute != nullptr ? absolute : kSample;
    std::free(absolute);
    if (::chdir(folder.c_str()) != 0) {
        state.SkipWithError(("no sample game at " + kSample).c_str());
        return false;
    }
    sg::SGFileUtilsPosix::setResourceRoot(folder);
    return true;
}

// The headless shell, noting when its first frame is drawn and when loading has ended.
class TimedShell : public kx::Shell {
public:
    explicit TimedShell(Clock::time_point start) : Shell(true), m_start(start) {}

    bool pollEvents() override { return !m_loaded && Shell::pollEvents(); }
    void drawFrame(double now) override {
        Shell::drawFrame(now);
        ++frames;
        if (frames == 1) {
            firstFrameMs = millisecondsSince(m_start);
            processFirstFrameMs = processAgeMilliseconds();
        }
        const KXPAppDelegate* application = KXPAppDelegate::shared();
        if (!m_loaded && application != nullptr && application->isLoaded()) {
            m_loaded = true;
            loadedMs = millisecondsSince(m_start);
            processLoadedMs = processAgeMilliseconds();
        }
    }

    int frames = 0;
    double firstFrameMs = 0.0;
    double loadedMs = 0.0;
    double processFirstFrameMs = 0.0;
    double processLoadedMs = 0.0;

private:
    Clock::time_point m_start;
    bool m_loaded = false;
};

void BM_SampleStartup(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!enterSample(state)) {
        return;
    }
    for (auto _ : state) {
        KXPAppDelegate application;
        const Clock::time_point start = Clock::now();
        TimedShell shell(start);
        if (!shell.start()) {
            state.SkipWithError("no GL context");
            return;
        }
        kx::FrameLoop loop(shell);
        loop.setPaced(false);
        loop.setFrameLimit(2000);
        loop.run();
        state.SetIterationTime(shell.loadedMs / 1000.0);
        state.counters["shell_to_first_frame_ms"] = shell.firstFrameMs;
        state.counters["shell_to_loaded_ms"] = shell.loadedMs;
        state.counters["process_to_first_frame_ms"] = shell.processFirstFrameMs;
        state.counters["process_to_loaded_ms"] = shell.processLoadedMs;
        state.counters["frames"] = shell.frames;
        state.counters["launch_s"] = application.launchSeconds();
        state.counters["slow_load"] = KXPSettingsController::shared()->isSlowLoad() ? 1.0 : 0.0;
    }
}
BENCHMARK(BM_SampleStartup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline: the start-up load and every loading step of the same archive back to back.
void BM_RawArchiveLoad(benchmark::State& state) {
    if (!enterSample(state)) {
        return;
    }
    KXModelController* store = KXModelController::shared();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        store->clear();
        store->setArchiveMode(true);
        store->loadStartup(KXArchiveSettings::kArchivePath, KXArchiveSettings::keyText());
        store->clear();
        int steps = 0;
        while (!store->loadNextFromArchive(KXArchiveSettings::keyText()) && steps < 100000) {
            ++steps;
        }
        store->closeArchive();
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
        state.counters["steps"] = steps + 1;
    }
    store->clear();
}
BENCHMARK(BM_RawArchiveLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
