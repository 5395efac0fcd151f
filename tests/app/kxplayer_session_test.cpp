// The real player plays the sample game headless from a scripted input file: launch, loading behind
// the loading screen, the menu, a play of World1 with jumps, pause and back, death and the game-over
// screen, a restart, entering the background and coming back; a second run reads the progress back.
// The sample's window is 1136 x 640 pixels, one pixel per design point; touches and screenshot pixels
// are counted from the top left.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXArchiveSettings.h"
#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGUserDefaultStore.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/app/PlayerRun.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// Loading ends well before frame 300: the taps come after it.
const char* const kSession =
    "# Play on the menu\n"
    "300 touch-begin 1 568 320\n"
    "302 touch-end 1 568 320\n"
    "# two jumps\n"
    "340 touch-begin 2 996 560\n"
    "342 touch-end 2 996 560\n"
    "380 touch-begin 2 996 560\n"
    "382 touch-end 2 996 560\n"
    "# pause, then back\n"
    "420 touch-begin 3 996 60\n"
    "422 touch-end 3 996 60\n"
    "470 touch-begin 3 568 260\n"
    "472 touch-end 3 568 260\n"
    "# the runner meets the foe; restart from the game-over screen\n"
    "650 touch-begin 4 568 340\n"
    "652 touch-end 4 568 340\n"
    "# into the background while playing, and back\n"
    "700 enter-background\n"
    "760 become-active\n";

struct Rgb {
    int r;
    int g;
    int b;
};

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected) {
    auto close = [](int a, int b) { return a - b <= 3 && b - a <= 3; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

class Screenshot {
public:
    explicit Screenshot(const std::string& path) {
        const std::string png = readWholeFile(path);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
        sg::SGPNGImageDecoder decoder;
        m_ok = !png.empty() && decoder.decode(bytes, png.size(), m_image) && m_image.width == 1136u &&
               m_image.height == 640u && m_image.pixels.size() == 1136u * 640u * 4u;
    }
    bool ok() const { return m_ok; }
    // The pixel at (x, y) from the top left.
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * m_image.width + static_cast<std::size_t>(x)) * 4u;
        return {m_image.pixels[i], m_image.pixels[i + 1], m_image.pixels[i + 2]};
    }

private:
    sg::SGDecodedImage m_image;
    bool m_ok = false;
};

const Rgb kBlack{0, 0, 0};
const Rgb kBarFill{191, 191, 191};
const Rgb kGreenButton{60, 170, 80};
const Rgb kBlueButton{60, 110, 200};
const Rgb kLogo{255, 200, 60};
const Rgb kSky{106, 170, 233};

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The whole lines, in this order (other lines may come between them); the first missing one fails.
::testing::AssertionResult linesInOrder(const std::string& log, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::string whole = "[DARidevi] - " + line + "\n";
        std::size_t found = log.find(whole, at);
        while (found != std::string::npos && found != 0 && log[found - 1] != '\n') {
            found = log.find(whole, found + 1);
        }
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "missing or out of order: " << line;
        }
        at = found + whole.size();
    }
    return ::testing::AssertionSuccess();
}

// The best distance of a scene in the stored scores ("name:best total flag ...;..."); empty when absent.
std::string storedBestDistance(const std::string& scores, const std::string& scene) {
    const std::string head = scene + ":";
    std::size_t at = scores.rfind(head, 0) == 0 ? 0 : scores.find(";" + head);
    if (at == std::string::npos) {
        return std::string();
    }
    at = scores.find(':', at) + 1;
    return scores.substr(at, scores.find(' ', at) - at);
}

class KxplayerSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (readWholeFile(kSample + "/data/data.pkg").empty()) {
            GTEST_SKIP() << "the sample game is not written under " << kSample;
        }
        // The player's progress and shares go below the test's folder; the runs inherit this.
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("share").c_str(), 1);
    }

    std::string stored(const std::string& key) {
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.load();
        std::string value;
        return store.stringValue(key, value) ? value : std::string("(absent)");
    }

    kxtest::TempDir dir;
};

TEST_F(KxplayerSession, LoadingRunsOneStepPerDrawnFrameFromTheLoadingScreensTenthFrame) {
    const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "60", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t launched = run.out.find("[KXPAppDelegate] loading time: ");
    ASSERT_NE(launched, std::string::npos) << run.out;
    // Frames 10 to 60 each ran one step, and each step read one entry.
    EXPECT_EQ(countOf(run.out.substr(launched), "load data("), 51u) << run.out;
    EXPECT_EQ(run.out.find("End loading XML"), std::string::npos);
    // Nothing is saved before the game has loaded.
    EXPECT_EQ(stored("KXP_Scores"), "(absent)");
}

