// The shell's own start-up (the one kxplayer runs) installs every connection of the runtime
// connections' table as the product's own, with nothing installed by the test; player/README.md
// shows that same table; and a small game written here plays through those connections: its game
// scene spawns, takes its character into the input controller, builds an animation's pieces and
// hands its start section to an unlocker.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/FrameLoop.h"
#include "app/KXPAppDelegate.h"
#include "app/Shell.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGArray.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectAssetLight.h"
#include "player/objects/KXPObjectAssetUnit.h"
#include "player/progress/KXLockStates.h"
#include "player/screens/KXPRuntimeConnections.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"
#include "tools/sample_game/lib/SamplePictures.h"

#ifndef KX_PLAYER_README
#error "KX_PLAYER_README must name player/README.md"
#endif

namespace {

using kxsample::Builder;
using kxsample::Model;

// The lock button takes this name in writeGame and the test asks KXLockStates for the same name,
// so both sides must keep using this one constant.
constexpr const char* kStartLock = "Start Lock";

// The game: its loading screen leads straight to "World1", whose start section holds the hero on a
// floor, a spawner of copies that stay where they appear, and a beacon whose animation carries a unit
// and a light; its interface "HUD" leads to "Pause", which holds a lock button to the start section
// and an unlocker of "kUnlockCurrent".
void writeGame(const std::string& dataFolder)
{
    KXModelController::shared()->clear();
    // The archive is later filled from this record, so models left by an earlier game would end up
    // in this one if it were not emptied first.
    kxsample::built() = kxsample::Built();
    Builder b;
    Model settings = b.make("KXModelGeneralSettings", "");
    Builder::set(settings, "Orientation", "1");
    Builder::setSize(settings, "Design Size", kxsample::kWidth, kxsample::kHeight);
    Builder::set(settings, "User ID", "startup-connections");

    // One size drives both the collision box and the picture, so the two stay equal. The picture's
    // sides are cut to int, which loses nothing for the whole sizes used here (64, 32 and 40).
    auto obstacle = [&b](const std::string& name, double size) {
        Model asset = b.make("KXModelAssetObstacle", name);
        Builder::refer(asset, "Collision Shape", b.box(name + " Shape", size, size));
        Builder::animate(asset, "Idle Animation",
                         b.picture(name, kxsample::block(static_cast<int>(size), static_cast<int>(size),
                                                         {200, 60, 60, 255}, {90, 20, 20, 255})));
        return asset;
    };
    // A null parent makes a loose model and leaves x and y unused; the caller then attaches it
    // itself, as is done for "Core Piece" below. With a parent, the model is placed in it at x, y.
    auto unit = [&b](const Model& parent, const std::string& name, const Model& asset, double x, double y,
                     const std::string& objectType) {
        Model model = parent ? b.place(parent, "KXModelObjectAssetUnit", name, x, y)
                             : b.make("KXModelObjectAssetUnit", name);
        Builder::refer(model, "Asset", asset);
        Builder::set(model, "Object Type", objectType);
        Builder::set(model, "Movement Type", "kMovementLinear");
        return model;
    };

    Model runner = b.make("KXModelAssetCharacter", "Runner");
    Builder::refer(runner, "Collision Shape", b.box("Runner Shape", 40, 54));
    Builder::animate(runner, "Default Animation",
                     b.picture("Runner", kxsample::block(40, 54, {40, 90, 220, 255}, {10, 30, 90, 255})));
    Model floorAsset = obstacle("Floor", 64);
    Model walkerAsset = obstacle("Walker", 32);
    Model coreAsset = obstacle("Core", 40);

    // The animation gets two children of different kinds, a unit and a light, because the test
    // looks for both among the built pieces. Dropping either one makes that check fail.
    Model beaconAnimation = b.make("KXModelAnimation", "Beacon Animation");
    Builder::set(beaconAnimation, "Duration", 1.0);
    Builder::child(beaconAnimation, unit(nullptr, "Core Piece", coreAsset, 0, 0, "kDecorationObjectType"));
    Model light = b.make("KXModelObjectLight", "Beacon Light");
    Builder::set(light, "Radius", 8.0);
    Builder::set(light, "Cast Shadow", "0");
    Builder::child(beaconAnimation, light);
    Model beaconAsset = b.make("KXModelAssetObstacle", "Beacon");
    Builder::refer(beaconAsset, "Collision Shape", b.box("Beacon Shape", 40, 40));
    // The other obstacles get a plain picture through Builder::animate; this one refers to the
    // animation built by hand above, since only that one carries pieces.
    Builder::refer(beaconAsset, "Idle Animation", beaconAnimation);

    Model world = b.make("KXModelScreenScene", "World1");
    Builder::set(world, "Key", "World1");
    // Minimum, maximum and increase are all zero, so the description asks for no game speed at any
    // time of the run.
    Builder::set(world, "Game Speed Min", 0.0);
    Builder::set(world, "Game Speed Max", 0.0);
    Builder::set(world, "Speed Increase", 0.0);
    Model start = b.make("KXModelLevelSection", "Start");
    Builder::set(start, "Init Section", "1");
    Builder::set(start, "Width", 1136.0);
    Builder::child(world, start);
    Model hero = b.place(start, "KXModelObjectAssetCharacter", "Hero", 200, 200, 5);
    Builder::refer(hero, "Asset", runner);
    // Pieces 64 wide at a step of 64 leave no gap: x runs from 32 for i = 0 to 544 for i = 8, a
    // stretch of 576 that includes the hero's x of 200.
    for (int i = 0; i < 9; ++i) {
        Model floor = unit(start, "Floor " + std::to_string(i + 1), floorAsset, 32 + 64 * i, 80, "kPlatformObjectType");
        Builder::set(floor, "Collision Type", "kCharacterCollision");
    }
    Model generator = unit(start, "Generator", walkerAsset, 900, 400, "kDecorationObjectType");
    Model spawner = b.make("KXModelComponentSpawner", "Generator Spawner");
    Builder::set(spawner, "Spawn Action", "kPermanentSpawning");
    // The rate has to give at least two copies within the frames the test plays; a change here or
    // to the frame limit must keep that true.
    Builder::set(spawner, "Spawn Rate", 0.5);
    Builder::child(generator, spawner);
    unit(start, "Beacon", beaconAsset, 568, 470, "kDecorationObjectType");

    Model startScreen = b.make("KXModelScreen", "Start");
    Builder::set(startScreen, "Key", "KXPScreenStart");
    b.place(startScreen, "KXModelObjectLoadingBar", "Loading Bar", kxsample::kWidth / 2.0, 200, 10);
    Model hud = b.make("KXModelScreen", "HUD");
    Builder::set(hud, "Key", "HUD");
    Model pause = b.make("KXModelScreen", "Pause");
    Builder::set(pause, "Key", "Pause");
    Model lock = b.place(pause, "KXModelObjectLockButton", kStartLock, 568, 590, 30);
    Builder::refer(lock, "Image", b.picture("Lock", kxsample::block(64, 64, {60, 170, 80, 255}, {20, 80, 30, 255})));
    Builder::set(lock, "Destination", "kSceneDestination");
    // The section's id is stored as text, so the section has to be made before the button. This id
    // is what ties the lock to the section the game starts in.
    Builder::set(lock, "Scene", std::to_string(start->id()));
    Model unlocker = b.place(pause, "KXModelObjectUnlocker", "Unlocker", 0, 0);
    Builder::set(unlocker, "Unlock Type", "kButtonUnlock");
    // No lock is named here. The target follows from the current section, which is why the test
    // checks that startSectionId() is above zero before it pauses the game.
    Builder::set(unlocker, "Object", "kUnlockCurrent");

    Model startNode = b.make("KXNodeUIStart", "Start");
    Builder::child(startNode, startScreen);
    Model worldNode = b.make("KXNodeScene", "World1");
    Builder::child(worldNode, world);
    Model hudNode = b.make("KXNodeUI", "HUD");
    Builder::child(hudNode, hud);
    // The ports form the route the test follows: the start node's "Load" leads to the world, the
    // world's "UI" to the HUD, and the HUD's "Pause" to the pause screen that pauseGame must
    // reach.
    Builder::port(startNode, "Load", worldNode);
    Model pauseNode = b.make("KXNodeUI", "Pause");
    Builder::child(pauseNode, pause);
    Builder::port(worldNode, "UI", hudNode);
    Builder::port(hudNode, "Pause", pauseNode);

    kxtools::ArchiveWriter writer;
    // Every model and link has to be in place by now, because the archive is written from the
    // record as it stands.
    writer.addModels(kxsample::built().models);
    std::filesystem::create_directories(dataFolder);
    writer.writeArchive(dataFolder + "/data.pkg");
    kxsample::SampleGame::writeResources(dataFolder);
    // From here on the game exists only on disk, so the models the shell works with must come from
    // its own load and not from what was built above.
    KXModelController::shared()->clear();
    KXModelGeneralSettings::resetShared();
}

// The table of player/README.md's section on connections: from its header to the first blank line.
std::string readmeTable()
{
    // A file that cannot be opened gives an empty text; the search below then finds nothing and
    // the result is an empty string.
    std::ifstream file(KX_PLAYER_README, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("| connection | what reads it | who installs it in the product |");
    if (begin == std::string::npos) {
        return std::string();
    }
    const std::size_t end = text.find("\n\n", begin);
    // The length keeps the line break that ends the last row and drops the blank line. With begin
    // at 100 and end at 340 it is 241, so the last character taken is the first of the two breaks.
    // Without a blank line the rest of the file is taken.
    return text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

// Every node below the node, depth first.
void collect(sg::SGNode* node, std::vector<sg::SGNode*>& nodes)
{
    // A null node or one without a child array adds nothing, as the loop condition tests for it.
    // The start node itself is not added, and a child comes before its own descendants.
    sg::SGArray* children = node != nullptr ? node->getChildren() : nullptr;
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* child = static_cast<sg::SGNode*>(children->objectAtIndex(i));
        nodes.push_back(child);
        collect(child, nodes);
    }
}

TEST(StartupConnections, TheShellsStartUpInstallsTheProductsOwnConnectionsAndAGamePlaysThroughThem)
{
    // The last argument 0 keeps a driver already chosen in the environment. The two folders below
    // use 1 instead, so settings and saved data are looked up in the temporary folder even when
    // the user has set their own.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    kxtest::TempDir game;
    setenv("XDG_CONFIG_HOME", game.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", game.file("share").c_str(), 1);
    writeGame(game.file("data"));
    sg::SGFileUtilsPosix::setResourceRoot(game.path());
    // File lookups made under an earlier resource root are dropped, so the shell's start-up
    // resolves its files in this game's folder.
    sg::SGFileUtils::releaseShared();

    // The shell is not handed this object, so it has to exist before start(). Being declared
    // first, it also outlives the shell.
    KXPAppDelegate application;
    kx::Shell shell(true);
    ASSERT_TRUE(shell.start()) << shell.startError();

    // Before any game scene exists: every row is the product's own.
    for (const KXPRuntimeConnections::Connection& connection : KXPRuntimeConnections::connections()) {
        EXPECT_TRUE(connection.installed()) << connection.name << " after the start-up: " << connection.problem;
    }
    // The unqualified call reads the document and the qualified one renders the runtime table.
    // They are compared exactly, so a changed row needs the same edit in the document.
    EXPECT_EQ(readmeTable(), KXPRuntimeConnections::readmeTable())
        << "player/README.md's table of connections differs from KXPRuntimeConnections::table()";

    // The loading screen loads the game and opens the world; a few seconds of play.
    kx::FrameLoop loop(shell);
    // Play is bounded by frames and runs unpaced on a fixed clock, so its length does not hang on
    // the machine's speed. The 240 frames must cover the loading, the opening of the world and two
    // spawns.
    loop.setFrameLimit(240);
    loop.setPaced(false);
    loop.setFixedClock(true);
    ASSERT_EQ(loop.run(), 0) << loop.error();

    KXPScreenScene* scene = KXPScreensController::shared()->currentSceneLayer();
    ASSERT_NE(scene, nullptr) << "the loaded game did not open its world";
    std::vector<sg::SGNode*> nodes;
    collect(scene, nodes);
    int spawnedCopies = 0;
    bool unitPiece = false;
    bool lightPiece = false;
    for (sg::SGNode* node : nodes) {
        if (auto* asset = dynamic_cast<KXPObjectAsset*>(node)) {
            // The type is tested as a set of bits, so a copy counts whatever other bits it
            // carries.
            spawnedCopies += (asset->getType() & KXPObjectTypeSpawnedCopy) != 0 ? 1 : 0;
        }
        if (auto* animation = dynamic_cast<KXPAnimationObject*>(node)) {
            // Looking only inside an animation's own pieces keeps the floor and other units of the
            // scene from passing as a unit piece. Once a flag is true, later animations cannot
            // clear it.
            for (const auto& piece : animation->nodes()) {
                unitPiece = unitPiece || dynamic_cast<KXPObjectAssetUnit*>(piece.second) != nullptr;
                lightPiece = lightPiece || dynamic_cast<KXPObjectAssetLight*>(piece.second) != nullptr;
            }
        }
    }
    EXPECT_GE(spawnedCopies, 2) << "the spawner placed no copies in the game scene";
    EXPECT_TRUE(unitPiece && lightPiece) << "the beacon's animation did not build its unit and light pieces";
    KXPInputController* controller = KXPInputController::current();
    ASSERT_NE(controller, nullptr);
    const std::vector<KXPObjectAssetCharacter*> characters = controller->characterList();
    // This has to stop the test on failure, because the next line indexes the first character.
    ASSERT_EQ(characters.size(), 1u) << "the hero did not join the input controller";
    EXPECT_EQ(KXPScreenScene::sceneAbove(characters[0]), scene);
    // The game paused as its pause key does: the pause screen's unlocker opens the start section's lock.
    EXPECT_GT(KXPScreensController::shared()->startSectionId(), 0);
    // True means still locked. Checking it before the pause shows that the later false comes from
    // the pause and not from a lock that was open all along.
    EXPECT_TRUE(KXLockStates::state(kStartLock));
    // No frame runs between this call and the checks, so the interface change and the unlocking
    // must both happen within it.
    scene->pauseGame(nullptr);
    EXPECT_EQ(KXPScreensController::shared()->currentInterfaceName(), "Pause");
    EXPECT_FALSE(KXLockStates::state(kStartLock)) << "the unlocker did not reach the start section's lock";

    // After play the rows are still the product's own (the scene and the controller re-install theirs).
    for (const KXPRuntimeConnections::Connection& connection : KXPRuntimeConnections::connections()) {
        EXPECT_TRUE(connection.installed()) << connection.name << " after play: " << connection.problem;
    }
}

} // namespace
