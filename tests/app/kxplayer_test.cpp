#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXArchiveSettings.h"
#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/app/PlayerProcess.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/WrittenSeen.h"
#include "tests/audio/PulseServer.h"
#include "tests/audio/SilentListener.h"
#include "tests/audio/SlowSoundServer.h"
#include "tests/support/FreeXDisplay.h"
#include "tests/support/StaleSocket.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"


namespace {

using kxtest::countOf;
using kxtest::PlayerRun;
using kxtest::isOneLine;
using kxtest::runPlayer;
using kxtest::WrittenSeen;

using kxtest::readWholeFile;

// The models of a loading screen: settings, a font, and a screen holding a label and a loading bar.
kxtools::ArchiveWriter startupDescription() {
    auto settings = KXModelGeneralSettings::shared();
    static_cast<KXAttributeString*>(settings->attribute("User ID"))->setValue("90210", true);
    auto screen = KXModelScreen::create("Start");
    auto label = KXModelObjectLabel::create();
    auto bar = KXModelObjectLoadingBar::create();
    screen->addChild(label, true);
    screen->addChild(bar, true);
    kxtools::ArchiveWriter writer;
    writer.addModel(settings).addModel(KXModelFont::create()).addModel(screen).addModel(label).addModel(bar);
    return writer;
}

// The start-up load's log lines, in order, for entries read from the archive or from loose files.
std::vector<std::string> startupLoadLines(bool archive) {
    const std::string source = archive ? "archive file: " : "file: data/";
    auto line = [&](int phase, const std::string& entry) {
        return "[DARidevi] - [KXModelController] load data(" + std::to_string(phase) +
               ") for class from " + source + entry + "\n";
    };
    return {line(0, "KXModelGeneralSettings.0.attributes.pack"),
            line(0, "KXModelGeneralSettings.0.attributes.pack"),
            line(0, "KXModelFont.0.attributes.pack"),
            line(0, "KXModelScreen.0.attributes.pack"),
            line(0, "KXModelObjectLabel.0.attributes.pack"),
            line(0, "KXModelObjectLoadingBar.0.attributes.pack"),
            line(1, "KXModelScreen.0.connections.pack")};
}

TEST(Kxplayer, HeadlessRunWritesTheScreenshotOfTheAskedFrameAndExitsZero) {
    kxtest::TempDir dir;
    dir.write("game/data/readme.txt", "loose data folder\n");
    dir.write("start/keep.txt", "");
    // The screenshot path is relative to the folder the player starts in, not the game folder.
    const PlayerRun run = runPlayer(dir, dir.file("start"),
                              {"--headless", "--frames", "3", "--screenshot", "2:shot.png",
                               dir.file("game")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("[kxplayer] starting"), std::string::npos) << run.out;

    const std::string png = readWholeFile(dir.file("start/shot.png"));
    ASSERT_FALSE(png.empty());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
    sg::SGPNGImageDecoder decoder;
    ASSERT_TRUE(decoder.recognizes(bytes, png.size()));
    sg::SGDecodedImage image;
    ASSERT_TRUE(decoder.decode(bytes, png.size(), image));
    EXPECT_EQ(image.width, 1136u);
    EXPECT_EQ(image.height, 640u);
    ASSERT_EQ(image.pixels.size(), 1136u * 640u * 4u);
    // No game is drawn yet: the frame is the shell's clear colour, opaque black.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        ASSERT_EQ(image.pixels[i] | image.pixels[i + 1] | image.pixels[i + 2], 0) << i;
        ASSERT_EQ(image.pixels[i + 3], 255) << i;
    }
    EXPECT_TRUE(readWholeFile(dir.file("game/shot.png")).empty());
}

TEST(Kxplayer, AFailedScreenshotIsOneLineAndLeavesNoTemporary) {
    kxtest::TempDir dir;
    dir.write("game/data/readme.txt", "loose data folder\n");
    // A folder stands where the picture should go: it cannot be replaced.
    dir.write("start/shot.png/keep.txt", "");
    const PlayerRun run = runPlayer(dir, dir.file("start"),
                                    {"--headless", "--frames", "3", "--screenshot", "2:shot.png", dir.file("game")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(isOneLine(run.err)) << run.err;
    EXPECT_EQ(run.err.rfind("kxplayer: cannot write screenshot '", 0), 0u) << run.err;
    EXPECT_EQ(readWholeFile(dir.file("start/shot.png/keep.txt")), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("start")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Kxplayer, ScriptedInputIsPlayedAndTheRunEnds) {
    kxtest::TempDir dir;
    const std::string input = dir.write("input.txt",
                                        "# press, drag, lift; then a trip to the background\n"
                                        "1 touch-begin 1 100 200\n"
                                        "2 touch-move 1 110 210\n"
                                        "3 touch-end 1 120 220\n"
                                        "3 resign-active\n"
                                        "4 enter-background\n"
                                        "5 enter-foreground\n"
                                        "5 become-active\n"
                                        "6 touch-cancel 4 0 0\n");
    const PlayerRun run = runPlayer(dir, dir.path(),
                              {"--headless", "--frames", "6", "--input", input,
                               "--screenshot", "6:last.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(readWholeFile(dir.file("last.png")).empty());
}

TEST(Kxplayer, HelpAndVersionPrintAndExitZero) {
    kxtest::TempDir dir;
    const PlayerRun help = runPlayer(dir, dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: kxplayer [options] [GAME_DIR]\n", 0), 0u) << help.out;
    const PlayerRun version = runPlayer(dir, dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kxplayer ", 0), 0u) << version.out;
    EXPECT_TRUE(isOneLine(version.out));
}

TEST(Kxplayer, ErrorsPrintOneLineToStderrAndExitNonZero) {
    kxtest::TempDir dir;
    const std::string malformed = dir.write("bad.txt", "1 touch-begin 1 2\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* errorPart;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{dir.file("missing")}, "does not exist"},
        {{"--frames", "zero"}, "--frames"},
        {{"--screenshot", "two:a.png"}, "--screenshot"},
        {{"--headless", "--frames", "1", "--input", dir.file("none.txt")}, "cannot read input file"},
        {{"--headless", "--frames", "1", "--input", malformed}, "bad.txt:1:"},
        {{"--headless", "--frames", "2", "--screenshot", "1:" + dir.file("no/such/dir/a.png")},
         "cannot write screenshot"},
    };
    for (const Case& c : cases) {
        const PlayerRun run = runPlayer(dir, dir.path(), c.arguments);
        EXPECT_NE(run.status, 0) << c.errorPart;
        EXPECT_TRUE(isOneLine(run.err)) << c.errorPart << ": " << run.err;
        EXPECT_EQ(run.err.rfind("kxplayer: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    }
}

// The threads of the running player whose names start with the prefix.
std::vector<std::string> threadsNamed(pid_t pid, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name = readWholeFile(task.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The renderer and version of a headless context in this process, as "RENDERER | VERSION": the
// driver that the player's offscreen runs get on this machine.
std::string offscreenDriver() {
    const std::unique_ptr<sg::SGGLContext> context = sg::SGGLContext::create(16, 16, true);
    if (context == nullptr) {
        return "";
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer != nullptr ? renderer : "") + " | " + (version != nullptr ? version : "");
}

// Drawing with SDL's offscreen driver, headless or not, the software rasteriser draws on the
// player's own thread: its render threads race the GL thread over each frame's fence. What counts
// is the driver SDL picks, not the names SDL_VIDEODRIVER lists: where it lists x11 first and a
// display answers, the window draws on X with the threads (as many as x11 alone gets), and headless
// with an empty list draws offscreen. A value of LP_NUM_THREADS the user gave is kept (an empty one
// is none). A hardware driver has no such threads.
TEST(Kxplayer, AnOffscreenRunDrawsWithNoRenderThreadOfTheDriverUnlessTheUserAskedForThem) {
    kxtest::TempDir dir;
    std::filesystem::create_directories(dir.file("game/data"));
    startupDescription().writeArchive(dir.file("game/data/data.pkg"));
    const std::string renderer = offscreenDriver();
    ASSERT_FALSE(renderer.empty()) << sg::SGGLContext::lastError();
    const bool software = renderer.find("llvmpipe") != std::string::npos;
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    // The count x11 alone gets, from its row, for the rows that draw on X.
    constexpr int kAsX11Alone = -1;
    const struct {
        bool headless;
        const char* drivers;
        bool display;
        const char* given;
        int threads;
    } cases[] = {{true, "offscreen", false, "", 0},
                 {true, "offscreen", false, "3", 3},
                 {true, "", true, "", 0},
                 // Window runs the user sent to the offscreen driver, or that fell back to it.
                 {false, "offscreen", false, "", 0},
                 {false, "offscreen", false, "2", 2},
                 {false, "x11,offscreen", false, "", 0},
                 // Window runs on X (the first of them gives the count of the others).
                 {false, "x11", true, "", kAsX11Alone},
                 {false, "x11,offscreen", true, "", kAsX11Alone},
                 {false, "x11,offscreen", true, "0", 0}};
    std::vector<std::string> x11Alone;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? "--headless" : "window") + " SDL_VIDEODRIVER=" + c.drivers +
                     (c.display ? " DISPLAY=" + x11.display() : " no display") + " LP_NUM_THREADS=" + c.given +
                     ", renderer " + renderer);
        const std::string shot = dir.file("shot.png");
        std::filesystem::remove(shot);
        std::vector<std::string> arguments = {"--screenshot", "3:" + shot, dir.file("game")};
        if (c.headless) {
            arguments.insert(arguments.begin(), "--headless");
        }
        kxtest::Environment environment = {{"LP_NUM_THREADS", c.given}, {"SDL_VIDEODRIVER", c.drivers}};
        environment.emplace_back("DISPLAY", c.display ? std::optional<std::string>(x11.display()) : std::nullopt);
        environment.emplace_back("WAYLAND_DISPLAY", std::nullopt);
        // No frame limit: the player runs paced until it is stopped, with every thread it made.
        kxtest::PlayerProcess player(dir, arguments, environment);
        ASSERT_TRUE(player.started());
        ASSERT_TRUE(player.waitForFile(shot, std::chrono::seconds(120))) << player.err();
        const std::vector<std::string> threads = threadsNamed(player.pid(), "llvmpipe");
        if (c.threads == kAsX11Alone && x11Alone.empty()) {
            x11Alone = threads;
            EXPECT_EQ(threads.empty(), !software);
        } else if (c.threads == kAsX11Alone) {
            EXPECT_EQ(threads, x11Alone);
        } else {
            std::vector<std::string> named;
            for (int i = 0; software && i < c.threads; ++i) {
                named.push_back("llvmpipe-" + std::to_string(i));
            }
            EXPECT_EQ(threads, named) << player.err();
        }
        player.signal(SIGTERM);
        const int status = player.wait(std::chrono::seconds(120));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.err();
    }
}

// The loudest 16-bit sample in a wave file's data, -1 when it has no data chunk.
int wavePeak(const std::string& bytes) {
    const std::size_t data = bytes.find("data");
    if (data == std::string::npos) {
        return -1;
    }
    int peak = 0;
    for (std::size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                      static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// The line a run says where it plays on the null device for want of a sound card or server.
const char* const kNoSoundOutputLine =
    "[DARidevi] - [kxplayer] no sound card or sound server found: sound plays on OpenAL Soft's null device\n";

// The environment of a run on this machine that reaches no sound server (none in its runtime folder
// nor named, no sound configuration at home) and whose ALSA has one device, a card that is not there:
// the sound library then opens no output device, whatever the machine has.
std::vector<std::string> withoutSoundOutput(const kxtest::TempDir& dir) {
    std::filesystem::create_directories(dir.file("runtime"));
    const std::string alsa = dir.write("asound.conf", "pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n");
    return {"/usr/bin/env", "-u", "ALSOFT_DRIVERS", "-u", "ALSOFT_CONF", "-u", "PULSE_SERVER", "-u", "PULSE_RUNTIME_PATH",
            "-u", "PULSE_CLIENTCONFIG", "ALSA_CONFIG_PATH=" + alsa, "XDG_RUNTIME_DIR=" + dir.file("runtime"),
            "HOME=" + dir.file("home"), "XDG_CONFIG_HOME=" + dir.file("config"), "XDG_DATA_HOME=" + dir.file("share")};
}

// The same as variables for PlayerProcess.
kxtest::Environment environmentWithoutSoundOutput(const kxtest::TempDir& dir) {
    const std::vector<std::string> without = withoutSoundOutput(dir);
    kxtest::Environment environment;
    for (std::size_t i = 1; i < without.size(); ++i) {
        if (without[i] == "-u") {
            environment.emplace_back(without[++i], std::nullopt);
        } else {
            const std::size_t equals = without[i].find('=');
            environment.emplace_back(without[i].substr(0, equals), without[i].substr(equals + 1));
        }
    }
    return environment;
}

// A window run whose video cannot start (the drivers SDL_VIDEODRIVER names: none, unknown ones, window
// drivers without a display or with one nothing serves), whose driver draws no OpenGL, or that SDL
// sent unasked to a driver that shows nothing (no display found) is refused with one line of the
// player's own and status 2, before the sound library is asked (which, on a machine without sound
// output, would say so in the log) or the game loads (no progress folder). Where SDL_VIDEODRIVER is
// set, the line quotes it and says what each driver it names lacks, by what that driver reads (x11
// DISPLAY alone, wayland its socket, KMSDRM a card), whatever else is there, such as a display that
// answers; it advises setting only what they read, and says how to play in a window or headless.
// SDL's tries of its drivers say nothing, whatever the Wayland library finds of its runtime folder.
// A driver that shows nothing, asked for, plays, and so does --headless; a window driver named
// before it may then say why it could not start.
TEST(Kxplayer, AWindowThatCannotOpenIsRefusedBeforeTheSoundLibraryIsAsked) {
    kxtest::TempDir dir;
    std::filesystem::create_directories(dir.file("game/data"));
    startupDescription().writeArchive(dir.file("game/data/data.pkg"));
    const std::vector<std::string> arguments = {"--frames", "2", dir.file("game")};
    // No display, no driver asked for, the runtime folder empty or unset, then the variables given.
    const auto launcherWith = [&dir](bool runtimeFolder, const std::vector<std::string>& variables) {
        std::vector<std::string> launcher = withoutSoundOutput(dir);
        launcher.insert(launcher.end(), {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                                         "-u", "XDG_RUNTIME_DIR"});
        if (runtimeFolder) {
            launcher.push_back("XDG_RUNTIME_DIR=" + dir.file("runtime"));
        }
        launcher.insert(launcher.end(), variables.begin(), variables.end());
        return launcher;
    };
    const std::string deadNumber = std::to_string(kxtest::freeXDisplay(400 + static_cast<int>(::getpid() % 500)));
    const std::string dead = ":" + deadNumber;
    const std::string none = "DISPLAY and WAYLAND_DISPLAY are unset";
    const std::string deadX = "the X display \"" + dead + "\" named by DISPLAY";
    const std::string fellBack = " (no server answers there, or it refused the player; SDL's video fell back to its "
                                 "\"offscreen\" driver, which shows nothing): name a display that runs, or pass "
                                 "--headless to play without one\n";
    // A Wayland socket nobody serves, as a compositor that ended leaves it.
    const std::string stale = dir.file("stale-socket");
    ASSERT_TRUE(kxtest::leaveStaleSocket(stale)) << std::strerror(errno);
    // A display that answers, beside which the drivers named still open no window.
    const kxtest::XvfbServer x11;
    std::error_code noCards;
    bool cards = false;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", noCards)) {
        cards = cards || entry.path().filename().string().rfind("card", 0) == 0;
    }
    // The line for the drivers SDL_VIDEODRIVER names: what each lacks, then what to set for them.
    const auto asked = [](const std::string& value, const std::string& lacks, const std::string& remedies) {
        return "kxplayer: SDL_VIDEODRIVER=\"" + value + "\" opens no window (" + lacks + "): " + remedies +
               "change SDL_VIDEODRIVER or unset it, to play in a window; or unset it and pass --headless to play "
               "without one\n";
    };
    const std::string namesNone = "\" names no video driver: change SDL_VIDEODRIVER or unset it, to play in a window; "
                                  "or unset it and pass --headless to play without one\n";
    const std::string unsetX = " cannot open an X display: DISPLAY, which names it, is unset";
    const std::string setX = "set DISPLAY to a running X display, or ";
    const std::string deadXLack = " cannot open " + deadX + ": no X server listens at /tmp/.X11-unix/X" + deadNumber;
    const std::string nameX = "name a running X display in DISPLAY, or ";
    const std::string nameWayland = "name a running Wayland compositor in WAYLAND_DISPLAY, or ";
    struct Refusal {
        std::vector<std::string> environment;  // over one with no display, no driver asked for and no sound output
        std::string line;
    };
    for (const bool runtimeFolder : {true, false}) {
        // wayland, reading no WAYLAND_DISPLAY, looks for its default socket in the runtime folder.
        const std::string wayland =
            runtimeFolder ? " cannot open the default Wayland display \"wayland-0\": no Wayland compositor listens at " +
                                dir.file("runtime") + "/wayland-0"
                          : " cannot find the default Wayland display \"wayland-0\": XDG_RUNTIME_DIR, the folder of "
                            "its socket, is unset";
        const std::string waylandRemedy =
            runtimeFolder ? nameWayland : "set XDG_RUNTIME_DIR to the folder of a running Wayland compositor's socket, or ";
        std::vector<Refusal> refusals = {
            {{}, "kxplayer: no display found (" + none + "): set DISPLAY to play in a window, or pass --headless to "
                 "play without one\n"},
            {{"SDL_VIDEODRIVER="}, "kxplayer: no display found (" + none + "): set DISPLAY to play in a window, or pass "
                                   "--headless to play without one\n"},
            {{"DISPLAY=" + dead}, "kxplayer: cannot open " + deadX + fellBack},
            {{"WAYLAND_DISPLAY=no-such-socket"},
             "kxplayer: cannot open the Wayland display \"no-such-socket\" named by WAYLAND_DISPLAY" + fellBack},
            {{"SDL_VIDEODRIVER=x11"}, asked("x11", "x11" + unsetX, setX)},
            // x11 reads DISPLAY alone, whatever Wayland display is named.
            {{"SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY=wayland-9"}, asked("x11", "x11" + unsetX, setX)},
            {{"SDL_VIDEODRIVER=Wayland,,X11"},
             asked("Wayland,,X11", "Wayland" + wayland + "; X11" + unsetX, waylandRemedy + setX)},
            {{"SDL_VIDEODRIVER=x11", "DISPLAY=" + dead}, asked("x11", "x11" + deadXLack, nameX)},
            {{"SDL_VIDEODRIVER=X11,wayland,x11", "DISPLAY=" + dead},
             asked("X11,wayland,x11", "X11" + deadXLack + "; wayland" + wayland, nameX + waylandRemedy)},
            {{"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=" + stale},
             asked("wayland", "wayland cannot open the Wayland display \"" + stale + "\" named by WAYLAND_DISPLAY: the "
                   "compositor at " + stale + " does not answer, or it refused the player", nameWayland)},
            {{"SDL_VIDEODRIVER=,"}, "kxplayer: SDL_VIDEODRIVER=\"," + namesNone},
            {{"SDL_VIDEODRIVER=,", "DISPLAY=" + dead}, "kxplayer: SDL_VIDEODRIVER=\"," + namesNone},
            {{"SDL_VIDEODRIVER= x11"}, asked(" x11", "\" x11\" is no video driver SDL has", "")},
            {{"SDL_VIDEODRIVER=x11, wayland"}, asked("x11, wayland", "x11" + unsetX + "; \" wayland\" is no video driver "
                                                     "SDL has", setX)},
            {{"SDL_VIDEODRIVER=bogus", "DISPLAY=" + dead}, asked("bogus", "\"bogus\" is no video driver SDL has", "")},
            {{"SDL_VIDEODRIVER=x11,bogus", "DISPLAY=" + dead},
             asked("x11,bogus", "x11" + deadXLack + "; \"bogus\" is no video driver SDL has", nameX)},
            {{"SDL_VIDEODRIVER=dummy"}, asked("dummy", "dummy draws no OpenGL", "")},
            {{"SDL_VIDEODRIVER=x11,dummy"}, asked("x11,dummy", "x11" + unsetX + "; dummy draws no OpenGL", setX)},
        };
        if (x11.running()) {
            refusals.push_back({{"SDL_VIDEODRIVER=wayland", "DISPLAY=" + x11.display()},
                                asked("wayland", "wayland" + wayland, waylandRemedy)});
            refusals.push_back({{"SDL_VIDEODRIVER=WAYLAND", "DISPLAY=" + x11.display()},
                                asked("WAYLAND", "WAYLAND" + wayland, waylandRemedy)});
        }
        // KMSDRM reads no display variable: it needs a graphics card.
        if (!cards) {
            refusals.push_back({{"SDL_VIDEODRIVER=kmsdrm", "DISPLAY=" + dead, "WAYLAND_DISPLAY=wayland-9"},
                                asked("kmsdrm", "kmsdrm finds no graphics card under /dev/dri", "")});
        }
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(::testing::PrintToString(refusal.environment) +
                         (runtimeFolder ? " XDG_RUNTIME_DIR an empty folder" : " XDG_RUNTIME_DIR unset"));
            const PlayerRun window = runPlayer(dir, dir.path(), arguments, std::chrono::seconds(120), "",
                                               launcherWith(runtimeFolder, refusal.environment));
            EXPECT_EQ(window.status, 2);
            EXPECT_EQ(window.err, refusal.line);
            // The start's line alone: no word of the sound, nothing loaded.
            EXPECT_TRUE(isOneLine(window.out)) << window.out;
            EXPECT_EQ(window.out.rfind("[DARidevi] - [kxplayer] starting ", 0), 0u) << window.out;
            EXPECT_FALSE(std::filesystem::exists(dir.file("config")));
        }
    }

    const struct {
        std::string driver;
        bool headless;
        const char* err;  // a part of standard error; empty: none at all
    } plays[] = {{"", true, ""},
                 {"SDL_VIDEODRIVER=offscreen", false, ""},
                 {"SDL_VIDEODRIVER=wayland,offscreen", false, "XDG_RUNTIME_DIR"}};
    for (const auto& play : plays) {
        SCOPED_TRACE(play.driver + (play.headless ? " --headless" : ""));
        std::vector<std::string> given = arguments;
        if (play.headless) {
            given.insert(given.begin(), "--headless");
        }
        const PlayerRun played = runPlayer(dir, dir.path(), given, std::chrono::seconds(120), "",
                                           launcherWith(false, play.driver.empty() ? std::vector<std::string>()
                                                                                   : std::vector<std::string>{play.driver}));
        EXPECT_EQ(played.status, 0) << played.err;
        if (*play.err == '\0') {
            EXPECT_EQ(played.err, "");
        } else {
            EXPECT_NE(played.err.find(play.err), std::string::npos) << played.err;
        }
        EXPECT_NE(played.out.find("load data"), std::string::npos) << played.out;
        // A window asked the library, which found no output here.
        EXPECT_EQ(countOf(played.out, kNoSoundOutputLine), play.headless ? 0u : 1u) << played.out;
    }
}

// Headless, sound plays on OpenAL Soft's null device, so no device is asked for and nothing is said
// about one, unless the user asks for a device: ALSOFT_DRIVERS names a driver, or ALSOFT_CONF names
// a configuration file (relative to the folder the player starts in), whose drivers line then
// chooses. "wave" writes its file, and the sample's menu music sounds in it. An ALSOFT_CONF naming
// no file chooses nothing: the null device, and one line of the player's says why.
TEST(Kxplayer, AHeadlessRunPlaysItsSoundOnTheNullDeviceUnlessADriverIsNamed) {
    const std::string sample = std::string(KX_GAMES_DIR) + "/sample";
    if (readWholeFile(sample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << sample;
    }
    kxtest::TempDir dir;
    const std::string wave = dir.file("out.wav");
    const std::string waveSection = "[wave]\nfile = " + wave + "\n";
    dir.write("wave.conf", waveSection);
    dir.write("drivers.conf", "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n" + waveSection);
    // Past the loading, into the menu and its music.
    const std::vector<std::string> arguments = {"--headless", "--frames", "300", sample};
    const std::string missingLine = "[DARidevi] - [kxplayer] ALSOFT_CONF=conf/missing.conf is no file the player "
                                    "can read (No such file or directory): sound plays on the null device\n";
    const struct {
        const char* name;
        std::vector<std::string> environment;
        bool written;
        std::string line;
    } cases[] = {
        {"nothing named", {}, false, ""},
        {"ALSOFT_DRIVERS names the driver", {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir.file("wave.conf")}, true, ""},
        {"ALSOFT_CONF names a file with a drivers line, relatively", {"ALSOFT_CONF=drivers.conf"}, true, ""},
        {"ALSOFT_CONF names a missing file", {"ALSOFT_CONF=conf/missing.conf"}, false, missingLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(wave);
        // The library's trace names the device it opened.
        std::vector<std::string> launcher = withoutSoundOutput(dir);
        launcher.push_back("ALSOFT_LOGLEVEL=3");
        launcher.insert(launcher.end(), c.environment.begin(), c.environment.end());
        const PlayerRun run = runPlayer(dir, dir.path(), arguments, std::chrono::seconds(240), "", launcher);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("openAL"), std::string::npos) << run.out;
        EXPECT_EQ(countOf(run.out, "ALSOFT_CONF"), c.line.empty() ? 0u : 1u) << run.out;
        EXPECT_EQ(countOf(run.out, kNoSoundOutputLine), 0u) << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
        if (!c.written) {
            EXPECT_NE(run.err.find("\"No Output\""), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("(EE)"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("ALSA"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(wave));
            continue;
        }
        EXPECT_EQ(run.err.find("\"No Output\""), std::string::npos) << run.err;
        EXPECT_GT(wavePeak(readWholeFile(wave)), 1000);
    }
}

// Leaves a socket at the path that nobody listens on, as a server that died leaves it.
bool leaveStaleSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound;
}

// One way the library may reach a sound server, or none.
struct SoundServerCase {
    const char* name;
    std::optional<kxtest::PulseServer::Where> server;
    // The server's variables and the player's ("@" is the server's folder).
    std::vector<std::string> serverEnvironment;
    kxtest::Environment player;
};

// Plays the sample in a window on the X server with the case's sound server, or none (see below). With
// an answer delay, the server answers that late: "@/slow" in the player's variables names a relay
// that holds each connection for the delay before passing it on to the server.
void playWithSoundServer(const SoundServerCase& c, const kxtest::XvfbServer& x11,
                         std::chrono::milliseconds answerDelay = std::chrono::milliseconds(0)) {
    const std::string sample = std::string(KX_GAMES_DIR) + "/sample";
    // Down and Up over the menu, Enter on Play, then jumps in the world.
    std::string keys = "300 key-down Down\n301 key-up Down\n305 key-down Up\n306 key-up Up\n"
                       "310 key-down Return\n311 key-up Return\n";
    for (int frame = 420; frame < 540; frame += 20) {
        keys += std::to_string(frame) + " key-down Up\n" + std::to_string(frame + 4) + " key-up Up\n";
    }
    kxtest::TempDir dir;
    dir.write("keys.txt", keys);
    std::optional<kxtest::PulseServer> server;
    if (c.server) {
        server.emplace(*c.server, c.serverEnvironment);
        ASSERT_TRUE(server->running()) << "no PulseAudio server (scripts/setup.sh --tests installs it): "
                                       << server->log();
    }
    std::optional<kxtest::SlowSoundServer> slow;
    if (answerDelay.count() > 0) {
        slow.emplace(server->inFolder("@/slow"), server->inFolder("@/native"), answerDelay);
        ASSERT_FALSE(slow->address().empty());
        // Only bytes pass the relay: no shared memory, whose descriptors go beside them.
        dir.write("home/.config/pulse/client.conf", "enable-shm = no\n");
    }
    if (std::string(c.name).find("client.conf") != std::string::npos) {
        dir.write("home/.config/pulse/client.conf", "default-server = " + server->address() + "\n");
    }
    if (std::string(c.name).find("stale") != std::string::npos) {
        std::filesystem::create_directories(dir.file("runtime/pulse"));
        ASSERT_TRUE(leaveStaleSocket(dir.file("runtime/pulse/native")));
    }
    // The environment of a machine without sound output, then the case's.
    kxtest::Environment environment = environmentWithoutSoundOutput(dir);
    environment.insert(environment.end(), {{"WAYLAND_DISPLAY", std::nullopt},
                                           {"DISPLAY", x11.display()},
                                           {"SDL_VIDEODRIVER", "x11"}});
    // "@" stands for the server's folder, or the port of one that never answers.
    std::optional<kxtest::SilentListener> hanging;
    for (const auto& [name, value] : c.player) {
        std::string given = value.value_or("");
        if (server) {
            given = server->inFolder(given);
        } else if (const std::size_t at = given.find('@'); at != std::string::npos) {
            hanging.emplace();
            ASSERT_NE(hanging->port(), 0);
            given.replace(at, 1, std::to_string(hanging->port()));
        }
        environment.emplace_back(name, value ? std::optional<std::string>(given) : std::nullopt);
    }
    const std::vector<std::string> launcher = server ? server->launcherPrefix() : std::vector<std::string>();
    if (server) {
        // Plays until its stream is seen at the server, then is stopped (the frame limit only ends
        // a run the test no longer watches).
        kxtest::PlayerProcess player(dir, {"--frames", "3600", sample}, environment, launcher);
        ASSERT_TRUE(player.started());
        bool listed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // A run that plays on the null device, saying so, is never seen there.
        while (!listed && std::chrono::steady_clock::now() < deadline && !player.ended() &&
               countOf(player.out(), kNoSoundOutputLine) == 0) {
            listed = server->playsFrom(player.pid());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(listed) << player.out() << player.err() << server->log();
        player.signal(SIGTERM);
        const int status = player.wait(std::chrono::seconds(120));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.err();
        EXPECT_EQ(countOf(player.out(), kNoSoundOutputLine), 0u) << player.out();
        EXPECT_EQ(player.err(), "");
        return;
    }
    kxtest::PlayerProcess player(dir, {"--frames", "560", "--input", dir.file("keys.txt"), sample}, environment);
    ASSERT_TRUE(player.started());
    const int status = player.wait(std::chrono::seconds(240));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.err();
    EXPECT_NE(player.out().find("Screen On Enter: HUD"), std::string::npos) << player.out();
    EXPECT_EQ(countOf(player.out(), kNoSoundOutputLine), 1u) << player.out();
    EXPECT_EQ(player.out().find("openAL"), std::string::npos) << player.out();
    EXPECT_EQ(player.err(), "");
}

// A window asks the sound library whether it opens an output device. Where it reaches a sound
// server (a PulseAudio server the test starts, with a null sink), the player's stream plays to it,
// however the library finds it: $PULSE_RUNTIME_PATH, the home's runtime folder where XDG_RUNTIME_DIR
// is unset (as in a su or sudo shell), the default server of the client configuration, PULSE_SERVER
// (the system-wide /run/pulse/native: below); and nothing is said. Where it reaches none (a socket a
// dead server left, a PULSE_SERVER whose host does not answer, an ALSA device that does not open, a
// server that takes the connection and never answers, where the library would wait for good), sound
// plays on the null device, one line says so, and no error of the library's is printed at any sound
// the game plays: menu keys, the start of the world, jumps.
TEST(Kxplayer, AWindowPlaysToTheSoundServerTheLibraryReachesAndElseOnTheNullDeviceSayingSoOnce) {
    const std::string sample = std::string(KX_GAMES_DIR) + "/sample";
    if (readWholeFile(sample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << sample;
    }
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    using Where = kxtest::PulseServer::Where;
    const SoundServerCase cases[] = {
        {"$PULSE_RUNTIME_PATH/native", Where::RuntimeFolder, {"PULSE_RUNTIME_PATH=@/pulse"},
         {{"PULSE_RUNTIME_PATH", "@/pulse"}}},
        {"XDG_RUNTIME_DIR unset", Where::RuntimeFolder, {"-XDG_RUNTIME_DIR"},
         {{"XDG_RUNTIME_DIR", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", "@/home"}, {"TMPDIR", "@/tmp"}}},
        {"default-server in ~/.config/pulse/client.conf", Where::Socket, {}, {{"XDG_CONFIG_HOME", std::nullopt}}},
        {"PULSE_SERVER", Where::Socket, {}, {{"PULSE_SERVER", "unix:@/native"}}},
        {"a stale socket in $XDG_RUNTIME_DIR/pulse", std::nullopt, {}, {}},
        {"PULSE_SERVER naming a host that does not answer", std::nullopt, {}, {{"PULSE_SERVER", "tcp:127.0.0.1:1"}}},
        {"an ALSA device that does not open, no server", std::nullopt, {}, {}},
        {"PULSE_SERVER naming a server that never answers", std::nullopt, {}, {{"PULSE_SERVER", "tcp:127.0.0.1:@"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        playWithSoundServer(c, x11);
    }
}

// A sound server that answers half a second late, as a busy machine's may: far within the player's
// limit on its question to the sound library, and far past a tenth of a second. The window plays to
// it, and nothing is said of the sound.
TEST(Kxplayer, AWindowPlaysToASoundServerThatAnswersHalfASecondLate) {
    const std::string sample = std::string(KX_GAMES_DIR) + "/sample";
    if (readWholeFile(sample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << sample;
    }
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    playWithSoundServer({"PULSE_SERVER naming a server that answers late", kxtest::PulseServer::Where::Socket, {},
                         {{"PULSE_SERVER", "unix:@/slow"}}},
                        x11, std::chrono::milliseconds(500));
}

// The system-wide /run/pulse/native, in a mount namespace of the test's own. An ordinary user makes it
// in a user namespace of its own where the kernel allows those; where it does not, the case is
// skipped, saying why.
TEST(Kxplayer, AWindowPlaysToTheSystemWideSoundServer) {
    const std::string sample = std::string(KX_GAMES_DIR) + "/sample";
    if (readWholeFile(sample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << sample;
    }
    const std::string unavailable = kxtest::PulseServer::systemWideUnavailable();
    if (!unavailable.empty()) {
        GTEST_SKIP() << "no private /run/pulse for the test: " << unavailable;
    }
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    playWithSoundServer({"/run/pulse/native", kxtest::PulseServer::Where::SystemWide, {}, {}}, x11);
}

// A sound server that ends during a run (killed, its socket left behind): the player says so in one
// line of its own, and the library's own error lines stay off standard error, unless the user asked
// the library for its log (ALSOFT_LOGLEVEL).
TEST(Kxplayer, ASoundServerLostDuringARunIsSaidInOneLineOfThePlayers) {
    const std::string sample = std::string(KX_GAMES_DIR) + "/sample";
    if (readWholeFile(sample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << sample;
    }
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    const std::string lost = "[DARidevi] - [kxplayer] the sound output was lost (its sound server ended or its "
                             "device went away): the rest of this run plays no sound; sound comes back at the "
                             "player's next start\n";
    for (const bool libraryLog : {false, true}) {
        SCOPED_TRACE(libraryLog ? "ALSOFT_LOGLEVEL=1" : "no library log asked for");
        kxtest::TempDir dir;
        kxtest::PulseServer server(kxtest::PulseServer::Where::Socket);
        ASSERT_TRUE(server.running()) << "no PulseAudio server (scripts/setup.sh --tests installs it): " << server.log();
        kxtest::Environment environment = environmentWithoutSoundOutput(dir);
        environment.insert(environment.end(), {{"WAYLAND_DISPLAY", std::nullopt},
                                               {"DISPLAY", x11.display()},
                                               {"SDL_VIDEODRIVER", "x11"},
                                               {"PULSE_SERVER", server.address()}});
        if (libraryLog) {
            environment.emplace_back("ALSOFT_LOGLEVEL", "1");
        }
        kxtest::PlayerProcess player(dir, {"--frames", "36000", sample}, environment);
        ASSERT_TRUE(player.started());
        bool listed = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!listed && std::chrono::steady_clock::now() < deadline && !player.ended()) {
            listed = server.playsFrom(player.pid());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(listed) << player.out() << player.err() << server.log();
        server.crash();
        bool said = false;
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!said && std::chrono::steady_clock::now() < deadline && !player.ended()) {
            said = player.out().find(lost) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(said) << player.out();
        player.signal(SIGTERM);
        const int status = player.wait(std::chrono::seconds(120));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.err();
        EXPECT_EQ(countOf(player.out(), lost), 1u) << player.out();
        if (libraryLog) {
            EXPECT_NE(player.err().find("AL lib: (EE)"), std::string::npos) << player.err();
        } else {
            EXPECT_EQ(player.err(), "");
        }
    }
}

// The processes whose parent is the one given, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = readWholeFile(entry.path().string() + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

// Sees a file read to its end and closed, by any process, from when this is made (inotify).
class ReadSeen {
public:
    explicit ReadSeen(const std::string& path) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, path.c_str(), IN_CLOSE_NOWRITE) >= 0;
    }
    ~ReadSeen() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ReadSeen(const ReadSeen&) = delete;
    ReadSeen& operator=(const ReadSeen&) = delete;

    bool watching() const { return m_watching; }
    // True once it was read; waits up to the limit (none: only what came so far).
    bool wait(std::chrono::milliseconds limit) {
        pollfd watched{m_fd, POLLIN, 0};
        return m_watching && ::poll(&watched, 1, static_cast<int>(limit.count())) == 1;
    }

private:
    int m_fd;
    bool m_watching = false;
};

// What the process holds open beyond its standard streams: the targets of its descriptors.
std::vector<std::string> openedBeyondTheStandardStreams(pid_t pid) {
    std::vector<std::string> targets;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (std::stoi(entry.path().filename().string()) > 2) {
            targets.push_back(std::filesystem::read_symlink(entry.path(), error).string());
        }
    }
    return targets;
}

// The player asks the sound library in a child of its own, and that child never outlives the
// question: here the library's configuration sends it to an OSS device that is a FIFO nobody reads,
// so its opening never ends (as a library stuck on a server that never answers). The player gives up
// at its own limit and plays on the null device, saying so. A SIGTERM, SIGINT or SIGHUP during the
// question ends the player at once and the child with it, with nothing said of the sound (a question
// given up at the limit would say it). The three end the player alike from its first moment on (its
// first line written, SDL's video not yet started), headless too: with status 0, before the window
// opens and the game loads, nothing saved. A player killed outright takes the child with it. The
// child holds nothing of the player's but the pipe it answers on. A run refused for want of a display
// never asks.
TEST(Kxplayer, TheSoundLibraryIsAskedInAChildThatEndsWithTheQuestionOrThePlayer) {
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    kxtest::TempDir dir;
    std::filesystem::create_directories(dir.file("game/data"));
    startupDescription().writeArchive(dir.file("game/data/data.pkg"));
    ASSERT_EQ(::mkfifo(dir.file("dsp").c_str(), 0600), 0);
    const std::string conf = dir.write("config/alsoft.conf", "[general]\ndrivers = oss\n[oss]\ndevice = " + dir.file("dsp") + "\n");
    kxtest::Environment environment = environmentWithoutSoundOutput(dir);
    environment.insert(environment.end(), {{"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", x11.display()},
                                           {"SDL_VIDEODRIVER", std::nullopt}});

    {
        SCOPED_TRACE("given up at the player's limit");
        kxtest::PlayerProcess player(dir, {"--frames", "2", dir.file("game")}, environment);
        ASSERT_TRUE(player.started());
        const int status = player.wait(std::chrono::seconds(120));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.err();
        EXPECT_EQ(countOf(player.out(), kNoSoundOutputLine), 1u) << player.out();
        EXPECT_EQ(player.err(), "");
    }

    enum class Moment { Starting, StartingHeadless, Asking };
    const struct {
        const char* name;
        Moment moment;
    } moments[] = {{"as a window starts", Moment::Starting},
                   {"as a headless run starts", Moment::StartingHeadless},
                   {"during the question", Moment::Asking}};
    const struct {
        const char* name;
        int signal;
    } stops[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGKILL", SIGKILL}};
    for (const auto& moment : moments) {
        for (const auto& stop : stops) {
            if (stop.signal == SIGKILL && moment.moment != Moment::Asking) {
                continue;
            }
            SCOPED_TRACE(std::string(stop.name) + " " + moment.name);
            // The progress folder, which only a save makes.
            const std::string progress = dir.file("config/kxplayer");
            std::filesystem::remove_all(progress);
            std::vector<std::string> arguments = {"--frames", "100000", dir.file("game")};
            if (moment.moment == Moment::StartingHeadless) {
                arguments.insert(arguments.begin(), "--headless");
            }
            ReadSeen read(conf);
            ASSERT_TRUE(read.watching());
            WrittenSeen starting(dir.file("out.txt"), "[kxplayer] starting");
            kxtest::PlayerProcess player(dir, arguments, environment);
            ASSERT_TRUE(player.started());
            int childEnded = -1;
            if (moment.moment == Moment::Asking) {
                // The child has read the library's configuration: it is past its start, on its way to
                // the FIFO.
                ASSERT_TRUE(read.wait(std::chrono::seconds(120))) << player.err();
                const std::vector<pid_t> children = childrenOf(player.pid());
                ASSERT_EQ(children.size(), 1u);
                const pid_t child = children[0];
                const std::vector<std::string> held = openedBeyondTheStandardStreams(child);
                ASSERT_EQ(held.size(), 1u) << ::testing::PrintToString(held);
                EXPECT_EQ(held[0].rfind("pipe:", 0), 0u) << held[0];
                childEnded = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
                ASSERT_GE(childEnded, 0) << std::strerror(errno);
            } else {
                ASSERT_TRUE(starting.wait(std::chrono::seconds(120))) << player.err();
            }
            player.signal(stop.signal);
            const int status = player.wait(std::chrono::seconds(120));
            if (childEnded >= 0) {
                pollfd watched{childEnded, POLLIN, 0};
                if (::poll(&watched, 1, 60000) != 1) {
                    ADD_FAILURE() << "the child outlived the player";
                    // The test's own leftover goes with it.
                    ::syscall(SYS_pidfd_send_signal, childEnded, SIGKILL, nullptr, 0);
                }
                ::close(childEnded);
            }
            if (stop.signal == SIGKILL) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                continue;
            }
            const std::string log = player.out();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.err();
            EXPECT_EQ(countOf(log, kNoSoundOutputLine), 0u) << log;
            EXPECT_EQ(log.find("[GameViewController] view"), std::string::npos) << log;
            EXPECT_EQ(log.find("game loading: start"), std::string::npos) << log;
            EXPECT_FALSE(std::filesystem::exists(progress)) << "saved";
            EXPECT_EQ(player.err(), "");
        }
    }

    {
        SCOPED_TRACE("no display");
        ReadSeen read(conf);
        kxtest::Environment noDisplay = environment;
        noDisplay.emplace_back("DISPLAY", std::nullopt);
        kxtest::PlayerProcess player(dir, {"--frames", "2", dir.file("game")}, noDisplay);
        ASSERT_TRUE(player.started());
        const int status = player.wait(std::chrono::seconds(120));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_NE(player.err().find("no display found"), std::string::npos) << player.err();
        EXPECT_FALSE(read.wait(std::chrono::milliseconds(0))) << "the library was asked";
    }
}

// A standard stream the launcher closed (`kxplayer >&-`, or all three, as some launchers start
// programs) is open on /dev/null while the player runs: no display connection, file or socket takes
// its number, so the log goes nowhere else. The run plays and ends as any other, at its frame limit
// or on SIGTERM, in a window and headless.
TEST(Kxplayer, AStandardStreamTheLauncherClosedIsTheNullDevice) {
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    kxtest::TempDir dir;
    std::filesystem::create_directories(dir.file("game/data"));
    startupDescription().writeArchive(dir.file("game/data/data.pkg"));
    const struct {
        const char* name;
        const char* closed;
        std::vector<int> streams;
        bool headless;
        // SIGTERM once the screenshot is written, where the streams are looked at; else the frame limit.
        bool stopped;
    } cases[] = {
        {"output closed, a window to its frame limit", ">&-", {1}, false, false},
        {"all three closed, a window stopped", "<&- >&- 2>&-", {0, 1, 2}, false, true},
        {"output closed, headless, stopped", ">&-", {1}, true, true},
        {"all three closed, headless to its frame limit", "<&- >&- 2>&-", {0, 1, 2}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = dir.file(std::string(c.name) + ".png");
        std::vector<std::string> arguments = {"--screenshot", "3:" + shot, dir.file("game")};
        if (!c.stopped) {
            arguments.insert(arguments.begin(), {"--frames", "120"});
        }
        if (c.headless) {
            arguments.insert(arguments.begin(), "--headless");
        }
        const std::vector<std::string> launcher = {"/bin/sh", "-c", std::string("exec \"$@\" ") + c.closed, "sh"};
        kxtest::PlayerProcess player(dir, arguments,
                                     {{"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", x11.display()},
                                      {"SDL_VIDEODRIVER", std::nullopt}, {"XDG_CONFIG_HOME", dir.file("config")}},
                                     launcher);
        ASSERT_TRUE(player.started());
        if (c.stopped) {
            ASSERT_TRUE(player.waitForFile(shot, std::chrono::seconds(120)));
            for (const int stream : c.streams) {
                std::error_code error;
                const std::string path = "/proc/" + std::to_string(player.pid()) + "/fd/" + std::to_string(stream);
                EXPECT_EQ(std::filesystem::read_symlink(path, error).string(), "/dev/null") << stream << " " << error.message();
            }
            player.signal(SIGTERM);
        }
        const int status = player.wait(std::chrono::seconds(120));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(readWholeFile(shot).empty());
    }
}

// The browser gets the environment the player was started with: the defaults the player gave its
// libraries stay its own (here a headless run's ALSOFT_LOGLEVEL=0, and ALSOFT_DRIVERS=null over an
// empty value), and a value the user gave passes on as given, one the player would default too. A stand-in xdg-open first
// on the PATH records the environment it was started with.
TEST(Kxplayer, ALinkOpensWithTheEnvironmentThePlayerWasGiven) {
    const std::string sample = std::string(KX_GAMES_DIR) + "/sample";
    if (readWholeFile(sample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << sample;
    }
    kxtest::TempDir dir;
    const std::string record = dir.file("environment");
    dir.write("bin/xdg-open", "#!/bin/sh\ntr '\\0' '\\n' < /proc/$$/environ > \"" + record + ".part\"\n"
                              "mv \"" + record + ".part\" \"" + record + "\"\n");
    ASSERT_EQ(::chmod(dir.file("bin/xdg-open").c_str(), 0700), 0);
    const char* path = std::getenv("PATH");
    // The menu's "Website" button (top right).
    dir.write("script.txt", "300 touch-begin 1 1056 80\n302 touch-end 1 1056 80\n");
    kxtest::PlayerProcess player(dir, {"--headless", "--input", dir.file("script.txt"), sample},
                                 {{"PATH", dir.file("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
                                  {"ALSOFT_LOGLEVEL", std::nullopt}, {"ALSOFT_LOGFILE", std::nullopt},
                                  {"ALSOFT_DRIVERS", ""}, {"ALSOFT_CONF", std::nullopt},
                                  {"LP_NUM_THREADS", "1"}, {"KX_GIVEN", "as given"},
                                  {"XDG_CONFIG_HOME", dir.file("config")}, {"XDG_DATA_HOME", dir.file("share")}});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.waitForFile(record, std::chrono::seconds(300))) << player.out();
    player.signal(SIGTERM);
    const int status = player.wait(std::chrono::seconds(120));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.err();
    EXPECT_NE(player.out().find("open url: https://example.org/\n"), std::string::npos) << player.out();
    std::vector<std::string> seen;
    std::istringstream lines(readWholeFile(record));
    for (std::string line; std::getline(lines, line);) {
        for (const char* name : {"ALSOFT_LOGLEVEL=", "ALSOFT_DRIVERS=", "LP_NUM_THREADS=", "KX_GIVEN="}) {
            if (line.rfind(name, 0) == 0) {
                seen.push_back(line);
            }
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"ALSOFT_DRIVERS=", "KX_GIVEN=as given", "LP_NUM_THREADS=1"}));
}

// Every entry under the folder (its own name too), with its size for a file: a listing to compare.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> entries = {folder};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        entries.push_back(entry.path().string() +
                          (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : "/"));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The player plays a game folder given relative to the folder it started in, and relative paths in
// the environment keep the meaning they have there: the sound configuration and the wave file it
// names, the libraries' XDG folders (the player's own ignore a relative value and use the home
// folder). Nothing is written into the game folder, which may be read-only or someone else's.
TEST(Kxplayer, RelativePathsMeanTheStartFolderAndTheGameFolderIsLeftAsItWas) {
    kxtest::TempDir dir;
    std::filesystem::create_directories(dir.file("game/data"));
    startupDescription().writeArchive(dir.file("game/data/data.pkg"));
    dir.write("start/alsoft.conf", "[wave]\nfile = out.wav\n");
    std::filesystem::create_directories(dir.file("home"));
    // Read-only as a user sees it; the listing shows what root would still write.
    std::filesystem::permissions(dir.file("game"), std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_write |
                                                       std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    const std::vector<std::string> before = listing(dir.file("game"));
    const std::string driver = offscreenDriver();
    // Mesa keeps its shader cache under XDG_CACHE_HOME unless these name another place.
    const std::vector<std::string> launcher = {"/usr/bin/env", "-u", "MESA_SHADER_CACHE_DIR", "-u",
                                               "MESA_GLSL_CACHE_DIR", "-u", "MESA_SHADER_CACHE_DISABLE",
                                               "-u", "MESA_GLSL_CACHE_DISABLE",
                                               "HOME=" + dir.file("home"), "ALSOFT_CONF=alsoft.conf",
                                               "ALSOFT_DRIVERS=wave", "XDG_CONFIG_HOME=config",
                                               "XDG_DATA_HOME=data", "XDG_CACHE_HOME=cache"};
    const PlayerRun run = runPlayer(dir, dir.file("start"), {"--headless", "--frames", "5", "../game"},
                                    std::chrono::seconds(120), "", launcher);
    std::filesystem::permissions(dir.file("game"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line : startupLoadLines(true)) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    EXPECT_EQ(listing(dir.file("game")), before);
    // The wave file named relatively by the configuration named relatively; the writer puts its
    // header down as the device opens.
    EXPECT_GE(readWholeFile(dir.file("start/out.wav")).size(), 44u);
    // Mesa's JIT driver caches the shaders it compiles; its plain software one (the sanitizer script's)
    // compiles none.
    if (driver.find("Mesa") != std::string::npos && driver.find("softpipe") == std::string::npos) {
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("start/cache/mesa_shader_cache"))) << driver;
    }
    for (const char* folder : {"start/config/kxplayer", "start/data/kxplayer", "start/cache/kxplayer"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(folder))) << folder;
    }
}

// The game's files are read from its folder alone: an archive in the folder the player was started
// in, where the game folder has loose files, is not the game's.
TEST(Kxplayer, AnArchiveInTheStartFolderIsNotTheGames) {
    kxtest::TempDir dir;
    const kxtools::ArchiveWriter writer = startupDescription();
    writer.writeFiles(dir.file("game/data"));
    std::filesystem::create_directories(dir.file("start/data"));
    writer.writeArchive(dir.file("start/data/data.pkg"));
    const PlayerRun run = runPlayer(dir, dir.file("start"), {"--headless", "--frames", "3", "../game"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line : startupLoadLines(false)) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    EXPECT_EQ(countOf(run.out, "from archive file:"), 0u) << run.out;
}

TEST(Kxplayer, StartUpLoadReadsTheLoadingScreenModelsFromTheArchiveOrLooseFiles) {
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "loose files");
        kxtest::TempDir dir;
        const kxtools::ArchiveWriter writer = startupDescription();
        if (archive) {
            std::filesystem::create_directories(dir.file("game/data"));
            writer.writeArchive(dir.file("game/data/data.pkg"));
        } else {
            writer.writeFiles(dir.file("game/data"));
        }
        const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "3", dir.file("game")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::size_t at = 0;
        for (const std::string& line : startupLoadLines(archive)) {
            const std::size_t found = run.out.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << run.out;
            at = found + line.size();
        }
        // Loose files are never read from the archive, nor the archive from loose files.
        EXPECT_EQ(countOf(run.out, archive ? "from file:" : "from archive file:"), 0u) << run.out;
        EXPECT_EQ(run.out.find("Failed to load keys"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("failed"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(KXArchiveSettings::keyText()), std::string::npos);
    }
}

TEST(Kxplayer, StartUpLoadFailuresAreLoggedAndTheRunEndsCleanly) {
    kxtest::TempDir dir;
    const kxtools::ArchiveWriter good = startupDescription();

    // An archive written under another key: the first read fails with the reader's error.
    const std::string otherKey = "c2VjcmV0LWtleS10ZXh0";
    kxtools::ArchiveWriter wrongKey = startupDescription();
    wrongKey.setKey(otherKey, KXArchiveSettings::mask());
    std::filesystem::create_directories(dir.file("wrong-key/data"));
    wrongKey.writeArchive(dir.file("wrong-key/data/data.pkg"));

    // The same entries without "Keys.pack", as an archive and as loose files.
    std::vector<kxtools::ArchiveWriter::Entry> entries = good.entries();
    ASSERT_EQ(entries.front().first, "Keys.pack");
    entries.erase(entries.begin());
    dir.write("no-keys-archive/data/data.pkg",
              kxtools::ArchiveWriter::archiveOf(entries, KXArchiveSettings::keyText(),
                                                KXArchiveSettings::mask()));
    for (const kxtools::ArchiveWriter::Entry& entry : entries) {
        dir.write("no-keys-files/data/" + entry.first, entry.second);
    }
    // A game folder without data at all, and one whose empty archive leaves a bare data folder.
    std::filesystem::create_directories(dir.file("empty"));
    dir.write("empty-archive/data/data.pkg", "");

    struct Case {
        const char* game;
        std::string logged;
        std::string notLogged;
    };
    const std::vector<Case> cases = {
        {"wrong-key", "[DARidevi] - [GameViewController] start-up load failed: ", "load data("},
        {"no-keys-archive", "[DARidevi] - Failed to load keys\n", "load data("},
        {"no-keys-files", "[DARidevi] - Failed to load keys\n", "load data("},
        {"empty", "[DARidevi] - [GameViewController] no game data: ", "Failed to load keys"},
        {"empty-archive", "[DARidevi] - Failed to load keys\n", "from archive file"},
    };
    for (const Case& c : cases) {
        const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "3", dir.file(c.game)});
        EXPECT_EQ(run.status, 0) << c.game << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.game;
        EXPECT_EQ(countOf(run.out, c.logged), 1u) << c.game << ": " << run.out;
        EXPECT_EQ(run.out.find(c.notLogged), std::string::npos) << c.game << ": " << run.out;
        EXPECT_EQ(run.out.find(KXArchiveSettings::keyText()), std::string::npos) << c.game;
        EXPECT_EQ(run.out.find(otherKey), std::string::npos) << c.game;
    }
    const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "3", dir.file("wrong-key")});
    const std::size_t line = run.out.find("start-up load failed: ");
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string text = run.out.substr(line, run.out.find('\n', line) - line);
    EXPECT_EQ(text.substr(text.size() - 10), " Error P17") << text;
}

} // namespace
