// A 2,000-particle gravity emitter in a headless 640 x 1136 GL context: one frame's update (emission,
// motion, quad writing and upload), and update plus draw.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/particles/SGParticleSystemQuad.h"
#include "engine/platform/SGGLContext.h"

using namespace sg;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr unsigned int kParticles = 2000;
constexpr float kFrame = 1.0f / 60.0f;

// The process's one context and adopted view with a 2D projection; false when no context can be made.
bool headlessContext() {
    // Static, so both benchmarks share the context. A failed create leaves the pointer null, so
    // the next call tries again rather than returning true.
    static std::unique_ptr<SGGLContext> context;
    if (!context) {
        // The final 0 keeps a driver already set in the environment. This has to run before the
        // context is created, or the choice comes too late.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = SGGLContext::create(kWidth, kHeight, true);
        if (!context) {
            return false;
        }
        auto* view = new SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        SGDirector::sharedDirector()->setOpenGLView(view);
        SGDirector::sharedDirector()->setProjection(SGDirector::kProjection2D);
    }
    return true;
}

// A fountain that keeps about 2,000 particles alive, run for two seconds so that it is full.
SGParticleSystemQuad* fullEmitter() {
    SGParticleSystemQuad* system = SGParticleSystemQuad::create();
    system->initWithCapacity(kParticles);
    system->setDuration(SGParticleSystem::kDurationInfinity);
    // 2000 / 1.5 is about 1,333 particles a second, or 22 a frame; at a mean life of 1.5 s that
    // balances at about 2,000 alive, the emitter's capacity.
    system->setEmissionRate(kParticles / 1.5f);
    system->setLife(1.5f);
    system->setLifeVar(0.3f);
    system->setPosition(SGPoint(kWidth / 2.0f, 100.0f));
    system->setPosVar(SGPoint(20, 0));
    system->setAngle(90.0f);
    system->setAngleVar(20.0f);
    system->setSpeed(500.0f);
    system->setSpeedVar(80.0f);
    system->setGravity(SGPoint(0, -300));
    system->setRadialAccel(10.0f);
    system->setTangentialAccel(5.0f);
    system->setStartSize(12.0f);
    system->setStartSizeVar(4.0f);
    system->setEndSize(4.0f);
    system->setStartSpinVar(180.0f);
    system->setEndSpin(360.0f);
    system->setStartColor({1.0f, 0.6f, 0.2f, 1.0f});
    system->setStartColorVar({0.1f, 0.1f, 0.1f, 0.0f});
    system->setEndColor({1.0f, 0.0f, 0.0f, 0.0f});
    system->setBlendAdditive(true);
    // A fixed seed, set before the warm-up, starts both benchmarks on the same rand() sequence.
    std::srand(42);
    // 120 frames of 1/60 s are 2 s, longer than the longest life of 1.5 + 0.3 = 1.8 s, so expiry
    // has caught up with emission before timing starts.
    for (int i = 0; i < 120; ++i) {
        system->update(kFrame);
    }
    return system;
}

void BM_ParticleUpdate(benchmark::State& state) {
    if (!headlessContext()) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    SGParticleSystemQuad* system = fullEmitter();
    for (auto _ : state) {
        system->update(kFrame);
    }
    // Waits outside the timed loop for GL work the updates queued, so none of it runs on into the
    // next benchmark.
    glFinish();
    state.counters["live"] = system->getParticleCount();
    // Uses the live count after the last frame for every iteration, so items per second is
    // approximate where the count drifts.
    state.SetItemsProcessed(state.iterations() * system->getParticleCount());
}
BENCHMARK(BM_ParticleUpdate);

void BM_ParticleUpdateAndDraw(benchmark::State& state) {
    if (!headlessContext()) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    SGParticleSystemQuad* system = fullEmitter();
    for (auto _ : state) {
        system->update(kFrame);
        glClear(GL_COLOR_BUFFER_BIT);
        system->visit();
        // Inside the loop, unlike in BM_ParticleUpdate: each iteration then includes finishing its
        // rendering, not just queuing the commands.
        glFinish();
    }
    state.counters["live"] = system->getParticleCount();
    state.SetItemsProcessed(state.iterations() * system->getParticleCount());
}
BENCHMARK(BM_ParticleUpdateAndDraw);

} // namespace
