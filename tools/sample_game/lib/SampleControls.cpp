#include <cmath>
#include <stdexcept>
#include <string>

#include "description/models/objects/KXBaseModelObject.h"
#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SampleCanvas.h"

namespace kxsample {

namespace {

using Colour = SampleCanvas::Colour;

// The joystick's pad, size x size, for a control area of that many points: a clear middle where the
// thumb goes down (and where World2's runner starts, so it shows unchanged), a dim band round it with
// a white rim and four white arrows pointing out, and a thin ring round the middle.
SampleCanvas joystickPad(int size)
{
    SampleCanvas canvas(size, size);
    const double c = (size - 1) / 2.0;
    const double rim = size / 2.0 - 1.0;
    const double band = rim - 40.0;
    constexpr Colour white{255, 255, 255, 220};
    constexpr Colour dim{25, 35, 70, 110};
    constexpr Colour faint{255, 255, 255, 120};
    // Each arrow: its tip 10 points out from the band's middle, its base 20 points wide, 10 in.
    const double arrowAt = (rim + band) / 2.0;
    const int directions[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - c;
            const double dy = y - c;
            const double d = std::sqrt(dx * dx + dy * dy);
            bool arrow = false;
            for (const auto& dir : directions) {
                const double along = dx * dir[0] + dy * dir[1] - arrowAt;
                const double across = std::fabs(dx * dir[1] - dy * dir[0]);
                arrow = arrow || (along >= -10.0 && along <= 10.0 && across <= (10.0 - along) * 0.7);
            }
            if (d > rim) {
                continue;
            }
            if (arrow || d >= rim - 4.0) {
                canvas.set(x, y, white);
            } else if (d >= band) {
                canvas.set(x, y, d < band + 3.0 ? faint : dim);
            } else if (d >= 44.0 && d < 47.0) {
                canvas.set(x, y, faint);
            }
        }
    }
    return canvas;
}

} // namespace

// The controls. World1's HUD keeps its "Swipe" area (300 x 100 at the centre, clear of the Jump and
// Pause buttons; nothing in World1 listens to swipes), while its "Stick" and "Tilt" are set up but
// hidden: a joystick touched by mistake or a tilt sample would steer the runner there. The menu's
// "World2" button leads to "World2", a flat field with no game speed whose HUD "HUD2" steers the
// runner with the joystick "Stick 2" (lower left, 300 x 300, sensitivity 2: a drag of 50 points
// gives the direction 1; its pad is a picture under it, addJoystickPad), leans it by tilt ("Tilt 2")
// and has a "Pause" button. A runner steered
// off either end of the floor falls, and the fall ends the run with the game-over screen.
void addControls(Builder& b, SampleParts& parts)
{
    Model swipe = Builder::childNamed(parts.hud, "Swipe");
    Builder::setPoint(swipe, "Scale", 3, 1);

    Model stick = Builder::childNamed(parts.hud, "Stick");
    Builder::set(stick, "Sensitivity", 10.0);
    Builder::setPoint(stick, "Scale", 2, 2);
    Builder::set(stick, "Hidden", "1");
    Model tilt = Builder::childNamed(parts.hud, "Tilt");
    Builder::set(tilt, "Control Type", "kControlTypeMove");
    Builder::set(tilt, "Active Axes", "kActiveAxeX");
    Builder::set(tilt, "Sensitivity", 5.0);
    Builder::set(tilt, "Hidden", "1");

    // The second world: one wide floor and the runner, no game speed. The runner starts at (200, 200)
    // like World1's, so the average start of the init sections (a checkpoint's reference) stays there.
    Model world = b.make("KXModelScreenScene", "World2");
    Builder::set(world, "Key", "World2");
    Builder::set(world, "Game Speed Min", 0.0);
    Builder::set(world, "Game Speed Max", 0.0);
    Builder::set(world, "Speed Increase", 0.0);
    // The field follows the steered runner once it leaves the middle half of the view, so it stays
    // well inside while the field catches up; past the floor's ends it falls, and a fall ends the run.
    Builder::set(world, "Object Frame Rect", "{{0.25,0},{0.5,1}}");
    Builder::set(world, "Object Frame State 3", "2");
    Model field = b.make("KXModelLevelSection", "Field");
    Builder::set(field, "Init Section", "1");
    Builder::set(field, "Width", 1136.0);
    Builder::child(world, field);
    Model hero = b.place(field, "KXModelObjectAssetCharacter", "Hero 2", 200, 200, 5);
    Builder::refer(hero, "Asset", parts.runnerAsset);
    for (int i = 0; i < 5; ++i) {
        Model floor = b.place(field, "KXModelObjectAssetUnit", "Field Floor " + std::to_string(i + 1), 128 + 256 * i, 80);
        Builder::refer(floor, "Asset", parts.platformAsset);
        Builder::set(floor, "Object Type", "kPlatformObjectType");
        Builder::set(floor, "Collision Type", "kCharacterCollision");
    }

    Model hud = b.make("KXModelScreen", "HUD2");
    Builder::set(hud, "Key", "HUD2");
    Model stick2 = b.place(hud, "KXModelObjectManipulator", "Stick 2", 200, 200, 10);
    Builder::set(stick2, "Sensitivity", 2.0);
    Builder::setPoint(stick2, "Scale", 3, 3);
    Model tilt2 = b.place(hud, "KXModelObjectAccelerometer", "Tilt 2", 0, 0);
    Builder::set(tilt2, "Control Type", "kControlTypeLean");
    Builder::set(tilt2, "Sensitivity", 1.0);
    parts.pushButton(hud, "Pause", kWidth - 140.0, 580, parts.blueButton, parts.bluePressed, "kPauseButton");
    parts.label(hud, "World Title", 130, 600, "kCustomVector", "WORLD 2");
    addGameOverObserver(b, hud);

    // Menu -World2-> World2 -UI-> HUD2; HUD2 -Pause-> Pause; HUD2 -End-> GameOver.
    parts.pushButton(parts.menu, "World2", kWidth - 200.0, 320, parts.greenButton, parts.greenPressed, "");
    Model worldNode = b.make("KXNodeScene", "World2");
    Builder::child(worldNode, world);
    Model hudNode = b.make("KXNodeUI", "HUD2");
    Builder::child(hudNode, hud);
    Builder::port(parts.menuNode, "World2", worldNode);
    Builder::port(worldNode, "UI", hudNode);
    Builder::port(hudNode, "Pause", parts.pauseNode);
    Builder::port(hudNode, "End", parts.overNode);
}

void addJoystickPad(Builder& b, SampleParts&)
{
    // The joystick draws nothing of its own: the pad is a picture under its area, placed like it (at
    // its design position, never moved towards an edge) at any window shape.
    const Model hud = builtModel("KXModelScreen", "HUD2");
    const auto stick = std::static_pointer_cast<KXBaseModelObject>(Builder::childNamed(hud, "Stick 2"));
    const sg::SGPoint at = stick->position(0, 0.0f);
    const sg::SGPoint scale = stick->scale(0, 0.0f);
    const int size = static_cast<int>(std::lround(100.0 * scale.x));
    Model pad = b.place(hud, "KXModelObjectImage", "Stick 2 Pad", at.x, at.y, 1);
    Builder::refer(pad, "Image", b.picture("Joystick Pad", joystickPad(size)));
    Builder::set(pad, "Stick To Edge", "0");
}

} // namespace kxsample
