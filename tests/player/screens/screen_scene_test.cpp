#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/attributes/KXAttributeFloat.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/sprites/SGSprite.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectAssetUnit.h"
#include "player/objects/KXPObjectBackgroundLayer.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPScoreStore.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPSceneNavigation.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/support/StdoutCapture.h"

using kxtest::named;

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr float kStep = 1.0f / 60.0f;

// Counts the fixtures Box2D says goodbye to: those of bodies destroyed one by one while the world
// still stood (a world deleted with bodies left in it says nothing).
struct GoodbyeCounter : b2DestructionListener {
    void SayGoodbye(b2Joint*) override {}
    void SayGoodbye(b2Fixture*) override { ++fixtures; }
    int fixtures = 0;
};

// Subscribes twice to the jump code when it is made.
class DoubleSubscriber : public KXComponent {
public:
    DoubleSubscriber()
    {
        subscribeToInput(KXPInputActionJump, [](sg::SGObject*) {}, 0);
        subscribeToInput(KXPInputActionJump, [](sg::SGObject*) {}, 0);
    }
};

// The screen graph as the scene sees it: an interface stack over World1 that follows the "Pause"
// port and steps back; interface screens are plain screens built from their models.
class StackNavigation : public KXPSceneNavigation {
public:
    std::string currentSceneName() override { return "World1"; }
    std::string currentInterfaceName() override { return stack.empty() ? std::string() : stack.back(); }
    int currentInterfaceIndex() override { return static_cast<int>(stack.size()) - 1; }
    KXPScreen* createInterface(const std::string& name) override
    {
        auto* screen = new KXPScreen();
        if (!screen->initWithModel(name, true) || !screen->init()) {
            delete screen;
            return nullptr;
        }
        screen->autorelease();
        return screen;
    }
    bool openUiConnection(const std::string& port) override
    {
        ports.push_back(port);
        if (port != "Pause") {
            return false;
        }
        stack.push_back("Pause");
        return true;
    }
    bool popUi() override
    {
        if (stack.size() < 2) {
            return false;
        }
        stack.pop_back();
        return true;
    }
    void setInterfaceControlsEnabled(KXPScreen*, bool enabled) override { controlsDisabled += enabled ? 0 : 1; }
    void interfaceRestart(KXPScreen*) override { ++restarts; }
    void interfaceKeyDown(KXPScreen*, int) override {}

    std::vector<std::string> stack{"HUD"};
    std::vector<std::string> ports;
    int controlsDisabled = 0;
    int restarts = 0;
};

std::string worldOne()
{
    return "World1";
}

// The sample game loaded from its files on a headless window; the game scene of "World1" runs on
// the director, whose scheduler is stepped at 1/60.
class ScreenSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kxtest::sampleGameWritten()) {
            GTEST_SKIP() << "the sample game is not written under " << kxtest::gamesFolder();
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(kWidth, kHeight, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        director = sg::SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        view->setDesignResolutionSize(kWidth, kHeight, sg::kScreenFitStretch);
        director->setOpenGLView(view);
        director->setProjection(sg::SGDirector::kProjection2D);
        std::string error;
        ASSERT_TRUE(kxtest::loadSampleGameFiles(&error)) << error;
        KXPObjectAsset::resetHooks();
        // The scene registers its asset classes once per process, on the first scene built: done
        // here first, so the fixture's makers below win in every test, the first one included.
        KXPScreenScene::registerAssetClasses();
        KXPObjectAssetCharacter::registerAssetClass();
        // Units as plain assets (the unit class registers itself elsewhere); the floors and ledges
        // the level sections lay are colliding platforms, as the unit class makes them.
        KXPObjectAsset::registerAssetClass(KXModelObjectAssetUnit::staticType(),
                                           [](const std::shared_ptr<KXBaseModelObject>& model) {
                                               KXPObjectAsset* unit = KXPObjectAsset::create(model);
                                               const std::string& name = model->name();
                                               if (unit != nullptr && (name.rfind("Floor", 0) == 0 || name.rfind("Ledge", 0) == 0)) {
                                                   setUpPlatform(unit);
                                               }
                                               return unit;
                                           });
        // The level sections ask the screens controller for the start section; made on first use,
        // it would take over the scene-name query and the navigation. Made here first, before both
        // are set for the test.
        KXPScreensController::shared();
        KXPScreenScene::setNavigation(nullptr);
        KXPCurrentSceneName::setQuery(&worldOne);
        KXPScoreStore::clear();
        KXPPhysicsGuard::resetViolations();
        KXPGameplaySettings::shared()->setCurrentGameSpeed(0.0f);
    }
    void TearDown() override
    {
        // The test's navigation is gone with the test body.
        KXPScreenScene::setNavigation(nullptr);
        if (director != nullptr) {
            director->replaceScene(sg::SGScene::create());
            director->mainLoop();
            sg::SGPoolManager::sharedPoolManager()->pop();
        }
        KXPCurrentSceneName::setQuery(nullptr);
        KXPObjectAsset::resetHooks();
        kxtest::unloadSampleGame();
    }

