#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModel.h"
#include "description/store/KXModelController.h"
#include "tests/support/TempDir.h"
#include "tools/sample_game/lib/SamplePictures.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif
#ifndef KXPLAYER_PATH
#error "KXPLAYER_PATH must name the kxplayer binary"
#endif

namespace {

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";
const std::string kLoose = std::string(KX_GAMES_DIR) + "/sample-loose";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads the whole description step by step, as the loading screen does; returns the last progress.
std::uint64_t loadWhole(bool archive)
{
    KXModelController* store = KXModelController::shared();
    store->clear();
    store->setArchiveMode(archive);
    store->setDataDirectory((archive ? kSample : kLoose) + "/data");
    store->loadStartup(kSample + "/data/data.pkg", KXArchiveSettings::keyText());
    store->clear();
    for (int step = 0; step < 10000; ++step) {
        const bool done = archive ? store->loadNextFromArchive(KXArchiveSettings::keyText()) : store->loadNextFromFiles();
        if (done || store->loadFailed()) {
            break;
        }
    }
    return store->loadingProgress();
}

} // namespace

TEST(SampleGame, LoadsWholeWithEveryRegisteredClassFromArchiveAndLooseFiles)
{
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "loose files");
        KXModelController* store = KXModelController::shared();
        ASSERT_EQ(loadWhole(archive), 100u) << store->lastError();
        EXPECT_FALSE(store->loadFailed()) << store->lastError();

        std::set<std::string> missing;
        for (const std::string& className : store->classNames()) {
            const std::shared_ptr<KXModel> probe = store->createModel(className);
            ASSERT_TRUE(probe) << className;
            bool found = false;
            for (const std::shared_ptr<KXModel>& model : store->getModels(probe->typeId())) {
                found = found || std::string(model->className()) == className;
            }
            if (!found) {
                missing.insert(className);
            }
        }
        EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? "" : *missing.begin());

        // The screens the graph names are there by key.
        for (const char* key : {"KXPScreenStart", "Menu", "HUD", "Pause", "GameOver", "Shop"}) {
            bool found = false;
            for (const auto& screen : store->getModels<KXModelScreen>()) {
                found = found || screen->key() == key;
            }
            EXPECT_TRUE(found) << key;
        }
        bool world = false;
        for (const auto& scene : store->getModels<KXModelScreenScene>()) {
            world = world || scene->key() == "World1";
        }
        EXPECT_TRUE(world);
    }
}

// No world leaves its runner out of view with the run going on: a fall below any world's floor ends
// the run, and so does being left behind the view in every world whose field scrolls by itself
// (an open left edge pulls the field back towards the runner and stops it there, out of view).
TEST(SampleGame, EveryWorldEndsTheRunOfARunnerThatFallsOrIsLeftBehind)
{
    constexpr int kDeadly = 2;
    constexpr std::size_t kBottom = 2;
    constexpr std::size_t kLeft = 3;
    ASSERT_EQ(loadWhole(true), 100u) << KXModelController::shared()->lastError();
    const auto worlds = KXModelController::shared()->getModels<KXModelScreenScene>();
    ASSERT_GE(worlds.size(), 6u);
    for (const auto& world : worlds) {
        SCOPED_TRACE(world->key());
        EXPECT_EQ(world->objectFrameState(kBottom), kDeadly);
        if (world->gameSpeedMax() > 0.0f) {
            EXPECT_EQ(world->objectFrameState(kLeft), kDeadly);
        }
    }
}

// P pauses every run that has a Pause button: each HUD's Pause button has the key.
TEST(SampleGame, EveryPauseButtonAnswersTheKeyP)
{
    ASSERT_EQ(loadWhole(true), 100u) << KXModelController::shared()->lastError();
    std::set<std::string> paused;
    for (const auto& screen : KXModelController::shared()->getModels<KXModelScreen>()) {
        for (const std::shared_ptr<KXModelObject>& object : screen->objects()) {
            const auto button = std::dynamic_pointer_cast<KXModelObjectButton>(object);
            if (button && button->action() == "kPauseButton") {
                EXPECT_EQ(button->keyboardKey(), 'P') << screen->key();
                paused.insert(screen->key());
            }
        }
    }
    EXPECT_EQ(paused, (std::set<std::string>{"HUD", "HUD2", "Gallery HUD"}));
}

