// 1,000 falling boxes on a floor, stepped at 1/60 s with 6 velocity and 6 position iterations: as
// asset objects (a world step, then every asset's update: node from body, wake-up test, velocity
// scale) and as the same bodies in a bare Box2D world (the step alone). BM_PhysicsOverhead runs both
// side by side in one loop and reports their ratio (asset frame time / bare step time) as "ratio".
#include <vector>

#include "bench/PhysicsBenchWorld.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPContactListener.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPPhysicsGuard.h"

namespace {

using kxbench::BareWorld;
using kxbench::kObjects;
using kxbench::kStep;

// 20-point boxes 30 points apart from the origin, over a floor at height 0.
constexpr kxbench::BoxGrid kGrid{20.0f, 30.0f, 0.0f, 40.0f, 0.0f};

// The asset world: a floor, and every asset with a dynamic body made from its model's collision box.
class AssetScene {
public:
    AssetScene()
        : m_world(b2Vec2(0.0f, -10.0f))
    {
        KXPGameplaySettings::shared()->setVelocityScale(1.0f);
        m_world.SetContactListener(&m_listener);
        kxbench::addFloor(m_world, kGrid);
        auto asset = kxbench::boxAsset(kGrid);
        for (int i = 0; i < kObjects; ++i) {
            KXPObjectAsset* object = kxbench::boxObject(asset, kGrid, i);
            object->createPhysicsBody(&m_world, false);
            object->getBody()->SetType(b2_dynamicBody);
            m_objects.push_back(object);
        }
        for (int i = 0; i < kxbench::kWarmUpSteps; ++i) {
            frame();
        }
    }
    ~AssetScene()
    {
        for (KXPObjectAsset* object : m_objects) {
            object->release();
        }
        KXPPhysicsGuard::forgetWorld(&m_world);
    }
    void frame()
    {
        m_world.Step(kStep, 6, 6);
        KXPPhysicsGuard::flush(&m_world);
        for (KXPObjectAsset* object : m_objects) {
            object->update(kStep);
        }
    }

private:
    KXPContactListener m_listener;
    b2World m_world;
    std::vector<KXPObjectAsset*> m_objects;
};

// The bare bodies take the gameplay friction and restitution of the asset bodies.
BareWorld bareWorld()
{
    return BareWorld(kGrid, KXPGameplaySettings::shared()->friction(), KXPGameplaySettings::shared()->restitution());
}

void BM_BareStep(benchmark::State& state)
{
    BareWorld scene = bareWorld();
    kxbench::runFrames(state, scene);
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMicrosecond);

void BM_AssetFrame(benchmark::State& state)
{
    AssetScene scene;
    kxbench::runFrames(state, scene);
}
BENCHMARK(BM_AssetFrame)->Unit(benchmark::kMicrosecond);

// Both worlds, one frame each per iteration; "ratio" is the asset frames' time over the bare steps'.
void BM_PhysicsOverhead(benchmark::State& state)
{
    BareWorld bare = bareWorld();
    AssetScene assets;
    kxbench::runOverhead(state, bare, assets, "asset_us");
}
BENCHMARK(BM_PhysicsOverhead)->Unit(benchmark::kMicrosecond);

} // namespace