    // World1's scene made the running one (entered and reset).
    KXPScreenScene* present()
    {
        sg::SGScene* scene = KXPScreenScene::createScene("World1");
        if (scene == nullptr) {
            return nullptr;
        }
        director->runWithScene(scene);
        director->mainLoop();
        // The frame timer's first tick only starts its clock.
        frames(1);
        return dynamic_cast<KXPScreenScene*>(scene->getChildByTag(0));
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(kStep);
        }
    }

    // An object of the model made by the scene at a target node on the model's position.
    static KXPObjectAsset* recreate(KXPScreenScene* scene, const std::shared_ptr<KXBaseModelObject>& model,
                                    float rotation = 0.0f)
    {
        sg::SGNode target;
        target.init();
        target.setPosition(model->position(0, 0.0f));
        target.setRotation(rotation);
        return scene->recreateObjectAt(model, &target);
    }
    static void setUpPlatform(KXPObjectAsset* unit)
    {
        unit->setType(KXPObjectTypeUnit);
        unit->setCollisionKind(kCharacterCollision);
        unit->setObjectType(kPlatformObjectType);
    }
    // A platform of the sample's start section as the level builder sets it up: a colliding unit.
    static KXPObjectAsset* placeFloor(KXPScreenScene* scene, const std::string& name)
    {
        auto model = named<KXModelObjectAssetUnit>(name);
        EXPECT_TRUE(model) << name;
        KXPObjectAsset* unit = KXPObjectAsset::create(model);
        setUpPlatform(unit);
        scene->camera()->addChild(unit, model->zDepth());
        unit->setWorldLayer(scene->camera());
        unit->createPhysicsBody(scene->world(), false);
        return unit;
    }
    static KXPObjectAssetCharacter* placeHero(KXPScreenScene* scene)
    {
        return dynamic_cast<KXPObjectAssetCharacter*>(recreate(scene, named<KXModelObjectAssetCharacter>("Hero")));
    }
    // The one character in play: the hero the Start section makes when the scene is entered.
    static KXPObjectAssetCharacter* startHero(KXPScreenScene* scene)
    {
        const std::vector<KXPObjectAssetCharacter*> list = scene->inputController()->characterList();
        return list.size() == 1 ? list.front() : nullptr;
    }
    static std::vector<KXPObjectAsset*> placeStart(KXPScreenScene* scene)
    {
        std::vector<KXPObjectAsset*> floors;
        for (int i = 1; i <= 5; ++i) {
            floors.push_back(placeFloor(scene, "Floor " + std::to_string(i)));
        }
        return floors;
    }

    std::unique_ptr<sg::SGGLContext> context;
    sg::SGDirector* director = nullptr;
};

TEST_F(ScreenSceneTest, BuildsWorldOneAndRunsTheFrame)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->world(), nullptr);
    ASSERT_NE(scene->camera(), nullptr);
    EXPECT_EQ(scene->camera()->getParent(), scene);
    EXPECT_EQ(KXPInputController::current(), scene->inputController());
    EXPECT_EQ(scene->interfaceScreen(), nullptr);
    // The sky is the world's one background layer, under the camera at its depth.
    ASSERT_EQ(scene->backgroundLayers()->count(), 1u);
    auto* sky = static_cast<KXPObjectBackgroundLayer*>(scene->backgroundLayers()->objectAtIndex(0));
    EXPECT_EQ(sky->getParent(), scene->camera());
    EXPECT_EQ(sky->getZOrder(), -10);
    EXPECT_EQ(scene->flashSprite()->getOpacity(), 0);

    // Entering placed the Start section: its hero is the only character, on the camera, and the
    // first distance is taken from where it stands.
    KXPObjectAssetCharacter* hero = startHero(scene);
    ASSERT_NE(hero, nullptr) << scene->inputController()->characterList().size() << " characters";
    EXPECT_EQ(hero->getParent(), scene->camera());
    const sg::SGPoint d = KXPGameplaySettings::shared()->gameplayDirection();
    const sg::SGPoint tracked = scene->inputController()->trackedPoint();
    EXPECT_FLOAT_EQ(scene->lastProjection(), d.x * tracked.x + d.y * tracked.y);
    const float startY = hero->getPositionY();

    // The world steps (the hero falls onto the floor) and the game speed climbs from its minimum by
    // the increase per step up to the maximum: 4 + 80 x 0.05 = 8.
    KXPGameplaySettings* gameplay = KXPGameplaySettings::shared();
    // Entering has taken at most a couple of steps from the minimum.
    const float speed = gameplay->currentGameSpeed();
    EXPECT_GE(speed, 4.0f);
    EXPECT_LE(speed, 4.1f);
    frames(1);
    EXPECT_NEAR(gameplay->currentGameSpeed(), speed + 0.05f, 1e-4f);
    frames(39);
    EXPECT_NEAR(gameplay->currentGameSpeed(), speed + 2.0f, 1e-3f);
    frames(60);
    EXPECT_FLOAT_EQ(gameplay->currentGameSpeed(), 8.0f);
    EXPECT_LT(hero->getPositionY(), startY);
    EXPECT_TRUE(hero->isGrounded());
    // The background layer is moved along with the camera, so it keeps its place on the screen.
    EXPECT_NEAR(sky->getPositionX() + scene->camera()->getPositionX(), sky->origin().x, 1e-2f);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// A pad key held when a system panel takes the keys lets go of its move without the key-up's
