/*
 * Checks that event observers placed on the sample Menu ask for a screen switch, or for a review
 * prompt, at the right update and no more than once in a showing. The observers are named after
 * the port to follow, added to the Menu and updated by hand, and frames of the scheduler then
 * carry out the switch the Menu has deferred. Results are read from the Menu's transition state,
 * the settings' showing count and the log lines captured from stdout. The score store and the
 * settings controller are shared, so the fixture clears them before and after each test.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXBaseAttribute.h"
#include "description/models/objects/KXModelObjectEventObserver.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPObjectEventObserver.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPTransitionState.h"
#include "tests/player/screens/DirectorFixture.h"
#include "tests/support/StdoutCapture.h"

namespace {

using kxtest::kStep;

// The search goes on one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// An observer model named after the port it follows, its values given in their text forms.
std::shared_ptr<KXModelObjectEventObserver> observerModel(const std::string& name,
                                                          const std::vector<std::pair<std::string, std::string>>& values)
{
    auto model = std::make_shared<KXModelObjectEventObserver>(name);
    // The model is handed its own shared pointer, which exists once make_shared has returned, so
    // this cannot be done in the constructor.
    model->setSelf(model);
    for (const auto& [key, text] : values) {
        KXBaseAttribute* attribute = model->attribute(key);
        EXPECT_NE(attribute, nullptr) << key;
        // EXPECT_NE records a failure but runs on, and a fatal ASSERT cannot be used in a function
        // that returns a value. The check keeps an unknown key from being dereferenced.
        if (attribute != nullptr) {
            sg::SGDictionary* form = sg::SGDictionary::create();
            form->setObject(sg::SGString::create(text), "value");
            attribute->initWithDictionary(form);
        }
    }
    return model;
}

// The sample game's Menu shown alone (start node -Load-> Menu, whose port "Shop" leads to the shop),
// with observers added to it by the test and updated by hand.
class EventObserverTest : public kxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        KXPScoreStore::clear();
        KXPSettingsController::destroy();
        controller = KXPScreensController::shared();
        controller->reset();
        showMenu();
    }
    void TearDown() override
    {
        // The controller is still null when SetUp stopped early, and the remaining clean-up has to
        // run in that case too.
        if (controller != nullptr) {
            controller->reset();
        }
        KXPScoreStore::clear();
        KXPSettingsController::destroy();
        DirectorFixture::TearDown();
    }

    // A new showing of the Menu.
    void showMenu()
    {
        // The reset ends the previous showing, so observers added to the old Menu must not be used
        // after this call. The menu pointer is then set to the new screen.
        controller->reset();
        ASSERT_TRUE(controller->openUiConnection("Load", false));
        runScene(controller->currentScene());
        menu = controller->currentUiScreen();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(keyOf(menu), "Menu");
    }
    KXPObjectEventObserver* add(const std::shared_ptr<KXModelObjectEventObserver>& model)
    {
        KXPObjectEventObserver* observer = KXPObjectEventObserver::create(model);
        menu->addChild(observer);
        return observer;
    }
    // Frames of the observer and of the screen's scheduler (its deferred switch).
    void run(KXPObjectEventObserver* observer, int count)
    {
        // The observer is updated before the frame, so a switch it asks for can already be
        // advanced by the scheduler in the same round.
        for (int i = 0; i < count; ++i) {
            observer->update(kStep);
            frames(1);
        }
    }

    KXPScreensController* controller = nullptr;
    KXPScreenUi* menu = nullptr;
};

TEST_F(EventObserverTest, TimeoutAsksForTheSwitchOnTheFrameItRunsOut)
{
    // After an early stop in SetUp the controller and the menu are still null, so the body must
    // not go on.
    if (setUpStopped()) {
        return;
    }
    KXPObjectEventObserver* observer = add(observerModel("Shop", {{"Event Type", "kTimeout"}, {"Time", "500"}}));
    EXPECT_FLOAT_EQ(observer->timeout(), 0.5f);
    // The time is given in milliseconds, 500 for 0.5 s. At 1/60 s a step, 29 steps reach about
    // 0.483 s; the last update adds one and a half steps and reaches about 0.508 s, so the result
    // does not hang on rounding at exactly 0.5.
    for (int i = 0; i < 29; ++i) {
        observer->update(kStep);
    }
    EXPECT_NE(menu->transitionState(), KXPTransitionStateClose);
    observer->update(kStep * 1.5f); // past 0.5 s
    EXPECT_EQ(menu->transitionState(), KXPTransitionStateClose);
    EXPECT_TRUE(menu->hasDeferredAction());
    // The Menu's close animation (6 frames at 30 per second), then the switch to the shop.
    frames(13);
    switchFrame();
    EXPECT_EQ(keyOf(KXPScreen::currentScreen()), "Shop");
}

TEST_F(EventObserverTest, AfterASwitchThatLedNowhereTheObserverStaysQuietForThatShowing)
{
    if (setUpStopped()) {
        return;
    }
    kxtest::StdoutCapture capture;
    // A time of 0 has run out by the first update, so the remaining updates of the 60 are there to
    // show that the request is not repeated.
    KXPObjectEventObserver* observer = add(observerModel("Nowhere", {{"Event Type", "kTimeout"}, {"Time", "0"}}));
    run(observer, 60);
    const std::string log = capture.finish();
    // Asked once: the screen closed, found no connection, went back to idle and was not asked again.
    EXPECT_EQ(countOf(log, "no connection for \"Nowhere\""), 1u) << log;
    EXPECT_NE(menu->transitionState(), KXPTransitionStateClose);
    EXPECT_FALSE(menu->hasDeferredAction());

    // A new showing of the screen asks again.
    showMenu();
    kxtest::StdoutCapture again;
    observer = add(observerModel("Nowhere", {{"Event Type", "kTimeout"}, {"Time", "0"}}));
    run(observer, 30);
    EXPECT_EQ(countOf(again.finish(), "no connection for \"Nowhere\""), 1u);
}

TEST_F(EventObserverTest, ShowingCountsDecideSecondPlayAndReviewPrompts)
{
    if (setUpStopped()) {
        return;
    }
    KXPSettingsController* settings = KXPSettingsController::shared();
    // The count is read instead of assumed to be 0, and the checks below are relative to it.
    const int before = settings->screenPlayedCount("Menu");
    // "kSecondPlay" with 1: the first showing (count 0) stays, the second (count 1) switches.
    KXPObjectEventObserver* second = add(observerModel("Shop", {{"Event Type", "kSecondPlay"}, {"Plays Before Redirect", "1"}}));
    second->update(kStep);
    EXPECT_FALSE(second->isFirstUpdate());
    EXPECT_EQ(settings->screenPlayedCount("Menu"), before + 1);
    // Covers both starts: with a count of 0 the Menu must stay, and with an earlier showing
    // already counted it must be closing.
    EXPECT_EQ(before == 0, menu->transitionState() != KXPTransitionStateClose);
    second->update(kStep); // once only
    EXPECT_EQ(settings->screenPlayedCount("Menu"), before + 1);

    showMenu();
    second = add(observerModel("Shop", {{"Event Type", "kSecondPlay"}, {"Plays Before Redirect", "1"}}));
    second->update(kStep);
    EXPECT_EQ(menu->transitionState(), KXPTransitionStateClose);

    // "kRequestReview" with 3: the prompt on every third showing; with 0 (and the count above 0) never.
    for (const char* plays : {"3", "0"}) {
        SCOPED_TRACE(plays);
        std::vector<int> prompted;
        // Nine showings in a row pass through every remainder of 3 three times, so the start value
        // does not matter. From a count of 2, for example, the prompts fall at 2, 5 and 8.
        for (int showing = 0; showing < 9; ++showing) {
            showMenu();
            // Read before the update that raises the count, so a prompt on every third showing
            // appears here as remainder 2.
            const int count = settings->screenPlayedCount("Menu");
            kxtest::StdoutCapture capture;
            KXPObjectEventObserver* review =
                add(observerModel("Review", {{"Event Type", "kRequestReview"}, {"Plays Before Redirect", plays}}));
            review->update(kStep);
            // The second update must not prompt again within the same showing, hence the limit of
            // one log line below.
            review->update(kStep);
            const std::string log = capture.finish();
            EXPECT_LE(countOf(log, "review prompt requested"), 1u);
            if (countOf(log, "review prompt requested") == 1u) {
                prompted.push_back(count % 3);
            }
            // A review request never switches the screen.
            EXPECT_NE(menu->transitionState(), KXPTransitionStateClose);
        }
        EXPECT_EQ(prompted, std::string(plays) == "3" ? std::vector<int>({2, 2, 2}) : std::vector<int>());
    }
}

TEST_F(EventObserverTest, ScoreLimitsCompareAsFloatsAndUnknownEventsDoNothing)
{
    if (setUpStopped()) {
        return;
    }
    KXPObjectEventObserver* unknown = add(observerModel("Shop", {{"Event Type", "kNoSuchEvent"}}));
    // An unknown event type is accepted when the model is filled, and its updates leave the Menu
    // as it is.
    run(unknown, 3);
    EXPECT_NE(menu->transitionState(), KXPTransitionStateClose);

    KXPObjectEventObserver* coins =
        add(observerModel("Shop", {{"Event Type", "kScoreSessionCoins"}, {"Limit Number", "49.5"}}));
    // 49 lies below the limit of 49.5 and 50 above it, so no whole number of coins ties with the
    // limit.
    KXPScoreStore::global().coins.current = 49;
    kxtest::StdoutCapture capture;
    coins->update(kStep);
    EXPECT_NE(menu->transitionState(), KXPTransitionStateClose);
    KXPScoreStore::global().coins.current = 50;
    coins->update(kStep);
    // The limit is still exceeded on this update, but the log line must appear just once.
    coins->update(kStep);
    EXPECT_EQ(countOf(capture.finish(), "[KXPObjectEventObserver] an event observer got session coins limit\n"), 1u);
    EXPECT_EQ(menu->transitionState(), KXPTransitionStateClose);
}

} // namespace
