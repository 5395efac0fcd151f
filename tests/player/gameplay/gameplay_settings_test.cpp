/*
 * Checks the runtime gameplay values against the places they come from: the general settings at
 * the start, then a powerup, a scene and a character that write over them. The first test reads
 * the process-wide instance, while the others build their own, so the values they set there stay
 * local. Saves are counted, and it is the restore matching the outermost save that writes values
 * back. The last test loads a scene and then a character into one object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/components/KXModelComponentCharacterGameplaySettings.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "engine/director/SGDirector.h"
#include "player/gameplay/KXPGameplaySettings.h"

namespace {

// The expected numbers are starting values, so this test needs a shared instance that nothing
// earlier in the process has loaded a scene or a character into.
TEST(GameplaySettings, StartsFromTheGeneralSettings)
{
    KXPGameplaySettings* settings = KXPGameplaySettings::shared();
    EXPECT_EQ(KXPGameplaySettings::shared(), settings);
    EXPECT_EQ(settings->gravity().y, -50.0f);
    EXPECT_EQ(settings->upForce().y, 5.0f);
    EXPECT_EQ(settings->characterFriction().x, 0.8f);
    EXPECT_EQ(settings->upForceDuration(), 0.25f);
    EXPECT_EQ(settings->groundThreshold(), 0.01f);
    // A general scale of 1 gives 1 - 1 = 0, so the 0 here is a computed value and not an unset
    // one.
    EXPECT_EQ(settings->velocityScale(), 0.0f) << "1 minus the general \"Velocity Scale\"";
    EXPECT_EQ(settings->platformFriction(), 1.0f);
    EXPECT_EQ(settings->gameSpeedMin(), 3.0f);
    EXPECT_EQ(settings->gameSpeedMax(), 10.0f);
    // The running speed begins at the minimum speed, not at 0.
    EXPECT_EQ(settings->currentGameSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(settings->gameSpeedIncrease(), 0.1f);
    EXPECT_EQ(settings->sidesDeletionThreshold(), 550.0f);
    EXPECT_EQ(settings->backDeletionThreshold(), 300.0f);
    EXPECT_TRUE(settings->forcedMovement());
    EXPECT_FALSE(settings->directMovement());
    EXPECT_EQ(settings->saveDepth(), 0);
}

TEST(GameplaySettings, NestedSavesRestoreTheOutermostValuesExactly)
{
    KXPGameplaySettings settings;
    settings.restore();
    EXPECT_EQ(settings.saveDepth(), 0) << "restore without a save does nothing";

    // Read before the first save and changed only inside the nesting, so it covers a field whose
    // saved value is still the starting one.
    const float ground = settings.groundThreshold();
    settings.setMoveSpeed(1.23456f, 2.0f);
    // Seven significant digits: a trip through text with six would give 0.123457 and fail the
    // exact comparison below.
    settings.setFriction(0.1234567f);
    settings.setGravity(sg::SGPoint(-0.5f, -49.75f));
    settings.setFixedRotation(true);
    settings.setUpForceFromGround(true);
    settings.save();
    settings.setMoveSpeed(9.0f, 9.0f);
    // Raises the depth to 2 without a new capture; otherwise the move speed would come back as 9
    // instead of 1.23456.
    settings.save();
    settings.setFriction(3.0f);
    settings.setGroundThreshold(0.5f);
    settings.setFixedRotation(false);
    settings.restore();
    EXPECT_EQ(settings.saveDepth(), 1);
    EXPECT_EQ(settings.friction(), 3.0f) << "an inner restore only counts";
    // The depth goes from 1 to 0 here, which is what writes the saved values back.
    settings.restore();
    EXPECT_EQ(settings.saveDepth(), 0);
    // Exact copies: no rounding through text, and the ground threshold comes back too.
    EXPECT_EQ(settings.moveSpeed().x, 1.23456f);
    EXPECT_EQ(settings.moveSpeed().y, 2.0f);
    EXPECT_EQ(settings.friction(), 0.1234567f);
    EXPECT_EQ(settings.gravity().x, -0.5f);
    EXPECT_EQ(settings.gravity().y, -49.75f);
    EXPECT_TRUE(settings.fixedRotation());
    EXPECT_TRUE(settings.upForceFromGround());
    EXPECT_EQ(settings.groundThreshold(), ground);

    settings.save();
    settings.save();
    // Drops both pending saves at once without writing anything back, so the restore below meets
    // depth 0 and leaves the friction at 7.
    settings.resetSaveDepth();
    EXPECT_EQ(settings.saveDepth(), 0);
    settings.setFriction(7.0f);
    settings.restore();
    EXPECT_EQ(settings.friction(), 7.0f) << "nothing to restore after the nesting was reset";
}

TEST(GameplaySettings, APowerupOverridesUntilTheRestore)
{
    KXPGameplaySettings settings;
    const sg::SGPoint gravity = settings.gravity();
    const std::shared_ptr<KXModelAssetPowerup> powerup = KXModelAssetPowerup::create();
    // Applying a powerup takes the save itself, so the caller owes one matching restore. That
    // restore also undoes the gravity set afterwards.
    powerup->applyGameplaySettings(settings);
    EXPECT_EQ(settings.saveDepth(), 1);
    settings.setGravity(sg::SGPoint(3.0f, 4.0f));
    settings.restore();
    EXPECT_EQ(settings.gravity().x, gravity.x);
    EXPECT_EQ(settings.gravity().y, gravity.y);
}

TEST(GameplaySettings, DirectionAndVisibleOrigin)
{
    KXPGameplaySettings settings;
    settings.setGameplayAngleDirection(0.0f);
    EXPECT_FLOAT_EQ(settings.gameplayDirection().x, 1.0f);
    EXPECT_NEAR(settings.gameplayDirection().y, 0.0f, 1e-6f);
    // Angles are in degrees and y has the opposite sign of the sine: 90 gives (0, -1), not (0, 1).
    settings.setGameplayAngleDirection(90.0f);
    // The cosine of 90 degrees is not exactly 0 in floating point, hence the absolute tolerance.
    EXPECT_NEAR(settings.gameplayDirection().x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(settings.gameplayDirection().y, -1.0f);

    sg::SGDirector::sharedDirector()->setDesignOriginOffset(sg::SGPoint(12.0f, -3.0f));
    const sg::SGPoint offset = visibleOriginOffset();
    EXPECT_EQ(offset.x, 12.0f) << "without a cover view: the director's offset";
    EXPECT_EQ(offset.y, -3.0f);
}

TEST(GameplaySettings, LoadsFromTheWorldAndTheCharacter)
{
    KXPGameplaySettings settings;
    const sg::SGPoint before = settings.moveSpeed();
    // Null models are accepted and leave the move speed as it was.
    settings.loadFromCharacter(nullptr);
    settings.loadFromScene(nullptr);
    EXPECT_EQ(settings.moveSpeed().x, before.x);

    const std::shared_ptr<KXModelScreenScene> world = KXModelScreenScene::create();
    dynamic_cast<KXAttributePoint*>(world->attribute("Gravity"))->setValue(sg::SGPoint(1.0f, -7.0f), true);
    settings.loadFromScene(world);
    EXPECT_EQ(settings.gravity().y, -7.0f);
    EXPECT_EQ(settings.friction(), world->friction());
    // Unlike the general settings' scale, the scene's drag is not subtracted from 1.
    EXPECT_EQ(settings.velocityScale(), world->velocityDrag()) << "taken unchanged";
    EXPECT_EQ(settings.sidesDeletionThreshold(), world->sidesDeletionThreshold());

    const std::shared_ptr<KXModelComponentCharacterGameplaySettings> character =
        KXModelComponentCharacterGameplaySettings::create();
    dynamic_cast<KXAttributePoint*>(character->attribute("Max Speed"))->setValue(sg::SGPoint(6.0f, 2.0f), true);
    settings.loadFromCharacter(character);
    EXPECT_EQ(settings.moveSpeed().x, 6.0f);
    // The character's air drag is what ends up as the character friction.
    EXPECT_EQ(settings.characterFriction().x, character->airDrag().x);
    EXPECT_EQ(settings.forcedMovement(), character->forcedMovement());
}

} // namespace
