/*
 * Runs GameViewController's start-up load on a small loading screen written to a temporary folder,
 * as an archive, as loose files, and as an archive written with a different key. writeGame builds
 * the models in the shared store, writes them out and clears the store, so what a test finds there
 * later was read from disk; the returned ids link the two sides. Store, general settings and file
 * lookups are shared by the whole process, so the fixture resets them between cases.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameViewController.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "engine/director/SGApplication.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

namespace {

using kx::GameViewController;

// Counts launches, so a test can tell that the application was started even when the load failed.
// It is never passed to the controller; existing in the fixture is enough for it to be called.
class LaunchCounter : public sg::SGApplication {
public:
    bool applicationDidFinishLaunching() override {
        ++launches;
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    int launches = 0;
};

// Plain numbers, so they stay usable after the store is cleared and can be used to look up the
// reloaded models.
struct StartupIds {
    std::uint32_t font = 0;
    std::uint32_t screen = 0;
    std::uint32_t label = 0;
    std::uint32_t bar = 0;
};

// Writes a loading screen's description into the game folder and drops its models from the store.
StartupIds writeGame(const kxtest::TempDir& game, bool archive, const std::string& keyText) {
    auto settings = KXModelGeneralSettings::shared();
    // The downcast is unchecked and relies on "User ID" being a string attribute. The value is
    // read back through userId() after the load.
    static_cast<KXAttributeString*>(settings->attribute("User ID"))->setValue("31337", true);
    auto font = KXModelFont::create();
    auto screen = KXModelScreen::create("Start");
    auto label = KXModelObjectLabel::create("Title");
    auto bar = KXModelObjectLoadingBar::create();
    // The order matters: the test expects the label as the screen's first object and the bar as
    // its second.
    screen->addChild(label, true);
    screen->addChild(bar, true);
    kxtools::ArchiveWriter writer;
    // The key text is a parameter so that a case can write an archive the start-up load cannot
    // read; the mask stays the same.
    writer.setKey(keyText, KXArchiveSettings::mask());
    writer.addModel(settings).addModel(font).addModel(screen).addModel(label).addModel(bar);
    if (archive) {
        std::filesystem::create_directories(game.file("data"));
        writer.writeArchive(game.file("data/data.pkg"));
    } else {
        writer.writeFiles(game.file("data"));
    }
    const StartupIds ids{font->id(), screen->id(), label->id(), bar->id()};
    KXModelController::shared()->clear();
    return ids;
}

class StartupLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        sg::SGFileUtilsPosix::setResourceRoot(game.path());
        // The file lookups of an earlier case point into its own (removed) game folder.
        sg::SGFileUtils::releaseShared();
    }
    // Runs before the fixture's members are destroyed, so the shared lookups are gone before the
    // game folder is.
    void TearDown() override {
        sg::SGFileUtils::releaseShared();
        KXModelGeneralSettings::resetShared();
        KXModelController::shared()->clear();
    }

    kxtest::TempDir game;
    LaunchCounter application;
};

TEST_F(StartupLoadTest, ViewDidLoadLeavesTheLoadingScreenModelsAndLaunches) {
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "loose files");
        // Without this, the archive of the first pass would still lie in the folder when the loose
        // files are loaded.
        std::filesystem::remove_all(game.file("data"));
        const StartupIds ids = writeGame(game, archive, KXArchiveSettings::keyText());
        // Both passes share one counter, so each compares with its own start: 0 to 1, then 1 to 2.
        const int launchesBefore = application.launches;

        GameViewController controller(64, 48, true);
        ASSERT_TRUE(controller.viewDidLoad()) << controller.contextError();
        KXModelController* store = KXModelController::shared();
        EXPECT_EQ(store->isArchiveMode(), archive);
        // The archive stays open for the incremental load that follows.
        EXPECT_EQ(store->archive() != nullptr, archive);
        EXPECT_EQ(KXModelGeneralSettings::shared()->userId(), "31337");
        EXPECT_TRUE(store->getModel<KXModelFont>(ids.font));
        auto screen = store->getModel<KXModelScreen>(ids.screen);
        ASSERT_TRUE(screen);
        const std::vector<std::shared_ptr<KXModelObject>> objects = screen->objects();
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0]->id(), ids.label);
        EXPECT_EQ(objects[0]->name(), "Title");
        EXPECT_TRUE(objects[0]->isKindOf(KXModelObjectLabel::staticType()));
        EXPECT_EQ(objects[1]->id(), ids.bar);
        EXPECT_TRUE(objects[1]->isKindOf(KXModelObjectLoadingBar::staticType()));
        EXPECT_EQ(application.launches, launchesBefore + 1);
        // The first pass leaves its archive open, so it is closed here before the next pass
        // deletes the folder. The second pass calls this with no archive open.
        store->closeArchive();
        store->clear();
    }
}

TEST_F(StartupLoadTest, AFailedLoadIsLoggedLeavesNothingBehindAndStillLaunches) {
    // Any text other than keyText() would serve here.
    writeGame(game, true, "c2VjcmV0LWtleS10ZXh0");
    GameViewController controller(64, 48, true);
    kxtest::StdoutCapture capture;
    // The result is true although the load fails, so it does not report the load; the log does.
    ASSERT_TRUE(controller.viewDidLoad()) << controller.contextError();
    const std::string log = capture.finish();
    EXPECT_NE(log.find("[DARidevi] - [GameViewController] start-up load failed: "), std::string::npos)
        << log;
    EXPECT_NE(log.find(" Error P17\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(KXArchiveSettings::keyText()), std::string::npos);
    KXModelController* store = KXModelController::shared();
    EXPECT_EQ(store->archive(), nullptr);
    EXPECT_TRUE(store->getModels<KXModelScreen>().empty());
    EXPECT_TRUE(store->getModels<KXModelGeneralSettings>().empty());
    // A fresh fixture starts at zero, so the plain count is enough here.
    EXPECT_EQ(application.launches, 1);
}

} // namespace