// highlight or press; keys the scene does not map are ignored.
TEST_F(ScreenSceneTest, CancelledPadKeyLetsGoOfItsMove)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPInputController* input = scene->inputController();
    scene->keyDown(22);
    scene->keyDown(19);
    EXPECT_FLOAT_EQ(input->moveDirection().x, 1.0f);
    EXPECT_FLOAT_EQ(input->moveDirection().y, 1.0f);
    scene->keyCancelled(22);
    scene->keyCancelled(50);
    EXPECT_FLOAT_EQ(input->moveDirection().x, 0.0f);
    EXPECT_FLOAT_EQ(input->moveDirection().y, 1.0f);
    scene->keyCancelled(19);
    EXPECT_FLOAT_EQ(input->moveDirection().y, 0.0f);
}

// A held action of the run lasts from its first holder's press to its last holder's release, for any
// mix of keys, controller buttons and control buttons (a control button is one holder, whoever
// presses it): its subscribers hear one press and one release. A key cancelled lets go of its own
// hold only.
TEST_F(ScreenSceneTest, AnActionLastsUntilItsLastHolderLetsGo)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPInputController* input = scene->inputController();
    // A key as the key router names it: its engine and binding codes.
    auto key = [](std::int64_t engine, std::int64_t binding) {
        return sg::SGPressRecord::Holder{sg::SGPressRecord::Source::Key, (engine << 32) | binding};
    };
    using Step = std::function<void()>;
    auto down = [&](int engine, std::int64_t binding) -> Step {
        return [=] {
            const KXPInputController::DeliveredKey delivered(key(engine, binding));
            scene->keyDown(engine);
        };
    };
    auto up = [&](int engine, std::int64_t binding) -> Step {
        return [=] {
            const KXPInputController::DeliveredKey delivered(key(engine, binding));
            scene->keyUp(engine);
        };
    };
    auto cancel = [&](int engine, std::int64_t binding) -> Step {
        return [=] {
            const KXPInputController::DeliveredKey delivered(key(engine, binding));
            scene->keyCancelled(engine);
        };
    };
    sg::SGNode jumpButton;
    sg::SGNode shootButton;
    sg::SGNode otherShootButton;
    const Step fingerOnJump = [&] { input->buttonJumpPressed(&jumpButton); };
    const Step fingerOffJump = [&] { input->buttonJumpReleased(&jumpButton); };
    const int kReturn = 0x1000004;
    const int kRight = 0x1000014;
    const struct {
        const char* name;
        int code;
        std::vector<Step> steps;
    } cases[] = {
        {"a finger on Jump, A tapped", KXPInputActionJump, {fingerOnJump, down(96, 96), up(96, 96), fingerOffJump}},
        {"A held, X tapped", KXPInputActionJump, {down(96, 96), down(99, 99), up(99, 99), up(96, 96)}},
        {"Return, then A, Return up first", KXPInputActionJump,
         {down(23, kReturn), down(96, 96), up(23, kReturn), up(96, 96)}},
        {"Return and Space, one code", KXPInputActionJump, {down(23, kReturn), down(23, 32), up(23, 32), up(23, kReturn)}},
        {"the Right arrow and the d-pad's right", KXPInputActionMoveRight,
         {down(22, kRight), down(22, 22), up(22, kRight), up(22, 22)}},
        {"two Shoot buttons", KXPInputActionShoot,
         {[&] { input->buttonShootPressed(&shootButton); }, [&] { input->buttonShootPressed(&otherShootButton); },
          [&] { input->buttonShootReleased(&shootButton); }, [&] { input->buttonShootReleased(&otherShootButton); }}},
        {"A cancelled under a finger on Jump", KXPInputActionJump, {fingerOnJump, down(96, 96), cancel(96, 96), fingerOffJump}},
        {"Return cancelled while A holds", KXPInputActionJump,
         {down(23, kReturn), down(96, 96), cancel(23, kReturn), up(96, 96)}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        int heard = 0;
        input->subscribe(item.code, &heard, [&heard](sg::SGObject*) { ++heard; }, 0);
        for (std::size_t at = 0; at < item.steps.size(); ++at) {
            item.steps[at]();
            const bool last = at + 1 == item.steps.size();
            EXPECT_EQ(heard, last ? 2 : 1) << "after step " << at;
            if (item.code == KXPInputActionMoveRight) {
                EXPECT_EQ(input->moveDirection().x > 0.0f, !last) << "after step " << at;
            }
        }
        input->unsubscribeAll(&heard);
    }
}

