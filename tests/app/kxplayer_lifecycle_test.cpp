// The real player's way through the application's life on the sample game: every way out saves what
// changed since the last save (a hang-up that the player started with ignored is none), the music
// falls silent in the background (measured in OpenAL Soft's wave output) and comes back after, a
// click started as the player leaves sounds only once it is back, the music plays on after the
// whole player was held up, and a crash keeps every log line written before it.
// Window pixels are counted from the top left; the sample's window is 1136 x 640.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/app/PlayerProcess.h"
#include "tests/app/PlayerRun.h"
#include "tests/support/TempDir.h"
#include "tools/sample_game/lib/SampleGame.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::readWholeFile;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// The menu's exit button (a door, bottom left).
const char* const kExitAt330 = "330 touch-begin 2 80 580\n332 touch-end 2 80 580\n";

using kxtest::Environment;
using kxtest::PlayerProcess;

// The bound of a wait for the player to reach a point or to end: it only ends a hang and never decides
// a pass; a loaded machine runs the player many times slower.
constexpr std::chrono::seconds kHangGuard(300);

bool exitedWith(int status, int code) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

class KxplayerLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        if (readWholeFile(kSample + "/data/data.pkg").empty()) {
            GTEST_SKIP() << "the sample game is not written under " << kSample;
        }
    }
};

// The progress below the config folder, through the store's own reader.
sg::SGUserDefaultStore progressIn(const std::string& configHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
    if (saved) {
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    return store;
}

std::string storedText(const sg::SGUserDefaultStore& store, const std::string& key) {
    std::string value;
    return store.stringValue(key, value) ? value : std::string("(absent)");
}

// The id of the sample's model of that class and name; 0 when there is none.
std::uint32_t sampleModelId(const std::string& className, const std::string& name) {
    for (const std::shared_ptr<KXModel>& model : kxsample::SampleGame::build()) {
        if (std::string(model->className()) == className && model->name() == name) {
            return model->id();
        }
    }
    return 0;
}

// An earlier run left one magnet (of that id) and its refill, long due: the refill timer's first tick
// after the load brings the second magnet, and nothing in the game saves that but a way out.
void storeRefillDue(const std::string& configHome, const std::string& id) {
    sg::SGUserDefaultStore store = progressIn(configHome);
    store.setInteger("KXP_Inventory_count", 1);
    store.setString("KXP_Inventory_0", id + ":1");
    store.setInteger("KXP_RefillPowerup_count", 1);
    store.setString("KXP_RefillPowerup_0", id + ":2:60:-1000");
    ASSERT_TRUE(store.flush());
}

TEST_F(KxplayerLifecycle, EveryWayOutSavesWhatChangedSinceTheLastSave) {
    // The magnet is the one item the sample's shop refills.
    const std::uint32_t magnet = sampleModelId("KXModelAssetPowerup", "Magnet");
    ASSERT_NE(magnet, 0u);
    const std::string id = std::to_string(magnet);
    struct Case {
        const char* name;
        std::string script;
        int signal;  // 0: the run ends by itself
        std::vector<std::string> arguments;
        const char* logged;  // a line the way out logs, or null
        bool repeated = false;  // the signal comes again and again until the player has ended
    };
    const Case cases[] = {
        {"frame limit", "", 0, {"--frames", "360"}, nullptr},
        {"exit button", kExitAt330, 0, {"--frames", "2000"}, "[kxplayer] exit requested by the game\n"},
        // Paced runs without a frame limit, signalled once frame 340 is drawn.
        {"SIGTERM", "", SIGTERM, {"--screenshot", "340:drawn.png"}, nullptr},
        {"SIGINT", "", SIGINT, {"--screenshot", "340:drawn.png"}, nullptr},
        // A terminal's Ctrl-C and a script's stop both reach a player in its group: the second one
        // must not cut the first one's way out short.
        {"SIGTERM again and again", "", SIGTERM, {"--screenshot", "340:drawn.png"}, nullptr, true},
        {"SIGINT again and again", "", SIGINT, {"--screenshot", "340:drawn.png"}, nullptr, true},
        // The terminal the player runs in is closed: SDL leaves SIGHUP to the player.
        {"SIGHUP", "", SIGHUP, {"--screenshot", "340:drawn.png"}, nullptr},
        {"SIGHUP again and again", "", SIGHUP, {"--screenshot", "340:drawn.png"}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(storeRefillDue(dir.file("config"), id));
        dir.write("script.txt", c.script);
        std::vector<std::string> arguments = {"--headless", "--input", dir.file("script.txt")};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(kSample);
        PlayerProcess player(dir, arguments, {{"XDG_CONFIG_HOME", dir.file("config")}, {"XDG_DATA_HOME", dir.file("share")}});
        ASSERT_TRUE(player.started());
        if (c.signal != 0) {
            ASSERT_TRUE(player.waitForFile(dir.file("drawn.png"), kHangGuard)) << player.out();
            player.signal(c.signal);
        }
        const int status = c.repeated ? player.signalUntilEnded(c.signal, kHangGuard) : player.wait(kHangGuard);
        const std::string log = player.out();
        EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << "\n" << player.err();
        EXPECT_EQ(player.err(), "");
        EXPECT_NE(log.find("[DARidevi] - load invenotory: KXP_Inventory_0 = " + id + ":1\n"), std::string::npos)
            << log;
        if (c.logged != nullptr) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        // The refilled magnet was written by the background step on the way out.
        sg::SGUserDefaultStore store = progressIn(dir.file("config"));
        ASSERT_TRUE(store.load());
        EXPECT_EQ(storedText(store, "KXP_Inventory_0"), id + ":2") << log;
        int refills = -1;
        EXPECT_TRUE(store.integerValue("KXP_RefillPowerup_count", refills));
        EXPECT_EQ(refills, 0);
    }
}

// A player started with SIGHUP ignored (nohup, a script that turns the terminal's signals into its
// own SIGTERM) plays on through a hang-up, and still leaves its orderly way on SIGTERM.
TEST_F(KxplayerLifecycle, AHangupIgnoredFromTheStartStaysIgnored) {
    kxtest::TempDir dir;
    // The disposition passes through the fork and the exec to the player.
    struct sigaction previous {};
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignoring, &previous);
    PlayerProcess player(dir, {"--headless", "--screenshot", "340:hungup.png", "--screenshot", "400:later.png", kSample},
                         {{"XDG_CONFIG_HOME", dir.file("config")}, {"XDG_DATA_HOME", dir.file("share")}});
    sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.waitForFile(dir.file("hungup.png"), kHangGuard)) << player.out();
    player.signal(SIGHUP);
    // A player that took the hang-up ends before it draws the later frame.
    EXPECT_TRUE(player.waitForFile(dir.file("later.png"), kHangGuard)) << player.out();
    player.signal(SIGTERM);
    const int status = player.wait(kHangGuard);
    EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << "\n" << player.err();
    EXPECT_EQ(player.err(), "");
}

