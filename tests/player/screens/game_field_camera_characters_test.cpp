#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/objects/KXPInputController.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/player/objects/CharacterWorld.h"

namespace {

using character_test::CharacterWorld;
using character_test::named;

// The sample game's World1 (deadly bottom) on the 64 x 48 window, its Hero in a real world, and the
// camera stepped after every frame with the controller's tracked point, as the game scene does.
class GameFieldCameraCharactersTest : public kxtest::SpriteGLTestContext, protected CharacterWorld {
protected:
    void SetUp() override
    {
        kxtest::SpriteGLTestContext::SetUp();
        setUp();
        KXPGameFieldCamera::setCharacterHandlers({});
        scene = named<KXModelScreenScene>("World1");
        ASSERT_TRUE(scene);
        camera = KXPGameFieldCamera::create();
        camera->retain();
    }
    void TearDown() override
    {
        camera->release();
        KXPObject::setCameraLayerTest(nullptr);
        tearDown();
    }

    void step()
    {
        frame();
        camera->setTarget(controller->trackedPoint());
        camera->update(character_test::kStep);
    }

    std::shared_ptr<KXModelScreenScene> scene;
    KXPGameFieldCamera* camera = nullptr;
};

TEST_F(GameFieldCameraCharactersTest, BlockingEdgePushesTheHeroBackAndTheDeadlyBottomKillsIt)
{
    auto* right = dynamic_cast<KXAttributeFrameEdgeState*>(scene->attribute("Object Frame State 2"));
    ASSERT_NE(right, nullptr);
    right->setValue(KXObjectFrameEdgeState::Blocking, true);
    ASSERT_EQ(scene->objectFrameState(2), 2) << "the sample's bottom is deadly";
    camera->setModel(scene);
    ASSERT_TRUE(camera->frameRect().equals(sg::SGRect(0, 0, 64, 48)));
    CharacterWorld::giveRunnerDeathAnimation();
    const sg::SGPoint start(30, 24);
    KXPObjectAssetCharacter* hero = placeHero(&start);
    ASSERT_NE(hero, nullptr);

    // Thrown past the right side: the next camera step sets its body back on the side.
    hero->setBodyPosition(sg::SGPoint(100, 24));
    step();
    ASSERT_NE(hero->getBody(), nullptr);
    EXPECT_NEAR(hero->getBody()->GetPosition().x * 20.0f, 64.0f, 0.5f);
    EXPECT_NEAR(camera->getPosition().x, 0.0f, 1e-4) << "the field does not follow past a blocking side";

    // No floor: it falls, and once below the frame (40 points under the screen) it dies where it is.
    int frames = 0;
    while (hero->getState() != KXPObjectStateDying && frames < 240) {
        step();
        ++frames;
    }
    EXPECT_EQ(hero->getState(), KXPObjectStateDying);
    EXPECT_LT(hero->getPositionY(), -40.0f);
    EXPECT_GT(hero->getPositionY(), -40.0f - 30.0f) << "killed soon after it left the frame";
    EXPECT_NEAR(camera->getPosition().y, 0.0f, 1e-4) << "the field does not follow it down";
    EXPECT_FALSE(controller->hasActiveCharacter());
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

} // namespace