TEST_F(ScreenSceneTest, DistanceRisesInBothEntriesHoldsWhilePausedAndContinues)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* hero = startHero(scene);
    ASSERT_NE(hero, nullptr);
    const float atStart = KXPScoreStore::entry("World1").distance.current;
    frames(120);
    const float distance = KXPScoreStore::entry("World1").distance.current;
    EXPECT_GT(distance, atStart);
    EXPECT_FLOAT_EQ(KXPScoreStore::global().distance.current, distance);
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.best, distance);

    // Paused: nothing moves, nothing counts, the camera stays.
    scene->setPauseRequest(true);
    frames(1);
    ASSERT_TRUE(scene->isPaused());
    const float pausedDistance = KXPScoreStore::entry("World1").distance.current;
    const sg::SGPoint heroAt = hero->getPosition();
    const sg::SGPoint cameraAt = scene->camera()->getPosition();
    frames(60);
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.current, pausedDistance);
    EXPECT_FLOAT_EQ(hero->getPositionX(), heroAt.x);
    EXPECT_FLOAT_EQ(hero->getPositionY(), heroAt.y);
    EXPECT_FLOAT_EQ(scene->camera()->getPositionX(), cameraAt.x);
    EXPECT_FLOAT_EQ(scene->camera()->getPositionY(), cameraAt.y);

    // A pause and a resume within one frame: only the last wish counts.
    scene->setPauseRequest(false);
    scene->setPauseRequest(true);
    scene->setPauseRequest(false);
    frames(60);
    EXPECT_FALSE(scene->isPaused());
    EXPECT_GT(KXPScoreStore::entry("World1").distance.current, pausedDistance);
    EXPECT_FLOAT_EQ(KXPScoreStore::global().distance.current, KXPScoreStore::entry("World1").distance.current);
}

TEST_F(ScreenSceneTest, RemovedObjectsLeaveTheFieldWithEverySubscription)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAsset* floor = placeFloor(scene, "Floor 1");
    auto* subscriber = new DoubleSubscriber();
    floor->addComponent(subscriber);
    ASSERT_EQ(scene->inputController()->subscriptionCount(subscriber), 2);
    const int bodies = scene->world()->GetBodyCount();

    floor->requestState(KXPObjectStateRemoved);
    frames(1);
    sg::SGPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(scene->camera()->getChildren()->indexOfObject(floor), UINT_MAX);
    EXPECT_EQ(scene->world()->GetBodyCount(), bodies - 1);
    EXPECT_EQ(scene->inputController()->subscriptions(KXPInputActionJump).size(), 0u);
}

TEST_F(ScreenSceneTest, TeleportQueuedInsideTheStepIsAppliedAfterIt)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    const std::vector<KXPObjectAsset*> floors = placeStart(scene);
    KXPObjectAssetCharacter* hero = placeHero(scene);
    ASSERT_NE(hero, nullptr);
    // The exit: any object of the field; the new object takes its transform.
    KXPObjectAsset* exit = placeFloor(scene, "Floor 5");

    bool queuedInStep = false;
    // The listeners read this body's locals: they go with it, before the fixture's last frame steps
    // the world again.
    struct ListenerRemoval {
        const std::vector<KXPObjectAsset*>& floors;
        ~ListenerRemoval()
        {
            for (KXPObjectAsset* floor : floors) {
                floor->removeListener(floor);
            }
        }
    } removal{floors};
    for (KXPObjectAsset* floor : floors) {
        floor->addListener(KXPAssetListenerOnContact, floor, [&](KXPObjectAsset*, KXPObjectAsset* other) {
            if (other == hero && !queuedInStep && KXPPhysicsGuard::isLocked(scene->world())) {
                queuedInStep = true;
                scene->queueTeleport(hero, exit);
                EXPECT_EQ(scene->teleportQueue().size(), 1u);
            }
        });
    }
    const int before = static_cast<int>(scene->camera()->getChildrenCount());
    for (int i = 0; i < 240 && !queuedInStep; ++i) {
        frames(1);
    }
    ASSERT_TRUE(queuedInStep);
    EXPECT_TRUE(scene->teleportQueue().empty());
    // A new character (the factory makes it from its own copy of the model) stands at the exit with
    // the hero's tag.
    KXPObjectAsset* arrived = nullptr;
    sg::SGArray* children = scene->camera()->getChildren();
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* asset = dynamic_cast<KXPObjectAsset*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
        if (asset != nullptr && asset != hero && dynamic_cast<KXPObjectAssetCharacter*>(asset) != nullptr) {
            arrived = asset;
        }
    }
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(static_cast<int>(scene->camera()->getChildrenCount()), before + 1);
    EXPECT_NEAR(arrived->getPositionX(), exit->getPositionX(), 1.0f);
    EXPECT_NEAR(arrived->getPositionY(), exit->getPositionY(), 1.0f);
    EXPECT_NE(arrived->getBody(), nullptr);
    EXPECT_EQ(arrived->getTag(), hero->getTag());
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(ScreenSceneTest, RecreatedObjectTakesTheTargetRotationInEveryQuadrant)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    auto model = named<KXModelObjectAssetUnit>("Floor 1");
    struct Case {
        float rotation;
        float expected;
    };
    const Case cases[] = {{0.0f, 0.0f}, {45.0f, 45.0f}, {90.0f, 90.0f}, {135.0f, 135.0f},
                          {180.0f, 180.0f}, {-90.0f, -90.0f}, {-135.0f, -135.0f}};
    for (const Case& c : cases) {
        KXPObjectAsset* object = recreate(scene, model, c.rotation);
        ASSERT_NE(object, nullptr);
        const float wrapped = std::remainder(object->getRotation() - c.expected, 360.0f);
        EXPECT_NEAR(wrapped, 0.0f, 1e-3f) << "target " << c.rotation << " gave " << object->getRotation();
        EXPECT_NEAR(object->getScaleX(), 1.0f, 1e-4f);
        EXPECT_TRUE(std::isfinite(object->getRotation()));
    }
}

