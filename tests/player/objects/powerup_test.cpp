#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "audio/sound/KXSound.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectAssetPowerup.h"
#include "player/objects/KXPObjectAssetUnit.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPPowerupSceneLink.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/support/TempDir.h"

using kxtest::named;

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr float kStep = 1.0f / 60.0f;

std::string worldOne()
{
    return "World1";
}

// Every value a gameplay powerup may override, compared exactly.
struct GameplayValues {
    sg::SGPoint moveSpeed, gravity, upForce, bounceForce, characterFriction;
    float upForceCounter, upForceDuration, rightLeanForce, leftLeanForce, gameSpeedMin, gameSpeedMax,
        gameSpeedIncrease, friction, simulationTimeScale, velocityScale, rotationScale, restitution,
        scoreMultiplier, platformFriction, gameplayAngleDirection;
    bool upForceFromGround, fixedRotation;

    static GameplayValues read()
    {
        const KXPGameplaySettings* s = KXPGameplaySettings::shared();
        return GameplayValues{s->moveSpeed(), s->gravity(), s->upForce(), s->bounceForce(), s->characterFriction(),
                              s->upForceCounter(), s->upForceDuration(), s->rightLeanForce(), s->leftLeanForce(),
                              s->gameSpeedMin(), s->gameSpeedMax(), s->gameSpeedIncrease(), s->friction(),
                              s->simulationTimeScale(), s->velocityScale(), s->rotationScale(), s->restitution(),
                              s->scoreMultiplier(), s->platformFriction(), s->gameplayAngleDirection(),
                              s->upForceFromGround(), s->fixedRotation()};
    }
};

void expectSame(const GameplayValues& a, const GameplayValues& b)
{
    EXPECT_TRUE(a.moveSpeed.equals(b.moveSpeed));
    EXPECT_TRUE(a.gravity.equals(b.gravity));
    EXPECT_TRUE(a.upForce.equals(b.upForce));
    EXPECT_TRUE(a.bounceForce.equals(b.bounceForce));
    EXPECT_TRUE(a.characterFriction.equals(b.characterFriction));
    EXPECT_EQ(a.upForceCounter, b.upForceCounter);
    EXPECT_EQ(a.upForceDuration, b.upForceDuration);
    EXPECT_EQ(a.rightLeanForce, b.rightLeanForce);
    EXPECT_EQ(a.leftLeanForce, b.leftLeanForce);
    EXPECT_EQ(a.gameSpeedMin, b.gameSpeedMin);
    EXPECT_EQ(a.gameSpeedMax, b.gameSpeedMax);
    EXPECT_EQ(a.gameSpeedIncrease, b.gameSpeedIncrease);
    EXPECT_EQ(a.friction, b.friction);
    EXPECT_EQ(a.simulationTimeScale, b.simulationTimeScale);
    EXPECT_EQ(a.velocityScale, b.velocityScale);
    EXPECT_EQ(a.rotationScale, b.rotationScale);
    EXPECT_EQ(a.restitution, b.restitution);
    EXPECT_EQ(a.scoreMultiplier, b.scoreMultiplier);
    EXPECT_EQ(a.platformFriction, b.platformFriction);
    EXPECT_EQ(a.gameplayAngleDirection, b.gameplayAngleDirection);
    EXPECT_EQ(a.upForceFromGround, b.upForceFromGround);
    EXPECT_EQ(a.fixedRotation, b.fixedRotation);
}

// Live sounds of a model (self-deleting sounds of the null device linger until reclaimed).
int liveSoundsOf(const std::shared_ptr<KXModelSound>& model)
{
    int count = 0;
    for (KXSound* sound : KXSound::liveSounds()) {
        if (model && sound->model() == model) {
            ++count;
        }
    }
    return count;
}

