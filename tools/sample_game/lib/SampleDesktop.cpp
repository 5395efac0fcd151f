#include <cmath>
#include <string>
#include <tuple>

#include "description/models/objects/KXBaseModelObject.h"
#include "engine/math/SGPoint.h"
#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SampleCanvas.h"
#include "tools/sample_game/lib/SamplePictures.h"

namespace kxsample {

namespace {

using Colour = SampleCanvas::Colour;

constexpr Colour kInk{40, 40, 40, 255};
constexpr Colour kRed{200, 40, 40, 255};
constexpr Colour kSteel{170, 170, 180, 255};
constexpr double kResetX = 240.0;

// The sky behind the menu, World1 and the Gallery reaches this far beside the design area and this far above and
// below it: every view up to 26 times as wide as tall, or 7 times as tall as wide, shows sky all
// over; a view of a more extreme shape shows the sky in its middle and the clear colour beyond.
constexpr double kSkyReachAcross = 8000.0;
constexpr int kSkyReachDown = 4000;
constexpr double kTallSkyWidth = 16.0;
// The tall sky is drawn a quarter of its height and shown four times as tall: its picture (16 x
// 2160) stays far below the 4096 pixels a side that many GPUs take at most, and the gradient's 160
// rows, stretched, still step by less than one colour value.
constexpr int kTallSkyStretch = 4;

// The small button's face (72 x 72) with a symbol drawn over it.
SampleCanvas face()
{
    return block(72, 72, {240, 240, 240, 200}, {60, 60, 60, 255});
}

// A loudspeaker: the box, the cone widening to the right and two sound waves.
SampleCanvas speaker()
{
    SampleCanvas canvas = face();
    canvas.fillRect(14, 28, 10, 16, kInk);
    for (int i = 0; i < 14; ++i) {
        canvas.fillRect(24 + i, 28 - i, 1, 16 + 2 * i, kInk);
    }
    canvas.fillRect(44, 30, 4, 12, kInk);
    canvas.fillRect(52, 24, 4, 24, kInk);
    return canvas;
}

// A quaver: a note head, its stem and its flag.
SampleCanvas note()
{
    SampleCanvas canvas = face();
    canvas.fillCircle(28, 50, 9, kInk);
    canvas.fillRect(33, 14, 4, 36, kInk);
    canvas.fillRect(33, 14, 16, 4, kInk);
    canvas.fillRect(45, 14, 4, 14, kInk);
    return canvas;
}

// A globe: a ring with its equator and meridian, for the website link.
SampleCanvas globe()
{
    SampleCanvas canvas = face();
    canvas.fillCircle(36, 36, 22, {40, 100, 200, 255});
    canvas.fillCircle(36, 36, 18, {240, 240, 240, 255});
    canvas.fillRect(14, 34, 44, 4, {40, 100, 200, 255});
    canvas.fillRect(34, 14, 4, 44, {40, 100, 200, 255});
    return canvas;
}

// A page with lines of text, for the social-page link.
SampleCanvas page()
{
    SampleCanvas canvas = face();
    canvas.fillRect(20, 12, 32, 48, {60, 90, 160, 255});
    canvas.fillRect(23, 15, 26, 42, {255, 255, 255, 255});
    for (int y = 22; y < 54; y += 8) {
        canvas.fillRect(27, y, 18, 3, {60, 90, 160, 255});
    }
    return canvas;
}

// A horseshoe magnet: a red U with steel tips, in the upper part (the count sits below it).
SampleCanvas magnet()
{
    SampleCanvas canvas = face();
    canvas.fillCircle(36, 24, 14, kRed);
    canvas.fillCircle(36, 24, 6, {240, 240, 240, 200});
    canvas.fillRect(22, 4, 28, 20, {240, 240, 240, 200});
    canvas.fillRect(22, 10, 8, 14, kRed);
    canvas.fillRect(42, 10, 8, 14, kRed);
    canvas.fillRect(22, 4, 8, 6, kSteel);
    canvas.fillRect(42, 4, 8, 6, kSteel);
    // A dark band under it for the button's white count.
    canvas.fillRect(10, 46, 52, 22, kInk);
    return canvas;
}

// A door with an arrow leaving it, for the exit button.
SampleCanvas exitSign()
{
    SampleCanvas canvas = face();
    canvas.fillRect(14, 12, 26, 48, kInk);
    canvas.fillRect(18, 16, 18, 40, {240, 240, 240, 255});
    canvas.fillRect(30, 34, 28, 4, kRed);
    for (int i = 0; i < 8; ++i) {
        canvas.fillRect(50 + i, 28 + i, 1, 16 - 2 * i, kRed);
    }
    return canvas;
}

// Four corners pointing outwards (fullscreen) or a small window with its title bar (windowed).
SampleCanvas corners()
{
    SampleCanvas canvas = face();
    const int at[4][2] = {{12, 12}, {46, 12}, {12, 46}, {46, 46}};
    for (const auto& corner : at) {
        canvas.fillRect(corner[0], corner[1], 14, 4, kInk);
        canvas.fillRect(corner[0] + (corner[0] < 36 ? 0 : 10), corner[1] - (corner[1] < 36 ? 0 : 10), 4, 14, kInk);
    }
    return canvas;
}

SampleCanvas windowSign()
{
    SampleCanvas canvas = face();
    canvas.fillRect(16, 20, 40, 32, kInk);
    canvas.fillRect(19, 28, 34, 21, {240, 240, 240, 255});
    return canvas;
}

// A plate of the HUD's small buttons (96 x 72), opaque, with a white edge.
SampleCanvas plate(Colour fill)
{
    return block(96, 72, fill, {255, 255, 255, 255});
}

// Two white chevrons pointing up in the plate's upper part, for the action button "Boost", which
// makes World1's signal lamps hop.
SampleCanvas boostSign()
{
    SampleCanvas canvas = plate({220, 110, 30, 255});
    for (const int y0 : {4, 18}) {
        for (int x = 30; x <= 66; ++x) {
            const int d = x < 48 ? 48 - x : x - 48;
            canvas.fillRect(x, y0 + d / 2, 1, 6, {255, 255, 255, 255});
        }
    }
    return canvas;
}

// A white on/off sign (a ring open at the top, a bar through the gap) in the plate's upper part. It
// names the kind of button and shows no position: a switch shows its pressed picture only while it
// is touched, and nothing on an interface screen follows its position; World1's signal lamps do.
SampleCanvas switchSign()
{
    constexpr Colour fill{60, 70, 95, 255};
    constexpr Colour white{255, 255, 255, 255};
    SampleCanvas canvas = plate(fill);
    canvas.fillCircle(48, 22, 14, white);
    canvas.fillCircle(48, 22, 10, fill);
    canvas.fillRect(42, 4, 12, 12, fill);
    canvas.fillRect(46, 4, 4, 19, white);
    return canvas;
}

// The sky behind the menu, World1, the Gallery and the arena: a picture of the sky with tall plain top and bottom
// rows, stretched sideways (its gradient runs downwards only, so it looks the same) and upwards. The menu's is
// an image centred on the design area; World1's a background strip, which lays its tiles from one
// tile left of the design area to three right of it, so one tile as wide as the reach suffices.
void addSky(Builder& b, SampleParts& parts)
{
    const SampleCanvas picture = tallSky(kSkyReachDown / kTallSkyStretch, kHeight / kTallSkyStretch);
    const Model tall = b.picture("Tall Sky", picture);
    // A strip lays its tiles by their pictures' source size.
    Builder::setSize(tall->children().front(), "SourceSize", picture.width(), picture.height());

    Model backdrop = b.place(parts.menu, "KXModelObjectImage", "Backdrop", kWidth / 2.0, kHeight / 2.0, -10);
    Builder::refer(backdrop, "Image", tall);
    Builder::setPoint(backdrop, "Scale", std::ceil((kWidth + 2.0 * kSkyReachAcross) / kTallSkyWidth), kTallSkyStretch);
    Builder::set(backdrop, "Stick To Edge", "0");

    // World1's strip, the Gallery's and the arena's take the same tall sky.
    for (const Model& sky : {Builder::childNamed(parts.world, "Sky"),
                             Builder::childNamed(builtModel("KXModelScreenScene", "Gallery"), "Gallery Sky"),
                             Builder::childNamed(builtModel("KXModelScreenScene", "World4"), "Arena Sky")}) {
        Builder::refer(sky, "Image", tall);
        Builder::setPoint(sky, "Scale", std::ceil(kSkyReachAcross / kTallSkyWidth), kTallSkyStretch);
    }
}

} // namespace

// What a newcomer needs on a desktop: symbols on the small buttons (sound effects, music, the two
// links and the HUD's magnet), a title on the menu's title plate, the HUD's counters growing to the
// right from the screen's edge, and on the menu's bottom corners an exit button and a
// fullscreen/windowed switch (one of the two shows at a time), with the reset button beside the exit;
// behind it all, a sky that fills windows of every shape up to the reach given above.
void addDesktop(Builder& b, SampleParts& parts)
{
    Builder::refer(Builder::childNamed(parts.menu, "Effects"), "Sound is ON", b.picture("Symbol Speaker", speaker()));
    Builder::refer(Builder::childNamed(parts.menu, "Music"), "Sound is ON", b.picture("Symbol Note", note()));
    Builder::refer(Builder::childNamed(parts.menu, "Website"), "Image", b.picture("Symbol Globe", globe()));
    Builder::refer(Builder::childNamed(parts.menu, "Page"), "Image", b.picture("Symbol Page", page()));
    Builder::refer(Builder::childNamed(parts.hud, "HUD Magnet"), "Image", b.picture("Symbol Magnet", magnet()));
    // The HUD's action button and switch: their symbols above their names, on opaque plates.
    for (const auto& [name, text, picture] : {std::make_tuple("Boost", "HOP", boostSign()),
                                              std::make_tuple("Switch", "SWITCH", switchSign())}) {
        const Model button = Builder::childNamed(parts.hud, name);
        Builder::refer(button, "Image", b.picture(std::string("Button ") + name, picture));
        const sg::SGPoint at = std::static_pointer_cast<KXBaseModelObject>(button)->position(0, 0.0f);
        Model caption = parts.label(parts.hud, std::string(name) + " Text", at.x, at.y - 18.0, "kCustomVector", text);
        Builder::set(caption, "Z Depth", "31");
        Builder::setPoint(caption, "Scale", 0.6, 0.6);
    }

    Model title = parts.label(parts.menu, "Title Text", kWidth / 2.0, 480, "kCustomVector", "SAMPLE RUNNER");
    Builder::set(title, "Z Depth", "21");

    for (const char* name : {"Distance", "Coins"}) {
        Builder::set(Builder::childNamed(parts.hud, name), "Alignment", "kSGTextAlignmentLeft");
    }

    auto smallButton = [&](const std::string& name, double x, const std::string& action, const Model& image) {
        Model button = b.place(parts.menu, "KXModelObjectButton", name, x, 60, 30);
        Builder::refer(button, "Image", image);
        Builder::refer(button, "Click Sound", parts.clickSound);
        Builder::set(button, "Action", action);
        return button;
    };
    smallButton("Exit", 80, "kExitButton", b.picture("Symbol Exit", exitSign()));
    // The reset button (made with its key binding) gets a plate wide enough for its text and stands
    // right of the exit door, apart from it: the door spans x 44 to 116, the plate 145 to 335.
    Model reset = Builder::childNamed(parts.menu, "Reset");
    Builder::setPoint(reset, "Position", kResetX, 60);
    Builder::refer(reset, "Image", b.picture("Button Reset", block(190, 72, {170, 60, 50, 255}, {255, 255, 255, 255})));
    Builder::setPoint(Builder::childNamed(parts.menu, "Reset Text"), "Position", kResetX, 60);

    addSky(b, parts);
    const Model screenSign = b.picture("Symbol Fullscreen", corners());
    smallButton("Fullscreen", kWidth - 80.0, "kFullscreen", screenSign);
    smallButton("Windowed", kWidth - 80.0, "kWindowed", b.picture("Symbol Windowed", windowSign()));
}

} // namespace kxsample