// Played into a pipe (`play.sh | tee log`) whose reader is gone, as a closed terminal's hang-up ends
// tee too: the player's log lines fail to be written, and its way out still saves.
TEST_F(KxplayerLifecycle, ALogWhoseReaderIsGoneCostsNoSave) {
    const std::string id = std::to_string(sampleModelId("KXModelAssetPowerup", "Magnet"));
    kxtest::TempDir dir;
    // Only the way out's save writes the second magnet.
    ASSERT_NO_FATAL_FAILURE(storeRefillDue(dir.file("config"), id));
    // The player's standard output is a pipe whose reader has ended before the player starts.
    const std::vector<std::string> brokenPipe = {"/bin/bash", "-c", "exec > >(exit 0); wait $!; exec \"$@\"", "bash"};
    PlayerProcess player(dir, {"--headless", "--screenshot", "340:drawn.png", kSample},
                         {{"XDG_CONFIG_HOME", dir.file("config")}, {"XDG_DATA_HOME", dir.file("share")}}, brokenPipe);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.waitForFile(dir.file("drawn.png"), kHangGuard)) << player.err();
    player.signal(SIGHUP);
    const int status = player.wait(kHangGuard);
    EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << "\n" << player.err();
    sg::SGUserDefaultStore store = progressIn(dir.file("config"));
    ASSERT_TRUE(store.load());
    EXPECT_EQ(storedText(store, "KXP_Inventory_0"), id + ":2");
}

