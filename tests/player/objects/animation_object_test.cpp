/*
 * Tests how an animation object turns the pieces of an animation model into nodes and drives them.
 * Building the object creates a node for each piece of a known kind: images and labels get their
 * own classes, while other pieces come from a factory the tests replace with probes. Updates then
 * advance the object's clock at the model's speed and pass time on to the pieces. The factory and
 * the sources for the scene's camera and world are static, so they have to be set before an object
 * is built and cleared afterwards. Several animation objects live on the stack, so they must leave
 * any longer-lived parent before their scope ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/store/KXModelController.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectImage.h"
#include "player/objects/KXPObjectText.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/support/StdoutCapture.h"

using objects_test::set;

namespace {

// A runtime object the test's asset factory builds; records the time steps it is given.
class ProbeAsset : public KXPObject {
public:
    explicit ProbeAsset(const std::shared_ptr<KXBaseModelObject>& model)
        : KXPObject(model)
    {
        // Hands the reference from new to the pool, so the factory can return a raw pointer
        // without anyone owing a release.
        autorelease();
    }
    // Does not call the base update, so the recorded steps are exactly what the animation passed
    // on.
    void update(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};

// An asset piece of a given type that records the body it is asked for.
class BodyProbe : public KXPObjectAsset {
public:
    BodyProbe(const std::shared_ptr<KXBaseModelObject>& model, int type)
        : KXPObjectAsset(model)
    {
        // Set in the constructor so that the type is already there when the animation receives the
        // piece and decides whether to attach it.
        setType(type);
        autorelease();
    }
    // Records the request without making a body, so the test's world stays empty.
    void createPhysicsBody(b2World* world, bool mayOmit) override
    {
        bodyWorld = world;
        omissible = mayOmit;
    }
    // Stays null when no body was asked for, which is how the case outside a game scene is told
    // apart.
    b2World* bodyWorld = nullptr;
    bool omissible = false;
};

// Starts and ends each test with an empty model store, and puts the asset factory back to null
// because it is static and would otherwise outlive the test.
class AnimationObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        KXPAnimationObject::setAssetFactory(
            [](const std::shared_ptr<KXModelObject>& piece) -> KXPObject* { return new ProbeAsset(piece); });
    }
    void TearDown() override
    {
        KXPAnimationObject::setAssetFactory(nullptr);
        KXModelController::shared()->clear();
    }

    static std::shared_ptr<KXModelAnimation> animation(float speed, float duration, bool loop)
    {
        auto model = KXModelAnimation::create();
        set<KXAttributeFloat>(*model, "Speed", speed);
        model->setDuration(duration);
        model->setLoop(loop);
        return model;
    }
    // Adds a piece at the given position. The order of the calls gives the indices used with
    // nodeForChild, so the first piece made is index 0.
    template <class T>
    static std::shared_ptr<T> piece(const std::shared_ptr<KXModelAnimation>& model, float x = 0.0f, float y = 0.0f)
    {
        auto object = T::create();
        set<KXAttributePoint>(*object, "Position", sg::SGPoint(x, y));
        model->addChild(object, true);
        return object;
    }
};

// Step times speed is a power of two in each case, so the sums are exact and reaching the duration
// can be told from passing it. At speed 0.5 a step adds 0.0625: 16 steps give exactly 1, the 17th
// ends the cycle, and 51 frames make 51 / 17 = 3 cycles.
TEST_F(AnimationObjectTest, CyclesRunAtTheModelsSpeedWithOneCallbackEach)
{
    // Steps of 1/8 s; the time restarts at 0 (not at the overshoot) once it passes the duration.
    const struct {
        float speed;
        float duration;
        int frames;
        int cycles;
    } cases[] = {
        {1.0f, 1.0f, 45, 5},  // 8 steps reach exactly 1 (no end), the 9th passes it
        {2.0f, 1.0f, 50, 10}, // twice as fast: 5 steps per cycle
        {0.5f, 1.0f, 51, 3},  // 17 steps per cycle
        {1.0f, 0.0f, 7, 7},   // a zero duration ends a cycle every step
    };
    for (const auto& c : cases) {
        KXPAnimationObject object(animation(c.speed, c.duration, true), true);
        int calls = 0;
        object.completionCallback = [&calls] { ++calls; };
        // The frame counts are whole numbers of cycles, so the last update of the loop ends a
        // cycle and leaves the clock at 0.
        for (int i = 0; i < c.frames; ++i) {
            object.update(0.125f);
        }
        EXPECT_EQ(calls, c.cycles) << "speed " << c.speed << ", duration " << c.duration;
        EXPECT_FLOAT_EQ(object.time(), 0.0f) << "speed " << c.speed;
        // One more step shows where the next cycle begins: 0.125 at speed 1, 0.25 at speed 2 and
        // 0.0625 at speed 0.5. With a zero duration the step ends its own cycle and the clock is
        // back at 0.
        object.update(0.125f);
        EXPECT_FLOAT_EQ(object.time(), c.duration == 0.0f ? 0.0f : c.speed * 0.125f);
    }
}

TEST_F(AnimationObjectTest, InvisibleObjectKeepsItsClockAndPiecesStill)
{
    auto model = animation(1.0f, 1.0f, true);
    piece<KXModelObjectParticles>(model);
    KXPAnimationObject object(model, true);
    auto* particles = static_cast<ProbeAsset*>(object.nodeForChild(0));
    ASSERT_NE(particles, nullptr);
    int calls = 0;
    object.completionCallback = [&calls] { ++calls; };
    object.setVisible(false);
    EXPECT_FALSE(particles->isVisible()) << "visibility reaches the pieces";
    // Five times the duration, so a clock that still ran while invisible would end a cycle and
    // fire the callback.
    object.update(5.0f);
    EXPECT_FLOAT_EQ(object.time(), 0.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(particles->steps.empty());
}

// A missing model is not treated as one of zero duration, which would complete a cycle on every
// step; the callback stays silent and the clock at 0.
TEST_F(AnimationObjectTest, WithoutAModelNothingHappens)
{
    KXPAnimationObject object(nullptr, true);
    int calls = 0;
    object.completionCallback = [&calls] { ++calls; };
    object.update(1.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(object.time(), 0.0f);
    EXPECT_EQ(object.childModelCount(), 0u);
    EXPECT_EQ(object.frameCount(), 0u);
    EXPECT_EQ(object.nodeForChild(0), nullptr);
    EXPECT_TRUE(object.boundingBox().equals(sg::SGRect()));
}

TEST_F(AnimationObjectTest, PiecesGetNodesByKindAndTheirTimeSteps)
{
    // The long duration keeps the single step below from ending a cycle and resetting the clocks
    // being compared.
    auto model = animation(0.5f, 10.0f, true);
    auto image = piece<KXModelObjectImage>(model, 10.0f, 20.0f);
    auto particles = piece<KXModelObjectParticles>(model);
    auto label = piece<KXModelObjectLabel>(model);
    piece<KXModelObjectLoadingBar>(model);
    // Capturing must begin before the object is built, since the warning about the loading bar is
    // printed during construction.
    kxtest::StdoutCapture out;
    KXPAnimationObject object(model, true);
    EXPECT_NE(out.finish().find("[DARidevi] - Warning uknown object type\n"), std::string::npos);

    // The count covers models, not nodes: the loading bar keeps index 3 although it has no node,
    // so callers of nodeForChild must expect null.
    ASSERT_EQ(object.childModelCount(), 4u);
    auto* imageNode = dynamic_cast<KXPObjectImage*>(object.nodeForChild(0));
    auto* particlesNode = dynamic_cast<ProbeAsset*>(object.nodeForChild(1));
    auto* textNode = dynamic_cast<KXPObjectText*>(object.nodeForChild(2));
    ASSERT_NE(imageNode, nullptr);
    ASSERT_NE(particlesNode, nullptr);
    ASSERT_NE(textNode, nullptr);
    EXPECT_EQ(object.nodeForChild(3), nullptr) << "the unknown kind has no node";
    EXPECT_FALSE(image->stickToEdge()) << "image pieces are placed by their position";
    EXPECT_EQ(textNode->getTag(), static_cast<int>(label->id()));
    EXPECT_EQ(imageNode->getParent(), &object);

    // At speed 0.5 the step of 0.2 becomes 0.1 for the image and the text, while the particles
    // still get 0.2.
    object.update(0.2f);
    ASSERT_EQ(particlesNode->steps.size(), 1u);
    EXPECT_FLOAT_EQ(particlesNode->steps[0], 0.2f) << "particles take the raw step";
    EXPECT_FLOAT_EQ(imageNode->clock(), 0.1f) << "images take the step at the model's speed";
    EXPECT_FLOAT_EQ(textNode->clock(), 0.1f);

    object.setOpacityFactor(0.25f);
    EXPECT_FLOAT_EQ(imageNode->opacityFactor(), 0.25f);
    EXPECT_FLOAT_EQ(particlesNode->opacityFactor(), 0.25f);
}

TEST_F(AnimationObjectTest, NestedPiecesSitUnderTheirParentsNodeAroundItsCentre)
{
    auto model = animation(1.0f, 1.0f, true);
    auto outer = piece<KXModelObjectImage>(model, 5.0f, 6.0f);
    auto inner = piece<KXModelObjectImage>(model, 1.0f, 2.0f);
    // Moves the piece under the first image. It still has an index of its own, 1, after its
    // parent's 0.
    outer->addChild(inner, true);
    set<KXAttributeInt>(*inner, "Z Depth", 4);
    KXPAnimationObject object(model, true);
    sg::SGNode* outerNode = object.nodeForChild(0);
    sg::SGNode* innerNode = object.nodeForChild(1);
    ASSERT_NE(innerNode, nullptr);
    EXPECT_EQ(KXPAnimationObject::parentObjectModel(inner), outer);
    // The outer piece hangs directly on the animation, which is not an object model, so it has no
    // parent object.
    EXPECT_EQ(KXPAnimationObject::parentObjectModel(outer), nullptr);
    EXPECT_EQ(innerNode->getParent(), outerNode);
    EXPECT_EQ(innerNode->getZOrder(), 4);
    // Centred on the parent: an image without a picture is 100 x 100.
    EXPECT_FLOAT_EQ(innerNode->getPositionX(), 51.0f);
    // Half of the parent's 100 plus the piece's own 2 gives 52.
    EXPECT_FLOAT_EQ(innerNode->getPositionY(), 52.0f);
    // A piece directly in the animation gets no such shift and keeps its model position.
    EXPECT_FLOAT_EQ(outerNode->getPositionX(), 5.0f);
    // Only the direct child counts in the bounding box.
    EXPECT_TRUE(object.boundingBox().equals(sg::SGRect(-50.0f, -50.0f, 100.0f, 100.0f)));
}

TEST_F(AnimationObjectTest, ParentTagReachesEveryPiece)
{
    auto model = animation(1.0f, 1.0f, true);
    piece<KXModelObjectImage>(model);
    piece<KXModelObjectParticles>(model);
    KXPAnimationObject object(model, true);
    sg::SGNode* parent = new sg::SGNode();
    parent->autorelease();
    parent->setTag(7);
    // The tag passes down at this call and replaces the pieces' own, such as the model id a text
    // node starts with.
    parent->addChild(&object);
    EXPECT_EQ(object.getTag(), 7);
    EXPECT_EQ(object.nodeForChild(0)->getTag(), 7);
    EXPECT_EQ(object.nodeForChild(1)->getTag(), 7);
    // Changed after the object was added, so a z order copied once at that moment would not match.
    parent->setZOrder(9);
    EXPECT_EQ(object.getZOrder(), parent->getZOrder()) << "the parent's z order";
    // The parent belongs to the pool and outlives the object on the stack, so it must let go of it
    // before the scope ends.
    parent->removeChild(&object, false);
    EXPECT_EQ(object.getTag(), 7) << "removal changes no tag";
}

TEST_F(AnimationObjectTest, SpawnerPieceWithZeroDepthMovesBehind)
{
    auto model = animation(1.0f, 1.0f, true);
    auto unit = piece<KXModelObjectAssetUnit>(model);
    unit->setSpawnerEnabled(true);
    ASSERT_TRUE(unit->hasSpawner());
    // The starting depth matters: the change to -1 below is made for a spawner piece at 0.
    ASSERT_EQ(unit->zDepth(), 0);
    // Building with true writes to the shared model itself, not just to the node, so the new depth
    // is visible to later users of the model.
    KXPAnimationObject object(model, true);
    EXPECT_EQ(unit->zDepth(), -1);
    EXPECT_TRUE(static_cast<KXPObject*>(object.nodeForChild(0))->isSpawning());
    // Built from the same model with false: its spawner is still enabled, yet the node is not set
    // spawning.
    KXPAnimationObject unapplied(model, false);
    EXPECT_FALSE(static_cast<KXPObject*>(unapplied.nodeForChild(0))->isSpawning());
}

TEST_F(AnimationObjectTest, WorldZOrderWalksObjectsAndAnimationsUpToTheCamera)
{
    sg::SGNode* camera = new sg::SGNode();
    camera->autorelease();
    camera->setZOrder(2);
    KXPAnimationObject::setSceneCameraSource([camera] { return camera; });
    // This hook is static too; clearing it keeps a test function installed elsewhere from deciding
    // where the walk ends.
    KXPObject::setCameraLayerTest(nullptr);

    // camera > outer object (z 12) > animation > unit piece
    auto model = animation(1.0f, 1.0f, true);
    piece<KXModelObjectAssetUnit>(model);
    auto* outer = new KXPObject(KXModelObjectImage::create());
    outer->autorelease();
    outer->setWorldLayer(camera);
    camera->addChild(outer, 12);
    auto* nested = new KXPAnimationObject(model, true);
    outer->addChild(nested, 3);
    // The outer object holds its own reference after addChild, so dropping the one from new leaves
    // the nested animation alive for the checks below.
    nested->release();
    auto* unitNode = static_cast<KXPObject*>(nested->nodeForChild(0));
    EXPECT_EQ(unitNode->worldLayer(), camera) << "pieces measure in the current scene's camera";
    // The answer is the z order of the ancestor directly under the camera. The 3 given to the
    // nested animation is not added, so it is 12 and not 15.
    EXPECT_EQ(unitNode->worldZOrder(), 12);
    EXPECT_EQ(nested->worldZOrder(), 12);

    // An animation right under the camera answers its own z order, which is its parent's.
    KXPAnimationObject direct(model, true);
    // Asked for 5, yet the piece answers the camera's 2.
    camera->addChild(&direct, 5);
    EXPECT_EQ(static_cast<KXPObject*>(direct.nodeForChild(0))->worldZOrder(), camera->getZOrder());
    camera->removeChild(&direct, false);
    EXPECT_EQ(direct.worldZOrder(), 0) << "no parent";
    KXPAnimationObject::setSceneCameraSource(nullptr);
}

TEST_F(AnimationObjectTest, FrameCountIsThirtyPerSecond)
{
    KXPAnimationObject object(animation(1.0f, 1.5f, true), true);
    // 1.5 seconds at 30 frames each make 45.
    EXPECT_EQ(object.frameCount(), 45u);
}

TEST_F(AnimationObjectTest, InAGameSceneAssetPiecesJoinItsWorldAndPowerupsStayAttached)
{
    // Replaces the fixture's factory for this test. The type given to each probe is what later
    // separates the attached powerup from the free unit.
    KXPAnimationObject::setAssetFactory([](const std::shared_ptr<KXModelObject>& piece) -> KXPObject* {
        const bool powerup = piece->typeId() == KXModelObjectAssetPowerup::staticType();
        return new BodyProbe(piece, powerup ? KXPObjectTypePowerup : KXPObjectTypeUnit);
    });
    auto model = animation(1.0f, 1.0f, true);
    piece<KXModelObjectAssetUnit>(model);
    piece<KXModelObjectAssetPowerup>(model);
    b2World world(b2Vec2(0.0f, -10.0f));
    sg::SGNode* camera = new sg::SGNode();
    camera->autorelease();

    // No game scene: no layer and no body.
    KXPAnimationObject outside(model, true);
    // Built before the sources are set, so its pieces see no scene.
    auto* unit = static_cast<BodyProbe*>(outside.nodeForChild(0));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->bodyWorld, nullptr);
    EXPECT_EQ(unit->worldLayer(), nullptr);

    KXPAnimationObject::setSceneCameraSource([camera] { return camera; });
    // The source refers to a world on this test's stack, so it has to be cleared before the test
    // returns.
    KXPAnimationObject::setSceneWorldSource([&world] { return &world; });
    // The camera and world are looked up during construction; setting the sources later would not
    // give the pieces a layer or a body.
    KXPAnimationObject inside(model, true);
    unit = static_cast<BodyProbe*>(inside.nodeForChild(0));
    auto* powerup = static_cast<BodyProbe*>(inside.nodeForChild(1));
    ASSERT_NE(powerup, nullptr);
    for (BodyProbe* probe : {unit, powerup}) {
        EXPECT_EQ(probe->bodyWorld, &world) << "a body in the scene's world";
        EXPECT_TRUE(probe->omissible) << "a still decoration may go without one";
        EXPECT_EQ(probe->worldLayer(), camera);
    }
    EXPECT_FALSE(unit->isAttachedToParent());
    EXPECT_TRUE(powerup->isAttachedToParent()) << "a powerup piece moves with its animation";
    KXPAnimationObject::setSceneCameraSource(nullptr);
    KXPAnimationObject::setSceneWorldSource(nullptr);
}

} // namespace
