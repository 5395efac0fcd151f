// One gameplay frame of the sample game's "World1" scene holding 1,000 live boxes between two walls
// (camera, world step at 1/60, object updates with the deletion rule, game speed, distance,
// background), next to the
// bare Box2D step of the same physics problem: a copy of the scene's world once it has run
// kSceneWarmUp frames (its gravity, every body and fixture with their friction and restitution),
// stepped as the scene steps. Each benchmark runs kCoWarmUp frames unmeasured after the copy, then
// measures a fixed window of kWindow frames. BM_SceneOverhead runs both side by side in one loop and
// reports their ratio (scene frame CPU time / bare step CPU time) as "ratio". Needs the offscreen
// video driver.
#include <cstdlib>
#include <memory>

#include "bench/HeadlessDirector.h"
#include "bench/PhysicsBenchWorld.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGScene.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPScreenScene.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

using kxbench::BareWorld;
using kxbench::kObjects;
using kxbench::kStep;

// Frames the scene runs before its world is copied: the boxes land and the pile settles.
constexpr int kSceneWarmUp = 600;
// Frames both run after the copy before measuring (the copy builds its contacts again).
constexpr int kCoWarmUp = 60;
// Measured frames.
constexpr int kWindow = 600;

// 16-point boxes 20 points apart from (60, 60), over a floor at height 1.
constexpr kxbench::BoxGrid kGrid{16.0f, 20.0f, 60.0f, 60.0f, 1.0f};

// A headless window and the director, made once for the process.
void ensureDirector()
{
    kxbench::ensureHeadlessDirector();
}

// Two walls on the floor left and right of the grid, inside the camera's view: without friction the
// boxes would otherwise slide off the floor and be removed one by one, and the scene would never
// settle.
void addWalls(b2World& world)
{
    b2BodyDef definition;
    b2Body* walls = world.CreateBody(&definition);
    for (float x : {1.0f, 55.0f}) {
        b2PolygonShape shape;
        shape.SetAsBox(0.5f, 50.0f, b2Vec2(x, kGrid.floorY + 50.0f), 0.0f);
        walls->CreateFixture(&shape, 0.0f);
    }
}

// The game scene of World1 with the boxes under its camera; the camera does not scroll, so every box
// stays live.
class WorldScene {
public:
    WorldScene()
    {
        ensureDirector();
        kxsample::SampleGame::build();
        m_built = KXPScreenScene::createScene("World1");
        m_built->retain();
        m_scene = static_cast<KXPScreenScene*>(m_built->getChildByTag(0));
        KXPGameplaySettings* gameplay = KXPGameplaySettings::shared();
        gameplay->setGameSpeedMin(0.0f);
        gameplay->setGameSpeedMax(0.0f);
        gameplay->setGameSpeedIncrease(0.0f);
        gameplay->setCurrentGameSpeed(0.0f);
        gameplay->setVelocityScale(1.0f);
        kxbench::addFloor(*m_scene->world(), kGrid);
        addWalls(*m_scene->world());
        auto asset = kxbench::boxAsset(kGrid);
        for (int i = 0; i < kObjects; ++i) {
            KXPObjectAsset* object = kxbench::boxObject(asset, kGrid, i);
            m_scene->camera()->addChild(object, 0);
            object->release();
            object->setWorldLayer(m_scene->camera());
            object->createPhysicsBody(m_scene->world(), false);
            object->getBody()->SetType(b2_dynamicBody);
        }
        for (int i = 0; i < kSceneWarmUp; ++i) {
            frame();
        }
    }
    ~WorldScene()
    {
        m_built->release();
        sg::SGPoolManager::sharedPoolManager()->pop();
        KXModelController::shared()->clear();
    }
    void frame() { m_scene->update(kStep); }
    int bodies() const { return m_scene->world()->GetBodyCount(); }
    // The bare copy of the scene's world as it stands, stepped as the scene steps its world.
    BareWorld bareCopy() const
    {
        return BareWorld(*m_scene->world(),
                         KXPGameplaySettings::shared()->simulationTimeScale() * KXPScreenScene::kFrameStep);
    }

private:
    sg::SGScene* m_built = nullptr;
    KXPScreenScene* m_scene = nullptr;
};

template <class... Worlds>
void coWarmUp(Worlds&... worlds)
{
    for (int i = 0; i < kCoWarmUp; ++i) {
        (worlds.frame(), ...);
    }
}

void BM_BareSceneStep(benchmark::State& state)
{
    WorldScene scene;
    BareWorld world = scene.bareCopy();
    coWarmUp(world);
    kxbench::runFrames(state, world);
    state.counters["bodies"] = world.bodies();
    state.counters["joints_left_out"] = world.jointsLeftOut();
}
BENCHMARK(BM_BareSceneStep)->Iterations(kWindow)->Unit(benchmark::kMicrosecond);

void BM_SceneFrame(benchmark::State& state)
{
    WorldScene scene;
    coWarmUp(scene);
    kxbench::runFrames(state, scene);
}
BENCHMARK(BM_SceneFrame)->Iterations(kWindow)->Unit(benchmark::kMicrosecond);

// Both, one frame each per iteration; "ratio" is the scene frames' CPU time over the bare steps'.
void BM_SceneOverhead(benchmark::State& state)
{
    WorldScene scene;
    BareWorld bare = scene.bareCopy();
    coWarmUp(bare, scene);
    kxbench::runOverhead(state, bare, scene, "scene_us");
    // Equal counts: the scene removed no body while measured, both stepped the same bodies.
    state.counters["bodies"] = bare.bodies();
    state.counters["scene_bodies"] = scene.bodies();
}
BENCHMARK(BM_SceneOverhead)->Iterations(kWindow)->Unit(benchmark::kMicrosecond);

} // namespace