TEST_F(KxplayerLifecycle, ACrashKeepsEveryLineLoggedBeforeIt) {
    kxtest::TempDir dir;
    // Play on the menu: the run's heads-up display is entered at frame 302.
    dir.write("script.txt", "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n");
    PlayerProcess player(dir, {"--headless", "--input", dir.file("script.txt"), "--screenshot", "330:drawn.png", kSample},
                         {{"XDG_CONFIG_HOME", dir.file("config")}, {"XDG_DATA_HOME", dir.file("share")}});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.waitForFile(dir.file("drawn.png"), kHangGuard)) << player.out();
    player.signal(SIGABRT);
    const int status = player.wait(kHangGuard);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    const std::string log = player.out();
    // The lines of the start, of the loading and of the tap before the crash, each one whole.
    for (const char* line : {"[DARidevi] - [kxplayer] starting ", "[DARidevi] - End loading XML\n",
                             "[DARidevi] - Screen On Enter: Menu", "[DARidevi] - Screen On Enter: HUD"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
}

// A wave file's samples as RMS of full scale, one level for each window of 0.1 s.
struct WaveLevels {
    bool ok = false;
    std::string error;
    double windowSeconds = 0.1;
    std::vector<double> rms;

    // The first window from `from` on that is at least that loud; rms.size() when none is.
    std::size_t firstAtLeast(double level, std::size_t from = 0) const {
        while (from < rms.size() && rms[from] < level) {
            ++from;
        }
        return std::min(from, rms.size());
    }
    // Whether the windows from `from` up to `to` are all at least that loud, or all quieter; false
    // for no window and for windows past the end.
    bool allAtLeast(std::size_t from, std::size_t to, double level) const {
        return within(from, to) &&
               std::all_of(rms.begin() + from, rms.begin() + to, [&](double value) { return value >= level; });
    }
    bool allBelow(std::size_t from, std::size_t to, double level) const {
        return within(from, to) &&
               std::all_of(rms.begin() + from, rms.begin() + to, [&](double value) { return value < level; });
    }

private:
    bool within(std::size_t from, std::size_t to) const { return from < to && to <= rms.size(); }
};

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Levels of 16-bit PCM in a RIFF wave file, windows of 0.1 s. The data chunk runs to the end of the
// file: a writer that has not closed the file has not filled in its size yet.
WaveLevels waveLevels(const std::string& path) {
    WaveLevels levels;
    const std::string bytes = readWholeFile(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        levels.error = "not a wave file (" + std::to_string(bytes.size()) + " bytes)";
        return levels;
    }
    std::size_t at = 12;
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    std::size_t data = 0;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = le32(bytes, at + 4);
        if (id == "fmt " && at + 8 + 16 <= bytes.size()) {
            channels = le16(bytes, at + 10);
            rate = le32(bytes, at + 12);
            bits = le16(bytes, at + 22);
        } else if (id == "data") {
            data = at + 8;
            break;
        }
        at += 8 + size + (size & 1u);
    }
    if (data == 0 || channels == 0 || rate == 0 || bits != 16) {
        levels.error = "no 16-bit data (" + std::to_string(bits) + " bits, " + std::to_string(channels) + " channels)";
        return levels;
    }
    const std::size_t frameBytes = channels * 2u;
    const std::size_t windowFrames = rate / 10u;
    const std::size_t frames = (bytes.size() - data) / frameBytes;
    for (std::size_t start = 0; start + windowFrames <= frames; start += windowFrames) {
        double sum = 0.0;
        for (std::size_t frame = start; frame < start + windowFrames; ++frame) {
            for (unsigned channel = 0; channel < channels; ++channel) {
                const auto sample = static_cast<std::int16_t>(le16(bytes, data + frame * frameBytes + channel * 2u));
                const double value = sample / 32768.0;
                sum += value * value;
            }
        }
        levels.rms.push_back(std::sqrt(sum / static_cast<double>(windowFrames * channels)));
    }
    levels.ok = true;
    return levels;
}

