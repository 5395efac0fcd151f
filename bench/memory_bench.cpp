// Peak memory of long headless runs: each run is a child process whose peak resident set comes back
// through wait4, after 1,000 and after 20,000 frames. BM_SampleMemory plays the sample game in the
// real kxplayer binary (--headless --frames N, sitting on its menu); BM_SpriteSceneMemory draws a
// plain scene of moving sprites (half unbatched, half in one batch node) and presents each frame as
// the shell does; BM_SpriteSceneMemoryUnfenced draws the same scene but presents with a bare buffer
// swap, without waiting for earlier frames, to show what that wait saves. Memory is flat when
// "ratio" (peak after 20,000 over peak after 1,000) is near 1.
// Counters: peak_mb_1k, peak_mb_20k, ratio, and frame_ms, the time of one frame once started
// ((time of the long run - time of the short one) / 19,000). Runs a few minutes: run it by hand
// from the build folder (bench/memory_bench).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/textures/SGTexture2D.h"

#ifndef KXPLAYER_PATH
#define KXPLAYER_PATH "kxplayer"
#endif
#ifndef KX_GAMES_DIR
#define KX_GAMES_DIR "games"
#endif

namespace {

constexpr int kShortRun = 1000;
constexpr int kLongRun = 20000;

// Peak resident set and wall time of one child run; failed when it did not exit with status 0.
struct ChildRun {
    bool ok = false;
    double peakMegabytes = 0.0;
    double seconds = 0.0;
};

// Runs body in a child process (which must _exit) and collects its peak memory.
template <class Body>
ChildRun runChild(Body body) {
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(127);
    }
    if (child < 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return run;
}

// The real player on the sample game, headless for the given frames, its output discarded.
ChildRun runSample(int frames) {
    return runChild([frames] {
        if (chdir((std::string(KX_GAMES_DIR) + "/sample").c_str()) != 0) {
            _exit(126);
        }
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) {
            (void)quiet;
        }
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) {
            (void)quiet;
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        const std::string count = std::to_string(frames);
        execl(KXPLAYER_PATH, KXPLAYER_PATH, "--headless", "--frames", count.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
}

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kSpritesEach = 500;
constexpr int kSpriteSize = 16;

// In the child: a headless context, kSpritesEach plain and kSpritesEach batched 16-px sprites of one
// 64 x 64 texture, all moving every frame; each frame is drawn by the director and presented (by the
// context, or fenceless by SDL alone).
[[noreturn]] void drawSpriteScene(int frames, bool fenced) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::unique_ptr<sg::SGSDLGLContext> context = sg::SGSDLGLContext::create(kWidth, kHeight, true, "");
    if (!context) {
        _exit(125);
    }
    auto* view = new sg::SGEGLView();
    view->setFrameSize(kWidth, kHeight);
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    director->setOpenGLView(view);
    director->setProjection(sg::SGDirector::kProjection2D);

    std::vector<unsigned char> pixels(64 * 64 * 4, 200);
    auto* texture = new sg::SGTexture2D();
    texture->initWithData(pixels.data(), sg::kTexturePixelFormatRGBA8888, 64, 64, sg::SGSize(64, 64));
    sg::SGScene* scene = sg::SGScene::create();
    sg::SGSpriteBatchNode* batch = sg::SGSpriteBatchNode::createWithTexture(texture, kSpritesEach);
    scene->addChild(batch);
    std::vector<sg::SGSprite*> sprites;
    for (int i = 0; i < 2 * kSpritesEach; ++i) {
        sg::SGSprite* sprite = sg::SGSprite::createWithTexture(texture, sg::SGRect(0, 0, kSpriteSize, kSpriteSize));
        (i < kSpritesEach ? static_cast<sg::SGNode*>(scene) : batch)->addChild(sprite);
        sprites.push_back(sprite);
    }
    director->replaceScene(scene);
    for (int frame = 1; frame <= frames; ++frame) {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            const int k = static_cast<int>(i);
            sprites[i]->setPosition(sg::SGPoint(static_cast<float>((k * 37 + frame * 3) % kWidth),
                                                static_cast<float>((k * 53 + frame * 5) % kHeight)));
        }
        director->mainLoop();
        if (fenced) {
            context->swapBuffers();
        } else {
            SDL_GL_SwapWindow(context->getWindow());
        }
    }
    _exit(0);
}

ChildRun runSpriteScene(int frames) {
    return runChild([frames] { drawSpriteScene(frames, true); });
}

ChildRun runUnfencedSpriteScene(int frames) {
    return runChild([frames] { drawSpriteScene(frames, false); });
}

template <class Run>
void reportMemory(benchmark::State& state, Run run) {
    ChildRun shortRun;
    ChildRun longRun;
    for (auto _ : state) {
        shortRun = run(kShortRun);
        longRun = run(kLongRun);
    }
    if (!shortRun.ok || !longRun.ok) {
        state.SkipWithError("a child run failed");
        return;
    }
    state.counters["peak_mb_1k"] = shortRun.peakMegabytes;
    state.counters["peak_mb_20k"] = longRun.peakMegabytes;
    state.counters["ratio"] = longRun.peakMegabytes / shortRun.peakMegabytes;
    state.counters["frame_ms"] = (longRun.seconds - shortRun.seconds) * 1000.0 / (kLongRun - kShortRun);
}

void BM_SampleMemory(benchmark::State& state) {
    reportMemory(state, runSample);
}
BENCHMARK(BM_SampleMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SpriteSceneMemory(benchmark::State& state) {
    reportMemory(state, runSpriteScene);
}
BENCHMARK(BM_SpriteSceneMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SpriteSceneMemoryUnfenced(benchmark::State& state) {
    reportMemory(state, runUnfencedSpriteScene);
}
BENCHMARK(BM_SpriteSceneMemoryUnfenced)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
