#pragma once

// The box fields the physics benchmarks measure: a grid of falling boxes on a floor, set up as asset
// objects or as bare Box2D bodies, and the side-by-side timing of the two.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <ctime>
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
    // A copy of the world as it stands: its gravity, and every body with its type, placement,
    // velocities, damping, flags and fixtures (shape, density, friction, restitution, filter, sensor
    // flag), stepped by step seconds a frame. Joints, listeners and user data are not copied.
    BareWorld(const b2World& source, float step)
        : m_world(source.GetGravity()), m_step(step)
    {
        m_world.SetAllowSleeping(source.GetAllowSleeping());
        m_world.SetWarmStarting(source.GetWarmStarting());
        m_world.SetContinuousPhysics(source.GetContinuousPhysics());
        m_world.SetSubStepping(source.GetSubStepping());
        for (const b2Body* body = source.GetBodyList(); body != nullptr; body = body->GetNext()) {
            b2BodyDef definition;
            definition.type = body->GetType();
            definition.position = body->GetPosition();
            definition.angle = body->GetAngle();
            definition.linearVelocity = body->GetLinearVelocity();
            definition.angularVelocity = body->GetAngularVelocity();
            definition.linearDamping = body->GetLinearDamping();
            definition.angularDamping = body->GetAngularDamping();
            definition.allowSleep = body->IsSleepingAllowed();
            definition.awake = body->IsAwake();
            definition.fixedRotation = body->IsFixedRotation();
            definition.bullet = body->IsBullet();
            definition.enabled = body->IsEnabled();
            definition.gravityScale = body->GetGravityScale();
            b2Body* copy = m_world.CreateBody(&definition);
            for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
                b2FixtureDef shape;
                shape.shape = fixture->GetShape();
                shape.density = fixture->GetDensity();
                shape.friction = fixture->GetFriction();
                shape.restitution = fixture->GetRestitution();
                shape.restitutionThreshold = fixture->GetRestitutionThreshold();
                shape.isSensor = fixture->IsSensor();
                shape.filter = fixture->GetFilterData();
                copy->CreateFixture(&shape);
            }
            // The same mass even where the source set it by hand.
            b2MassData mass;
            body->GetMassData(&mass);
            if (definition.type == b2_dynamicBody) {
                copy->SetMassData(&mass);
            }
        }
        m_joints = source.GetJointCount();
    }
    void frame() { m_world.Step(m_step, 6, 6); }
    int bodies() const { return m_world.GetBodyCount(); }
    // Joints of the copied world that the copy left out.
    int jointsLeftOut() const { return m_joints; }

private:
    b2World m_world;
    float m_step = kStep;
    int m_joints = 0;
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

// CPU time the calling thread has used, in seconds: unlike wall time it does not count the time
// other processes of a busy machine take.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The bare world and the scene, one frame each per iteration. "ratio" is the scene frames' CPU time
// over the bare steps' (the thread's CPU time), "wall_ratio" the same in wall time; "bare_us" and the
// counter named sceneCounter are their CPU times per frame.
template <class Scene>
void runOverhead(benchmark::State& state, BareWorld& bare, Scene& scene, const std::string& sceneCounter)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration bareTime{};
    Clock::duration sceneTime{};
    double bareCpu = 0.0;
    double sceneCpu = 0.0;
    for (auto _ : state) {
        const double c0 = threadCpuSeconds();
        const Clock::time_point t0 = Clock::now();
        bare.frame();
        const Clock::time_point t1 = Clock::now();
        const double c1 = threadCpuSeconds();
        scene.frame();
        const Clock::time_point t2 = Clock::now();
        const double c2 = threadCpuSeconds();
        bareTime += t1 - t0;
        sceneTime += t2 - t1;
        bareCpu += c1 - c0;
        sceneCpu += c2 - c1;
    }
    const double bareSeconds = std::chrono::duration<double>(bareTime).count();
    const double sceneSeconds = std::chrono::duration<double>(sceneTime).count();
    const double frames = static_cast<double>(state.iterations());
    state.counters["ratio"] = bareCpu > 0.0 ? sceneCpu / bareCpu : 0.0;
    state.counters["wall_ratio"] = bareSeconds > 0.0 ? sceneSeconds / bareSeconds : 0.0;
    state.counters["bare_us"] = benchmark::Counter(bareCpu * 1e6 / frames);
    state.counters[sceneCounter] = benchmark::Counter(sceneCpu * 1e6 / frames);
}

} // namespace kxbench
