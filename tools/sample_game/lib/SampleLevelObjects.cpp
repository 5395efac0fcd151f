#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "description/models/objects/KXBaseModelObjectPath.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

namespace {

void setPoints(const Model& path, const std::vector<sg::SGPoint>& points)
{
    std::static_pointer_cast<KXBaseModelObjectPath>(path)->points() = points;
}

Model floorUnit(Builder& b, const Model& section, const std::string& name, double x, const Model& asset)
{
    Model floor = b.place(section, "KXModelObjectAssetUnit", name, x, 80);
    Builder::refer(floor, "Asset", asset);
    Builder::set(floor, "Object Type", "kPlatformObjectType");
    Builder::set(floor, "Collision Type", "kCharacterCollision");
    return floor;
}

} // namespace

// Level objects. The muted "Gallery" of World1 gets its placeholders configured ("Lift" lifts
// platforms by 40, the portals reach each other, "Gate" lets two runners pass, "Shop" keeps the
// scores, "Track" loops over two points). The menu's "Portals" button leads to the world "Portals",
// whose start section "Yard" has them all acting on the runner's way: a gate letting one runner
// through, a shuttle platform turned back and forth by two logic triggers, a crate carried back and
// forth along a path, a portal pair sending the runner ahead, and the screen jump "Home" to World1
// (keeping the scores), with a plain section "Yard Run" after it.
void addLevelObjects(Builder& b, SampleParts& parts)
{
    // The gallery's placeholders.
    Model lift = Builder::childNamed(parts.gallery, "Lift");
    Builder::set(lift, "Affect operation", "kAdd");
    Builder::setPointAxes(lift, "Position Modifier", 0, 40, true, false);
    Builder::set(Builder::childNamed(parts.gallery, "Portal In"), "Search Radius", 800.0);
    Builder::set(Builder::childNamed(parts.gallery, "Gate"), "Passed Amount", 2.0);
    Builder::set(Builder::childNamed(parts.gallery, "Shop"), "Function", "kStartKeepScores");
    Model track = Builder::childNamed(parts.gallery, "Track");
    Builder::set(track, "Play Mode", "kPlayModeLoop");
    setPoints(track, {sg::SGPoint(100, 0), sg::SGPoint(200, 50)});

    // Assets of the world "Portals".
    Model shuttleAsset = b.make("KXModelAssetObstacle", "Shuttle");
    Builder::refer(shuttleAsset, "Collision Shape", b.box("Shuttle Shape", 256, 32));
    Builder::animate(shuttleAsset, "Idle Animation", parts.platformImage);
    Model crateAsset = b.make("KXModelAssetObstacle", "Crate");
    Builder::refer(crateAsset, "Collision Shape", b.box("Crate Shape", 30, 30));
    Builder::animate(crateAsset, "Idle Animation", parts.coinImage);

    Model world = b.make("KXModelScreenScene", "Portals");
    Builder::set(world, "Key", "Portals");
    Builder::set(world, "Game Speed Min", 4.0);
    Builder::set(world, "Game Speed Max", 6.0);
    Builder::set(world, "Speed Increase", 0.05);
    // A runner that falls or is left behind the view (carried back by the shuttle, held at the gate)
    // ends the run, as in World1.
    Builder::set(world, "Object Frame State 3", "2");
    Builder::set(world, "Object Frame State 4", "2");

    Model yard = b.make("KXModelLevelSection", "Yard");
    Builder::set(yard, "Init Section", "1");
    Builder::set(yard, "Width", 2600.0);
    Builder::child(world, yard);
    Model hero = b.place(yard, "KXModelObjectAssetCharacter", "Yard Hero", 200, 200, 5);
    Builder::refer(hero, "Asset", parts.runnerAsset);
    for (int i = 0; i < 10; ++i) {
        floorUnit(b, yard, "Yard Floor " + std::to_string(i + 1), 128 + 256 * i, parts.platformAsset);
    }

    // The gate lets the first runner through.
    Model gate = b.place(yard, "KXModelObjectGatekeeper", "Yard Gate", 600, 130);
    Builder::set(gate, "Passed Amount", 1.0);

    // A shuttle platform between two triggers that reverse its x speed and keep its y speed.
    Model shuttle = b.place(yard, "KXModelObjectAssetUnit", "Shuttle", 1100, 330);
    Builder::refer(shuttle, "Asset", shuttleAsset);
    Builder::set(shuttle, "Object Type", "kPlatformObjectType");
    Builder::set(shuttle, "Collision Type", "kCharacterCollision");
    Builder::set(shuttle, "Movement Type", "kMovementLinear");
    Builder::setPoint(shuttle, "Linear Velocity", 8, 0);
    for (const auto& [name, x] : std::vector<std::pair<std::string, double>>{{"Turn Left", 1330}, {"Turn Right", 870}}) {
        Model turn = b.place(yard, "KXModelObjectLogic", name, x, 330);
        Builder::set(turn, "Affected asset", std::to_string(shuttleAsset->id()));
        Builder::set(turn, "Affect operation", "kMultiply");
        Builder::setPointAxes(turn, "Linear Velocity Modifier", -1, 0, false, true);
    }

    // A crate carried back and forth along a track.
    Model crate = b.place(yard, "KXModelObjectAssetUnit", "Crate", 1500, 300);
    Builder::refer(crate, "Asset", crateAsset);
    Builder::set(crate, "Object Type", "kDecorationObjectType");
    Builder::set(crate, "Collision Type", "kNoCollision");
    Builder::set(crate, "Movement Type", "kMovementPhysics");
    Model path = b.place(yard, "KXModelObjectPath", "Yard Track", 1500, 300);
    Builder::set(path, "Play Mode", "kPlayModePingPong");
    Builder::set(path, "Affected Asset", "kAssets");
    Builder::set(path, "Object Asset", std::to_string(crateAsset->id()));
    Builder::set(path, "Search Radius", 120.0);
    Builder::set(path, "Speed", 6.0);
    setPoints(path, {sg::SGPoint(150, 80), sg::SGPoint(300, 0), sg::SGPoint(450, 80)});

    // Portals of group 2: the runner leaves at "Portal A" and goes on from "Portal B".
    Model portalA = b.place(yard, "KXModelObjectTeleport", "Portal A", 1900, 130);
    Builder::set(portalA, "Group ID", 2.0);
    Builder::set(portalA, "Single Use", "0");
    Builder::set(portalA, "Search Radius", 500.0);
    Model portalB = b.place(yard, "KXModelObjectTeleport", "Portal B", 2300, 130);
    Builder::set(portalB, "Group ID", 2.0);
    Builder::set(portalB, "Exit Only", "1");

    // Back to World1, keeping the scores.
    Model home = b.place(yard, "KXModelObjectScreenJump", "Home", 2500, 130);
    Builder::set(home, "Function", "kStartKeepScores");

    Model run = b.make("KXModelLevelSection", "Yard Run");
    Builder::set(run, "Width", 1024.0);
    Builder::child(world, run);
    for (int i = 0; i < 4; ++i) {
        floorUnit(b, run, "Run Floor " + std::to_string(i + 1), 128 + 256 * i, parts.platformAsset);
    }

    // Menu -Portals-> Portals -UI-> HUD; Portals -Home-> World1.
    parts.pushButton(parts.menu, "Portals", 200, 320, parts.greenButton, parts.greenPressed, "");
    Model worldNode = b.make("KXNodeScene", "Portals");
    Builder::child(worldNode, world);
    Builder::port(parts.menuNode, "Portals", worldNode);
    Builder::port(worldNode, "UI", parts.hudNode);
    Builder::port(worldNode, "Home", parts.worldNode);
}

} // namespace kxsample
