#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeGradient.h"
#include "description/attributes/KXBaseAttributeColor.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SamplePictures.h"

namespace kxsample {

namespace {

using Colour = SampleCanvas::Colour;

// The checkpoint's place in the walk: the restart there puts the runner where it started (x 330),
// with the second enemy (x 4530) 800 points, well over a second, ahead.
constexpr double kCheckpointX = 3730;
// The balloon's height: near the design's top, above the showcase's hops and lifts.
constexpr double kBalloonY = 604;

void setColour(const Model& model, const std::string& key, float r, float g, float b, float a)
{
    auto* colour = dynamic_cast<KXBaseAttributeColor*>(Builder::attributeOf(model, key));
    if (colour == nullptr) {
        throw std::runtime_error("sample game: \"" + key + "\" of " + model->className() + " is no colour");
    }
    colour->setValue(sg::sgColor4F{r, g, b, a}, true);
}

// One stop of a colour gradient (components 0 to 1).
void setStop(const Model& model, const std::string& key, float position, float r, float g, float b, float a)
{
    auto* gradient = dynamic_cast<KXAttributeGradient*>(Builder::attributeOf(model, key));
    if (gradient == nullptr) {
        throw std::runtime_error("sample game: \"" + key + "\" of " + model->className() + " is no gradient");
    }
    gradient->setColor(sg::sgColor4F{r, g, b, a}, true, position);
}

// A placed unit of the asset. "kCharacterCollision" units are solid and cast shadows.
Model unit(Builder& b, const Model& section, const std::string& name, const Model& asset, double x, double y,
           const std::string& objectType, const std::string& collision, const std::string& movement = "")
{
    Model model = b.place(section, "KXModelObjectAssetUnit", name, x, y);
    Builder::refer(model, "Asset", asset);
    Builder::set(model, "Object Type", objectType);
    Builder::set(model, "Collision Type", collision);
    if (!movement.empty()) {
        Builder::set(model, "Movement Type", movement);
    }
    return model;
}

// A disc with a dark notch at its top, in one colour a frame: the wheel of the rotation mapper.
SampleCanvas wheelFrame(Colour colour)
{
    SampleCanvas canvas(56, 56);
    canvas.fillCircle(28, 28, 26, colour);
    canvas.fillRect(24, 2, 8, 16, {30, 30, 30, 255});
    return canvas;
}

// The gallery's checkpoint: a white post with a green pennant, unlike the floor's planks.
SampleCanvas checkpointPost()
{
    SampleCanvas canvas(40, 72);
    canvas.fillRect(4, 2, 6, 68, {250, 250, 250, 255});
    canvas.fillRect(4, 68, 14, 4, {90, 90, 90, 255});
    for (int row = 0; row < 24; ++row) {
        canvas.fillRect(10, 4 + row, 28 - row * 28 / 24, 1, {40, 200, 90, 255});
    }
    return canvas;
}

// A button picture wider than the menu's, for a longer name.
SampleCanvas wideButton(Colour fill)
{
    return block(260, 72, fill, {255, 255, 255, 255});
}

// The swipe area's mark: a pale panel with a white frame and an upward arrow on each side.
SampleCanvas swipePanel()
{
    SampleCanvas canvas = block(300, 100, {255, 255, 255, 70}, {255, 255, 255, 230});
    for (int x : {30, 270}) {
        canvas.fillRect(x - 3, 30, 6, 50, {255, 255, 255, 230});
        for (int row = 0; row < 14; ++row) {
            canvas.fillRect(x - row, 16 + row, 2 * row + 1, 1, {255, 255, 255, 230});
        }
    }
    return canvas;
}

// The slider lying flat: a long bar at the post's foot, kicking up a cloud of dust that hides the
// upright post while it slides (the post's own picture stays under it).
SampleCanvas slideFlat()
{
    SampleCanvas canvas(100, 72);
    for (const auto& [x, y, r] : std::vector<std::tuple<int, int, int>>{{50, 24, 22}, {34, 34, 16}, {66, 34, 16},
                                                                       {42, 14, 13}, {60, 12, 12}, {50, 40, 16}}) {
        canvas.fillCircle(x, y, r, {225, 215, 195, 255});
    }
    for (const auto& [x, y, r] : std::vector<std::tuple<int, int, int>>{{44, 20, 7}, {58, 28, 6}, {38, 34, 5}}) {
        canvas.fillCircle(x, y, r, {245, 240, 228, 255});
    }
    SampleCanvas bar = block(90, 24, {150, 255, 60, 255}, {60, 140, 20, 255});
    canvas.blit(bar, 5, 48);
    return canvas;
}

// A feather: a pale vane either side of a dark quill, lying aslant.
SampleCanvas featherPicture()
{
    SampleCanvas canvas(44, 44);
    const double pi = 3.14159265358979;
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        // Along the quill from the lower left to the upper right.
        const double cx = 6 + 32 * t, cy = 38 - 32 * t;
        const double half = t < 0.15 ? 0.0 : 9.0 * std::sin(pi * (t - 0.15) / 0.85);
        for (double d = -half; d <= half; d += 0.5) {
            // Across the quill (its normal is (1, 1) / sqrt 2).
            const int x = static_cast<int>(std::lround(cx + d * 0.7071));
            const int y = static_cast<int>(std::lround(cy + d * 0.7071));
            const bool rim = std::fabs(d) > half - 1.5;
            canvas.set(x, y, rim ? Colour{150, 190, 230, 255} : Colour{250, 252, 255, 255});
        }
        canvas.fillRect(static_cast<int>(std::lround(cx)) - 1, static_cast<int>(std::lround(cy)), 2, 2,
                        {70, 80, 110, 255});
    }
    return canvas;
}

// The field button: the menu's green button marked "TAP" in blocky white letters drawn into the
// picture, so the mark goes with the button when it hides after its press.
SampleCanvas tapButton()
{
    SampleCanvas canvas = button({60, 170, 80, 255});
    const char* glyphs[3][7] = {
        {"11111", "00100", "00100", "00100", "00100", "00100", "00100"},
        {"01110", "10001", "10001", "11111", "10001", "10001", "10001"},
        {"11110", "10001", "10001", "11110", "10000", "10000", "10000"},
    };
    const int cell = 6;
    const int left = (canvas.width() - (3 * 5 * cell + 2 * 2 * cell)) / 2;
    const int top = (canvas.height() - 7 * cell) / 2;
    for (int letter = 0; letter < 3; ++letter) {
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (glyphs[letter][row][column] == '1') {
                    canvas.fillRect(left + (letter * 7 + column) * cell, top + row * cell, cell, cell,
                                    {255, 255, 255, 255});
                }
            }
        }
    }
    return canvas;
}

