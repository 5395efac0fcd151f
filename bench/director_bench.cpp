// One director frame (mainLoop) in a headless 640 x 1136 GL context: an empty scene, and a scene
// of 1,000 coloured layers drawn one quad each.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "tests/engine/ColouredTestLayer.h"

using namespace sg;

namespace {

// Times the director's mainLoop on a scene that stays the same while it is measured. Each
// benchmark checks that a GL context can be had, builds its scene and passes it to runFrames,
// which hands it to the director, spends one untimed frame and then loops. The context and view
// last for the whole process, so a later benchmark reuses them.
constexpr int kWidth = 640;
constexpr int kHeight = 1136;

// The process's one context and adopted view, made on first use; null when no context can be made.
SGDirector* headlessDirector() {
    static std::unique_ptr<SGGLContext> context;
    if (!context) {
        // The 0 keeps a video driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = SGGLContext::create(kWidth, kHeight, true);
        if (!context) {
            return nullptr;
        }
        auto* view = new SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        SGDirector::sharedDirector()->setOpenGLView(view);
    }
    return SGDirector::sharedDirector();
}

void runFrames(benchmark::State& state, SGScene* scene) {
    SGDirector* director = headlessDirector();
    if (!director) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    // One frame and a glFinish run before the timer starts, which keeps the scene change and
    // first-time work out of the result.
    director->replaceScene(scene);
    director->mainLoop();
    glFinish();
    for (auto _ : state) {
        director->mainLoop();
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}

void BM_MainLoopEmptyScene(benchmark::State& state) {
    if (!headlessDirector()) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    runFrames(state, SGScene::create());
}
BENCHMARK(BM_MainLoopEmptyScene);

void BM_MainLoopColouredLayers(benchmark::State& state) {
    if (!headlessDirector()) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    SGScene* scene = SGScene::create();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        const GLubyte shade = static_cast<GLubyte>(i % 256);
        // The remainders keep a 64-point layer inside the window: layer 100 sits at 700 % 576 =
        // 124 and 1300 % 1072 = 228.
        scene->addChild(kxtest::ColouredTestLayer::create(
            {shade, static_cast<GLubyte>(255 - shade), 128}, 200, SGSize(64, 64),
            SGPoint(static_cast<float>(i * 7 % (kWidth - 64)), static_cast<float>(i * 13 % (kHeight - 64)))));
    }
    runFrames(state, scene);
}
BENCHMARK(BM_MainLoopColouredLayers)->Arg(1000);

} // namespace