// The player's environment for a run whose sound OpenAL Soft writes to dir's out.wav: a configuration
// file whose drivers line says wave, named as a user names it, alone (no ALSOFT_DRIVERS, which the
// test's environment may give), and the player's folders in dir.
Environment soundToWave(kxtest::TempDir& dir) {
    dir.write("alsoft.conf", "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                             "[wave]\nfile = " + dir.file("out.wav") + "\n");
    return {{"XDG_CONFIG_HOME", dir.file("config")},
            {"XDG_DATA_HOME", dir.file("share")},
            {"ALSOFT_DRIVERS", std::nullopt},
            {"ALSOFT_CONF", dir.file("alsoft.conf")}};
}

// Runs the player with its sound written to dir's out.wav (soundToWave) until the game's exit button
// ends it; log gets its standard output. Fails where it does not start, hangs, exits otherwise or
// never logs the game's exit.
::testing::AssertionResult runToTheGamesExit(kxtest::TempDir& dir, const std::vector<std::string>& arguments,
                                             std::string& log) {
    PlayerProcess player(dir, arguments, soundToWave(dir));
    if (!player.started()) {
        return ::testing::AssertionFailure() << "the player did not start";
    }
    const int status = player.wait(kHangGuard);
    log = player.out();
    if (!exitedWith(status, 0)) {
        return ::testing::AssertionFailure() << "wait status " << status << "\n" << player.err() << log;
    }
    if (log.find("[DARidevi] - [kxplayer] exit requested by the game\n") == std::string::npos) {
        return ::testing::AssertionFailure() << "no exit by the game:\n" << log;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(KxplayerLifecycle, TheMusicIsSilentInTheBackgroundAndPlaysAgainAfter) {
    kxtest::TempDir dir;
    const std::string wave = dir.file("out.wav");
    // Paced frames: the menu's music plays from the end of the loading; about 6.7 s in, the player
    // goes to the background for 12 frames of 1/4 s (3 s), then back for 180 frames (3 s), and the
    // exit button ends the run.
    dir.write("script.txt", "400 enter-background\n"
                            "412 become-active\n"
                            "592 touch-begin 2 80 580\n594 touch-end 2 80 580\n");
    std::string log;
    ASSERT_TRUE(runToTheGamesExit(dir, {"--headless", "--input", dir.file("script.txt"), kSample}, log));
    // The audio engine's session handler saw the application resign and become active.
    const std::size_t resigned = log.find("[DARidevi] - UIApplicationWillResignActiveNotification\n");
    EXPECT_NE(resigned, std::string::npos) << log;
    EXPECT_NE(log.find("[DARidevi] - UIApplicationDidBecomeActiveNotification\n", resigned), std::string::npos) << log;

    const WaveLevels levels = waveLevels(wave);
    ASSERT_TRUE(levels.ok) << levels.error;
    // The wave writer runs in real time from the device's opening, so the background is found in
    // the levels rather than at a fixed place: the longest run of silent windows after the music
    // first sounds, followed by music again (the silence after the exit button runs to the end).
    const double kSilent = 0.002;
    const double kSounding = 0.02;
    const std::size_t first = levels.firstAtLeast(kSounding);
    ASSERT_LT(first, levels.rms.size()) << "the music never sounded";
    std::size_t bestStart = 0;
    std::size_t bestLength = 0;
    for (std::size_t i = first; i < levels.rms.size();) {
        if (levels.rms[i] >= kSilent) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < levels.rms.size() && levels.rms[end] < kSilent) {
            ++end;
        }
        if (end < levels.rms.size() && end - i > bestLength) {
            bestStart = i;
            bestLength = end - i;
        }
        i = end;
    }
    // The music's notes never leave 0.1 s of silence; the background left about 3 s.
    EXPECT_GE(bestLength, 20u) << "longest silence " << bestLength * levels.windowSeconds << " s";
    EXPECT_LE(bestLength, 100u) << "longest silence " << bestLength * levels.windowSeconds << " s";

    auto meanLevel = [&](std::size_t from, std::size_t to) {
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            sum += levels.rms[i];
        }
        return to > from ? sum / static_cast<double>(to - from) : 0.0;
    };
    // A second of music before the silence and a second after it, at comparable levels.
    ASSERT_GE(bestStart, first + 10u);
    ASSERT_GE(levels.rms.size(), bestStart + bestLength + 10u) << "nothing after the silence";
    const double before = meanLevel(bestStart - 10u, bestStart);
    const double after = meanLevel(bestStart + bestLength, bestStart + bestLength + 10u);
    EXPECT_GT(before, kSounding);
    EXPECT_GT(after, kSounding);
    EXPECT_GT(after, before * 0.5);
    EXPECT_LT(after, before * 2.0);
}

// A 16-bit mono RIFF wave of a sine tone of that amplitude (of full scale), frames long at the rate.
std::string toneWave(int rate, int frames, double frequency, double amplitude = 0.5) {
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
        }
    };
    std::string wave = "RIFF";
    put(wave, 36 + frames * 2, 4);
    wave += "WAVEfmt ";
    put(wave, 16, 4);
    put(wave, 1, 2); // PCM
    put(wave, 1, 2); // mono
    put(wave, rate, 4);
    put(wave, rate * 2, 4);
    put(wave, 2, 2);
    put(wave, 16, 2);
    wave += "data";
    put(wave, frames * 2, 4);
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2.0 * M_PI * frequency * i / rate);
        put(wave, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767.0)), 2);
    }
    return wave;
}

