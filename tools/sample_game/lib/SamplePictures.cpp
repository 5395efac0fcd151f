/*
 * Draws the sample's pictures pixel by pixel, writes its small text files and holds the state
 * shared by the build. Each picture function makes its own canvas, paints it from back to front so
 * that later shapes cover earlier ones, and returns it by value. Only built() keeps anything
 * between calls.
 */
#include "tools/sample_game/lib/SamplePictures.h"

#include <fstream>
#include <stdexcept>

#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleFont.h"

namespace kxsample {

using Colour = SampleCanvas::Colour;

SampleCanvas block(int w, int h, Colour fill, Colour edge)
{
    SampleCanvas canvas(w, h, fill);
    canvas.outline(edge);
    return canvas;
}

// Step 0 sets the legs apart (x 14 and 40) and any other value draws them together (x 20 and 34),
// so alternating the two makes a run cycle. The legs start at row 48, just where the body ends (8
// + 40).
SampleCanvas runner(Colour body, int step)
{
    SampleCanvas canvas(64, 64);
    canvas.fillRect(12, 8, 40, 40, body);
    canvas.fillRect(34, 16, 10, 10, {255, 255, 255, 255});
    canvas.fillRect(38, 19, 5, 5, {0, 0, 0, 255});
    canvas.fillRect(step == 0 ? 14 : 20, 48, 10, 14, {40, 40, 40, 255});
    canvas.fillRect(step == 0 ? 40 : 34, 48, 10, 14, {40, 40, 40, 255});
    return canvas;
}

SampleCanvas coin()
{
    SampleCanvas canvas(32, 32);
    // The dark disc must come first: the lighter one, 4 pixels smaller in radius, leaves it
    // visible as a rim.
    canvas.fillCircle(16, 16, 15, {200, 150, 0, 255});
    canvas.fillCircle(16, 16, 11, {255, 210, 40, 255});
    return canvas;
}

SampleCanvas enemy()
{
    SampleCanvas canvas(48, 48);
    canvas.fillCircle(24, 24, 23, {210, 40, 40, 255});
    canvas.fillRect(12, 14, 8, 8, {255, 255, 255, 255});
    canvas.fillRect(28, 14, 8, 8, {255, 255, 255, 255});
    return canvas;
}

SampleCanvas button(Colour fill)
{
    SampleCanvas canvas(200, 72, fill);
    canvas.outline({255, 255, 255, 255});
    return canvas;
}

SampleCanvas button(Colour fill, const std::string& text, int pixels)
{
    SampleCanvas canvas = button(fill);
    SampleFont::draw(canvas, kFontFile, pixels, text, canvas.width() / 2, canvas.height() / 2);
    return canvas;
}

namespace {

constexpr Colour kSkyTop{90, 160, 230, 255};
constexpr Colour kSkyBottom{200, 230, 255, 255};

} // namespace

SampleCanvas sky()
{
    // Starting from the top colour leaves only the lower two thirds to paint.
    SampleCanvas canvas(kWidth, 3 * kHeight, kSkyTop);
    SampleCanvas gradient(kWidth, kHeight);
    gradient.verticalGradient(kSkyTop, kSkyBottom);
    canvas.blit(gradient, 0, kHeight);
    canvas.fillRect(0, 2 * kHeight, kWidth, kHeight, kSkyBottom);
    return canvas;
}

SampleCanvas tallSky(int plainRows, int gradientRows)
{
    // With 100 plain and 50 gradient rows the picture is 250 tall: the gradient fills rows 100 to
    // 149 and the bottom colour rows 150 to 249.
    SampleCanvas canvas(16, 2 * plainRows + gradientRows, kSkyTop);
    SampleCanvas gradient(16, gradientRows);
    gradient.verticalGradient(kSkyTop, kSkyBottom);
    canvas.blit(gradient, 0, plainRows);
    canvas.fillRect(0, plainRows + gradientRows, 16, plainRows, kSkyBottom);
    return canvas;
}

SampleCanvas soft(int size)
{
    SampleCanvas canvas(size, size);
    // Centred on the picture's middle and clear on its whole border: a light stretched past the
    // picture's edge (its edge pixels repeated) adds nothing there.
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d2 = (x - c) * (x - c) + (y - c) * (y - c);
            // Alpha falls with the squared distance: at size 5, c is 2, so the middle gets 255,
            // its direct neighbours 191 and the border 0. The >= test also keeps size 1, where c
            // is 0, from dividing by zero.
            const int a = d2 >= c * c ? 0 : static_cast<int>(255.0 * (1.0 - d2 / (c * c)));
            canvas.set(x, y, {255, 255, 255, static_cast<std::uint8_t>(a)});
        }
    }
    return canvas;
}

void writeText(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends as given on every platform. The folder must exist already; a
    // failed open makes the write a no-op and is caught by the check below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// A sprite sheet of one frame in the property-list format 2.
std::string atlasPlist(const std::string& frame, int w, int h, const std::string& texture)
{
    // One size serves frame, source and texture alike, so the single frame covers the whole
    // picture, untrimmed.
    const std::string size = "{" + std::to_string(w) + "," + std::to_string(h) + "}";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n"
           "<key>frames</key><dict><key>" + frame + "</key><dict>\n"
           "<key>frame</key><string>{{0,0}," + size + "}</string>\n"
           "<key>offset</key><string>{0,0}</string>\n"
           "<key>rotated</key><false/>\n"
           "<key>sourceColorRect</key><string>{{0,0}," + size + "}</string>\n"
           "<key>sourceSize</key><string>" + size + "</string>\n"
           "</dict></dict>\n"
           "<key>metadata</key><dict><key>format</key><integer>2</integer>\n"
           "<key>textureFileName</key><string>" + texture + "</string>\n"
           "<key>size</key><string>" + size + "</string></dict>\n"
           "</dict></plist>\n";
}

// Created on the first call and returned by reference, so every caller reads and changes the same
// instance.
Built& built()
{
    static Built instance;
    return instance;
}

} // namespace kxsample