// A balloon: a round envelope over a small basket.
SampleCanvas balloon()
{
    SampleCanvas canvas(48, 64);
    canvas.fillCircle(24, 22, 21, {230, 40, 150, 255});
    canvas.fillRect(22, 43, 4, 9, {90, 60, 30, 255});
    canvas.fillRect(16, 52, 16, 10, {140, 90, 40, 255});
    return canvas;
}

} // namespace

// "Gallery", the world of the menu's "Gallery" button: one long walk (the section "Gallery Walk",
// 4608 points, then the plain "Gallery Run" again and again) at a steady game speed of 9, the
// runner's own top speed, so the runner ("Gallery Hero", x 330, right of "Action") keeps its place
// in the left part of the view. Its own HUD ("Gallery HUD": Jump, Pause, the action button "Action"
// (bottom left) and a swipe area (300 x 100, bottom middle, marked by a pale panel "Swipe up"))
// and game-over screen ("Gallery Over", whose "Checkpoint" restarts at the last checkpoint). At the
// start, "Field Button" (x 150, y 450), a plain button on the game field marked "TAP", which hides
// once pressed.
// Along the way, high above the runner (the solid pieces above y 450, out of reach of the
// feathered double jump):
// - "Music Balloon" (starts at x 568, y 604): a motor drives it right at the camera's speed, so it
//   stays over the screen; it trails a waving ribbon ("Balloon Trail") and plays "Gallery Tune"
//   (30 s, streamed by the audio engine) as its idle sound: the world's music (a restart at the
//   checkpoint leaves it far behind and brings its twin "Return Balloon" instead);
// - "Gallery Lamp" (x 800, y 480) lighting the sky round it, with "Lamp Shade" (x 880) casting a
//   shadow to its right;
// - "Gallery Flag" (x 1200, y 420) waving in gradient noise;
// - "Gallery Sparks" (x 1500, y 420), a fountain of yellow and orange sparks;
// - "Gallery Pond" (x 1800, y 260), a mirror reflecting "Pond Statue" (a white block 80 above it)
//   tinted blue;
// - "Hopper" (x 2200, y 480): an iso jump lifts its picture over its shadow when "Action" is pressed;
// - "Slider" (x 2600, y 490): slides (a flat bar in a puff of dust shows) while "Action" is held;
// - "Lifter" (x 3000, y 480): an upward swipe on the swipe area moves it up for a second;
// - "Wheel" (x 3400, y 490): turns by itself; a rotation mapper shows one coloured frame per eighth
//   of a turn instead of turning the picture.
// On the runner's path: "Gallery Feather" (x 1130: double jumps under a lighter gravity for four
// seconds), "Gallery Shield" (x 2630: invincible for three seconds, a ring round the runner, through
// "Foe A" at x 3030), "Gallery Checkpoint" (x 3730, a white post with a green pennant) and "Foe B"
// (x 4530), which ends the run unless the runner jumps it.
void addGallery(Builder& b, SampleParts& parts)
{
    // Pictures.
    Model shadeImage = b.picture("Lamp Shade", block(40, 40, {60, 60, 70, 255}, {20, 20, 30, 255}));
    Model statueImage = b.picture("Pond Statue", block(40, 40, {245, 245, 245, 255}, {150, 150, 150, 255}));
    Model hopperImage = b.picture("Hopper", block(40, 40, {240, 120, 20, 255}, {120, 50, 0, 255}));
    Model hopperShadow = b.picture("Hopper Shadow", block(40, 10, {40, 40, 40, 160}, {40, 40, 40, 160}));
    Model sliderImage = b.picture("Slider", block(30, 60, {20, 150, 60, 255}, {0, 80, 30, 255}));
    Model slideImage = b.picture("Slider Flat", slideFlat());
    Model lifterImage = b.picture("Lifter", block(40, 40, {0, 200, 220, 255}, {0, 90, 110, 255}));
    Model wheelGrey = b.picture("Wheel", wheelFrame({150, 150, 150, 255}));
    const Colour wheelColours[8] = {{230, 30, 30, 255},  {240, 150, 20, 255}, {240, 240, 30, 255}, {40, 200, 40, 255},
                                    {30, 220, 220, 255}, {40, 80, 240, 255},  {150, 50, 230, 255}, {240, 60, 200, 255}};
    std::vector<SampleCanvas> wheelFrames;
    for (const Colour& colour : wheelColours) {
        wheelFrames.push_back(wheelFrame(colour));
    }
    Model wheelTurns = b.frames("Wheel Turns", wheelFrames, 0.0);
    Model balloonImage = b.picture("Balloon", balloon());
    Model checkpointImage = b.picture("Gallery Checkpoint", checkpointPost());
    Model wideGreen = b.picture("Button Green Wide", wideButton({60, 170, 80, 255}));
    Model wideGreenPressed = b.picture("Button Green Wide Pressed", wideButton({30, 110, 50, 255}));
    Model swipeImage = b.picture("Gallery Swipe Area", swipePanel());
    Model tune = b.sound("Gallery Tune", SampleSounds::Kind::Tune);

    // The floor's plank, its picture's size written as the editor writes it for every picture: a
    // plank stretched far beyond the view shows as long as any of it is in view (its bounds come
    // from that size), not only while its middle is near. Its ends carry no dark edge: stretched,
    // an edge column would become a dark blurred band where one floor meets the next.
    SampleCanvas plank = block(256, 32, {130, 90, 50, 255}, {80, 50, 20, 255});
    plank.fillRect(0, 1, 1, 30, {130, 90, 50, 255});
    plank.fillRect(255, 1, 1, 30, {130, 90, 50, 255});
    Model plankImage = b.picture("Gallery Plank", plank);
    Builder::setSize(plankImage->children().front(), "SourceSize", 256, 32);

    // Assets.
    Model plankAsset = b.obstacle("Gallery Plank", plankImage, 256, 32);
    Model shadeAsset = b.obstacle("Lamp Shade", shadeImage, 40, 40);
    Model statueAsset = b.obstacle("Pond Statue", statueImage, 40, 40);

    Model hopperAsset = b.obstacle("Hopper", hopperImage, 40, 40);
    Model hop = b.isoHop("Hopper Jump", "kButton-Action-0");
    // A lower hop than the builder's, about 40 points: it stays clear of the balloon and its ribbon.
    Builder::setPoint(hop, "Jump Velocity", 0, 7);
    Builder::animate(hop, "Animation", hopperImage);
    Builder::animate(hop, "Ground", hopperShadow);
    Builder::refer(hop, "Jump Sound", parts.jumpSound);
    Builder::child(hopperAsset, hop);

    Model sliderAsset = b.obstacle("Slider", sliderImage, 30, 60);
    Model slide = b.make("KXModelComponentSlide", "Slider Slide");
    Builder::set(slide, "Event", "kEventButton");
    Builder::refer(slide, "Collision Shape", b.box("Slider Flat Shape", 90, 24));
    Builder::animate(slide, "Animation", slideImage);
    Builder::child(sliderAsset, slide);

    Model lifterAsset = b.obstacle("Lifter", lifterImage, 40, 40);
    Model move = b.make("KXModelComponentMove", "Lifter Move");
    Builder::set(move, "Event", "kSwipe-Gallery Swipe-2");
    // 30 points up: clear of the balloon's ribbon above it.
    Builder::setPointAxes(move, "Linear Velocity", 0, 1.5, true, false);
    Builder::set(move, "Timeout", 1.0);
    Builder::child(lifterAsset, move);

    Model wheelAsset = b.obstacle("Wheel", wheelGrey, 56, 56);
    Model mapper = b.make("KXModelComponentRotationMapper", "Wheel Mapper");
    Builder::animate(mapper, "Animation", wheelTurns);
    Builder::child(wheelAsset, mapper);

    // The balloon's look: its picture with a ribbon trailing from its basket.
    Model balloonLook = b.make("KXModelAnimation", "Balloon Look");
    Builder::set(balloonLook, "Duration", 1.0);
    Model envelope = b.make("KXModelObjectImage", "Balloon Envelope");
    Builder::refer(envelope, "Image", balloonImage);
    Builder::child(balloonLook, envelope);
    Model trail = b.make("KXModelObjectTrail", "Balloon Trail");
    Builder::setPoint(trail, "Position", 0, -28);
    Builder::set(trail, "Length", 240.0);
    Builder::set(trail, "Start Width", 8.0);
    Builder::set(trail, "End Width", 2.0);
    // Each point sways up or down as it is laid, a little more with every frame it lives: the
    // ribbon waves, more towards its tail, and the wave runs along it.
    Builder::set(trail, "Wave Height", 120.0);
    Builder::set(trail, "Wave Length", 600.0);
    Builder::child(balloonLook, trail);
    Model balloonAsset = b.make("KXModelAssetObstacle", "Balloon");
    Builder::refer(balloonAsset, "Collision Shape", b.box("Balloon Shape", 40, 60));
    Builder::refer(balloonAsset, "Idle Animation", balloonLook);
    Builder::refer(balloonAsset, "Idle Sound", tune);
    // The camera moves 9 points a frame: 540 points (27 m) a second. The upward speed set every frame
    // makes up for what gravity takes in the frame's step: the balloon keeps its height.
    Model motor = b.make("KXModelComponentMotor", "Balloon Motor");
    b.setPoint(motor, "Linear Velocity", 27, 0.6);
    Builder::child(balloonAsset, motor);

    // The feather of World1 at this world's steady speed (game speeds are written times 25), with a
    // gentler jump: 14 m/s (written times 4, doubled by the first update) under a gravity of 20 m/s²
    // lifts the runner about 100 points a jump and a double jump at most about 250, below the
    // showcase and inside the view. It keeps the runner upright while it lasts, and its picture goes
    // when it is picked up.
    Model feather = b.make("KXModelAssetPowerup", "Gallery Feather");
    Model worldFeather = builtModel("KXModelAssetPowerup", "Feather");
    for (const char* key : {"Powerup Type", "Duration", "Appearance Chance", "Reward Points", "Show points reward",
                            "Gravity", "Max Speed", "Jump Force", "Jump Counter", "Jump Timeout", "Bounce Force",
                            "Air Drag", "Velocity Drag", "Rotation Drag", "Score Multiplier", "Friction", "Bounce",
                            "Platform Friction", "Game Direction", "Time Warp"}) {
        Builder::attributeOf(feather, key)->initWithDictionary(Builder::attributeOf(worldFeather, key)->dictionary());
    }
    Builder::refer(feather, "Collision Shape", b.box("Gallery Feather Shape", 30, 30));
    Builder::animate(feather, "Idle Animation", b.picture("Gallery Feather", featherPicture()));
    Builder::refer(feather, "Start Sound", parts.coinSound);
    Builder::refer(feather, "End Sound", parts.clickSound);
    b.set(feather, "Game Speed Min", 225.0);
    b.set(feather, "Game Speed Max", 225.0);
    b.set(feather, "Speed Increase", 0.0);
    b.setPoint(feather, "Gravity", 0, -20);
    b.setPoint(feather, "Jump Force", 0, 28);
    b.set(feather, "Jump Timeout", 0.1);
    b.set(feather, "Fixed Rotation", "1");
    b.set(feather, "Animation Behaviour", "kReplaceBehaviour");
    // Its points count without a number drifting off the field.
    b.set(feather, "Show points reward", "0");
    Model shield = builtModel("KXModelAssetPowerup", "Shield");
    // A checkpoint as World1's, marked by a picture of its own.
    Model checkpoint = b.make("KXModelAssetPowerup", "Gallery Checkpoint");
    Builder::refer(checkpoint, "Collision Shape", b.box("Gallery Checkpoint Shape", 30, 60));
    Builder::animate(checkpoint, "Idle Animation", checkpointImage);
    Builder::refer(checkpoint, "Start Sound", parts.clickSound);
    b.set(checkpoint, "Powerup Type", "kPowerupCheckpoint");
    b.set(checkpoint, "Appearance Chance", 100.0);

    // The world.
    Model world = b.make("KXModelScreenScene", "Gallery");
    Builder::set(world, "Key", "Gallery");
    // The runner's own top speed (27 m/s, 9 points a frame): it keeps its place in the view.
    Builder::set(world, "Game Speed Min", 9.0);
    Builder::set(world, "Game Speed Max", 9.0);
    Builder::set(world, "Speed Increase", 0.0);
    // A runner that falls or is left behind the view ends the walk, as in World1.
    Builder::set(world, "Object Frame State 3", "2");
    Builder::set(world, "Object Frame State 4", "2");
    b.place(world, "KXModelObjectBackground", "Gallery Sky", kWidth / 2.0, 0, -10);
    Builder::refer(world->children().back(), "Image", parts.skyImage);

    Model walk = b.make("KXModelLevelSection", "Gallery Walk");
    Builder::set(walk, "Init Section", "1");
    Builder::set(walk, "Width", 4608.0);
    Builder::child(world, walk);
    // Right of the "Action" button, in the left part of the view at every window shape.
    Model hero = b.place(walk, "KXModelObjectAssetCharacter", "Gallery Hero", 330, 200, 5);
    Builder::refer(hero, "Asset", parts.runnerAsset);
    // A plain button standing on the game field: it scrolls with the world and shows a grey copy of
    // its picture while pressed. Its "Interval" would leave it out on the first visit of a screen; on
    // the field every visit builds it.
    Model fieldButton = b.place(walk, "KXModelObjectButton", "Field Button", 150, 450, 6);
    Builder::refer(fieldButton, "Image", b.picture("Field Button", tapButton()));
    // An "Interval" other than 0 also hides the button once pressed.
    Builder::set(fieldButton, "Interval", 3.0);
    // One plank stretched over the whole walk: the seams between planks laid end to end can catch
    // the runner's corner and tip it over.
    Model floor = unit(b, walk, "Gallery Floor", plankAsset, 2304, 80, "kPlatformObjectType", "kCharacterCollision");
    Builder::setPoint(floor, "Scale", 4608.0 / 256.0, 1);

    Model musicBalloon = unit(b, walk, "Music Balloon", balloonAsset, kWidth / 2.0, kBalloonY, "kDecorationObjectType",
                              "kNoCollision", "kMovementPhysics");
    Builder::set(musicBalloon, "Z Depth", "3");

    Model lamp = b.place(walk, "KXModelObjectLight", "Gallery Lamp", 800, 480);
    Builder::set(lamp, "Radius", 10.0);
    Builder::set(lamp, "Cast Shadow", "1");
    setColour(lamp, "Color", 255.0f, 220.0f, 150.0f, 255.0f);
    unit(b, walk, "Lamp Shade", shadeAsset, 880, 480, "kPlatformObjectType", "kCharacterCollision");

    Model flag = b.place(walk, "KXModelObjectFlag", "Gallery Flag", 1200, 420);
    Builder::set(flag, "Length", 160.0);
    Builder::set(flag, "Start Width", 30.0);
    Builder::set(flag, "End Width", 20.0);
    Builder::set(flag, "Wave Height", 60.0);
    // Four times the default speed: the wave visibly runs along the cloth.
    Builder::set(flag, "Speed", 400.0);
    Builder::set(flag, "Wave Length", 80.0);

    Model sparks = b.place(walk, "KXModelObjectParticles", "Gallery Sparks", 1500, 420);
    Model emitter = b.make("KXModelObjectParticlesEmitter", "Gallery Spark Emitter");
    Builder::refer(emitter, "Texture", parts.particleImage);
    Builder::set(emitter, "Total Particles", 80.0);
    Builder::set(emitter, "Emission Rate", 40.0);
    Builder::set(emitter, "Life", 1.2);
    Builder::set(emitter, "Start Size", 14.0);
    Builder::set(emitter, "End Size", 4.0);
    // Sparks: small, yellow at birth and burning out orange, thrown up fast and falling back; they
    // move with the world, a fountain standing in it rather than a trail across the screen.
    Builder::set(emitter, "Speed", 200.0);
    Builder::set(emitter, "Angle", 90.0);
    dynamic_cast<KXAttributeFloat&>(*Builder::attributeOf(emitter, "Angle")).setVariableValue(25.0f, true);
    Builder::set(emitter, "Gravity", "{0, -300}");
    Builder::set(emitter, "Position Type", "kSGPositionTypeRelative");
    setStop(emitter, "Color", 0.0f, 1.0f, 0.9f, 0.2f, 1.0f);
    setStop(emitter, "Color", 1.0f, 1.0f, 0.45f, 0.0f, 0.7f);
    Builder::child(sparks, emitter);

    Model pond = b.place(walk, "KXModelObjectMirror", "Gallery Pond", 1800, 260);
    Builder::setPoint(pond, "Scale", 3.0, 0.8);
    setColour(pond, "Color", 120.0f, 170.0f, 255.0f, 220.0f);
    unit(b, walk, "Pond Statue", statueAsset, 1800, 340, "kDecorationObjectType", "kNoCollision");

    unit(b, walk, "Hopper", hopperAsset, 2200, 480, "kDecorationObjectType", "kCharacterCollision");
    // Its own picture takes the unit's depth and the slide's the depth the unit has while its
    // components are made (0): below 0, the slide's dust hides the upright post while it slides.
    Builder::set(unit(b, walk, "Slider", sliderAsset, 2600, 490, "kDecorationObjectType", "kCharacterCollision"),
                 "Z Depth", "-1");
    unit(b, walk, "Lifter", lifterAsset, 3000, 480, "kDecorationObjectType", "kCharacterCollision", "kMovementLinear");
    Model wheel = unit(b, walk, "Wheel", wheelAsset, 3400, 490, "kDecorationObjectType", "kCharacterCollision",
                       "kMovementLinear");
    // 64 turns into 2 radians a second: an eighth of a turn in about 0.4 s.
    Builder::set(wheel, "Angular Velocity", 64.0);

    Builder::refer(b.place(walk, "KXModelObjectAssetPowerup", "Gallery Feather 1", 1130, 140), "Asset", feather);
    Builder::refer(b.place(walk, "KXModelObjectAssetPowerup", "Gallery Shield 1", 2630, 140), "Asset", shield);
    Builder::refer(b.place(walk, "KXModelObjectAssetPowerup", "Gallery Checkpoint 1", kCheckpointX, 140), "Asset",
                   checkpoint);
    for (const auto& [name, x] : std::vector<std::pair<std::string, double>>{{"Foe A", 3030}, {"Foe B", 4530}}) {
        Model foe = unit(b, walk, name, parts.enemyAsset, x, 120, "kEnemyObjectType", "kCharacterCollision");
        Builder::set(foe, "Destroy Type", "kDestroyCollision");
    }

    // A restart at the checkpoint places the walk again (its balloon far behind the view, soon gone)
    // and then the one section its distance allows: "Gallery Return", which only a restart meets,
    // its balloon over the screen's middle again as at the start, with the tune.
    Model back = b.make("KXModelLevelSection", "Gallery Return");
    Builder::set(back, "Start Distance", -100.0);
    Builder::set(back, "End Distance", 0.0);
    Builder::set(back, "Width", 100.0);
    Builder::child(world, back);
    Model returnBalloon = unit(b, back, "Return Balloon", balloonAsset, 100 + kCheckpointX - 330 + kWidth / 2.0, kBalloonY,
                               "kDecorationObjectType", "kNoCollision", "kMovementPhysics");
    Builder::set(returnBalloon, "Z Depth", "3");

    Model run = b.make("KXModelLevelSection", "Gallery Run");
    Builder::set(run, "Width", 1024.0);
    Builder::child(world, run);
    Model runFloor = unit(b, run, "Gallery Run Floor", plankAsset, 512, 80, "kPlatformObjectType", "kCharacterCollision");
    Builder::setPoint(runFloor, "Scale", 1024.0 / 256.0, 1);

    // Its HUD: Jump and Pause as in World1, the action button and a swipe area.
    Model hud = b.make("KXModelScreen", "Gallery HUD");
    Builder::set(hud, "Key", "Gallery HUD");
    parts.pushButton(hud, "Jump", kWidth - 140.0, 80, parts.greenButton, parts.greenPressed, "kCharacterJumpButton");
    parts.pushButton(hud, "Pause", kWidth - 140.0, 580, parts.blueButton, parts.bluePressed, "kPauseButton");
    Model action = b.place(hud, "KXModelObjectButtonControl", "Action", 140, 80, 30);
    Builder::refer(action, "Image", parts.blueButton);
    Builder::refer(action, "Image Selected", parts.bluePressed);
    Builder::set(action, "Action", "kInputControllerActionButton");
    Builder::set(parts.label(hud, "Action Text", 140, 80, "kCustomVector", "Action"), "Z Depth", "31");
    Model swipe = b.place(hud, "KXModelObjectSwipeControl", "Gallery Swipe", kWidth / 2.0, 80);
    Builder::setPoint(swipe, "Scale", 3, 1);
    // The swipe area draws nothing: a marked panel and its label show where it is. The control keeps
    // its design place in a window of any shape, so they do not keep to the window's edges either.
    Model swipeMark = b.place(hud, "KXModelObjectImage", "Gallery Swipe Mark", kWidth / 2.0, 80, 25);
    Builder::refer(swipeMark, "Image", swipeImage);
    Builder::set(swipeMark, "Stick To Edge", "0");
    Model swipeText = parts.label(hud, "Gallery Swipe Text", kWidth / 2.0, 80, "kCustomVector", "Swipe up");
    Builder::set(swipeText, "Stick To Edge", "0");
    Builder::set(swipeText, "Z Depth", "26");
    // Its observer "End" leads to "Gallery Over" through the port "End" once the game is over.
    addGameOverObserver(b, hud);
    Model distance = parts.label(hud, "Gallery Distance", 40, 600, "kScoreVector", "0");
    Builder::set(distance, "Score Type", "kScoreDistance");
    Builder::set(distance, "World", "kCurrentWorld");
    Builder::set(distance, "Alignment", "kSGTextAlignmentLeft");

    Model over = b.make("KXModelScreen", "Gallery Over");
    Builder::set(over, "Key", "Gallery Over");
    // Below the balloon's height: the balloon and its ribbon, still in the world, never cross it.
    parts.label(over, "Gallery Over Title", kWidth / 2.0, 460, "kCustomVector", "GAME OVER");
    parts.pushButton(over, "Checkpoint", kWidth / 2.0, 380, wideGreen, wideGreenPressed,
                     "kRestartCheckpointButton");
    parts.pushButton(over, "Restart", kWidth / 2.0, 280, parts.blueButton, parts.bluePressed, "kRestartButton");
    parts.pushButton(over, "Menu", kWidth / 2.0, 180, parts.blueButton, parts.bluePressed, "");

    // Menu -Gallery-> Gallery -UI-> Gallery HUD; its Pause -> Pause, its End -> Gallery Over -Menu-> Menu.
    parts.pushButton(parts.menu, "Gallery", kWidth - 200.0, 220, parts.greenButton, parts.greenPressed, "");
    Model worldNode = b.make("KXNodeScene", "Gallery");
    Builder::child(worldNode, world);
    Model hudNode = b.make("KXNodeUI", "Gallery HUD");
    Builder::child(hudNode, hud);
    Model overNode = b.make("KXNodeUI", "Gallery Over");
    Builder::child(overNode, over);
    Builder::port(parts.menuNode, "Gallery", worldNode);
    Builder::port(worldNode, "UI", hudNode);
    Builder::port(hudNode, "Pause", parts.pauseNode);
    Builder::port(hudNode, "End", overNode);
    Builder::port(overNode, "Menu", parts.menuNode);
}

} // namespace kxsample