// The whole player held up for 1.5 s (stopped with SIGSTOP, as a busy machine may hold it): the wave
// writer catches up at once and runs the menu music's buffers dry. The music plays on within a second
// and goes on sounding. The music is a loop of 100 frames at 8 kHz (12.5 ms, five periods of a tone),
// shorter than one of the player's buffers: it sounds the whole time, not just its first buffers.
TEST_F(KxplayerLifecycle, TheMusicPlaysOnAfterThePlayerWasHeldUp) {
    kxtest::TempDir dir;
    const std::string game = dir.file("game");
    std::filesystem::copy(kSample, game, std::filesystem::copy_options::recursive);
    const std::uint32_t music = sampleModelId("KXModelSound", "Music");
    ASSERT_NE(music, 0u);
    // The decoder reads a file by its contents, whatever its name says.
    dir.write("game/data/sounds/KXModelSound_ID" + std::to_string(music) + ".mp3", toneWave(8000, 100, 400.0));
    const std::string wave = dir.file("out.wav");
    // Paced frames, no end: the run is killed once the levels are read.
    PlayerProcess player(dir, {"--headless", game}, soundToWave(dir));
    ASSERT_TRUE(player.started());
    const double kSounding = 0.02;
    // Wait for a second of music (the menu shows after the loading, which a busy machine draws out),
    // then hold the player up.
    WaveLevels levels;
    const auto started = std::chrono::steady_clock::now();
    std::size_t first = 0;
    while (std::chrono::steady_clock::now() < started + kHangGuard) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        levels = waveLevels(wave);
        first = levels.firstAtLeast(kSounding);
        if (levels.ok && levels.rms.size() >= first + 10) {
            break;
        }
    }
    ASSERT_TRUE(levels.ok && levels.rms.size() >= first + 10) << "the menu music never sounded: " << levels.error;
    ASSERT_TRUE(levels.allAtLeast(first, levels.rms.size(), kSounding)) << "the menu music fell silent before the stop";
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.stop()) << "the player ended before the stop";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::size_t stoppedAt = waveLevels(wave).rms.size();
    player.signal(SIGCONT);
    // The time held up (1.5 s, or more where this thread woke late) comes at once: the buffers queued
    // before the stop, then silence. Then the writer goes on at its pace: from a second after that,
    // the music sounds for a second.
    const std::chrono::duration<double> held = std::chrono::steady_clock::now() - stopped;
    const std::size_t resumedAt = stoppedAt + static_cast<std::size_t>(held.count() / levels.windowSeconds);
    const auto resumed = std::chrono::steady_clock::now();
    while (levels.rms.size() < resumedAt + 20 && std::chrono::steady_clock::now() < resumed + kHangGuard) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        levels = waveLevels(wave);
    }
    ASSERT_GE(levels.rms.size(), resumedAt + 20) << "the wave writer did not go on";
    std::size_t silent = 0;
    for (std::size_t i = stoppedAt; i < resumedAt + 20; ++i) {
        silent += levels.rms[i] < kSounding ? 1 : 0;
    }
    EXPECT_TRUE(levels.allAtLeast(resumedAt + 10, resumedAt + 20, kSounding))
        << "silent for " << silent * levels.windowSeconds << " s of the " << held.count() + 2.0
        << " s after the stop";
}