TEST_F(ScreenSceneTest, DeathCountdownSlowsTheGameAndEndsItOnce)
{
    auto* delayAttribute = dynamic_cast<KXAttributeFloat*>(named<KXModelAssetCharacter>("Runner")->attribute("Game Over Delay"));
    ASSERT_NE(delayAttribute, nullptr);
    delayAttribute->setValue(0.5f, true);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(startHero(scene), nullptr);
    frames(100);
    const float delay = scene->gameOverDelay();
    ASSERT_GT(delay, 0.0f);
    ASSERT_EQ(scene->speedSlowdown(), 0.0f);

    const float speed = KXPGameplaySettings::shared()->currentGameSpeed();
    scene->inputController()->killCharacters();
    frames(1);
    EXPECT_FLOAT_EQ(scene->speedSlowdown(), 0.1f);
    // The slowdown set at the end of a frame takes the speed down from the next step on.
    frames(1);
    EXPECT_NEAR(KXPGameplaySettings::shared()->currentGameSpeed(), speed - 0.1f, 1e-4f);
    EXPECT_LT(scene->gameOverDelay(), delay);
    const int countdown = static_cast<int>(std::ceil(delay / kStep)) + 2;
    frames(countdown);
    EXPECT_TRUE(scene->isGameOver());
    EXPECT_LT(scene->gameOverDelay(), 0.0f);
    // Once over the frame stops early and a negative delay never counts again.
    const float after = scene->gameOverDelay();
    frames(10);
    EXPECT_EQ(scene->gameOverDelay(), after);
}

TEST_F(ScreenSceneTest, HeldSceneReleasedOnRebuildDestroysItsWorldAfterTheObjects)
{
    // The screens controller's way: the built scene held by a reference, released when rebuilt.
    sg::SGScene* built = KXPScreenScene::createScene("World1");
    ASSERT_NE(built, nullptr);
    built->retain();
    auto* scene = dynamic_cast<KXPScreenScene*>(built->getChildByTag(0));
    ASSERT_NE(scene, nullptr);
    placeStart(scene);
    ASSERT_NE(placeHero(scene), nullptr);
    // An object that someone else still holds when the scene goes.
    KXPObjectAsset* survivor = placeFloor(scene, "Floor 2");
    survivor->retain();
    sg::SGPoolManager::sharedPoolManager()->pop();

    GoodbyeCounter goodbyes;
    scene->world()->SetDestructionListener(&goodbyes);
    int fixtures = 0;
    for (b2Body* body = scene->world()->GetBodyList(); body != nullptr; body = body->GetNext()) {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
            ++fixtures;
        }
    }
    ASSERT_GT(fixtures, 5);

    kxtest::StdoutCapture capture;
    sg::SGScene* rebuilt = KXPScreenScene::createScene("World1");
    ASSERT_NE(rebuilt, nullptr);
    rebuilt->retain();
    built->release();
    const std::string log = capture.finish();
    EXPECT_NE(log.find("KXPScreenScene - deallocated"), std::string::npos);
    // Every body was destroyed on its own while the world still stood, the survivor's included.
    EXPECT_EQ(goodbyes.fixtures, fixtures);
    EXPECT_EQ(survivor->getBody(), nullptr);
    survivor->release();

    // The rebuilt scene is whole and runs.
    auto* next = dynamic_cast<KXPScreenScene*>(rebuilt->getChildByTag(0));
    ASSERT_NE(next, nullptr);
    director->runWithScene(rebuilt);
    director->mainLoop();
    rebuilt->release();
    placeStart(next);
    ASSERT_NE(placeHero(next), nullptr);
    frames(10);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(ScreenSceneTest, FlashFadesAndShakeOfZeroPutsTheLayerBack)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    scene->flash(0.5f);
    frames(1);
    // Opacity from the time left before this frame's share is taken off.
    EXPECT_EQ(scene->flashSprite()->getOpacity(), 255);
    frames(14);
    EXPECT_EQ(scene->flashSprite()->getOpacity(), static_cast<int>((0.5f - 14 * kStep) / 0.5f * 255.0f));
    frames(20);
    EXPECT_EQ(scene->flashSprite()->getOpacity(), 0);

    scene->shake(1.0f);
    frames(3);
    EXPECT_LT(scene->shakeTime(), 1.0f);
    scene->shake(0.0f);
    EXPECT_FLOAT_EQ(scene->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(scene->getPositionY(), 0.0f);
}

