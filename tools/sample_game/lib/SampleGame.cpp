#include "tools/sample_game/lib/SampleGame.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleParts.h"
#include "tools/sample_game/lib/SamplePictures.h"

namespace kxsample {

namespace {

const char* const kReflectionShader =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec4 v_fragmentColor;\nvarying vec2 v_texCoord;\n"
    "uniform sampler2D SG_Texture0;\nuniform vec4 u_shadeColor;\n"
    "void main() {\n"
    "    vec4 colour = texture2D(SG_Texture0, vec2(v_texCoord.x, 1.0 - v_texCoord.y));\n"
    "    gl_FragColor = colour * v_fragmentColor * u_shadeColor;\n"
    "}\n";

// The player finds pictures as sprite frames of the atlases, which it loads at the end of loading:
// every picture of the game (from the model at index `first` of those built on) also becomes a
// one-frame atlas whose frame "KXModelSprite_ID<id>" is the same picture.
void addPictureAtlases(Builder& b, std::size_t first)
{
    std::vector<Model> sprites;
    for (std::size_t i = first; i < built().models.size(); ++i) {
        const Model& model = built().models[i];
        if (model->typeId() == KXModelSprite::staticType()) {
            sprites.push_back(model);
        }
    }
    for (const Model& model : sprites) {
        const auto sprite = std::static_pointer_cast<KXModelSprite>(model);
        const std::string imagePath = "/images/" + sprite->frameName() + ".png";
        std::function<void(const std::string&)> writeImage;
        for (const Resource& resource : built().resources) {
            if (resource.path == imagePath) {
                writeImage = resource.write;
            }
        }
        if (!writeImage) {
            continue;
        }
        const Model atlas = b.make("KXModelAtlas", "Atlas " + sprite->name());
        const std::string stem = "/atlases/atlas_ID" + std::to_string(atlas->id());
        const std::string textureName = std::filesystem::path(stem).filename().string() + ".png";
        const int w = static_cast<int>(std::lround(sprite->size().width));
        const int h = static_cast<int>(std::lround(sprite->size().height));
        const std::string frame = sprite->frameName();
        Builder::resource(stem + ".png", writeImage);
        Builder::resource(stem + ".plist", [frame, w, h, textureName](const std::string& path) {
            writeText(path, atlasPlist(frame, w, h, textureName));
        });
    }
}

// A signal lamp hanging in the sky: a grey housing with a round lens of that colour.
SampleCanvas signalLamp(SampleCanvas::Colour lens)
{
    SampleCanvas canvas = block(36, 56, {75, 75, 90, 255}, {230, 230, 235, 255});
    canvas.fillCircle(18, 30, 12, lens);
    return canvas;
}

// World1's signal lamps, one high in the sky of each section, answer the HUD's two buttons: while
// "Boost" is held they hop again and again, their lens lit yellow; "Switch" turns them from green
// (on) to red (off) and back. They touch nothing, so the runner's run stays the same.
void addSignalLamps(Builder& b, const std::vector<std::pair<Model, double>>& sections)
{
    Model green = b.picture("Signal Lamp", signalLamp({60, 230, 90, 255}));
    Model red = b.picture("Signal Lamp Off", signalLamp({235, 50, 40, 255}));
    Model lit = b.picture("Signal Lamp Lit", signalLamp({255, 230, 60, 255}));
    Model lamp = b.obstacle("Signal Lamp", green, 36, 56);

    // A hop of about 80 points and back in three quarters of a second, the next one as soon as it
    // lands while the button is held.
    Model hop = b.isoHop("Signal Lamp Hop", "kButton-Boost-0");
    Builder::set(hop, "Continuous Jump", "1");
    Builder::animate(hop, "Animation", lit);
    Builder::child(lamp, hop);

    // The switch sends a release when it is turned on and a press when it is turned off: with the
    // inverted mode the red look shows from turning off to turning on again. It moves nothing.
    Model off = b.make("KXModelComponentMove", "Signal Lamp Off");
    Builder::set(off, "Event", "kSwitch-Switch-1");
    Builder::setPointAxes(off, "Linear Velocity", 0, 0, true, true);
    Builder::animate(off, "Animation", red);
    Builder::child(lamp, off);

    for (const auto& [section, x] : sections) {
        Model unit = b.place(section, "KXModelObjectAssetUnit", section->name() + " Signal Lamp", x, 470);
        Builder::refer(unit, "Asset", lamp);
        b.set(unit, "Object Type", "kDecorationObjectType");
        b.set(unit, "Collision Type", "kNoCollision");
    }
}

// A game-over or pause screen keeps its title, figures and buttons together at the middle of the window:
// nothing on it keeps to the window's edges, which in a tall window would send a title at the top
// of the design to the window's top and buttons at its bottom to the window's bottom. A dim panel
// behind them sets them off from the world.
void holdTogether(Builder& b, const Model& screen, double centreY, int height)
{
    for (const Model& child : screen->children()) {
        if (child->attribute("Stick To Edge") != nullptr) {
            Builder::set(child, "Stick To Edge", "0");
        }
    }
    const Model panelImage = b.picture(screen->name() + " Panel", block(560, height, {10, 20, 40, 150}, {255, 255, 255, 90}));
    Model panel = b.place(screen, "KXModelObjectImage", screen->name() + " Panel", kWidth / 2.0, centreY, 5);
    Builder::refer(panel, "Image", panelImage);
    Builder::set(panel, "Stick To Edge", "0");
}

} // namespace

std::vector<std::shared_ptr<KXModel>> SampleGame::build()
{
    KXModelController* store = KXModelController::shared();
    store->clear();
    built() = Built();
    Builder b;
    using Kind = SampleSounds::Kind;

    // Settings: landscape at 1136 x 640; a window of another shape keeps the whole design in view.
    Model settings = b.make("KXModelGeneralSettings", "");
    b.set(settings, "Orientation", "1");
    b.set(settings, "Screen Adjustment", "3");
    b.setSize(settings, "Design Size", kWidth, kHeight);
    b.set(settings, "Application Name", "Sample Runner");
    b.set(settings, "User ID", "kxplayer-sample");
    b.set(settings, "Object Frame", "{{0, 0}, {1, 1}}");

    // Resources.
    Model font = b.font("Font", kFontPixels);
    Model clickSound = b.sound("Click", Kind::Blip);
    Model jumpSound = b.sound("Jump", Kind::Jump);
    Model coinSound = b.sound("Coin", Kind::Coin);
    Model hitSound = b.sound("Hit", Kind::Hit);
    Model music = b.sound("Music", Kind::Music);

    Model runnerFrames = b.frames("Runner", {runner({40, 90, 220, 255}, 0), runner({40, 90, 220, 255}, 1)}, 0.3);
    Model runner2Frames = b.frames("Runner Green", {runner({40, 170, 80, 255}, 0), runner({40, 170, 80, 255}, 1)}, 0.3);
    Model platformImage = b.picture("Platform", block(256, 32, {130, 90, 50, 255}, {80, 50, 20, 255}));
    Model enemyImage = b.picture("Enemy", enemy());
    Model coinImage = b.picture("Coin", coin());
    Model skyImage = b.picture("Sky", sky());
    // A background strip lays its tiles end to end by their pictures' source size, as the editor
    // writes it for every sprite: without it the sky is one picture, black beside it in a wider view.
    Builder::setSize(skyImage->children().front(), "SourceSize", kWidth, 3 * kHeight);
    Model barImage = b.picture("Loading Bar", block(400, 24, {250, 250, 250, 255}, {120, 120, 120, 255}));
    Model logoImage = b.picture("Logo", block(320, 96, {255, 200, 60, 255}, {120, 60, 0, 255}));
    Model greenButton = b.picture("Button Green", button({60, 170, 80, 255}));
    Model greenPressed = b.picture("Button Green Pressed", button({30, 110, 50, 255}));
    Model blueButton = b.picture("Button Blue", button({60, 110, 200, 255}));
    Model bluePressed = b.picture("Button Blue Pressed", button({30, 60, 140, 255}));
    Model smallButton = b.picture("Button Small", block(72, 72, {240, 240, 240, 200}, {60, 60, 60, 255}));
    Model particleImage = b.picture("Spark", soft(32));
    Model shadowImage = b.picture("Shadow", block(64, 16, {0, 0, 0, 120}, {0, 0, 0, 120}));

    Model atlas = b.make("KXModelAtlas", "Atlas");
    {
        const std::string stem = "/atlases/atlas_ID" + std::to_string(atlas->id());
        const SampleCanvas star = block(16, 16, {255, 255, 255, 255}, {255, 220, 0, 255});
        Builder::resource(stem + ".png", [star](const std::string& path) { star.writePng(path); });
        const std::string textureName = std::filesystem::path(stem).filename().string() + ".png";
        Builder::resource(stem + ".plist", [textureName](const std::string& path) {
            writeText(path, atlasPlist("sample_star.png", 16, 16, textureName));
        });
    }
    Model animation = b.make("KXModelAnimation", "Coin Spin");
    b.set(animation, "Speed", 1.0);
    Builder::child(animation, coinImage);

    // Effect files under the data folder.
    Builder::resource("/fx/flagMap.png", [](const std::string& path) { block(64, 64, {220, 40, 40, 255}, {255, 255, 255, 255}).writePng(path); });
    Builder::resource("/fx/lightMap.png", [](const std::string& path) { soft(64).writePng(path); });
    Builder::resource("/fx/trailMap.png", [](const std::string& path) { block(32, 8, {255, 255, 255, 255}, {200, 200, 255, 255}).writePng(path); });
    Builder::resource("/shaders/WaterReflection.fsh", [](const std::string& path) { writeText(path, kReflectionShader); });

    // Assets.
    Model runnerAsset = b.make("KXModelAssetCharacter", "Runner");
    Builder::refer(runnerAsset, "Collision Shape", b.box("Runner Shape", 40, 54));
    Builder::animate(runnerAsset, "Default Animation", runnerFrames);
    Builder::refer(runnerAsset, "Jump Sound", jumpSound);
    Builder::refer(runnerAsset, "Defeated Sound", hitSound);
    b.set(runnerAsset, "Purchase Method", "kFree");
    // One second of countdown between the runner's fall and the end of the game.
    b.set(runnerAsset, "Game Over Delay", 1.0);
    Model gameplay = b.make("KXModelComponentCharacterGameplaySettings", "Runner Gameplay");
    // The first update of a jump doubles the force (set, then pushed by as much): 20 m/s for the
    // quarter second of a held jump, about 180 points up, enough for the ledges of "Jumps".
    b.setPoint(gameplay, "Jump Force", 0, 10);
    b.set(gameplay, "Jump Counter", 1.0);
    // The runner stands where it lands (the component's default bounce would throw it up again).
    b.setPoint(gameplay, "Bounce Force", 0, 0);
    Builder::child(runnerAsset, gameplay);
    Model health = b.make("KXModelComponentHealth", "Runner Health");
    b.set(health, "Lives", 1.0);
    Builder::child(runnerAsset, health);

    Model runner2Asset = b.make("KXModelAssetCharacter", "Runner Green");
    Builder::refer(runner2Asset, "Collision Shape", b.box("Runner Green Shape", 40, 54));
    Builder::animate(runner2Asset, "Default Animation", runner2Frames);
    b.set(runner2Asset, "Purchase Method", "kInGameCurrency");
    b.set(runner2Asset, "Price", 10.0);
    Model icon = b.make("KXModelComponentCharacterIcon", "Runner Green Icon");
    Builder::refer(icon, "Regular Icon", runner2Frames);
    Builder::child(runner2Asset, icon);

    Model platformAsset = b.make("KXModelAssetObstacle", "Platform");
    Builder::refer(platformAsset, "Collision Shape", b.box("Platform Shape", 256, 32));
    Builder::animate(platformAsset, "Idle Animation", platformImage);

    Model enemyAsset = b.make("KXModelAssetObstacle", "Enemy");
    Builder::refer(enemyAsset, "Collision Shape", b.box("Enemy Shape", 44, 44));
    Builder::animate(enemyAsset, "Idle Animation", enemyImage);
    Builder::refer(enemyAsset, "Death Sound", hitSound);
    Model damage = b.make("KXModelComponentDamage", "Enemy Damage");
    Builder::child(enemyAsset, damage);

    Model coinAsset = b.make("KXModelAssetPowerup", "Coin");
    Builder::refer(coinAsset, "Collision Shape", b.box("Coin Shape", 30, 30));
    Builder::animate(coinAsset, "Idle Animation", coinImage);
    Builder::refer(coinAsset, "Start Sound", coinSound);
    b.set(coinAsset, "Powerup Type", "kPowerupCoin");
    b.set(coinAsset, "Reward Coins", 1.0);
    b.set(coinAsset, "Appearance Chance", 100.0);

    Model magnetAsset = b.make("KXModelAssetPowerup", "Magnet");
    Builder::refer(magnetAsset, "Collision Shape", b.box("Magnet Shape", 30, 30));
    Builder::animate(magnetAsset, "Idle Animation", particleImage);
    b.set(magnetAsset, "Powerup Type", "kPowerupMagnet");
    b.set(magnetAsset, "Duration", 5.0);
    b.set(magnetAsset, "Appearance Chance", 50.0);

    // The world and its level sections.
    Model world = b.make("KXModelScreenScene", "World1");
    b.set(world, "Key", "World1");
    b.set(world, "Game Speed Min", 4.0);
    b.set(world, "Game Speed Max", 8.0);
    b.set(world, "Speed Increase", 0.05);
    // Deadly bottom and left edges: a runner that falls below the floor or is left behind the view
    // (stalled against a ledge while the field scrolls on) ends the run; an open left edge would
    // pull the field back towards it and stop the world with the runner out of view.
    b.set(world, "Object Frame State 3", "2");
    b.set(world, "Object Frame State 4", "2");
    Builder::refer(world, "Music", music);
    // A background strip centres its pictures on its position: the sky's gradient fills the design
    // area, its plain top and bottom the spare room above and below it in a taller view, and its
    // tiles the spare room beside it in a wider one.
    b.place(world, "KXModelObjectBackground", "Sky", kWidth / 2.0, kHeight / 2.0, -10);
    Builder::refer(world->children().back(), "Image", skyImage);

    // Units carry their collision and destroy types themselves: the "Object Type" preset fills them
    // only when the type is edited, not when it is set silently here.
    Model start = b.make("KXModelLevelSection", "Start");
    b.set(start, "Init Section", "1");
    b.set(start, "Width", 1136.0);
    Builder::child(world, start);
    Model hero = b.place(start, "KXModelObjectAssetCharacter", "Hero", 200, 200, 5);
    Builder::refer(hero, "Asset", runnerAsset);
    for (int i = 0; i < 5; ++i) {
        Model floor = b.place(start, "KXModelObjectAssetUnit", "Floor " + std::to_string(i + 1), 128 + 256 * i, 80);
        Builder::refer(floor, "Asset", platformAsset);
        b.set(floor, "Object Type", "kPlatformObjectType");
        b.set(floor, "Collision Type", "kCharacterCollision");
    }

    Model jumps = b.make("KXModelLevelSection", "Jumps");
    b.set(jumps, "Width", 900.0);
    Builder::child(world, jumps);
    for (int i = 0; i < 3; ++i) {
        Model floor = b.place(jumps, "KXModelObjectAssetUnit", "Ledge " + std::to_string(i + 1), 128 + 300 * i, 80 + 40 * i);
        Builder::refer(floor, "Asset", platformAsset);
        b.set(floor, "Object Type", "kPlatformObjectType");
        b.set(floor, "Collision Type", "kCharacterCollision");
    }
    Model foe = b.place(jumps, "KXModelObjectAssetUnit", "Foe", 450, 150);
    Builder::refer(foe, "Asset", enemyAsset);
    b.set(foe, "Object Type", "kEnemyObjectType");
    b.set(foe, "Collision Type", "kCharacterCollision");
    b.set(foe, "Destroy Type", "kDestroyCollision");
    Model coinObject = b.place(jumps, "KXModelObjectAssetPowerup", "Coin 1", 700, 260);
    Builder::refer(coinObject, "Asset", coinAsset);

    Model later = b.make("KXModelLevelSection", "Later");
    b.set(later, "Start Distance", 2000.0);
    b.set(later, "Play Cooldown", 2.0);
    b.set(later, "Width", 1000.0);
    Builder::child(world, later);
    // One platform stretched over the whole section.
    Model longFloor = b.place(later, "KXModelObjectAssetUnit", "Long Floor", 500, 80);
    Builder::refer(longFloor, "Asset", platformAsset);
    b.setPoint(longFloor, "Scale", 1000.0 / 256.0, 1);
    b.set(longFloor, "Object Type", "kPlatformObjectType");
    b.set(longFloor, "Collision Type", "kCharacterCollision");
    Model spawnerUnit = b.place(later, "KXModelObjectAssetUnit", "Spawner", 800, 300);
    Builder::refer(spawnerUnit, "Asset", enemyAsset);
    b.set(spawnerUnit, "Object Type", "kEnemyObjectType");
    b.set(spawnerUnit, "Collision Type", "kCharacterCollision");
    b.set(spawnerUnit, "Destroy Type", "kDestroyCollision");
    Model spawner = b.make("KXModelComponentSpawner", "Spawner Rate");
    b.set(spawner, "Spawn Rate", 2.0);
    Builder::child(spawnerUnit, spawner);
    Model wakeup = b.make("KXModelComponentWakeup", "Spawner Wakeup");
    b.set(wakeup, "Wakeup Distance", 600.0);
    Builder::child(spawnerUnit, wakeup);
    Model coin2 = b.place(later, "KXModelObjectAssetPowerup", "Coin 2", 300, 260);
    Builder::refer(coin2, "Asset", coinAsset);
    Model magnet = b.place(later, "KXModelObjectAssetPowerup", "Magnet 1", 600, 260);
    Builder::refer(magnet, "Asset", magnetAsset);

    // The effects and triggers section: every kind of placed object at least once; muted, so the
    // runner meets it only when a test asks for it.
    Model gallery = b.make("KXModelLevelSection", "Gallery");
    b.set(gallery, "Muted", "1");
    b.set(gallery, "Width", 1136.0);
    Builder::child(world, gallery);
    Model logic = b.place(gallery, "KXModelObjectLogic", "Lift", 100, 300);
    b.set(logic, "Affected asset", std::to_string(platformAsset->id()));
    Model portalIn = b.place(gallery, "KXModelObjectTeleport", "Portal In", 200, 300);
    b.set(portalIn, "Group ID", 1.0);
    Model portalOut = b.place(gallery, "KXModelObjectTeleport", "Portal Out", 900, 300);
    b.set(portalOut, "Group ID", 1.0);
    b.set(portalOut, "Exit Only", "1");
    b.place(gallery, "KXModelObjectGatekeeper", "Gate", 300, 300);
    Model jump = b.place(gallery, "KXModelObjectScreenJump", "Shop", 400, 300);
    (void)jump;
    b.place(gallery, "KXModelObjectLight", "Lamp", 500, 400);
    Model sparks = b.place(gallery, "KXModelObjectParticles", "Sparks", 600, 400);
    Model emitter = b.make("KXModelObjectParticlesEmitter", "Spark Emitter");
    Builder::refer(emitter, "Texture", particleImage);
    Builder::child(sparks, emitter);
    b.place(gallery, "KXModelObjectFlag", "Flag", 700, 400);
    b.place(gallery, "KXModelObjectTrail", "Trail", 750, 400);
    b.place(gallery, "KXModelObjectMirror", "Pond", 800, 100);
    Model path = b.place(gallery, "KXModelObjectPath", "Track", 850, 300);
    (void)path;
    Model group = b.place(gallery, "KXModelObjectGroup", "Crowd", 950, 200);
    b.set(group, "Auto Depth Sorting", "1");
    Model member = b.make("KXModelObjectAssetUnit", "Crowd Member");
    Builder::refer(member, "Asset", enemyAsset);
    Builder::child(group, member);
    Model instance = b.place(gallery, "KXModelObjectInstance", "Foe Copy", 1000, 150);
    Builder::refer(instance, "Reference", foe);
    Model left = b.place(gallery, "KXModelObjectAssetUnit", "Wheel", 1050, 150);
    Builder::refer(left, "Asset", enemyAsset);
    b.set(left, "Object Type", "kWheelObjectType");
    Model linker = b.make("KXModelLinker", "Axle");
    Builder::refer(linker, "Object A", left);
    Builder::refer(linker, "Object B", member);
    Builder::child(gallery, linker);

    // Interface screens.
    auto label = [&](const Model& screen, const std::string& name, double x, double y, const std::string& action,
                     const std::string& text) {
        Model model = b.place(screen, "KXModelObjectLabel", name, x, y, 20);
        b.set(model, "Font", std::to_string(font->id()));
        // A label keeps to the screen's edges as the buttons and images beside it do, so a text
        // stays on its button in a window of any shape.
        b.set(model, "Stick To Edge", "1");
        if (!action.empty()) {
            b.set(model, "Action", action);
        }
        b.set(model, "Text", text);
        return model;
    };
    auto pushButton = [&](const Model& screen, const std::string& name, double x, double y, const Model& image,
                          const Model& pressed, const std::string& action) {
        Model model = b.place(screen, "KXModelObjectButton", name, x, y, 30);
        Builder::refer(model, "Image", image);
        Builder::refer(model, "Image Selected", pressed);
        Builder::refer(model, "Click Sound", clickSound);
        if (!action.empty()) {
            b.set(model, "Action", action);
        }
        // The name centred on the button, above its images.
        Model text = label(screen, name + " Text", x, y, "kCustomVector", name);
        b.set(text, "Z Depth", "31");
        return model;
    };

    Model startScreen = b.make("KXModelScreen", "Start");
    b.set(startScreen, "Key", "KXPScreenStart");
    Model logo = b.place(startScreen, "KXModelObjectImage", "Logo", kWidth / 2.0, 400, 10);
    Builder::refer(logo, "Image", logoImage);
    Model barFrame = b.place(startScreen, "KXModelObjectImage", "Loading Frame", kWidth / 2.0, 200, 9);
    Builder::refer(barFrame, "Image", barImage);
    b.place(startScreen, "KXModelObjectLoadingBar", "Loading Bar", kWidth / 2.0, 200, 10);
    label(startScreen, "Loading Counter", kWidth / 2.0 - 30, 140, "kLoadingCounter", "0");

    Model menu = b.make("KXModelScreen", "Menu");
    b.set(menu, "Key", "Menu");
    // A short close animation: a pressed button acts 6 frames (0.2 s) later.
    b.set(menu, "Close Animation Frames", "6");
    Builder::refer(menu, "Music", music);
    Model menuLogo = b.place(menu, "KXModelObjectImage", "Title", kWidth / 2.0, 480, 10);
    Builder::refer(menuLogo, "Image", logoImage);
    pushButton(menu, "Play", kWidth / 2.0, 320, greenButton, greenPressed, "");
    pushButton(menu, "Shop", kWidth / 2.0, 220, blueButton, bluePressed, "");
    Model effects = b.place(menu, "KXModelObjectButtonSoundControl", "Effects", 80, 560, 30);
    Builder::refer(effects, "Sound is ON", smallButton);
    b.set(effects, "Action", "kMuteSoundEffects");
    Model musicButton = b.place(menu, "KXModelObjectButtonSoundControl", "Music", 170, 560, 30);
    Builder::refer(musicButton, "Sound is ON", smallButton);
    b.set(musicButton, "Action", "kMuteBackgroundMusic");
    Model link = b.place(menu, "KXModelObjectButtonUrl", "Website", kWidth - 80.0, 560, 30);
    Builder::refer(link, "Image", smallButton);
    b.set(link, "URL", "https://example.org/");
    Model social = b.place(menu, "KXModelObjectButtonFacebook", "Page", kWidth - 170.0, 560, 30);
    Builder::refer(social, "Image", smallButton);
    b.set(social, "Facebook URL", "https://example.org/page");
    b.set(social, "Facebook ID", "sample.runner");
    Model lock = b.place(menu, "KXModelObjectLockButton", "World Lock", kWidth / 2.0, 120, 30);
    Builder::refer(lock, "Image", blueButton);
    Builder::refer(lock, "Locked Image", bluePressed);
    b.set(lock, "Price", 5.0);
    Model observer = b.place(menu, "KXModelObjectEventObserver", "Idle Observer", 0, 0);
    (void)observer;

    Model hud = b.make("KXModelScreen", "HUD");
    b.set(hud, "Key", "HUD");
    pushButton(hud, "Jump", kWidth - 140.0, 80, greenButton, greenPressed, "kCharacterJumpButton");
    pushButton(hud, "Pause", kWidth - 140.0, 580, blueButton, bluePressed, "kPauseButton");
    Model distance = label(hud, "Distance", 40, 600, "kScoreVector", "0");
    b.set(distance, "Score Type", "kScoreDistance");
    b.set(distance, "World", "kCurrentWorld");
    Model coins = label(hud, "Coins", 40, 550, "kScoreVector", "0");
    b.set(coins, "Score Type", "kScoreCoins");
    b.set(coins, "World", "kCurrentWorld");
    Model swipe = b.place(hud, "KXModelObjectSwipeControl", "Swipe", kWidth / 2.0, kHeight / 2.0);
    (void)swipe;
    // The action button and the switch side by side right above Jump, as wide together as it is:
    // in the outer parts of the design, they keep to the same corner as Jump in a view of any shape.
    Model control = b.place(hud, "KXModelObjectButtonControl", "Boost", kWidth - 190.0, 172, 30);
    Builder::refer(control, "Image", smallButton);
    Model switchButton = b.place(hud, "KXModelObjectButtonSwitch", "Switch", kWidth - 90.0, 172, 30);
    Builder::refer(switchButton, "Image", smallButton);
    b.set(control, "Action", "kInputControllerActionButton");
    addSignalLamps(b, {{start, 760}, {jumps, 450}, {later, 500}});
    b.place(hud, "KXModelObjectAccelerometer", "Tilt", 0, 0);
    b.place(hud, "KXModelObjectManipulator", "Stick", 150, 150);

    Model pause = b.make("KXModelScreen", "Pause");
    b.set(pause, "Key", "Pause");
    label(pause, "Paused", kWidth / 2.0, 500, "kCustomVector", "PAUSED");
    pushButton(pause, "Back", kWidth / 2.0, 380, greenButton, greenPressed, "kBackButton");
    pushButton(pause, "Restart", kWidth / 2.0, 280, blueButton, bluePressed, "kRestartButton");
    pushButton(pause, "Menu", kWidth / 2.0, 180, blueButton, bluePressed, "");

    Model over = b.make("KXModelScreen", "GameOver");
    b.set(over, "Key", "GameOver");
    // The title and the best distance centred over the column of buttons.
    label(over, "Game Over", kWidth / 2.0, 520, "kCustomVector", "GAME OVER");
    Model best = label(over, "Best", kWidth / 2.0, 440, "kScoreVector", "0");
    b.set(best, "Score Type", "kScoreDistance");
    b.set(best, "World", "kCurrentWorld");
    b.set(best, "Amount", "kScoreBest");
    pushButton(over, "Restart", kWidth / 2.0, 300, greenButton, greenPressed, "kRestartButton");
    pushButton(over, "Menu", kWidth / 2.0, 200, blueButton, bluePressed, "");

    Model shop = b.make("KXModelScreen", "Shop");
    b.set(shop, "Key", "Shop");
    Model buy = b.place(shop, "KXModelObjectButtonPurchase", "Buy Magnet", 300, 400, 30);
    Builder::refer(buy, "Image", blueButton);
    b.set(buy, "Purchase Method", "kInGameCurrency");
    b.set(buy, "Price", 3.0);
    Model use = b.place(shop, "KXModelObjectButtonPowerup", "Use Magnet", 300, 300, 30);
    Builder::refer(use, "Image", blueButton);
    Model selector = b.place(shop, "KXModelObjectCharacterSelector", "Characters", 800, 400, 30);
    (void)selector;
    Model unlock = b.place(shop, "KXModelObjectButtonCharacterUnlock", "Unlock Green", 800, 250, 30);
    Builder::refer(unlock, "Image", greenButton);
    Model unlocker = b.place(shop, "KXModelObjectUnlocker", "Unlocker", 0, 0);
    (void)unlocker;
    pushButton(shop, "Menu", kWidth / 2.0, 100, blueButton, bluePressed, "");

    // The screen graph: Start -Load-> Menu -Play-> World1 -UI-> HUD; HUD -Pause-> Pause;
    // HUD -End-> GameOver; Pause and GameOver -Menu-> Menu; Menu -Shop-> Shop -Menu-> Menu.
    Model startNode = b.make("KXNodeUIStart", "Start");
    Builder::child(startNode, startScreen);
    Model menuNode = b.make("KXNodeUI", "Menu");
    Builder::child(menuNode, menu);
    Model worldNode = b.make("KXNodeScene", "World1");
    Builder::child(worldNode, world);
    Model hudNode = b.make("KXNodeUI", "HUD");
    Builder::child(hudNode, hud);
    Model pauseNode = b.make("KXNodeUI", "Pause");
    Builder::child(pauseNode, pause);
    Model overNode = b.make("KXNodeUI", "GameOver");
    Builder::child(overNode, over);
    Model shopNode = b.make("KXNodeUI", "Shop");
    Builder::child(shopNode, shop);
    Builder::port(startNode, "Load", menuNode);
    Builder::port(menuNode, "Play", worldNode);
    Builder::port(menuNode, "Shop", shopNode);
    Builder::port(worldNode, "UI", hudNode);
    Builder::port(hudNode, "Pause", pauseNode);
    Builder::port(hudNode, "End", overNode);
    Builder::port(pauseNode, "Menu", menuNode);
    Builder::port(overNode, "Menu", menuNode);
    Builder::port(shopNode, "Menu", menuNode);

    // The parts kept in files of their own.
    SampleParts parts;
    parts.font = font;
    parts.clickSound = clickSound;
    parts.jumpSound = jumpSound;
    parts.coinSound = coinSound;
    parts.hitSound = hitSound;
    parts.music = music;
    parts.runnerFrames = runnerFrames;
    parts.runner2Frames = runner2Frames;
    parts.platformImage = platformImage;
    parts.enemyImage = enemyImage;
    parts.coinImage = coinImage;
    parts.skyImage = skyImage;
    parts.particleImage = particleImage;
    parts.greenButton = greenButton;
    parts.greenPressed = greenPressed;
    parts.blueButton = blueButton;
    parts.bluePressed = bluePressed;
    parts.smallButton = smallButton;
    parts.runnerAsset = runnerAsset;
    parts.runner2Asset = runner2Asset;
    parts.platformAsset = platformAsset;
    parts.enemyAsset = enemyAsset;
    parts.coinAsset = coinAsset;
    parts.magnetAsset = magnetAsset;
    parts.world = world;
    parts.startSection = start;
    parts.jumpsSection = jumps;
    parts.laterSection = later;
    parts.gallery = gallery;
    parts.startScreen = startScreen;
    parts.menu = menu;
    parts.hud = hud;
    parts.pause = pause;
    parts.over = over;
    parts.shop = shop;
    parts.startNode = startNode;
    parts.menuNode = menuNode;
    parts.worldNode = worldNode;
    parts.hudNode = hudNode;
    parts.pauseNode = pauseNode;
    parts.overNode = overNode;
    parts.shopNode = shopNode;
    parts.label = label;
    parts.pushButton = pushButton;
    addPowerups(b, parts);
    addLevelObjects(b, parts);
    addEventObservers(b, parts);
    addControls(b, parts);
    addShop(b, parts);
    addUnlocks(b, parts);
    addEffects(b, parts);
    addArena(b, parts);
    addGallery(b, parts);
    holdTogether(b, over, 360, 470);
    holdTogether(b, pause, 345, 440);
    holdTogether(b, builtModel("KXModelScreen", "Gallery Over"), 315, 390);
    addKeys(b, parts);
    addDesktop(b, parts);
    addPictureAtlases(b, 0);

    // Every other registered class once, in a muted section of its own, so that the description
    // holds every kind of model.
    std::set<std::string> present;
    for (const Model& model : built().models) {
        present.insert(model->className());
    }
    Model catalogue = b.make("KXModelLevelSection", "Catalogue");
    b.set(catalogue, "Muted", "1");
    Builder::child(world, catalogue);
    for (const std::string& className : store->classNames()) {
        if (present.count(className) == 0) {
            Model model = b.make(className, "");
            Builder::child(catalogue, model);
        }
    }

    // The green runner, which only the shop picks, has three lives: its first two deaths play the
    // world again, the third ends the game. Made last, so that no other model's id moves.
    Model runner2Health = b.make("KXModelComponentHealth", "Runner Green Health");
    b.set(runner2Health, "Lives", 3.0);
    Builder::child(runner2Asset, runner2Health);
    const std::size_t latePictures = built().models.size();
    addUnlockPrice(b, parts);
    addJoystickPad(b, parts);
    addShopTexts(b, parts);
    addPictureAtlases(b, latePictures);
    return built().models;
}

void SampleGame::writeResources(const std::string& dataFolder)
{
    for (const Resource& resource : built().resources) {
        const std::filesystem::path path = dataFolder + resource.path;
        std::filesystem::create_directories(path.parent_path());
        resource.write(path.string());
    }
}

void SampleGame::write(const std::string& gamesFolder)
{
    kxtools::ArchiveWriter writer;
    writer.addModels(build());

    const std::string archiveData = gamesFolder + "/sample/data";
    const std::string looseData = gamesFolder + "/sample-loose/data";
    std::filesystem::remove_all(gamesFolder + "/sample");
    std::filesystem::remove_all(gamesFolder + "/sample-loose");
    std::filesystem::create_directories(archiveData);
    std::filesystem::create_directories(looseData);
    writer.writeArchive(archiveData + "/data.pkg");
    writer.writeFiles(looseData);
    writeResources(archiveData);
    writeResources(looseData);
}

} // namespace kxsample