TEST(SampleGame, ResourceFilesSitBesideTheArchive)
{
    for (const std::string& game : {kSample, kLoose}) {
        std::size_t images = 0;
        std::size_t sounds = 0;
        std::size_t fonts = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game + "/data")) {
            const std::string name = entry.path().filename().string();
            images += name.rfind("KXModelSprite_ID", 0) == 0 && entry.path().extension() == ".png";
            sounds += name.rfind("KXModelSound_ID", 0) == 0 && entry.path().extension() == ".mp3";
            fonts += name.rfind("KXModelFont_ID", 0) == 0 && entry.path().extension() == ".fnt";
        }
        EXPECT_GT(images, 10u) << game;
        EXPECT_GE(sounds, 5u) << game;
        EXPECT_GE(fonts, 1u) << game;
        for (const char* file : {"/data/fx/flagMap.png", "/data/fx/lightMap.png", "/data/fx/trailMap.png",
                                 "/data/shaders/WaterReflection.fsh"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(game + file)) << game << file;
        }
    }
    // Sounds are MP3 (an ID3 tag or a frame sync at the start).
    for (const auto& entry : std::filesystem::directory_iterator(kSample + "/data/sounds")) {
        const std::string bytes = readFile(entry.path().string());
        ASSERT_GE(bytes.size(), 3u);
        const bool id3 = bytes.compare(0, 3, "ID3") == 0;
        const bool sync = static_cast<unsigned char>(bytes[0]) == 0xFF && (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0;
        EXPECT_TRUE(id3 || sync) << entry.path();
    }
}

TEST(SampleGame, EveryPictureFitsATextureOf4096PixelsASide)
{
    // Many integrated and older GPUs take no larger texture; the player refuses one beyond the GPU's
    // limit, so a larger picture would leave its place black there.
    std::size_t pictures = 0;
    for (const std::string& game : {kSample, kLoose}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game + "/data")) {
            if (entry.path().extension() != ".png") {
                continue;
            }
            ++pictures;
            // The IHDR chunk follows the 8-byte signature: length, type, then width and height.
            const std::string bytes = readFile(entry.path().string());
            ASSERT_GE(bytes.size(), 24u) << entry.path();
            ASSERT_EQ(bytes.compare(12, 4, "IHDR"), 0) << entry.path();
            auto number = [&bytes](std::size_t at) {
                std::uint32_t value = 0;
                for (std::size_t i = 0; i < 4; ++i) {
                    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
                }
                return value;
            };
            EXPECT_LE(number(16), 4096u) << entry.path() << " is " << number(16) << " pixels wide";
            EXPECT_LE(number(20), 4096u) << entry.path() << " is " << number(20) << " pixels tall";
        }
    }
    EXPECT_GT(pictures, 20u);
}

// The soft disc of the light map and the sparks: opaque in its middle, the same on each side, and
// clear on the whole border, whose pixels a light repeats out to its square's corners.
TEST(SampleGame, SoftDiscIsClearOnItsBorderAndSymmetric)
{
    for (int size : {32, 64}) {
        SCOPED_TRACE(size);
        const kxsample::SampleCanvas disc = kxsample::soft(size);
        EXPECT_GT(disc.get(size / 2, size / 2).a, 240);
        for (int i = 0; i < size; ++i) {
            EXPECT_EQ(disc.get(i, 0).a, 0) << i;
            EXPECT_EQ(disc.get(i, size - 1).a, 0) << i;
            EXPECT_EQ(disc.get(0, i).a, 0) << i;
            EXPECT_EQ(disc.get(size - 1, i).a, 0) << i;
            EXPECT_EQ(disc.get(i, size / 2).a, disc.get(size - 1 - i, size / 2).a) << i;
        }
    }
}

TEST(SampleGame, PlayerRunsItsStartUpLoadHeadlessAndExitsCleanly)
{
    kxtest::TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string err = dir.file("err.txt");
    const std::string command = std::string("'") + KXPLAYER_PATH + "' --headless --frames 3 '" + kSample + "' >'" + out +
                                "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(err);
    EXPECT_EQ(readFile(err), "");
    const std::string log = readFile(out);
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("no game data"), std::string::npos) << log;
    for (const char* entry : {"KXModelGeneralSettings.0.attributes.pack", "KXModelFont.0.attributes.pack",
                              "KXModelScreen.0.attributes.pack", "KXModelObjectLabel.0.attributes.pack",
                              "KXModelObjectLoadingBar.0.attributes.pack", "KXModelScreen.0.connections.pack"}) {
        EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
    }
}
