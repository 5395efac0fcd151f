#include <stdexcept>
#include <string>

#include "description/attributes/KXBaseAttributeColor.h"

#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SamplePictures.h"

namespace kxsample {

namespace {

Model unit(Builder& b, const Model& section, const std::string& name, const Model& asset, double x, double y,
           const std::string& objectType)
{
    Model model = b.place(section, "KXModelObjectAssetUnit", name, x, y);
    Builder::refer(model, "Asset", asset);
    Builder::set(model, "Object Type", objectType);
    Builder::set(model, "Movement Type", "kMovementLinear");
    return model;
}

// A spawner component of that action and rate on a unit.
void spawner(Builder& b, const Model& model, const std::string& action, double rate)
{
    Model component = b.make("KXModelComponentSpawner", model->name() + " Spawner");
    Builder::set(component, "Spawn Action", action);
    Builder::set(component, "Spawn Rate", rate);
    Builder::child(model, component);
}

} // namespace

// "World4", the arena, reached from the Menu's "Arena" lock button (free: the first tap opens it and
// goes there, starting at the "Arena Start" section). The hero stands still (game speed 0) on a floor;
// the green runner, when chosen, carries bullets (action 8 on the HUD's "Shoot") and a death with a
// 3 s camera flash and a shake of 6. In the start section:
// - "Target", an orange enemy at x 700 on the floor, which the bullets destroy;
// - "Generator", a permanent spawner at x 1050 sending a purple "Walker" left along the floor every
//   1.5 s (it shows nothing itself); a walker that reaches the hero kills it;
// - "Jump Spawner" at (400, 450), which places a cyan marker there each time the jump action is pressed;
// - "Beacon" at (568, 470), a decoration whose animation carries a magenta unit, sparks above it and,
//   behind it, a pale yellow light 80 points below its centre reaching 160 points each way.
// The arena's HUD ("Arena HUD") shows the start section's name (top left), "Shoot" and "Jump" buttons
// (lower right) and the "Arena Next Lock" (top middle), which its unlocker opens with "kUnlockNext".
void addArena(Builder& b, SampleParts& parts)
{
    Model targetImage = b.picture("Target", block(44, 44, {230, 110, 20, 255}, {120, 50, 0, 255}));
    Model walkerImage = b.picture("Walker", block(44, 44, {150, 40, 200, 255}, {70, 0, 100, 255}));
    Model markerImage = b.picture("Jump Marker", block(32, 32, {0, 230, 230, 255}, {0, 110, 110, 255}));
    Model coreImage = b.picture("Beacon Core", block(40, 40, {255, 0, 255, 255}, {120, 0, 120, 255}));
    Model bulletImage = b.picture("Bullet", block(24, 10, {255, 240, 0, 255}, {200, 120, 0, 255}));

    // The green runner shoots and flashes the camera when it dies.
    Builder::animate(parts.runner2Asset, "Bullet Animation", bulletImage);
    Builder::set(parts.runner2Asset, "Camera Flash", 3.0);
    Builder::set(parts.runner2Asset, "Camera Shake", 6.0);

    Model targetAsset = b.obstacle("Target", targetImage, 44, 44);
    Model walkerAsset = b.obstacle("Walker", walkerImage, 44, 44);
    Model markerAsset = b.obstacle("Jump Marker", markerImage, 32, 32);
    Model coreAsset = b.obstacle("Beacon Core", coreImage, 40, 40);

    // The beacon's animation: a unit, particles and a light.
    Model beaconAnimation = b.make("KXModelAnimation", "Beacon Animation");
    Builder::set(beaconAnimation, "Duration", 1.0);
    Model core = b.make("KXModelObjectAssetUnit", "Beacon Core Piece");
    Builder::refer(core, "Asset", coreAsset);
    Builder::set(core, "Object Type", "kDecorationObjectType");
    Builder::set(core, "Movement Type", "kMovementLinear");
    Builder::child(beaconAnimation, core);
    Model sparks = b.make("KXModelObjectParticles", "Beacon Sparks");
    Builder::setPoint(sparks, "Position", 0, 40);
    Model emitter = b.make("KXModelObjectParticlesEmitter", "Beacon Emitter");
    Builder::refer(emitter, "Texture", parts.particleImage);
    Builder::set(emitter, "Total Particles", 60.0);
    Builder::set(emitter, "Emission Rate", 30.0);
    Builder::set(emitter, "Life", 1.0);
    Builder::set(emitter, "Start Size", 16.0);
    Builder::set(emitter, "End Size", 8.0);
    Builder::child(sparks, emitter);
    Builder::child(beaconAnimation, sparks);
    Model light = b.make("KXModelObjectLight", "Beacon Light");
    Builder::set(light, "Radius", 8.0);
    Builder::set(light, "Cast Shadow", "0");
    Builder::setPoint(light, "Position", 0, -80);
    // Behind the core: the glow frames the unit instead of tinting it.
    Builder::set(light, "Z Depth", "-1");
    auto* colour = dynamic_cast<KXBaseAttributeColor*>(Builder::attributeOf(light, "Color"));
    if (colour == nullptr) {
        throw std::runtime_error("sample game: the light's \"Color\" is no colour");
    }
    colour->setValue(sg::sgColor4F{255.0f, 255.0f, 120.0f, 255.0f}, true);
    Builder::child(beaconAnimation, light);
    Model beaconAsset = b.make("KXModelAssetObstacle", "Beacon");
    Builder::refer(beaconAsset, "Collision Shape", b.box("Beacon Shape", 40, 40));
    Builder::refer(beaconAsset, "Idle Animation", beaconAnimation);

    Model world = b.make("KXModelScreenScene", "World4");
    Builder::set(world, "Key", "World4");
    Builder::set(world, "Game Speed Min", 0.0);
    Builder::set(world, "Game Speed Max", 0.0);
    Builder::set(world, "Speed Increase", 0.0);
    // The field does not scroll, so nothing leaves the runner behind; a fall ends the run.
    Builder::set(world, "Object Frame State 3", "2");
    b.place(world, "KXModelObjectBackground", "Arena Sky", kWidth / 2.0, kHeight / 2.0, -10);
    Builder::refer(world->children().back(), "Image", parts.skyImage);

    Model start = b.make("KXModelLevelSection", "Arena Start");
    Builder::set(start, "Init Section", "1");
    Builder::set(start, "Width", 1136.0);
    Builder::child(world, start);
    Model hero = b.place(start, "KXModelObjectAssetCharacter", "Arena Hero", 200, 200, 5);
    Builder::refer(hero, "Asset", parts.runnerAsset);
    for (int i = 0; i < 5; ++i) {
        Model floor = unit(b, start, "Arena Floor " + std::to_string(i + 1), parts.platformAsset, 128 + 256 * i, 80,
                           "kPlatformObjectType");
        Builder::set(floor, "Collision Type", "kCharacterCollision");
    }
    Model target = unit(b, start, "Target", targetAsset, 700, 118, "kEnemyObjectType");
    Builder::set(target, "Collision Type", "kCharacterCollision");
    Builder::set(target, "Destroy Type", "kDestroyCollision");
    Model generator = unit(b, start, "Generator", walkerAsset, 1050, 118, "kEnemyObjectType");
    Builder::set(generator, "Collision Type", "kCharacterCollision");
    Builder::set(generator, "Destroy Type", "kDestroyCollision");
    Builder::setPoint(generator, "Linear Velocity", -10, 0);
    spawner(b, generator, "kPermanentSpawning", 1.5);
    Model jumpSpawner = unit(b, start, "Jump Spawner", markerAsset, 400, 450, "kDecorationObjectType");
    spawner(b, jumpSpawner, "kJumpingSpawning", 0.1);
    unit(b, start, "Beacon", beaconAsset, 568, 470, "kDecorationObjectType");

    // The section after the start one, whose lock the HUD's unlocker opens; nothing in it.
    Model next = b.make("KXModelLevelSection", "Arena Next");
    Builder::set(next, "Width", 1136.0);
    Builder::child(world, next);
    for (int i = 0; i < 5; ++i) {
        Model floor = unit(b, next, "Arena Next Floor " + std::to_string(i + 1), parts.platformAsset, 128 + 256 * i, 80,
                           "kPlatformObjectType");
        Builder::set(floor, "Collision Type", "kCharacterCollision");
    }

    Model hud = b.make("KXModelScreen", "Arena HUD");
    Builder::set(hud, "Key", "Arena HUD");
    parts.label(hud, "Arena Section", 160, 600, "kStartSceneName", "0");
    parts.pushButton(hud, "Shoot", kWidth - 140.0, 80, parts.greenButton, parts.greenPressed, "kCharacterShootButton");
    // Right above Shoot, within the bottom edge band, so both keep to the window's bottom in a tall window.
    parts.pushButton(hud, "Jump", kWidth - 140.0, 180, parts.greenButton, parts.greenPressed, "kCharacterJumpButton");
    Model nextLock = b.place(hud, "KXModelObjectLockButton", "Arena Next Lock", kWidth / 2.0, 590, 30);
    Builder::refer(nextLock, "Image", parts.greenButton);
    Builder::refer(nextLock, "Locked Image", parts.bluePressed);
    Builder::set(nextLock, "Destination", "kSceneDestination");
    Builder::set(nextLock, "Scene", std::to_string(next->id()));
    Model unlocker = b.place(hud, "KXModelObjectUnlocker", "Arena Unlocker", 0, 0);
    Builder::set(unlocker, "Unlock Type", "kButtonUnlock");
    Builder::set(unlocker, "Object", "kUnlockNext");
    // A walker's kill leads to the game-over screen.
    addGameOverObserver(b, hud);

    // Menu "Arena": a free lock that opens on the first tap and leads to the arena's start section.
    // A violet plate, open or not yet visited: a green of its own would pass for the keyboard's
    // highlight beside Play and Shop.
    Model lock = b.place(parts.menu, "KXModelObjectLockButton", "Arena", 200, 220, 30);
    const Model plate = b.picture("Button Arena", button({120, 80, 180, 255}));
    Builder::refer(lock, "Image", plate);
    Builder::refer(lock, "Locked Image", plate);
    Builder::refer(lock, "Click Sound", parts.clickSound);
    Builder::set(lock, "Unlock", "kInGameCurrency");
    Builder::set(lock, "Price", 0.0);
    Builder::set(lock, "Destination", "kSceneDestination");
    Builder::set(lock, "Scene", std::to_string(start->id()));
    Builder::set(lock, "Auto Follow", "1");
    Builder::set(parts.label(parts.menu, "Arena Text", 200, 220, "kCustomVector", "ARENA"), "Z Depth", "31");

    Model worldNode = b.make("KXNodeScene", "World4");
    Builder::child(worldNode, world);
    Model hudNode = b.make("KXNodeUI", "Arena HUD");
    Builder::child(hudNode, hud);
    Builder::port(parts.menuNode, "Arena", worldNode);
    Builder::port(worldNode, "UI", hudNode);
    Builder::port(hudNode, "End", parts.overNode);
}

} // namespace kxsample
