// Frame time of moving sprites of one texture in a headless 640 x 1136 GL context: every sprite
// gets a new position each frame, then the director draws the frame (mainLoop) and the GPU
// finishes it. Batched sprites sit in one SGSpriteBatchNode; unbatched ones are children of the
// scene. The "draw_calls" counter is the number of GL draw calls of one frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/director/DrawCallCounter.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGScene.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/platform/SGGLContext.h"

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

void runMovingSprites(benchmark::State& state, bool batched) {
    SGDirector* director = headlessDirector();
    if (!director) {
        state.SkipWithError(SGGLContext::lastError().c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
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
        SGSprite* sprite = SGSprite::createWithTexture(texture, SGRect((i % 2) * 32.0f, ((i / 2) % 2) * 32.0f, 32, 32));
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
            const float x = static_cast<float>((i * 37 + frame * 3) % kWidth);
            const float y = static_cast<float>((i * 53 + frame * 5) % kHeight);
            sprites[static_cast<std::size_t>(i)]->setPosition(SGPoint(x, y));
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

void BM_MovingSpritesBatched(benchmark::State& state) {
    runMovingSprites(state, true);
}
BENCHMARK(BM_MovingSpritesBatched)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MovingSpritesUnbatched(benchmark::State& state) {
    runMovingSprites(state, false);
}
BENCHMARK(BM_MovingSpritesUnbatched)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