TEST_F(ScreenSceneTest, DeletionAreaRemovesBehindAndBesideButNeverAhead)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPGameplaySettings* gameplay = KXPGameplaySettings::shared();
    auto model = named<KXModelObjectAssetUnit>("Floor 1");
    struct Case {
        sg::SGPoint at;
        bool removed;
    };
    const bool back = gameplay->backDeletionThreshold() != -1.0f;
    const bool sides = gameplay->sidesDeletionThreshold() != -1.0f;
    const Case cases[] = {
        {sg::SGPoint(568.0f, 320.0f), false},      // in view
        {sg::SGPoint(20000.0f, 320.0f), false},    // far ahead: never
        {sg::SGPoint(-20000.0f, 320.0f), back},    // far behind
        {sg::SGPoint(568.0f, -20000.0f), sides},   // far below
        {sg::SGPoint(568.0f, 20000.0f), sides},    // far above
    };
    for (const Case& c : cases) {
        KXPObjectAsset* object = KXPObjectAsset::create(model);
        object->setType(KXPObjectTypeUnit);
        scene->camera()->addChild(object);
        object->setWorldLayer(scene->camera());
        object->setPosition(c.at);
        scene->removeIfOutsideDeletionArea(object);
        EXPECT_EQ(object->getState() == KXPObjectStateRemoved, c.removed) << c.at.x << ", " << c.at.y;
    }
    // A back threshold of exactly -1 keeps everything behind; the sides still count.
    auto world = named<KXModelScreenScene>("World1");
    auto* backAttribute = dynamic_cast<KXAttributeFloat*>(world->attribute("Back Deletion Threshold"));
    ASSERT_NE(backAttribute, nullptr);
    backAttribute->setValue(-1.0f, true);
    gameplay->loadFromScene(world);
    ASSERT_EQ(gameplay->backDeletionThreshold(), -1.0f);
    for (const Case& c : {Case{sg::SGPoint(-20000.0f, 320.0f), false}, Case{sg::SGPoint(568.0f, -20000.0f), sides}}) {
        KXPObjectAsset* object = KXPObjectAsset::create(model);
        object->setType(KXPObjectTypeUnit);
        scene->camera()->addChild(object);
        object->setWorldLayer(scene->camera());
        object->setPosition(c.at);
        scene->removeIfOutsideDeletionArea(object);
        EXPECT_EQ(object->getState() == KXPObjectStateRemoved, c.removed) << c.at.x << ", " << c.at.y;
    }

    // A living character is never removed, wherever it is.
    KXPObjectAssetCharacter* hero = placeHero(scene);
    ASSERT_NE(hero, nullptr);
    hero->setPosition(sg::SGPoint(-20000.0f, -20000.0f));
    scene->removeIfOutsideDeletionArea(hero);
    EXPECT_NE(hero->getState(), KXPObjectStateRemoved);
}