// World1 of the sample game on a headless director, its progress in a fresh user-default store.
class PowerupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kxtest::sampleGameWritten()) {
            GTEST_SKIP() << "the sample game is not written under " << kxtest::gamesFolder();
        }
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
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
        KXPObjectAssetCharacter::registerAssetClass();
        KXPObjectAssetUnit::registerAssetClass();
        KXPPowerupSceneLink::registerPowerups();
        KXPCurrentSceneName::setQuery(&worldOne);
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        KXPPhysicsGuard::resetViolations();
        KXPGameplaySettings::shared()->resetSaveDepth();
        // The tests hold the runner on the start floor while the field scrolls on: World1's deadly
        // left edge would end the run once the runner is behind the view, so it is open here.
        if (auto world = named<KXModelScreenScene>("World1")) {
            for (KXBaseAttribute* attribute : world->attributeList()) {
                if (auto* edge = dynamic_cast<KXAttributeFrameEdgeState*>(attribute);
                    edge != nullptr && edge->name() == "Object Frame State 4") {
                    edge->setValue(KXObjectFrameEdgeState::Open, true);
                }
            }
        }
        // The runner is made by the scene from World1's start section, also after a restart.
        if (auto start = named<KXModelLevelSection>("Start")) {
            KXPScreensController::shared()->setStartSectionId(static_cast<int>(start->id()));
        }
        setGameLoaded(true);
        KXPSettingsController::shared();
    }
    void TearDown() override
    {
        if (director != nullptr) {
            director->replaceScene(sg::SGScene::create());
            director->mainLoop();
            sg::SGPoolManager::sharedPoolManager()->pop();
        }
        // Start and end sounds delete themselves when done, which never happens on the null device:
        // they go with the test.
        // One at a time: stopping one runs the engine's update, where another may finish and go.
        while (!KXSound::liveSounds().empty()) {
            delete KXSound::liveSounds().front();
        }
        KXPSettingsController::destroy();
        KXPScreensController::shared()->setStartSectionId(0);
        setGameLoaded(false);
        KXPCurrentSceneName::setQuery(nullptr);
        KXPObjectAsset::resetHooks();
        kxtest::unloadSampleGame();
    }

    KXPScreenScene* present()
    {
        sg::SGScene* scene = KXPScreenScene::createScene("World1");
        if (scene == nullptr) {
            return nullptr;
        }
        director->runWithScene(scene);
        director->mainLoop();
        frames(1);
        KXPCurrentSceneName::setQuery(&worldOne);
        auto* layer = dynamic_cast<KXPScreenScene*>(scene->getChildByTag(0));
        if (layer != nullptr && !layer->inputController()->hasActiveCharacter()) {
            auto model = named<KXModelObjectAssetCharacter>("Hero");
            sg::SGNode target;
            target.init();
            target.setPosition(model->position(0, 0.0f));
            layer->recreateObjectAt(model, &target);
        }
        return layer;
    }
    void frames(int count)
    {
        // As the director's frame does: the autorelease pool drains after every frame.
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(kStep);
            sg::SGPoolManager::sharedPoolManager()->pop();
        }
    }
    static KXPObjectAssetCharacter* hero(KXPScreenScene* scene)
    {
        const std::vector<KXPObjectAssetCharacter*> characters = scene->inputController()->characterList();
        return characters.empty() ? nullptr : characters.front();
    }
    // The powerup of the placed model on the scene's field at the point (the appearance chance is not
    // rolled), as the scene makes its objects; retained by the test.
    static KXPObjectAssetPowerup* place(KXPScreenScene* scene, const std::string& name, const sg::SGPoint& at,
                                        int sectionId = -1)
    {
        auto model = named<KXModelObjectAssetPowerup>(name);
        if (!model) {
            ADD_FAILURE() << "no powerup " << name;
            return nullptr;
        }
        KXPObjectAssetPowerup* powerup = KXPObjectAssetPowerup::create(model);
        powerup->setSectionId(sectionId);
        powerup->setPosition(at);
        scene->camera()->addChild(powerup, model->zDepth());
        powerup->setWorldLayer(scene->camera());
        powerup->createPhysicsBody(scene->world(), true);
        powerup->update(0.0f);
        powerup->retain();
        return powerup;
    }
    // The runner of World1 falls into the first gap after about two seconds: tests that run longer
    // hold it on the start floor.
    // Frames with the runner put back at the point (at rest) after each.
    void framesHeld(int count, KXPScreenScene* scene, const sg::SGPoint& point)
    {
        for (int i = 0; i < count; ++i) {
            frames(1);
            if (KXPObjectAssetCharacter* runner = hero(scene); runner != nullptr && runner->getBody() != nullptr) {
                runner->setBodyPosition(point);
                runner->getBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            }
        }
    }
    // Frames until the powerup is activated (at most a second).
    void collect(KXPObjectAssetPowerup* powerup)
    {
        for (int i = 0; i < 60 && !powerup->isActivated() && powerup->getState() == KXPObjectStateIdle; ++i) {
            frames(1);
        }
    }

    kxtest::TempDir dir;
    std::unique_ptr<sg::SGGLContext> context;
    sg::SGDirector* director = nullptr;
};

