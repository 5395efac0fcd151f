// Frame time of N moving sprites of one texture in a headless 640 x 1136 GL context: every sprite
// gets a new position each frame, then the director draws the frame (mainLoop) and the GPU
// finishes it (one glFinish per measured frame). Batched sprites sit in one SGSpriteBatchNode;
// plain ones are children of the scene; in the faded run every other plain sprite is at opacity 0
// (left out of the draw, as a fade leaves it). The raw baseline in the same binary writes the same quads
// on the CPU, uploads them in one buffer and draws them with one call, with no engine in between.
// Arguments: sprite count, sprite size in pixels. The "draw_calls" counter is the number of GL
// draw calls of one frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/director/DrawCallCounter.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadBuffers.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/gl/TexturedQuad.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/textures/SGTexture2D.h"

using namespace sg;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kTextureSize = 64;

// The process's one context and adopted view, made on first use; null when no context can be made.
SGDirector* headlessDirector() {
    static std::unique_ptr<SGGLContext> context;
    if (!context) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = SGGLContext::create(kWidth, kHeight, true);
        if (!context) {
            return nullptr;
        }
        auto* view = new SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        SGDirector::sharedDirector()->setOpenGLView(view);
        SGDirector::sharedDirector()->setProjection(SGDirector::kProjection2D);
    }
    return SGDirector::sharedDirector();
}

// A 64 x 64 texture of four coloured quadrants with half-transparent edges; kept for the process.
SGTexture2D* sharedTexture() {
    static SGTexture2D* texture = nullptr;
    if (!texture) {
        std::vector<std::uint8_t> pixels(kTextureSize * kTextureSize * 4);
        for (int y = 0; y < kTextureSize; ++y) {
            for (int x = 0; x < kTextureSize; ++x) {
                std::uint8_t* p = &pixels[(y * kTextureSize + x) * 4];
                p[0] = x < kTextureSize / 2 ? 255 : 40;
                p[1] = y < kTextureSize / 2 ? 255 : 40;
                p[2] = 128;
                p[3] = (x == 0 || y == 0 || x == kTextureSize - 1 || y == kTextureSize - 1) ? 128 : 255;
            }
        }
        texture = new SGTexture2D();
        texture->initWithData(pixels.data(), kTexturePixelFormatRGBA8888, kTextureSize, kTextureSize,
                              SGSize(kTextureSize, kTextureSize));
    }
    return texture;
}

float spriteX(int i, int frame) {
    return static_cast<float>((i * 37 + frame * 3) % kWidth);
}

float spriteY(int i, int frame) {
    return static_cast<float>((i * 53 + frame * 5) % kHeight);
}

SGRect spriteRect(int i, int size) {
    return SGRect((i % 2) * 32.0f, ((i / 2) % 2) * 32.0f, static_cast<float>(size), static_cast<float>(size));
}

void runMovingSprites(benchmark::State& state, bool batched, bool fadeEveryOther = false) {
    SGDirector* director = headlessDirector();
    if (!director) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    SGTexture2D* texture = sharedTexture();
    SGScene* scene = SGScene::create();
    SGNode* parent = scene;
    if (batched) {
        SGSpriteBatchNode* batch = SGSpriteBatchNode::createWithTexture(texture, static_cast<std::uint32_t>(count));
        scene->addChild(batch);
        parent = batch;
    }
    std::vector<SGSprite*> sprites;
    sprites.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        SGSprite* sprite = SGSprite::createWithTexture(texture, spriteRect(i, size));
        if (fadeEveryOther && i % 2 == 1) {
            sprite->setOpacity(0);
        }
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    director->replaceScene(scene);
    director->mainLoop();
    glFinish();

    unsigned long drawCalls = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < count; ++i) {
            sprites[static_cast<std::size_t>(i)]->setPosition(SGPoint(spriteX(i, frame), spriteY(i, frame)));
        }
        drawCallCounter = 0;
        director->mainLoop();
        glFinish();
        drawCalls = drawCallCounter;
    }
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["sprites"] = count;
    state.SetItemsProcessed(state.iterations() * count);

    // Leave an empty scene so the sprites go with the next pool drain.
    director->replaceScene(SGScene::create());
    director->mainLoop();
}