// A click started in the very frame the player goes to the background (the exit button pressed, its
// click sound asked for, as the player leaves) is held with the rest of the sound: its rest sounds
// only once the player is back, and the click sounds once in all. The sample's click is a loud tone
// of 2.5 s here, and its menu music a quiet one that shows where the background lies: the music (and
// the click's start), the background's silence, then the click's rest over the music.
// Between the click's start and the pause of every sound the player saves its progress: the click
// plays on meanwhile, as long as the save takes (a slow disk, a loaded machine). The checks take the
// pause where it fell, and the click is long enough that some of it is left to hold after any save
// shorter than 2.3 s (two fsyncs of a second each pass).
TEST_F(KxplayerLifecycle, AClickStartedAsThePlayerLeavesSoundsOnlyOnceItIsBack) {
    kxtest::TempDir dir;
    const std::string game = dir.file("game");
    std::filesystem::copy(kSample, game, std::filesystem::copy_options::recursive);
    const std::uint32_t click = sampleModelId("KXModelSound", "Click");
    const std::uint32_t music = sampleModelId("KXModelSound", "Music");
    ASSERT_NE(click, 0u);
    ASSERT_NE(music, 0u);
    const double kClickSeconds = 2.5;
    // The decoder reads a file by its contents, whatever its name says.
    dir.write("game/data/sounds/KXModelSound_ID" + std::to_string(click) + ".mp3",
              toneWave(22050, static_cast<int>(22050 * kClickSeconds), 1000.0, 0.9));
    dir.write("game/data/sounds/KXModelSound_ID" + std::to_string(music) + ".mp3", toneWave(8000, 100, 400.0, 0.05));
    // Paced frames: the menu shows and its music plays from about frame 160; in frame 190 the exit
    // button is pressed and the player goes to the background, back 8 frames of 1/4 s later (2 s);
    // letting go of the button 4 s after that (the click's rest has sounded by then) ends the run.
    dir.write("script.txt", "190 touch-begin 2 80 580\n190 enter-background\n"
                            "198 become-active\n"
                            "438 touch-end 2 80 580\n");
    std::string log;
    ASSERT_TRUE(runToTheGamesExit(dir, {"--headless", "--input", dir.file("script.txt"), game}, log));

    const WaveLevels levels = waveLevels(dir.file("out.wav"));
    ASSERT_TRUE(levels.ok) << levels.error;
    std::string shown;
    for (double level : levels.rms) {
        shown += " " + std::to_string(level).substr(0, 6);
    }
    // The music's windows are about 0.02 loud, whole windows of the click about 0.38.
    const double kSilent = 0.002;
    const double kSounding = 0.01;
    const std::size_t first = levels.firstAtLeast(kSounding);
    ASSERT_LT(first, levels.rms.size()) << "nothing sounded:" << shown;
    // The background: the first silence of 1.5 s after the music sounded. A click that sounded on
    // in the background leaves none.
    std::size_t silence = first;
    while (silence < levels.rms.size() && !levels.allBelow(silence, silence + 15, kSilent)) {
        ++silence;
    }
    ASSERT_LT(silence, levels.rms.size()) << "no background silence:" << shown;
    const std::size_t back = levels.firstAtLeast(kSilent, silence);
    ASSERT_LT(back, levels.rms.size()) << "nothing sounded after the background:" << shown;
    // How long the click sounded in the windows from `from` up to `to`: their energy against that of
    // the loudest window, one the click fills (the music's adds less than 1 ms a window).
    const double loudest = *std::max_element(levels.rms.begin(), levels.rms.end());
    ASSERT_GT(loudest, 0.1) << "the click never sounded:" << shown;
    const auto clickSeconds = [&](std::size_t from, std::size_t to) {
        double energy = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            energy += levels.rms[i] * levels.rms[i];
        }
        return energy / (loudest * loudest) * levels.windowSeconds;
    };
    const double before = clickSeconds(first, silence);
    const double after = clickSeconds(back, levels.rms.size());
    // Part of the click was held over the background and sounds once back (the mixer plays in
    // updates of some 20 ms at each edge)...
    EXPECT_GT(after, 0.2) << "the click was not held for the return (" << before << " s before the background):" << shown;
    // ...and the click sounds once in all, split where the pause fell.
    EXPECT_NEAR(before + after, kClickSeconds, 0.15) << before << " s before the background, " << after
                                                     << " s once back:" << shown;
}

} // namespace
