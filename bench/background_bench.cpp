// A world's scrolling background in a headless 1136 x 640 window: a strip of 320 x 40 tiles
// centred on the design area, drifting at "Speed" 1 and scrolled by 15 points a frame, drawn by
// the director (one glFinish per frame). The raw baseline in the same binary is a plain strip
// ("Tiling Offset" 0: seven tiles end to end). Against it stand a strip of tiles a tenth of a
// point apart ("Tiling Offset" -319.9) and one of tiles a thousandth of a point apart (-319.999).
//   BM_BackgroundBuild/<offset x 1000>: making the layer, with "tiles" its tile count.
//   BM_BackgroundFrame/<offset x 1000>: one frame of a scene holding that layer.
//   BM_BackgroundOverhead/<offset x 1000>: a frame of the plain strip's scene and one of the other's
//     per iteration; "ratio" is the other's CPU time over the plain one's.
// Needs the offscreen video driver.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "bench/HeadlessDirector.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectBackground.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGParallaxScrollNode.h"
#include "engine/nodes/SGScene.h"
#include "engine/textures/SGTexture2D.h"
#include "player/objects/KXPObjectBackgroundLayer.h"
#include "tests/engine/SpriteTestTextures.h"
#include "tools/sample_game/lib/SampleBuilder.h"

namespace {

using kxsample::Builder;

constexpr int kTileWidth = 320;
constexpr int kTileHeight = 40;
constexpr float kStep = 1.0f / 60.0f;
// Frames measured by the frame and overhead benchmarks.
constexpr int kWindow = 60;

// The tile picture: a 320 x 40 texture of two shades cached as the sprite model's frame, with the
// model's source size set as the editor writes it. Made once for the process.
std::shared_ptr<KXModelSpriteContainer> tileContainer()
{
    static std::shared_ptr<KXModelSpriteContainer> container;
    if (container) {
        return container;
    }
    kxbench::ensureHeadlessDirector();
    KXModelController* store = KXModelController::shared();
    Builder::setSize(KXModelGeneralSettings::shared(), "Design Size", 1136, 640);
    container = store->createModel<KXModelSpriteContainer>();
    auto sprite = store->createModel<KXModelSprite>();
    container->addChild(sprite, true);
    Builder::setSize(sprite, "SourceSize", kTileWidth, kTileHeight);

    // Planks: a lighter left half and a darker right half.
    sg::SGTexture2D* texture = kxtest::makeTexture(kTileWidth, kTileHeight, [](int x, int) {
        return x < kTileWidth / 2 ? sg::sgColor4B{130, 90, 50, 255} : sg::sgColor4B{80, 50, 20, 255};
    });
    kxtest::cacheWholeFrame(sprite->frameName(), texture, kTileWidth, kTileHeight);
    return container;
}

// The background model: the tile strip at the bottom of the design area with the given offset.
std::shared_ptr<KXModelObjectBackground> backgroundModel(float tilingOffset)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectBackground>();
    static_cast<KXAttributeSprite*>(model->attribute("Image"))->setSpriteContainer(tileContainer(), true);
    Builder::setPoint(model, "Position", 568, 20);
    Builder::set(model, "Speed", 1.0);
    Builder::set(model, "Tiling Offset", static_cast<double>(tilingOffset));
    return model;
}

float offsetOf(const benchmark::State& state)
{
    return static_cast<float>(state.range(0)) / 1000.0f;
}

// A scene holding one background layer; each frame drifts and scrolls it and draws the scene.
class BackgroundScene {
public:
    explicit BackgroundScene(float tilingOffset)
    {
        m_model = backgroundModel(tilingOffset);
        m_scene = sg::SGScene::create();
        m_scene->retain();
        m_layer = KXPObjectBackgroundLayer::create(m_model);
        m_scene->addChild(m_layer);
    }
    ~BackgroundScene() { m_scene->release(); }
    void frame()
    {
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        if (director->getRunningScene() != m_scene) {
            director->replaceScene(m_scene);
            director->mainLoop();
        }
        m_layer->update(kStep);
        m_layer->scroll(15.0f, kStep);
        director->mainLoop();
        glFinish();
    }
    unsigned tiles() const { return m_layer->parallax() ? m_layer->parallax()->getChildrenCount() : 0u; }

private:
    std::shared_ptr<KXModelObjectBackground> m_model;
    sg::SGScene* m_scene = nullptr;
    KXPObjectBackgroundLayer* m_layer = nullptr;
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_BackgroundBuild(benchmark::State& state)
{
    const auto model = backgroundModel(offsetOf(state));
    unsigned tiles = 0;
    for (auto _ : state) {
        sg::SGPoolManager::sharedPoolManager()->push();
        KXPObjectBackgroundLayer* layer = KXPObjectBackgroundLayer::create(model);
        tiles = layer->parallax() ? layer->parallax()->getChildrenCount() : 0u;
        sg::SGPoolManager::sharedPoolManager()->pop();
    }
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_BackgroundBuild)->Arg(0)->Arg(-319900)->Arg(-319999)->Unit(benchmark::kMillisecond);

void BM_BackgroundFrame(benchmark::State& state)
{
    BackgroundScene scene(offsetOf(state));
    scene.frame();
    for (auto _ : state) {
        scene.frame();
    }
    state.counters["tiles"] = scene.tiles();
}
BENCHMARK(BM_BackgroundFrame)->Arg(0)->Arg(-319900)->Arg(-319999)->Iterations(kWindow)->Unit(benchmark::kMillisecond);

void BM_BackgroundOverhead(benchmark::State& state)
{
    BackgroundScene plain(0.0f);
    BackgroundScene other(offsetOf(state));
    plain.frame();
    other.frame();
    double plainCpu = 0.0;
    double otherCpu = 0.0;
    for (auto _ : state) {
        const double c0 = threadCpuSeconds();
        plain.frame();
        const double c1 = threadCpuSeconds();
        other.frame();
        const double c2 = threadCpuSeconds();
        plainCpu += c1 - c0;
        otherCpu += c2 - c1;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ratio"] = plainCpu > 0.0 ? otherCpu / plainCpu : 0.0;
    state.counters["plain_ms"] = plainCpu * 1e3 / frames;
    state.counters["other_ms"] = otherCpu * 1e3 / frames;
    state.counters["tiles"] = other.tiles();
}
BENCHMARK(BM_BackgroundOverhead)->Arg(-319900)->Arg(-319999)->Iterations(kWindow)->Unit(benchmark::kMillisecond);

} // namespace