// The later section's floor: one 256 x 32 picture stretched to 1000 points (a picture with no
// recorded size of its own). It shows as soon as its drawn end meets the view's area and is removed
// only once its drawn end has left that area behind, also when turned upright or stretched later.
TEST_F(ScreenSceneTest, AStretchedUnitIsShownAndRemovedByItsDrawnEnds)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPGameplaySettings* gameplay = KXPGameplaySettings::shared();
    const float back = gameplay->backDeletionThreshold();
    const float sides = gameplay->sidesDeletionThreshold();
    ASSERT_GT(back, 0.0f);
    ASSERT_GT(sides, 0.0f);
    const sg::SGPoint layer = scene->camera()->getPosition();
    const sg::SGPoint origin = visibleOriginOffset();
    const sg::SGSize window = director->getWinSize();
    // The area around the view, in the camera layer's points.
    const float left = -layer.x - origin.x - back;
    const float right = -layer.x - origin.x + window.width + back;
    const float bottom = -layer.y - origin.y - sides;
    const float y = -layer.y - origin.y + window.height / 2.0f;

    struct Case {
        const char* what;
        float rotation;
        sg::SGPoint at;
        bool inView;
        bool removed;
    };
    const Case cases[] = {
        {"left end just inside, ahead", 0.0f, sg::SGPoint(right + 490.0f, y), true, false},
        {"left end just past, ahead", 0.0f, sg::SGPoint(right + 510.0f, y), false, false},
        {"right end just inside, behind", 0.0f, sg::SGPoint(left - 490.0f, y), true, false},
        {"right end just past, behind", 0.0f, sg::SGPoint(left - 510.0f, y), false, true},
        {"upright, top end just inside, below", 90.0f, sg::SGPoint(right - 600.0f, bottom - 490.0f), true, false},
        {"upright, top end just past, below", 90.0f, sg::SGPoint(right - 600.0f, bottom - 510.0f), false, true},
        {"upright, 32 wide, its right side 14 behind", 90.0f, sg::SGPoint(left - 30.0f, y), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KXPObjectAssetUnit* floor = KXPObjectAssetUnit::create(named<KXModelObjectAssetUnit>("Long Floor"));
        ASSERT_NE(floor, nullptr);
        scene->camera()->addChild(floor);
        floor->setWorldLayer(scene->camera());
        floor->setRotation(c.rotation);
        floor->setPosition(c.at);
        const sg::SGRect box = floor->boundingBox();
        EXPECT_NEAR(std::max(box.size.width, box.size.height), 1000.0f, 0.5f) << "drawn length";
        EXPECT_NEAR(std::min(box.size.width, box.size.height), 32.0f, 0.5f) << "drawn thickness";
        EXPECT_EQ(floor->isInView(), c.inView);
        scene->removeIfOutsideDeletionArea(floor);
        EXPECT_EQ(floor->getState() == KXPObjectStateRemoved, c.removed);
        scene->camera()->removeChild(floor, true);
    }
    // Stretched again after it was made, the box follows.
    KXPObjectAssetUnit* floor = KXPObjectAssetUnit::create(named<KXModelObjectAssetUnit>("Long Floor"));
    ASSERT_NE(floor, nullptr);
    floor->setScaleX(-2.0f);
    EXPECT_NEAR(floor->boundingBox().size.width, 512.0f, 0.5f);
}

} // namespace

namespace {

TEST_F(ScreenSceneTest, PauseScreenOverThePlayInterfaceAndBackResumes)
{
    auto* delayAttribute = dynamic_cast<KXAttributeFloat*>(named<KXModelAssetCharacter>("Runner")->attribute("Game Over Delay"));
    ASSERT_NE(delayAttribute, nullptr);
    delayAttribute->setValue(0.5f, true);
    StackNavigation navigation;
    KXPScreenScene::setNavigation(&navigation);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->interfaceScreen(), nullptr);
    EXPECT_EQ(scene->interfaceScreen()->getZOrder(), KXPScreenScene::kInterfaceZOrder);
    EXPECT_EQ(scene->interfaceScreen()->model()->key(), "HUD");
    EXPECT_TRUE(scene->isPlayInterface("HUD"));

    // The back key over the interface with a pause button pauses through the "Pause" port.
    scene->keyBackClicked();
    EXPECT_EQ(navigation.ports, std::vector<std::string>{"Pause"});
    EXPECT_TRUE(scene->isPaused());
    ASSERT_NE(scene->interfaceScreen(), nullptr);
    EXPECT_EQ(scene->interfaceScreen()->model()->key(), "Pause");
    EXPECT_FALSE(scene->isPlayInterface("Pause"));
    frames(5);
    EXPECT_TRUE(scene->isPaused());

    // Back again: the stack steps back to the play interface, which resumes the game.
    scene->keyBackClicked();
    EXPECT_FALSE(scene->isPaused());
    ASSERT_NE(scene->interfaceScreen(), nullptr);
    EXPECT_EQ(scene->interfaceScreen()->model()->key(), "HUD");

    // The death countdown turns the interface's controls off every frame it runs.
    ASSERT_NE(startHero(scene), nullptr);
    frames(5);
    scene->inputController()->killCharacters();
    frames(3);
    EXPECT_EQ(navigation.controlsDisabled, 3);
    EXPECT_FALSE(scene->isGameOver());
}