TEST_F(PowerupTest, ACoinTouchedByTheRunnerAddsOneCoinOnceAndIsRemoved)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* runner = hero(scene);
    ASSERT_NE(runner, nullptr);
    const int globalBefore = KXPScoreStore::global().coins.current;
    const int worldBefore = KXPScoreStore::entry("World1").coins.current;

    KXPObjectAssetPowerup* coin = place(scene, "Coin 1", runner->getPosition());
    ASSERT_NE(coin, nullptr);
    ASSERT_NE(coin->getBody(), nullptr);
    ASSERT_TRUE(coin->getBody()->GetFixtureList()->IsSensor());
    collect(coin);
    frames(2);
    // Duration 0 and no label: ended and removed in the update that activated it.
    EXPECT_EQ(coin->getState(), KXPObjectStateRemoved);
    EXPECT_FALSE(coin->isActivated());
    EXPECT_EQ(coin->getParent(), nullptr);
    EXPECT_EQ(KXPScoreStore::global().coins.current, globalBefore + 1);
    EXPECT_EQ(KXPScoreStore::entry("World1").coins.current, worldBefore + 1);

    // Touched again (a ground probe, a second contact): nothing more.
    coin->beginContact(runner, nullptr, false);
    coin->update(kStep);
    frames(30);
    EXPECT_EQ(KXPScoreStore::global().coins.current, globalBefore + 1);
    EXPECT_EQ(KXPScoreStore::entry("World1").coins.current, worldBefore + 1);
    coin->release();
}

TEST_F(PowerupTest, AGameplayPowerupChangesTheValuesAndRestoresThemExactlyOnce)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* runner = hero(scene);
    ASSERT_NE(runner, nullptr);
    const sg::SGPoint stand = runner->getPosition();
    const GameplayValues before = GameplayValues::read();
    KXPGameplaySettings* settings = KXPGameplaySettings::shared();
    KXPObjectAssetPowerup* feather = place(scene, "Feather 1", runner->getPosition());
    ASSERT_NE(feather, nullptr);
    collect(feather);
    ASSERT_TRUE(feather->isActivated());
    EXPECT_EQ(settings->saveDepth(), 1);
    EXPECT_TRUE(settings->gravity().equals(sg::SGPoint(0.0f, -30.0f)));
    EXPECT_TRUE(settings->upForce().equals(sg::SGPoint(0.0f, 15.0f)));
    EXPECT_EQ(settings->upForceCounter(), 2.0f);
    EXPECT_EQ(scene->world()->GetGravity().y, -30.0f);
    // The points label rises.
    ASSERT_NE(feather->pointsLabel(), nullptr);
    EXPECT_TRUE(feather->isPointsLabelFlying());

    // A second one collected while the first is active ends the first: the values never nest.
    KXPObjectAssetPowerup* second = place(scene, "Feather 1", runner->getPosition());
    ASSERT_NE(second, nullptr);
    collect(second);
    ASSERT_TRUE(second->isActivated());
    EXPECT_FALSE(feather->isActivated());
    EXPECT_EQ(settings->saveDepth(), 1);

    // Four seconds of duration, then the end; the label's flight is long over, so it is removed.
    framesHeld(4 * 60 + 5, scene, stand);
    ASSERT_FALSE(scene->isGameOver());
    EXPECT_FALSE(second->isActivated());
    EXPECT_EQ(second->getState(), KXPObjectStateRemoved);
    EXPECT_EQ(settings->saveDepth(), 0);
    expectSame(GameplayValues::read(), before);
    EXPECT_EQ(scene->world()->GetGravity().y, before.gravity.y);
    feather->release();
    second->release();
}