// The limit: the same quads written on the CPU each frame, one buffer upload, one draw call.
void runRawBaseline(benchmark::State& state) {
    SGDirector* director = headlessDirector();
    if (!director) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    SGTexture2D* texture = sharedTexture();
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // 16-bit indices as far as they reach, as the engine draws.
    const bool wideIndices =
        count * 4 > 65536 && extensions.find("GL_OES_element_index_uint") != std::string::npos;
    if (count * 4 > 65536 && !wideIndices) {
        state.SkipWithError("no 32-bit indices");
        return;
    }

    // Quads in node space, then texture coordinates and colours as a sprite has them.
    std::vector<TexturedQuad> quads(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SGRect r = spriteRect(i, size);
        TexturedQuad& q = quads[static_cast<std::size_t>(i)];
        std::memset(&q, 0, sizeof(q));
        const float left = r.origin.x / kTextureSize;
        const float right = (r.origin.x + r.size.width) / kTextureSize;
        const float top = r.origin.y / kTextureSize;
        const float bottom = (r.origin.y + r.size.height) / kTextureSize;
        q.bl.u = left;
        q.bl.v = bottom;
        q.br.u = right;
        q.br.v = bottom;
        q.tl.u = left;
        q.tl.v = top;
        q.tr.u = right;
        q.tr.v = top;
        const sgColor4B white{255, 255, 255, 255};
        q.bl.color = q.br.color = q.tl.color = q.tr.color = white;
    }
    std::vector<GLuint> indices(static_cast<std::size_t>(count) * 6);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const GLuint first = static_cast<GLuint>(i * 4);
        const GLuint pattern[6] = {first, first + 1, first + 2, first + 3, first + 2, first + 1};
        std::memcpy(&indices[i * 6], pattern, sizeof(pattern));
    }
    std::vector<GLushort> shortIndices;
    if (!wideIndices) {
        shortIndices.assign(indices.begin(), indices.end());
    }

    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    if (wideIndices) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices.size() * sizeof(GLushort)),
                     shortIndices.data(), GL_STATIC_DRAW);
    }
    SGGLProgram* program =
        SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionTextureColor);
    const float half = size / 2.0f;

    unsigned long drawCalls = 0;
    int frame = 0;
    // Frame 0 is drawn before the measured ones, as the engine's first frame is.
    for (bool warmUp = true; warmUp || state.KeepRunning(); warmUp = false) {
        ++frame;
        drawCalls = 0;
        for (int i = 0; i < count; ++i) {
            TexturedQuad& q = quads[static_cast<std::size_t>(i)];
            const float x1 = spriteX(i, frame) - half;
            const float y1 = spriteY(i, frame) - half;
            const float x2 = x1 + static_cast<float>(size);
            const float y2 = y1 + static_cast<float>(size);
            q.bl.x = x1;
            q.bl.y = y1;
            q.br.x = x2;
            q.br.y = y1;
            q.tl.x = x1;
            q.tl.y = y2;
            q.tr.x = x2;
            q.tr.y = y2;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program->use();
        program->setUniformsForBuiltins();
        blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        bindTexture2D(texture->getName());
        enableVertexAttribs(kVertexAttribFlagPosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(TexturedQuad)), quads.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        describeQuadVertexAttributes(3);
        glDrawElements(GL_TRIANGLES, count * 6, wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
        ++drawCalls;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
    }
    glDeleteBuffers(2, buffers);
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["sprites"] = count;
    state.SetItemsProcessed(state.iterations() * count);
}

void spriteArgs(benchmark::internal::Benchmark* b) {
    for (int size : {4, 32}) {
        for (int count : {1000, 10000, 50000}) {
            b->Args({count, size});
        }
    }
}

void BM_SpritesRawBaseline(benchmark::State& state) {
    runRawBaseline(state);
}
BENCHMARK(BM_SpritesRawBaseline)->Apply(spriteArgs)->Unit(benchmark::kMillisecond);

void BM_SpritesPlain(benchmark::State& state) {
    runMovingSprites(state, false);
}
BENCHMARK(BM_SpritesPlain)->Apply(spriteArgs)->Unit(benchmark::kMillisecond);

void BM_SpritesPlainEveryOtherFaded(benchmark::State& state) {
    runMovingSprites(state, false, true);
}
BENCHMARK(BM_SpritesPlainEveryOtherFaded)->Args({1000, 32})->Args({10000, 32})->Unit(benchmark::kMillisecond);

void BM_SpritesBatched(benchmark::State& state) {
    runMovingSprites(state, true);
}
BENCHMARK(BM_SpritesBatched)->Apply(spriteArgs)->Unit(benchmark::kMillisecond);

} // namespace