TEST_F(KxplayerSession, PlaysTheSampleThroughAWholeSessionAndASecondRunReadsTheBestDistanceBack) {
    dir.write("session.txt", kSession);
    const PlayerRun run =
        runPlayer(dir, dir.path(),
                  {"--headless", "--frames", "800", "--input", dir.file("session.txt"), "--screenshot",
                   "5:loading-start.png", "--screenshot", "60:loading.png", "--screenshot", "250:menu.png",
                   "--screenshot", "330:play.png", "--screenshot", "620:over.png", "--screenshot",
                   "740:background.png", "--screenshot", "790:paused.png", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string& log = run.out;

    EXPECT_TRUE(linesInOrder(log, {
                                      "[KXPAppDelegate] game loading: start",
                                      "[KXPAppDelegate] device orientation: 1",
                                      "[KXPAppDelegate] screen adjustment: 3",
                                      "[KXPAppDelegate] screen size: 1136.000000 640.000000",
                                      "End loading XML",
                                      "loading complete",
                                      "Start Atlas loading",
                                      "loading screens",
                                      "Screen On Enter: Menu",
                                      "Screen On Exit: Menu",
                                      "Screen On Enter: HUD",
                                      "Screen On Enter: Pause",
                                      "Screen On Exit: Pause",
                                      "Screen On Enter: HUD",
                                      "[KXPObjectEventObserver] Got Game OVER in observer",
                                      "Screen On Enter: GameOver",
                                      "Screen On Exit: GameOver",
                                      "Screen On Enter: HUD",
                                      "[KXPAppDelegate] send game to pause",
                                      "Screen On Enter: Pause",
                                      "[KXPSettingsController] - save",
                                      "[KXPSettingsController] - load",
                                  }))
        << log;
    // The launch time follows the start line, as a number of seconds.
    const std::size_t time = log.find("[DARidevi] - [KXPAppDelegate] loading time: ");
    ASSERT_NE(time, std::string::npos) << log;
    EXPECT_LT(log.find("[KXPAppDelegate] game loading: start"), time);
    const std::string seconds = log.substr(time + 44, log.find('\n', time) - time - 44);
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    EXPECT_TRUE(end != seconds.c_str() && *end == '\0' && value >= 0.0) << seconds;
    // The game-over switch is asked for once, and leads where the graph says.
    EXPECT_EQ(countOf(log, "Got Game OVER in observer"), 1u) << log;
    EXPECT_EQ(log.find("no connection for"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR! Failed to find ScreenScene"), std::string::npos);
    EXPECT_EQ(log.find(KXArchiveSettings::keyText()), std::string::npos);

    // The stored progress: the play's distance as World1's best, the checkpoints and the lock states.
    const std::string scores = stored("KXP_Scores");
    const std::string best = storedBestDistance(scores, "World1");
    ASSERT_FALSE(best.empty()) << scores;
    EXPECT_GT(std::strtod(best.c_str(), nullptr), 100.0) << scores;
    EXPECT_NE(stored("PKX_Checkpoints").find("World1:"), std::string::npos);
    EXPECT_NE(stored("KXP_LockStates"), "(absent)");

    struct Probe {
        const char* shot;
        int x;
        int y;
        Rgb colour;
        const char* what;
        // The pixel must not have that colour (what is behind it belongs to the world).
        bool absent = false;
    };
    const std::vector<Probe> probes = {
        {"loading-start.png", 380, 440, kBlack, "the loading bar is empty before the first step"},
        {"loading.png", 380, 440, kBarFill, "the loading bar fills as the steps go"},
        {"loading.png", 700, 440, kBlack, "but not yet to its end"},
        {"menu.png", 650, 320, kGreenButton, "the menu's Play button, right of its centred name"},
        {"menu.png", 650, 420, kBlueButton, "the menu's Shop button"},
        {"menu.png", 568, 125, kLogo, "the menu's title plate, above its title"},
        {"play.png", 100, 100, kSky, "the world's sky"},
        {"play.png", 1050, 560, kGreenButton, "the HUD's Jump button"},
        {"play.png", 1050, 60, kBlueButton, "the HUD's Pause button"},
        {"over.png", 650, 340, kGreenButton, "the game-over screen's Restart button, right of its name"},
        {"over.png", 650, 440, kBlueButton, "the game-over screen's Menu button"},
        {"over.png", 100, 100, kSky, "the world stays under the game-over screen"},
        {"over.png", 1050, 560, kGreenButton, "the HUD's Jump button has gone", true},
        {"background.png", 100, 100, kBlack, "nothing is drawn in the background"},
        {"paused.png", 650, 260, kGreenButton, "back in front: the pause screen's Back button"},
        {"paused.png", 100, 100, kSky, "over the paused world"},
    };
    for (const Probe& probe : probes) {
        const Screenshot shot(dir.file(probe.shot));
        ASSERT_TRUE(shot.ok()) << probe.shot;
        const ::testing::AssertionResult match = near(shot.at(probe.x, probe.y), probe.colour);
        if (probe.absent) {
            EXPECT_FALSE(match) << probe.shot << ": " << probe.what;
        } else {
            EXPECT_TRUE(match) << probe.shot << ": " << probe.what;
        }
    }

    // A second run plays briefly and goes to the background: the best distance it saves is the one
    // the first run stored, read back at the end of its loading.
    dir.write("second.txt",
              "300 touch-begin 1 568 320\n"
              "302 touch-end 1 568 320\n"
              "340 enter-background\n");
    const PlayerRun second =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "360", "--input", dir.file("second.txt"), kSample});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(linesInOrder(second.out, {"[KXPSettingsController] - load complete", "Screen On Enter: HUD",
                                          "[KXPAppDelegate] send game to pause", "[KXPSettingsController] - save"}))
        << second.out;
    EXPECT_EQ(storedBestDistance(stored("KXP_Scores"), "World1"), best);
}

} // namespace
