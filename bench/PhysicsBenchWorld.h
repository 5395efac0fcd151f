#pragma once

// The box fields the physics benchmarks measure: a grid of falling boxes on a floor, set up as asset
// objects or as bare Box2D bodies, and the side-by-side timing of the two.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <string>

#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/store/KXModelController.h"
#include "player/objects/KXPObjectAsset.h"

namespace kxbench {

constexpr int kObjects = 1000;
constexpr int kColumns = 50;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kWarmUpSteps = 120; // the boxes land and settle before measuring

// Where the boxes stand (in points) and where the floor lies (in metres).
struct BoxGrid {
    float box;      // box side
    float spacing;  // between box centres
    float originX;  // the first box's centre
    float originY;
    float floorY;   // the floor's centre height

    sg::SGPoint position(int i) const
    {
        return sg::SGPoint(originX + spacing * static_cast<float>(i % kColumns),
                           originY + spacing * static_cast<float>(i / kColumns));
    }
};

inline void addFloor(b2World& world, const BoxGrid& grid)
{
    b2BodyDef definition;
    b2Body* floor = world.CreateBody(&definition);
    b2PolygonShape shape;
    shape.SetAsBox(100.0f, 0.5f, b2Vec2(35.0f, grid.floorY), 0.0f);
    floor->CreateFixture(&shape, 0.0f);
}

// An obstacle asset whose collision box is one box of the grid.
inline std::shared_ptr<KXModelAssetObstacle> boxAsset(const BoxGrid& grid)
{
    auto asset = KXModelController::shared()->createModel<KXModelAssetObstacle>();
    asset->setCollisionRectangle(sg::SGSize(grid.box, grid.box), sg::SGPoint(0.0f, 0.0f));
    return asset;
}

// The grid's box i as an asset object colliding like a character (one reference, the caller's).
inline KXPObjectAsset* boxObject(const std::shared_ptr<KXModelAssetObstacle>& asset, const BoxGrid& grid, int i)
{
    auto model = KXModelObjectAsset::create();
    model->setAsset(asset);
    model->setPosition(grid.position(i));
    auto* object = new KXPObjectAsset(model);
    object->setCollisionKind(kCharacterCollision);
    return object;
}

// The same bodies (fixture values, no sleeping) in a bare world without listener or objects.
class BareWorld {
public:
    explicit BareWorld(const BoxGrid& grid, float friction = b2FixtureDef().friction,
                       float restitution = b2FixtureDef().restitution)
        : m_world(b2Vec2(0.0f, -10.0f))
    {
        addFloor(m_world, grid);
        b2PolygonShape shape;
        shape.SetAsBox(grid.box * 0.025f, grid.box * 0.025f);
        for (int i = 0; i < kObjects; ++i) {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position.Set(grid.position(i).x * 0.05f, grid.position(i).y * 0.05f);
            b2Body* body = m_world.CreateBody(&definition);
            b2FixtureDef fixture;
            fixture.shape = &shape;
            fixture.density = 0.1f;
            fixture.friction = friction;
            fixture.restitution = restitution;
            body->CreateFixture(&fixture);
            body->SetSleepingAllowed(false);
        }
        for (int i = 0; i < kWarmUpSteps; ++i) {
            frame();
        }
    }
    void frame() { m_world.Step(kStep, 6, 6); }

private:
    b2World m_world;
};

// Frames of the scene as the benchmark loop, counting its boxes as items.
template <class Scene>
void runFrames(benchmark::State& state, Scene& scene)
{
    for (auto _ : state) {
        scene.frame();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The bare world and the scene, one frame each per iteration; "ratio" is the scene frames' time over
// the bare steps', "bare_us" and the counter named sceneCounter their times per frame.
template <class Scene>
void runOverhead(benchmark::State& state, BareWorld& bare, Scene& scene, const std::string& sceneCounter)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration bareTime{};
    Clock::duration sceneTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        bare.frame();
        const Clock::time_point t1 = Clock::now();
        scene.frame();
        const Clock::time_point t2 = Clock::now();
        bareTime += t1 - t0;
        sceneTime += t2 - t1;
    }
    const double bareSeconds = std::chrono::duration<double>(bareTime).count();
    const double sceneSeconds = std::chrono::duration<double>(sceneTime).count();
    state.counters["ratio"] = bareSeconds > 0.0 ? sceneSeconds / bareSeconds : 0.0;
    state.counters["bare_us"] = benchmark::Counter(bareSeconds * 1e6 / static_cast<double>(state.iterations()));
    state.counters[sceneCounter] = benchmark::Counter(sceneSeconds * 1e6 / static_cast<double>(state.iterations()));
}

} // namespace kxbench
