// Per-draw GL state work: the built-in uniforms and the state cache, when nothing changed and when
// the modelview changes every draw. Runs on a headless GL context.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>

#include "engine/gl/GLStateCache.h"
#include "engine/math/MatrixStack.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/platform/SGGLContext.h"

using namespace sg;

namespace {

SGGLContext* benchContext() {
    static std::unique_ptr<SGGLContext> context = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return SGGLContext::create(64, 64, true);
    }();
    return context.get();
}

SGGLProgram* spriteProgram(benchmark::State& state) {
    if (benchContext() == nullptr) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    SGGLProgram* program =
        SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionTextureColor);
    if (program == nullptr) {
        state.SkipWithError("no sprite program");
    }
    return program;
}

// Same program, matrices, texture, blend and attributes every draw: all skipped.
void BM_DrawStateUnchanged(benchmark::State& state) {
    SGGLProgram* program = spriteProgram(state);
    if (program == nullptr) {
        return;
    }
    matrixStackSelect(MatrixModeModelview);
    matrixStackLoadIdentity();
    for (auto _ : state) {
        program->use();
        program->setUniformsForBuiltins();
        bindTexture2D(1);
        blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        enableVertexAttribs(kVertexAttribFlagPosColorTex);
    }
    glFinish();
}
BENCHMARK(BM_DrawStateUnchanged);

// The modelview moves every draw, as for sprites drawn one by one: the matrices are uploaded.
void BM_DrawStateMovingNode(benchmark::State& state) {
    SGGLProgram* program = spriteProgram(state);
    if (program == nullptr) {
        return;
    }
    matrixStackSelect(MatrixModeModelview);
    matrixStackLoadIdentity();
    for (auto _ : state) {
        matrixStackTranslate(0.5f, 0.0f, 0.0f);
        program->use();
        program->setUniformsForBuiltins();
        bindTexture2D(1);
        blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        enableVertexAttribs(kVertexAttribFlagPosColorTex);
    }
    glFinish();
}
BENCHMARK(BM_DrawStateMovingNode);

}  // namespace
