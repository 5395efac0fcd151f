/*
 * Tests the controller that stands between the platform and the engine, from orientation and size
 * rules to touches, start-up, drawing and sharing. The rule tests call static functions with plain
 * numbers, while the others build a small 64 by 48 controller. A start-up runs viewDidLoad, which
 * makes the GL context and then launches the application object. A share needs a fixed order:
 * schedule, then update, then draw. The engine's view and director are shared by the whole
 * process, so tests that attach something to them detach it again.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameViewController.h"
#include "engine/director/EGLTouchDelegate.h"
#include "engine/director/SGApplication.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/base/SGSet.h"
#include "engine/input/SGTouch.h"
#include "engine/platform/SGDeviceInfo.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kx::GameViewController;
using kx::PlatformTouch;
using sg::SGInterfaceOrientation;

// Records each touch set as "kind slot@(x,y) ...".
class RecordingTouchDelegate : public sg::EGLTouchDelegate {
public:
    void touchesBegan(sg::SGSet* touches, sg::SGEvent*) override { record("began", touches); }
    void touchesMoved(sg::SGSet* touches, sg::SGEvent*) override { record("moved", touches); }
    void touchesEnded(sg::SGSet* touches, sg::SGEvent*) override { record("ended", touches); }
    void touchesCancelled(sg::SGSet* touches, sg::SGEvent*) override {
        record("cancelled", touches);
    }

    std::vector<std::string> sets;

private:
    // Each member is cast without a check, so the set must hold nothing but touches. The number
    // written is the engine's small slot, not the platform's id, and positions are cut to whole
    // numbers. A set without touches leaves just the kind.
    void record(const char* kind, sg::SGSet* touches) {
        std::string text = kind;
        for (sg::SGObject* member : *touches) {
            const sg::SGTouch* touch = static_cast<sg::SGTouch*>(member);
            text += " " + std::to_string(touch->getID()) + "@(" +
                    std::to_string(static_cast<int>(touch->getLocationInView().x)) + "," +
                    std::to_string(static_cast<int>(touch->getLocationInView().y)) + ")";
        }
        sets.push_back(text);
    }
};

TEST(GameViewController, OrientationAnswersFollowTheGeneralSettings) {
    // The answers are bit masks: 24 is 8 + 16, the two landscape bits, and 2 is the single
    // portrait bit. A setting other than 0 or 1 allows no orientation at all.
    EXPECT_EQ(GameViewController::supportedInterfaceOrientations(1), 24);
    EXPECT_EQ(GameViewController::supportedInterfaceOrientations(0), 2);
    EXPECT_EQ(GameViewController::supportedInterfaceOrientations(2), 0);
    EXPECT_EQ(GameViewController::supportedInterfaceOrientations(-1), 0);

    struct Case {
        int setting;
        SGInterfaceOrientation orientation;
        bool accepted;
    };
    const Case cases[] = {
        {1, SGInterfaceOrientation::LandscapeRight, true},
        {1, SGInterfaceOrientation::LandscapeLeft, true},
        {1, SGInterfaceOrientation::Portrait, false},
        {1, SGInterfaceOrientation::PortraitUpsideDown, false},
        // A portrait game answers only the portrait mask but accepts both portrait orientations.
        {0, SGInterfaceOrientation::Portrait, true},
        {0, SGInterfaceOrientation::PortraitUpsideDown, true},
        {0, SGInterfaceOrientation::LandscapeLeft, false},
        {0, SGInterfaceOrientation::Unknown, false},
        {7, SGInterfaceOrientation::Portrait, false},
        {7, SGInterfaceOrientation::LandscapeRight, false},
    };
    // Setting 7 is unknown and must refuse every orientation tried, in line with the empty mask
    // above.
    for (const Case& c : cases) {
        EXPECT_EQ(GameViewController::shouldAutorotateToInterfaceOrientation(c.setting,
                                                                             c.orientation),
                  c.accepted)
            << c.setting << " " << static_cast<int>(c.orientation);
    }
}

TEST(GameViewController, TheViewTakesTheDesignSizeOfTheGamesOrientation) {
    struct Case {
        int setting;
        bool known;
        int width;
        int height;
    };
    const Case cases[] = {{1, true, 1136, 640}, {0, true, 640, 1136}, {2, false, 64, 48}, {-1, false, 64, 48}};
    for (const Case& c : cases) {
        // Arbitrary starting values that an unknown setting must leave untouched. The expected 64
        // and 48 in the false rows show that nothing was written.
        int width = 64;
        int height = 48;
        EXPECT_EQ(GameViewController::viewSize(c.setting, width, height), c.known) << c.setting;
        EXPECT_EQ(width, c.width) << c.setting;
        EXPECT_EQ(height, c.height) << c.setting;
    }
}

TEST(GameViewController, AWindowIsScaledDownToFitTheDisplayKeepingItsRatio) {
    struct Case {
        int width, height, areaWidth, areaHeight, fittedWidth, fittedHeight;
    };
    // The smaller of the two ratios decides. For 640x1136 in 1920x1016 it is 1016/1136, about
    // 0.894, and 640 times that gives 572. For 1136x640 in 1000x1000 it is 1000/1136, and 640
    // times that is 563.4, so 563. A ratio above 1 is not applied.
    const Case cases[] = {
        {640, 1136, 1920, 1016, 572, 1016},   // a portrait game on a landscape desktop
        {1136, 640, 1920, 1016, 1136, 640},   // fits already: never enlarged
        {1136, 640, 1000, 1000, 1000, 563},   // limited by the width
        {1136, 640, 0, 0, 1136, 640},         // no usable area known: unchanged
    };
    for (const Case& c : cases) {
        int width = c.width;
        int height = c.height;
        // Width and height are changed in place, so the copies above keep the table row intact for
        // the messages.
        sg::SGSDLGLContext::fitSize(width, height, c.areaWidth, c.areaHeight);
        EXPECT_EQ(width, c.fittedWidth) << c.width << "x" << c.height << " in " << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(height, c.fittedHeight) << c.width << "x" << c.height << " in " << c.areaWidth << "x" << c.areaHeight;
    }
}

TEST(GameViewController, ForwardsEachTouchPhaseToTheGLViewWithStableIds) {
    RecordingTouchDelegate delegate;
    // The shared view outlives this test while the delegate is a local object. It has to be
    // detached at the end, or a later touch would reach a destroyed object.
    sg::SGEGLView::sharedOpenGLView()->setTouchDelegate(&delegate);
    GameViewController controller(64, 48, true);

    // Platform ids can be large or negative. The engine sees slots instead: 123456 gets slot 0,
    // and -7 gets slot 1 because slot 0 is still in use when it begins.
    const PlatformTouch first{123456, 10.0f, 20.0f};
    const PlatformTouch second{-7, 30.0f, 40.0f};
    controller.touchesBegan(&first, 1);
    // Id 999 never began, so it has no slot and must be left out of the moved set. The known touch
    // beside it still goes through.
    const PlatformTouch moved[] = {{123456, 11.0f, 21.0f}, {999, 1.0f, 1.0f}};
    controller.touchesMoved(moved, 2);
    controller.touchesBegan(&second, 1);
    const PlatformTouch lifted{123456, 12.0f, 22.0f};
    controller.touchesEnded(&lifted, 1);
    controller.touchesCancelled(&second, 1);
    // A null array with a count of 3 must not be read. The view still gets an "ended" call, with
    // no touches in it.
    controller.touchesEnded(nullptr, 3);

    const std::vector<std::string> expected = {
        "began 0@(10,20)", "moved 0@(11,21)", "began 1@(30,40)",
        "ended 0@(12,22)", "cancelled 1@(30,40)", "ended"};
    EXPECT_EQ(delegate.sets, expected);
    sg::SGEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
}

TEST(GameViewController, ShareRequestWaitsForTheNextUpdateAndTheLastMessageWins) {
    GameViewController controller(64, 48, true);
    // The controller can be reached through a static function as soon as it is constructed,
    // without viewDidLoad.
    EXPECT_EQ(GameViewController::shared(), &controller);
    EXPECT_FALSE(controller.isShareWidgetScheduled());
    controller.scheduleOpenShareWidget("first");
    // A second request replaces the waiting message and does not queue behind it.
    controller.scheduleOpenShareWidget("second");
    EXPECT_TRUE(controller.isShareWidgetScheduled());
    EXPECT_EQ(controller.shareMessage(), "second");
    // The update takes the request over, so the flag drops even though no frame has been drawn.
    controller.update();
    EXPECT_FALSE(controller.isShareWidgetScheduled());
}

// Notes whether a GL context was current when the shell launched it.
class LaunchRecorder : public sg::SGApplication {
public:
    bool applicationDidFinishLaunching() override {
        ++launches;
        float width = 0.0f;
        float height = 0.0f;
        // Only the returned bool matters here. The size is requested because the function needs
        // somewhere to put it.
        contextCurrentAtLaunch = sg::SGDeviceInfo::currentDrawableSize(width, height);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    int launches = 0;
    bool contextCurrentAtLaunch = false;
};

TEST(GameViewController, StartUpMakesTheContextCurrentBeforeLaunchingAndFramesClearToBlack) {
    // The last argument 0 keeps a video driver already chosen in the environment. Otherwise SDL
    // renders offscreen, so no display is needed.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The controller is never handed this object, yet its launch must be counted. It therefore has
    // to exist before viewDidLoad runs.
    LaunchRecorder application;
    GameViewController controller(64, 48, true);
    ASSERT_TRUE(controller.viewDidLoad()) << controller.contextError();
    ASSERT_NE(controller.context(), nullptr);
    EXPECT_EQ(controller.context()->getWidthInPixels(), 64);
    EXPECT_EQ(application.launches, 1);
    EXPECT_TRUE(application.contextCurrentAtLaunch);

    controller.drawInRect();
    // Read back right after the draw, while the context is still current. Four bytes per pixel
    // give 64 * 48 * 4 = 12288 bytes, and each pixel must be black with full alpha.
    const std::vector<std::uint8_t> pixels = sg::SGGLContext::readPixels(0, 0, 64, 48);
    ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 0);
        ASSERT_EQ(pixels[i + 1], 0);
        ASSERT_EQ(pixels[i + 2], 0);
        ASSERT_EQ(pixels[i + 3], 255);
    }
}

// A launch that gives the director the shared view, as the player's own launch does.
class ViewLaunch : public LaunchRecorder {
public:
    // The view is attached before the base class records the launch, so the director can already
    // draw when start-up returns.
    bool applicationDidFinishLaunching() override {
        sg::SGDirector::sharedDirector()->setOpenGLView(sg::SGEGLView::sharedOpenGLView());
        return LaunchRecorder::applicationDidFinishLaunching();
    }
};

TEST(GameViewController, AShareIsWrittenToTheShareFolderRightAfterTheNextDrawnFrame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kxtest::TempDir dir;
    // The 1 replaces any value from the environment, so that shares land in the temporary folder
    // and not in the user's own data. This comes before the controller is built and started.
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    ViewLaunch application;
    GameViewController controller(64, 48, true);
    ASSERT_TRUE(controller.viewDidLoad()) << controller.contextError();
    // The message is text to keep, never a format.
    const std::string message = "I ran 42 m %s %n";
    controller.scheduleOpenShareWidget(message.c_str());
    // A draw without an update in between must not write anything, which the next check confirms
    // by the absence of the share folder.
    controller.drawInRect();
    EXPECT_FALSE(std::filesystem::exists(dir.file("kxplayer/share")));

    // Capturing starts after the first draw, so the log holds only what the update and the second
    // draw print. It has to be finished before any check, so that failure messages reach the real
    // output.
    kxtest::StdoutCapture capture;
    controller.update();
    controller.drawInRect();
    const std::string log = capture.finish();
    const std::size_t taken = log.find("Opens Share Widget: screenshot was taken\n");
    ASSERT_NE(taken, std::string::npos) << log;
    // Searching from one character past the first hit finds a second copy if there is one.
    EXPECT_EQ(log.find("Opens Share Widget: screenshot was taken\n", taken + 1), std::string::npos)
        << "the screenshot is logged once\n" << log;
    // Starting the search at the screenshot line also fixes the order: the picture is taken first,
    // then the widget is presented.
    EXPECT_NE(log.find("opens Share Widget: view controller presented\n", taken), std::string::npos) << log;
    std::vector<std::string> messages;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.file("kxplayer/share"))) {
        if (entry.path().filename() == "message.txt") {
            // Opened as binary so that the bytes are compared exactly as they were written.
            std::ifstream file(entry.path(), std::ios::binary);
            messages.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    // Comparing the whole list checks two things at once: there is exactly one message file, and
    // its "%s" and "%n" were not interpreted.
    EXPECT_EQ(messages, std::vector<std::string>{message});
    std::size_t screenshots = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.file("kxplayer/share"))) {
        // An empty file does not count, so a screenshot that was created but never filled fails
        // the test.
        screenshots += entry.path().filename() == "screenshot.png" && entry.file_size() > 0 ? 1u : 0u;
    }
    EXPECT_EQ(screenshots, 1u) << "the logged screenshot exists";
    // Shared once: the next frames write nothing more.
    controller.update();
    controller.drawInRect();
    std::size_t folders = 0;
    // This walk does not go into subfolders. One share makes one folder directly below, so a
    // repeated share would raise the count to 2.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("kxplayer/share"))) {
        folders += entry.is_directory() ? 1u : 0u;
    }
    EXPECT_EQ(folders, 1u);
    // The director is shared with later tests, which expect to start without a view.
    sg::SGDirector::sharedDirector()->setOpenGLView(nullptr);
}

// A start-up where SDL's video driver cannot start (SDL_VIDEODRIVER names no driver): in the child of
// a death test that runs this program afresh for this one case, so the variable is set before any
// thread starts and never in the test program. Exits with 0 when the start-up logged the failed
// context last and stopped without launching; with 1 otherwise, saying why on standard error.
[[noreturn]] void startWithoutAContext() {
    // Overwrites whatever the child inherited, such as an "offscreen" left by the environment,
    // since a working driver would defeat the case.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string wrong;
    {
        // These objects live in an inner block because _Exit runs no destructors. They are torn
        // down, and standard output is restored, before the verdict is written.
        LaunchRecorder application;
        GameViewController controller(64, 48, true);
        kxtest::StdoutCapture capture;
        const bool started = controller.viewDidLoad();
        // The start-up load comes first (here it finds no game); the failed context is the last line.
        const std::string log = capture.finish();
        const std::string line = "Failed to create ES context\n";
        if (started) {
            wrong += "the start-up went on\n";
        }
        // The length is tested first because the subtraction is unsigned: a log shorter than the
        // 28 characters of the line would wrap to a huge offset. The comparison then looks at the
        // tail alone.
        if (log.size() < line.size() || log.compare(log.size() - line.size(), line.size(), line) != 0) {
            wrong += "the last line logged is not the failed context's:\n" + log;
        }
        if (controller.context() != nullptr || controller.contextError().empty()) {
            wrong += "a context was made, or its failure not told\n";
        }
        if (application.launches != 0) {
            wrong += "the application was launched\n";
        }
    }
    std::fputs(wrong.c_str(), stderr);
    // Leaves at once, without exit handlers or static destructors, so nothing that runs at
    // shutdown can change the exit code.
    std::_Exit(wrong.empty() ? 0 : 1);
}

TEST(GameViewController, WithoutAContextStartUpLogsAndStops) {
    // A death test's child runs this program afresh; gtest restores its flags after each test.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The verdict is carried by the exit code. The text on standard error is there to explain a
    // mismatch.
    EXPECT_EXIT(startWithoutAContext(), ::testing::ExitedWithCode(0), "");
}

} // namespace