TEST_F(PowerupTest, AnActivePowerupDestroyedEndsOnceWithOneEndSound)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* runner = hero(scene);
    ASSERT_NE(runner, nullptr);
    const GameplayValues before = GameplayValues::read();
    KXPObjectAssetPowerup* feather = place(scene, "Feather 1", runner->getPosition());
    ASSERT_NE(feather, nullptr);
    collect(feather);
    ASSERT_TRUE(feather->isActivated());
    auto model = named<KXModelObjectAssetPowerup>("Feather 1");
    const int soundsBefore = liveSoundsOf(model->endSound());

    // Taken off the field and destroyed while active (a restart clearing the field).
    feather->removeFromParentAndCleanup(true);
    feather->release();
    EXPECT_EQ(liveSoundsOf(model->endSound()), soundsBefore + 1);
    EXPECT_EQ(KXPGameplaySettings::shared()->saveDepth(), 0);
    expectSame(GameplayValues::read(), before);

    // Removed straight from state 1 (the scene's deletion rule): one end, then the destructor adds none.
    KXPObjectAssetPowerup* again = place(scene, "Feather 1", runner->getPosition());
    ASSERT_NE(again, nullptr);
    collect(again);
    ASSERT_TRUE(again->isActivated());
    const int soundsThen = liveSoundsOf(model->endSound());
    again->setState(KXPObjectStateRemoved);
    EXPECT_FALSE(again->isActivated());
    EXPECT_EQ(liveSoundsOf(model->endSound()), soundsThen + 1);
    again->removeFromParentAndCleanup(true);
    again->release();
    EXPECT_EQ(liveSoundsOf(model->endSound()), soundsThen + 1);
    EXPECT_EQ(KXPGameplaySettings::shared()->saveDepth(), 0);
    expectSame(GameplayValues::read(), before);

    // Active when a restart clears the field: the world's gravity comes back with the values.
    KXPObjectAssetPowerup* third = place(scene, "Feather 1", runner->getPosition());
    ASSERT_NE(third, nullptr);
    collect(third);
    ASSERT_TRUE(third->isActivated());
    scene->scheduleGameRestart(KXPScreenScene::kRestartInterface);
    frames(1);
    EXPECT_FALSE(third->isActivated());
    EXPECT_EQ(KXPGameplaySettings::shared()->saveDepth(), 0);
    EXPECT_TRUE(KXPGameplaySettings::shared()->gravity().equals(before.gravity));
    EXPECT_EQ(scene->world()->GetGravity().y, before.gravity.y);
    third->release();
}

TEST_F(PowerupTest, AMagnetPullsCoinsInUntilItEnds)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* runner = hero(scene);
    ASSERT_NE(runner, nullptr);
    const sg::SGPoint stand = runner->getPosition();
    KXPObjectAssetPowerup* magnet = place(scene, "Magnet 1", runner->getPosition());
    ASSERT_NE(magnet, nullptr);
    collect(magnet);
    ASSERT_TRUE(magnet->isActivated());
    EXPECT_TRUE(scene->isMagnetActive());

    // A coin well above the runner, out of its reach, is drawn to it and collected.
    const int coinsBefore = KXPScoreStore::global().coins.current;
    KXPObjectAssetPowerup* coin = place(scene, "Coin 1", runner->getPosition() + sg::SGPoint(60.0f, 200.0f));
    ASSERT_NE(coin, nullptr);
    for (int i = 0; i < 120 && coin->getState() == KXPObjectStateIdle; ++i) {
        framesHeld(1, scene, stand);
    }
    EXPECT_NE(coin->getState(), KXPObjectStateIdle);
    EXPECT_EQ(KXPScoreStore::global().coins.current, coinsBefore + 1);

    // Five seconds in all, then off.
    framesHeld(5 * 60 + 5, scene, stand);
    ASSERT_FALSE(scene->isGameOver());
    EXPECT_FALSE(magnet->isActivated());
    EXPECT_FALSE(scene->isMagnetActive());
    magnet->release();
    coin->release();
}