// A screen switch that pauses the run (as an event observer or a screen jump with "Pause Current
// World" makes it) pauses it at once, before any frame: a pad key on the screen it brings moves
// nothing, and that screen is no play interface. One that unpauses lets the next key move the runner
// at once, and its screen is a play interface.
TEST_F(ScreenSceneTest, AScreenSwitchPausesOrResumesTheRunAtOnce)
{
    StackNavigation navigation;
    KXPScreenScene::setNavigation(&navigation);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPInputController* input = scene->inputController();
    // As the interface screen switches: the stack's new top, the pause wish, the screen rebuilt.
    auto switchTo = [&](const std::string& name, bool pause) {
        navigation.stack.push_back(name);
        scene->setPauseRequest(pause);
        scene->rebuildInterface();
    };

    switchTo("Pause", true);
    EXPECT_TRUE(scene->isPaused());
    EXPECT_FALSE(scene->isPlayInterface("Pause"));
    scene->keyDown(22);
    EXPECT_FLOAT_EQ(input->moveDirection().x, 0.0f) << "the pause screen takes the key alone";
    scene->keyUp(22);
    frames(2);
    EXPECT_TRUE(scene->isPaused());

    switchTo("Menu", false);
    EXPECT_FALSE(scene->isPaused());
    EXPECT_TRUE(scene->isPlayInterface("Menu"));
    scene->keyDown(22);
    EXPECT_FLOAT_EQ(input->moveDirection().x, 1.0f) << "the run hears the key";
    scene->keyUp(22);
    EXPECT_FLOAT_EQ(input->moveDirection().x, 0.0f);
}

} // namespace

namespace {

// An interface screen that counts the back keys it is given.
class BackCountingScreen : public KXPScreen {
public:
    void keyBackClicked() override { ++backs; }
    int backs = 0;
};

// Every port opens the interface screen of that name on top of the stack.
class OpenNavigation : public StackNavigation {
public:
    KXPScreen* createInterface(const std::string& name) override
    {
        auto* screen = new BackCountingScreen();
        if (!screen->initWithModel(name, true) || !screen->init()) {
            delete screen;
            return nullptr;
        }
        screen->autorelease();
        return screen;
    }
    bool openUiConnection(const std::string& port) override
    {
        ports.push_back(port);
        stack.push_back(port);
        return true;
    }
};

int backsOn(KXPScreenScene* scene)
{
    auto* screen = dynamic_cast<BackCountingScreen*>(scene->interfaceScreen());
    return screen != nullptr ? screen->backs : -1;
}

// After the game ends, the back key restarts on the interface that shows the end and on any stepped
// back to below it; the menu and the shop reached from it take the key as their own back, and the
// world is not restarted.
TEST_F(ScreenSceneTest, BackKeyAfterGameOverReachesTheScreenInFront)
{
    OpenNavigation navigation;
    KXPScreenScene::setNavigation(&navigation);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    scene->endGame(true);
    ASSERT_TRUE(scene->isGameOver());
    EXPECT_EQ(scene->endInterfaceIndex(), 0);

    // The heads-up display in front when the game ended shows the end itself.
    scene->keyBackClicked();
    EXPECT_EQ(navigation.restarts, 1);
    EXPECT_EQ(backsOn(scene), 0);

    // The end screen the game opens becomes the end interface; the menu opened from it does not.
    navigation.openUiConnection("GameOver");
    scene->rebuildInterface();
    navigation.openUiConnection("Menu");
    scene->rebuildInterface();
    EXPECT_EQ(scene->endInterfaceIndex(), 1);
    scene->keyBackClicked();
    EXPECT_EQ(navigation.restarts, 1);
    EXPECT_EQ(backsOn(scene), 1);
    navigation.openUiConnection("Shop");
    scene->rebuildInterface();
    scene->keyBackClicked();
    EXPECT_EQ(navigation.restarts, 1);
    EXPECT_EQ(backsOn(scene), 1);
    EXPECT_TRUE(scene->isGameOver());

    // Stepping back to the end screen: the key restarts there again.
    navigation.stack = {"HUD", "GameOver"};
    scene->rebuildInterface();
    scene->keyBackClicked();
    EXPECT_EQ(navigation.restarts, 2);
    EXPECT_EQ(backsOn(scene), 0);

    // A new play forgets the end interface.
    scene->resetScene();
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_EQ(scene->endInterfaceIndex(), -1);

    // The game ends under a panel opened over the run; the heads-up display its Back steps down to
    // restarts, as the panel did.
    navigation.stack = {"HUD", "Pause"};
    scene->rebuildInterface();
    scene->endGame(true);
    ASSERT_TRUE(scene->isGameOver());
    EXPECT_EQ(scene->endInterfaceIndex(), 1);
    scene->popInterface();
    ASSERT_EQ(navigation.currentInterfaceName(), "HUD");
    scene->keyBackClicked();
    EXPECT_EQ(navigation.restarts, 3);
    EXPECT_EQ(backsOn(scene), 0);
}

} // namespace
