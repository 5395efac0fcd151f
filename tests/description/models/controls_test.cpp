/*
 * Checks the input-related model objects and the swipe recogniser against tables of inputs and
 * expected results. The model tests run on a fixture that empties the shared store around them;
 * they set attributes by name and read the answer from the model's own getters, so the path from
 * stored text or number to typed result is what gets tested. The swipe test needs no store: it
 * feeds begin, move and end straight to a gesture, where the order of the calls decides the
 * outcome.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "description/models/objects/KXModelObjectAccelerometer.h"
#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/objects/KXModelObjectEventObserver.h"
#include "description/models/objects/KXModelObjectManipulator.h"
#include "description/models/objects/KXModelObjectSwipeControl.h"
#include "description/models/objects/KXSwipeGesture.h"
#include "description/models/resources/KXModelFont.h"
#include "tests/description/models/ModelChecks.h"

namespace {

// The store is a singleton that outlives a single test, so models left by one test would otherwise
// still be there for the next.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { KXModelController::shared()->clear(); }
    void TearDown() override { KXModelController::shared()->clear(); }
};

// The cast is unchecked, so the name must belong to a float attribute of this model.
void setFloat(KXModel& model, const char* name, float value)
{
    static_cast<KXAttributeFloat*>(model.attribute(name))->setValue(value, true);
}

void setText(KXModel& model, const char* name, const std::string& text)
{
    static_cast<KXAttributeString*>(model.attribute(name))->setValue(text, true);
}

} // namespace

TEST_F(ControlsTest, SelectorControlsAndObserverDeclareTheirAttributes)
{
    kxmodelchecks::checkClass("KXModelObjectCharacterSelector", {
        {"Label Visibility", "KXAttributeBool", "true"},
        {"Label Vertical Spacing", "KXAttributeFloat", "100"},
        {"Label Name", "KXAttributeStringList", ""},
        {"Unlock Button", "KXAttributeAnimation", "none"},
        {"Unlock Yes", "KXAttributeSound", "none"},
        {"Unlock No", "KXAttributeSound", "none"},
        {"Unlock Suggestion", "KXAttributeAnimation", "none"},
        {"Spread", "KXAttributeFloat", "100"},
    });
    kxmodelchecks::checkClass("KXModelObjectManipulator", {
        {"Sensitivity", "KXAttributeFloat", "0"},
        {"Control Style", "KXAttributeStringList", ""},
    });
    // The first two rows repeat the manipulator's table because an accelerometer is a kind of
    // manipulator, so a change to those attributes has to be made in both tables.
    kxmodelchecks::checkClass("KXModelObjectAccelerometer", {
        {"Sensitivity", "KXAttributeFloat", "0"},
        {"Control Style", "KXAttributeStringList", ""},
        {"Control Type", "KXAttributeStringList", ""},
        {"Active Axes", "KXAttributeStringList", ""},
    });
    kxmodelchecks::checkClass("KXModelObjectSwipeControl", {});
    kxmodelchecks::checkClass("KXModelObjectEventObserver", {
        {"Event Type", "KXAttributeStringList", ""},
        {"Limit Number", "KXAttributeFloat", "1000"},
        {"Plays Before Redirect", "KXAttributeFloat", "1"},
        {"Time", "KXAttributeUInt", "1000"},
        {"Function", "KXAttributeStringList", ""},
        {"Pause Current World", "KXAttributeBool", "true"},
    });

    KXModelController* store = KXModelController::shared();
    const struct {
        const char* className;
        const char* name;
        float size;
    } classes[] = {
        {"KXModelObjectCharacterSelector", "", 100.0f}, {"KXModelObjectManipulator", "", 100.0f},
        {"KXModelObjectAccelerometer", "", 60.0f},      {"KXModelObjectSwipeControl", "", 100.0f},
        {"KXModelObjectEventObserver", "Event Observer", 60.0f},
    };
    for (const auto& c : classes) {
        auto model = std::static_pointer_cast<KXModelObject>(store->createModel(c.className));
        EXPECT_EQ(model->name(), c.name) << c.className;
        // Width is asked for with 3 and height with 0 to show that the argument does not affect
        // these sizes.
        EXPECT_EQ(model->defaultSize(3.0f).width, c.size) << c.className;
        EXPECT_EQ(model->defaultSize(0.0f).height, c.size) << c.className;
        EXPECT_TRUE(model->isKindOf(KXModelObject::staticType())) << c.className;
    }
    EXPECT_TRUE(KXModelObjectAccelerometer::create()->isKindOf(KXModelObjectManipulator::staticType()));
    EXPECT_FALSE(KXModelObjectManipulator::create()->isKindOf(KXModelObjectAccelerometer::staticType()));
}

TEST_F(ControlsTest, SelectorTapsMoveBySpreadAndNeverDivideByZero)
{
    // The step is x / spread rounded to the nearest whole number: 160 / 100 = 1.6 gives 2, 49 /
    // 100 gives 0 and 50 / 100 gives 1. A zero, negative or NaN spread gives 0, and quotients too
    // large for an int, such as 1e10 / 1e-30, stop at its limits.
    const struct {
        float spread;
        float x;
        int step;
    } cases[] = {
        {100.0f, 160.0f, 2}, {100.0f, 40.0f, 0}, {100.0f, -160.0f, -2}, {100.0f, 49.0f, 0}, {100.0f, 50.0f, 1},
        {0.0f, 160.0f, 0}, {-100.0f, 160.0f, 0}, {std::nanf(""), 160.0f, 0}, {1e-30f, 1e10f, INT_MAX},
        {1e-30f, -1e10f, INT_MIN},
    };
    for (const auto& c : cases) {
        auto selector = KXModelObjectCharacterSelector::create();
        setFloat(*selector, "Spread", c.spread);
        EXPECT_EQ(selector->tapStep(c.x), c.step) << c.spread << " " << c.x;
    }

    auto font = KXModelController::shared()->createModel<KXModelFont>();
    auto selector = KXModelObjectCharacterSelector::create();
    // Without label text the id is 0; otherwise the attribute holds the id as decimal text, which
    // the getter turns back into a number.
    EXPECT_EQ(selector->labelNameFontId(), 0u);
    setText(*selector, "Label Name", std::to_string(font->id()));
    EXPECT_EQ(selector->labelNameFontId(), font->id());
    auto copy = std::static_pointer_cast<KXModelObjectCharacterSelector>(selector->clone(false, false));
    EXPECT_EQ(copy->labelNameFontId(), font->id());
    EXPECT_EQ(copy->spread(), 100.0f);
}

TEST_F(ControlsTest, ControlStylesAndObserverRules)
{
    // The whole text has to match, so one trailing space is enough to lose the absolute style.
    const struct {
        const char* style;
        bool absolute;
    } styles[] = {{"kControlStyleAbsolute", true}, {"kControlStyleAbsolute ", false}, {"", false}, {"x", false}};
    for (const auto& c : styles) {
        auto manipulator = KXModelObjectManipulator::create();
        setText(*manipulator, "Control Style", c.style);
        EXPECT_EQ(manipulator->isAbsoluteStyle(), c.absolute) << c.style;
    }
    auto tilt = KXModelObjectAccelerometer::create();
    EXPECT_FALSE(tilt->movesCharacters());
    setText(*tilt, "Control Type", "kControlTypeMove");
    EXPECT_TRUE(tilt->movesCharacters());

    // 14 is the answer for unmatched text, including empty text, while 0 is the result of a real
    // function and cannot be read as "not found".
    const struct {
        const char* function;
        int operation;
    } functions[] = {{"kStartKeepScores", 10}, {"kStartCheckpointButton", 0}, {"", 14}, {"other", 14}};
    for (const auto& c : functions) {
        auto observer = KXModelObjectEventObserver::create();
        setText(*observer, "Function", c.function);
        EXPECT_EQ(observer->restartOperation(), c.operation) << c.function;
    }

    // "kRequestReview" with 3 asks after 2, 5, 8, ... earlier showings; with 0 after n == -1 never.
    const struct {
        // A review is due when showings + 1 is a multiple of the count. A second play is due once
        // showings reaches the count: 2 is below 2.5 and 3 is not, so that row turns at 3, with
        // the fraction still taken into account.
        float plays;
        const char* review; // showings 0 to 8
        const char* second;
    } plays[] = {
        {3.0f, "001001001", "000111111"},
        {1.0f, "111111111", "011111111"},
        {0.0f, "000000000", "111111111"},
        {-1.0f, "000000000", "111111111"},
        {2.5f, "000000000", "000111111"},
        {1e20f, "000000000", "000000000"},
    };
    for (const auto& c : plays) {
        auto observer = KXModelObjectEventObserver::create();
        setFloat(*observer, "Plays Before Redirect", c.plays);
        std::string review;
        std::string second;
        for (int showings = 0; showings <= 8; ++showings) {
            review += observer->isReviewDue(showings) ? '1' : '0';
            second += observer->isSecondPlayDue(showings) ? '1' : '0';
        }
        EXPECT_EQ(review, c.review) << c.plays;
        EXPECT_EQ(second, c.second) << c.plays;
    }
    auto observer = KXModelObjectEventObserver::create();
    setFloat(*observer, "Plays Before Redirect", -1e20f);
    EXPECT_EQ(observer->playsBeforeRedirectCount(), INT_MIN);
}

TEST(SwipeGesture, RecognisesSwipesFromAnyStartPoint)
{
    const struct {
        sg::SGPoint start;
        sg::SGPoint end;
        double seconds;
        // 14 and 13 stand for x growing and shrinking, 16 and 15 for y growing and shrinking, 0
        // for no swipe. A distance of 20 on both axes is too short, and 0.6 seconds is too slow.
        int code;
    } cases[] = {
        {{100.0f, 100.0f}, {140.0f, 100.0f}, 0.3, 14},
        {{100.0f, 100.0f}, {140.0f, 100.0f}, 0.6, 0},
        {{100.0f, 100.0f}, {60.0f, 130.0f}, 0.1, 13},
        {{100.0f, 100.0f}, {120.0f, 140.0f}, 0.1, 16},
        {{100.0f, 100.0f}, {120.0f, 60.0f}, 0.1, 15},
        {{100.0f, 100.0f}, {120.0f, 120.0f}, 0.1, 0},
        // Start points on an axis or at the origin are still start points.
        {{0.0f, 50.0f}, {40.0f, 50.0f}, 0.1, 14},
        {{50.0f, 0.0f}, {50.0f, 40.0f}, 0.1, 16},
        {{0.0f, 0.0f}, {-40.0f, 0.0f}, 0.1, 13},
    };
    for (const auto& c : cases) {
        KXSwipeGesture gesture;
        // Starting at 10 rather than 0 makes the result depend on elapsed time, not on the raw
        // time passed to move.
        gesture.begin(c.start, 10.0);
        EXPECT_EQ(gesture.move(c.end, 10.0 + c.seconds), c.code) << c.start.x << "," << c.start.y;
    }

    // One swipe per start; a short move waits, an ended touch reports nothing.
    KXSwipeGesture gesture;
    EXPECT_EQ(gesture.move({100.0f, 0.0f}, 0.0), 0);
    gesture.begin({0.0f, 0.0f}, 0.0);
    EXPECT_EQ(gesture.move({10.0f, 0.0f}, 0.1), 0);
    EXPECT_TRUE(gesture.isTracking());
    // Recognising the swipe also stops the tracking, which is why the later move to 80 gives 0
    // until begin is called again.
    EXPECT_EQ(gesture.move({31.0f, 0.0f}, 0.2), 14);
    EXPECT_FALSE(gesture.isTracking());
    EXPECT_EQ(gesture.move({80.0f, 0.0f}, 0.3), 0);
    gesture.begin({0.0f, 0.0f}, 1.0);
    gesture.end();
    EXPECT_EQ(gesture.move({80.0f, 0.0f}, 1.1), 0);
}