TEST_F(PowerupTest, InvincibilityKeepsTheRunnerAliveAndCarriesItsAnimationUntilItEnds)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* runner = hero(scene);
    ASSERT_NE(runner, nullptr);
    const sg::SGPoint stand = runner->getPosition();
    KXPObjectAssetPowerup* shield = place(scene, "Shield 1", runner->getPosition());
    ASSERT_NE(shield, nullptr);
    collect(shield);
    ASSERT_TRUE(shield->isActivated());
    EXPECT_EQ(shield->collector(), runner);
    EXPECT_TRUE(runner->hasActivePowerup());
    ASSERT_NE(shield->startAnimation(), nullptr);
    EXPECT_TRUE(runner->isCarrying(shield->startAnimation()));

    // Neither death nor damage reach it.
    runner->setState(KXPObjectStateDying);
    EXPECT_NE(runner->getState(), KXPObjectStateDying);
    auto foe = named<KXModelObjectAssetUnit>("Foe");
    ASSERT_TRUE(foe);
    KXPObjectAssetUnit* enemy = KXPObjectAssetUnit::create(foe);
    KXPObjectAsset::applyDamage(enemy, runner);
    frames(1);
    EXPECT_NE(runner->getState(), KXPObjectStateDying);

    framesHeld(3 * 60 + 5, scene, stand);
    ASSERT_FALSE(scene->isGameOver());
    EXPECT_FALSE(shield->isActivated());
    EXPECT_FALSE(runner->hasActivePowerup());
    EXPECT_FALSE(runner->isCarrying(shield->startAnimation()));
    shield->release();
}

TEST_F(PowerupTest, ACheckpointTakenIsWhereTheRestartPutsTheRunner)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* runner = hero(scene);
    ASSERT_NE(runner, nullptr);
    auto jumps = named<KXModelLevelSection>("Jumps");
    ASSERT_TRUE(jumps);
    const sg::SGPoint at = runner->getPosition();
    KXPObjectAssetPowerup* flag = place(scene, "Checkpoint 1", at, static_cast<int>(jumps->id()));
    ASSERT_NE(flag, nullptr);
    collect(flag);
    ASSERT_TRUE(flag->isActivated() || flag->getState() == KXPObjectStateRemoved);

    const KXPCheckpoint stored = KXPCheckpointStore::entry("World1");
    EXPECT_TRUE(stored.position.equals(at));
    EXPECT_EQ(stored.sectionId, static_cast<int>(jumps->id()));

    // Runs on, then restarts: the runner stands at the checkpoint again.
    frames(90);
    scene->scheduleGameRestart(KXPScreenScene::kRestartInterface);
    frames(1);
    KXPObjectAssetCharacter* again = hero(scene);
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(again->getPosition().x, at.x, 40.0f);
    EXPECT_NEAR(again->getPosition().y, at.y, 40.0f);
    EXPECT_TRUE(KXPCheckpointStore::entry("World1").position.equals(at));
    flag->release();
}

