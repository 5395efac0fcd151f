/*
 * Checks how a powerup asset hands its attribute values to a gameplay target: which setters are
 * called, in which order and with which converted numbers. A recording target turns each call into
 * text, so one vector comparison covers presence, order and values together. The first test
 * applies a freshly created powerup, the second sets the attributes by name before applying it. A
 * change in the order of the calls has to be made in both expected lists.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/assets/KXGameplayOverrideTarget.h"
#include "description/models/assets/KXModelAssetPowerup.h"

namespace {

// Records every call as "name value".
class RecordingTarget : public KXGameplayOverrideTarget {
public:
    // Logged without a value; both expected lists require it ahead of the setters.
    void save() override { calls.push_back("save"); }
    void setMoveSpeed(const sg::SGPoint& v) override { point("moveSpeed", v); }
    void setGravity(const sg::SGPoint& v) override { point("gravity", v); }
    void setUpForce(const sg::SGPoint& v) override { point("upForce", v); }
    void setUpForceCounter(float v) override { number("upForceCounter", v); }
    void setUpForceDuration(float v) override { number("upForceDuration", v); }
    void setGroundThreshold(float v) override { number("groundThreshold", v); }
    // Flags are logged as 1 or 0 through number(), which keeps one text format for scalars.
    void setUpForceFromGround(bool v) override { number("upForceFromGround", v ? 1.0f : 0.0f); }
    void setRightLeanForce(float v) override { number("rightLeanForce", v); }
    void setLeftLeanForce(float v) override { number("leftLeanForce", v); }
    void setGameSpeedMin(float v) override { number("gameSpeedMin", v); }
    void setGameSpeedMax(float v) override { number("gameSpeedMax", v); }
    void setGameSpeedIncrease(float v) override { number("gameSpeedIncrease", v); }
    void setFriction(float v) override { number("friction", v); }
    void setSimulationTimeScale(float v) override { number("simulationTimeScale", v); }
    void setVelocityScale(float v) override { number("velocityScale", v); }
    void setRotationScale(float v) override { number("rotationScale", v); }
    void setBounceForce(const sg::SGPoint& v) override { point("bounceForce", v); }
    void setRestitution(float v) override { number("restitution", v); }
    void setScoreMultiplier(float v) override { number("scoreMultiplier", v); }
    void setCharacterFriction(const sg::SGPoint& v) override { point("characterFriction", v); }
    void setPlatformFriction(float v) override { number("platformFriction", v); }
    void setGameplayAngleDirection(float v) override { number("gameplayAngleDirection", v); }
    void setFixedRotation(bool v) override { number("fixedRotation", v ? 1.0f : 0.0f); }

    // Grows in call order and is not cleared, so each test uses a target of its own.
    std::vector<std::string> calls;

private:
    // %g prints six significant digits, which hides float rounding: 0.9f widened to double is
    // about 0.89999998 and still logs as 0.9. It also drops trailing zeros, so a whole number
    // appears without a decimal point.
    void number(const char* name, float v)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s %g", name, static_cast<double>(v));
        calls.push_back(buffer);
    }
    // Both coordinates go into one entry, x first, so swapped values would show up as a
    // difference.
    void point(const char* name, const sg::SGPoint& v)
    {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "%s %g,%g", name, static_cast<double>(v.x), static_cast<double>(v.y));
        calls.push_back(buffer);
    }
};

// The name has to belong to a float attribute: for another type dynamic_cast gives null, and the
// result is used unchecked.
void setFloat(KXModel& model, const char* name, float value)
{
    dynamic_cast<KXAttributeFloat*>(model.attribute(name))->setValue(value, true);
}

// The named attribute has to be a KXAttributePoint, for the same reason as in setFloat.
void setPoint(KXModel& model, const char* name, float x, float y)
{
    dynamic_cast<KXAttributePoint*>(model.attribute(name))->setValue(sg::SGPoint(x, y), true);
}

} // namespace

// groundThreshold is absent because that attribute starts out empty and its setter is skipped,
// while other untouched attributes still write their zeros. characterFriction logs 1,1 because the
// stored 0 is subtracted from one.
TEST(PowerupOverrides, DefaultsWriteZerosAndKeepTheGroundThreshold)
{
    const auto powerup = KXModelAssetPowerup::create();
    RecordingTarget target;
    powerup->applyGameplaySettings(target);
    const std::vector<std::string> expected = {
        "save", "moveSpeed 0,0", "gravity 0,0", "upForce 0,0", "upForceCounter 0", "upForceDuration 0",
        "upForceFromGround 0", "rightLeanForce 0", "leftLeanForce 0", "gameSpeedMin 0", "gameSpeedMax 0",
        "gameSpeedIncrease 0", "friction 0", "simulationTimeScale 0", "velocityScale 0", "rotationScale 0",
        "bounceForce 0,0", "restitution 0", "scoreMultiplier 0", "characterFriction 1,1", "platformFriction 0",
        "gameplayAngleDirection 0", "fixedRotation 0"};
    EXPECT_EQ(target.calls, expected);
}

// The expected numbers show the divisors: moveSpeed 30 / 3 = 10, upForce 40 / 4 = 10, bounceForce
// 60 / 2 = 30, platformFriction 20 / 40 = 0.5, and 100 for the lean forces, friction and
// restitution. Gravity, jump counter and timeout, both drags, score multiplier and direction pass
// through unchanged.
TEST(PowerupOverrides, ValuesAreConvertedInTableOrder)
{
    const auto powerup = KXModelAssetPowerup::create();
    setPoint(*powerup, "Max Speed", 30.0f, 9.0f);
    setPoint(*powerup, "Gravity", 0.0f, -20.0f);
    setPoint(*powerup, "Jump Force", 8.0f, 40.0f);
    setFloat(*powerup, "Jump Counter", 2.0f);
    setFloat(*powerup, "Jump Timeout", 0.5f);
    // A threshold of 0 that is marked as not empty is written, so emptiness and not the value
    // decides whether the setter is called. The mark is set after the value, which makes it the
    // last change before the settings are applied.
    auto* threshold = dynamic_cast<KXAttributeFloat*>(powerup->attribute("Ground Threshold"));
    threshold->setValue(0.0f, true);
    threshold->setEmpty(false, true);
    dynamic_cast<KXAttributeBool*>(powerup->attribute("Jump From Ground"))->setValue(true, true);
    setFloat(*powerup, "Right Lean Force", 50.0f);
    setFloat(*powerup, "Left Lean Force", 200.0f);
    // The speed limits are divided by 25, 75 to 3 and 250 to 10, and the increase fits the same
    // scale: 5 / 25 = 0.2.
    setFloat(*powerup, "Game Speed Min", 75.0f);
    setFloat(*powerup, "Game Speed Max", 250.0f);
    setFloat(*powerup, "Speed Increase", 5.0f);
    setFloat(*powerup, "Friction", 30.0f);
    setFloat(*powerup, "Time Warp", 50.0f);
    setFloat(*powerup, "Velocity Drag", 0.9f);
    setFloat(*powerup, "Rotation Drag", 0.8f);
    setPoint(*powerup, "Bounce Force", 4.0f, 60.0f);
    setFloat(*powerup, "Bounce", 25.0f);
    setFloat(*powerup, "Score Multiplier", 3.0f);
    // Each coordinate is turned round on the way: 1 - 50 / 100 = 0.5 and 1 - 10 / 100 = 0.9.
    setPoint(*powerup, "Air Drag", 50.0f, 10.0f);
    setFloat(*powerup, "Platform Friction", 20.0f);
    setFloat(*powerup, "Game Direction", 90.0f);
    dynamic_cast<KXAttributeBool*>(powerup->attribute("Fixed Rotation"))->setValue(true, true);

    RecordingTarget target;
    powerup->applyGameplaySettings(target);
    const std::vector<std::string> expected = {
        "save", "moveSpeed 10,3", "gravity 0,-20", "upForce 2,10", "upForceCounter 2", "upForceDuration 0.5",
        "groundThreshold 0", "upForceFromGround 1", "rightLeanForce 0.5", "leftLeanForce 2", "gameSpeedMin 3",
        "gameSpeedMax 10", "gameSpeedIncrease 0.2", "friction 0.3", "simulationTimeScale 1", "velocityScale 0.9",
        "rotationScale 0.8", "bounceForce 2,30", "restitution 0.25", "scoreMultiplier 3",
        "characterFriction 0.5,0.9", "platformFriction 0.5", "gameplayAngleDirection 90", "fixedRotation 1"};
    EXPECT_EQ(target.calls, expected);
}