// A powerup whose idle animation measures 40 x 20 (a sized piece), off the field.
KXPObjectAssetPowerup* sizedPowerup(float scale, const sg::SGPoint& at)
{
    KXPObjectAssetPowerup* powerup = KXPObjectAssetPowerup::create(named<KXModelObjectAssetPowerup>("Coin 1"));
    KXPAnimationObject* idle = powerup->idleAnimation();
    if (idle == nullptr) {
        return nullptr;
    }
    auto* piece = new sg::SGNode();
    piece->init();
    piece->setContentSize(sg::SGSize(40.0f, 20.0f));
    idle->addChild(piece);
    piece->release();
    idle->updateBoundingBox();
    powerup->setScaleX(scale);
    powerup->setScaleY(scale);
    powerup->setPosition(at);
    return powerup;
}

TEST_F(PowerupTest, BoundingBoxesArePerPowerupAndEmptyAnimationsNeverDivideByZero)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    // Two sizes: each measures its own box, around its own position.
    KXPObjectAssetPowerup* small = sizedPowerup(1.0f, sg::SGPoint(100.0f, 400.0f));
    ASSERT_NE(small, nullptr);
    EXPECT_FLOAT_EQ(small->boundingBox().size.width, 40.0f);
    KXPObjectAssetPowerup* large = sizedPowerup(3.0f, sg::SGPoint(300.0f, 400.0f));
    ASSERT_NE(large, nullptr);
    // The coin's own picture (32 x 32) is drawn too and makes the box taller.
    const sg::SGRect box = large->boundingBox();
    EXPECT_FLOAT_EQ(box.size.width, 120.0f);
    EXPECT_FLOAT_EQ(box.size.height, 96.0f);
    EXPECT_FLOAT_EQ(box.origin.x, 240.0f);
    EXPECT_FLOAT_EQ(box.origin.y, 352.0f);
    EXPECT_FLOAT_EQ(small->boundingBox().size.width, 40.0f);

    // A powerup without any animation: zero box, no body, finite everywhere, also when screen-bound.
    auto bare = KXModelObjectAssetPowerup::create();
    bare->setAsset(KXModelAssetPowerup::create());
    KXPObjectAssetPowerup* empty = KXPObjectAssetPowerup::create(bare);
    empty->retain();
    scene->camera()->addChild(empty);
    empty->setWorldLayer(scene->camera());
    empty->createPhysicsBody(scene->world(), false);
    EXPECT_EQ(empty->getBody(), nullptr);
    EXPECT_EQ(empty->boundingBox().size.width, 0.0f);
    empty->beginContact(hero(scene), nullptr, false);
    empty->update(kStep);
    frames(2);
    EXPECT_TRUE(std::isfinite(empty->getScaleX()));
    EXPECT_TRUE(std::isfinite(empty->getPosition().x));
    // Collected (duration 0, no label): ended and removed from the field.
    EXPECT_EQ(empty->getState(), KXPObjectStateRemoved);
    empty->release();
}

TEST_F(PowerupTest, UsedFromTheInventoryTheRunnerCollectsItAtOnce)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    KXPObjectAssetCharacter* runner = hero(scene);
    ASSERT_NE(runner, nullptr);
    const int before = KXPScoreStore::global().coins.current;
    auto coin = named<KXModelAssetPowerup>("Coin");
    ASSERT_TRUE(coin);
    scene->usePowerup(coin, true);
    EXPECT_EQ(KXPScoreStore::global().coins.current, before + 1);
    scene->usePowerup(nullptr, true);
    EXPECT_EQ(KXPScoreStore::global().coins.current, before + 1);
}

// Scripted play of World1 for 10,000 frames: a jump every 40 frames, held for 12, a new game after
// each game over. Meant for the sanitizer build as well (scripts/asan.sh).
TEST_F(PowerupTest, LongRunWorld1TenThousandFramesOfScriptedPlay)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    int restarts = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        KXPInputController* controller = scene->inputController();
        if (frame % 40 == 0) {
            controller->actionPressed(KXPInputActionJump, nullptr);
        } else if (frame % 40 == 12) {
            controller->actionReleased(KXPInputActionJump, nullptr);
        }
        frames(1);
        if (scene->isGameOver()) {
            scene->endGame(false);
            ++restarts;
        }
    }
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
    RecordProperty("restarts", restarts);
}

} // namespace
