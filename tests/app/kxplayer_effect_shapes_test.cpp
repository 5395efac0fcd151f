// The sample's Gallery walked by the real player in views of four shapes at once (the design's
// 1136 x 640, a wide 1600 x 600, a square 800 x 800 and a 16:10 1920 x 1200): the pond shows the
// statue block straight below it, mirrored about the pond's top edge; the lamp lights the sky round
// it and the block beside it throws its shadow away from it; the flag hangs from its pole; the
// balloon's ribbon trails behind it. Everything is found by colour in screenshots over a window of
// frames and compared with the places the sample's models give, so the checks hold whatever the
// walk's speed. Screenshot pixels are counted from the top left.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "description/models/objects/KXBaseModelObject.h"
#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/ViewFit.h"
#include "tests/support/TempDir.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

extern char** environ;

namespace {

using kxtest::Rgb;
using kxtest::Screenshot;
using Model = std::shared_ptr<KXModel>;

// The Gallery's things pass the view in these frames (the Menu's button is tapped at frame 300).
constexpr int kFirstShot = 340;
constexpr int kLastShot = 580;
constexpr int kShotStep = 30;

// The pond's statue is an off-white block framed in grey: its pixels are grey (equal channels)
// and darker than the pure white of the ribbon and the texts.
bool statue(const Rgb& p)
{
    const int high = std::max({p.r, p.g, p.b});
    const int low = std::min({p.r, p.g, p.b});
    return high - low <= 6 && low >= 140 && high <= 250;
}
const Rgb kShade{60, 60, 70};
const Rgb kShadeEdge{20, 20, 30};
const Rgb kFlag{220, 40, 40};
const Rgb kBalloon{230, 40, 150};

using kxtest::ViewFit;

// A box of pixels, inclusive; empty while x1 < x0.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
    double centreX() const { return (x0 + x1) / 2.0; }
    double centreY() const { return (y0 + y1) / 2.0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    void add(int x, int y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

bool close(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The boxes of the block, the lamp's shade, the flag's cloth and the balloon, in one pass.
struct Found {
    Box block;
    Box shade;
    Box cloth;
    Box balloon;
};

// The box of the solid patch of pixels that pass the test within a loose box: pixels whose
// neighbours r away pass too, the box grown back by r (stray pixels of the same colour, such as
// small sparks or the rims of texts, drop out).
template <class Test>
Box solidBox(const Screenshot& shot, const Box& loose, int r, Test test)
{
    Box solid;
    for (int y = loose.y0 + r; y <= loose.y1 - r; ++y) {
        for (int x = loose.x0 + r; x <= loose.x1 - r; ++x) {
            if (test(shot.at(x, y)) && test(shot.at(x - r, y)) && test(shot.at(x + r, y)) &&
                test(shot.at(x, y - r)) && test(shot.at(x, y + r))) {
                solid.add(x, y);
            }
        }
    }
    return solid.empty() ? solid : Box{solid.x0 - r, solid.y0 - r, solid.x1 + r, solid.y1 + r};
}

bool shade(const Rgb& p)
{
    return close(p, kShade, 12) || close(p, kShadeEdge, 12);
}

Found find(const Screenshot& shot, double scale)
{
    Found found;
    Box shadeish;
    Box statueish;
    for (int y = 0; y < static_cast<int>(shot.height()); ++y) {
        for (int x = 0; x < static_cast<int>(shot.width()); ++x) {
            const Rgb p = shot.at(x, y);
            if (statue(p)) {
                statueish.add(x, y);
            } else if (shade(p)) {
                shadeish.add(x, y);
            } else if (close(p, kFlag, 12)) {
                found.cloth.add(x, y);
            } else if (close(p, kBalloon, 12)) {
                found.balloon.add(x, y);
            }
        }
    }
    const int r = static_cast<int>(8 * scale);
    found.block = solidBox(shot, statueish, r, statue);
    found.shade = solidBox(shot, shadeish, r, shade);
    return found;
}

bool white(const Rgb& p)
{
    return p.r > 225 && p.g > 225 && p.b > 225;
}

// Inside the view with a margin.
bool inView(const Screenshot& shot, double x0, double y0, double x1, double y1, int margin = 2)
{
    return x0 >= margin && y0 >= margin && x1 < static_cast<int>(shot.width()) - margin &&
           y1 < static_cast<int>(shot.height()) - margin;
}

// The pixels of a rectangle that stand out from their row: further than 48 in a channel from the
// row's median colour (the water or the sky there), whatever tint the water has.
Box standingOut(const Screenshot& shot, int x0, int y0, int x1, int y1)
{
    Box box;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<int>(shot.width()) - 1);
    y1 = std::min(y1, static_cast<int>(shot.height()) - 1);
    for (int y = y0; y <= y1; ++y) {
        std::vector<int> channel[3];
        for (int x = x0; x <= x1; ++x) {
            const Rgb p = shot.at(x, y);
            channel[0].push_back(p.r);
            channel[1].push_back(p.g);
            channel[2].push_back(p.b);
        }
        if (channel[0].empty()) {
            continue;
        }
        int median[3];
        for (int c = 0; c < 3; ++c) {
            std::nth_element(channel[c].begin(), channel[c].begin() + channel[c].size() / 2, channel[c].end());
            median[c] = channel[c][channel[c].size() / 2];
        }
        for (int x = x0; x <= x1; ++x) {
            const Rgb p = shot.at(x, y);
            if (!close(p, Rgb{median[0], median[1], median[2]}, 48)) {
                box.add(x, y);
            }
        }
    }
    return box;
}

// The mean of red minus blue over a square: the warm light raises it over the blue sky.
double warmth(const Screenshot& shot, double cx, double cy, int half)
{
    double sum = 0.0;
    int n = 0;
    for (int y = static_cast<int>(cy) - half; y <= static_cast<int>(cy) + half; ++y) {
        for (int x = static_cast<int>(cx) - half; x <= static_cast<int>(cx) + half; ++x) {
            const Rgb p = shot.at(x, y);
            sum += p.r - p.b;
            ++n;
        }
    }
    return sum / n;
}

// A placed object of that name under the model (its level sections included), or null.
std::shared_ptr<KXBaseModelObject> placedIn(const Model& parent, const std::string& name)
{
    for (const Model& child : parent->children()) {
        if (!child) {
            continue;
        }
        auto object = std::dynamic_pointer_cast<KXBaseModelObject>(child);
        if (object && child->name() == name) {
            return object;
        }
        if (auto deeper = placedIn(child, name)) {
            return deeper;
        }
    }
    return nullptr;
}

// The first model of that class and name, or null.
Model modelNamed(const std::vector<Model>& models, const std::string& type, const std::string& name)
{
    for (const Model& model : models) {
        if (model->className() == type && model->name() == name) {
            return model;
        }
    }
    return nullptr;
}

// One run of the real player, started without waiting; its progress goes to its own folders.
struct ShapeRun {
    ViewFit fit;
    std::unique_ptr<kxtest::TempDir> dir = std::make_unique<kxtest::TempDir>();
    pid_t pid = -1;
    int status = -1;

    std::string shot(int frame) const { return dir->file(std::to_string(frame) + ".png"); }

    void start(const std::string& script)
    {
        dir->write("gallery.txt", script);
        std::vector<std::string> arguments = {KXPLAYER_PATH, "--headless", "--size", fit.size(), "--frames",
                                              std::to_string(kLastShot + 1), "--input", dir->file("gallery.txt")};
        for (int frame = kFirstShot; frame <= kLastShot; frame += kShotStep) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + shot(frame));
        }
        arguments.push_back(kxtest::sampleGameFolder());
        std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + dir->file("config"),
                                                "XDG_DATA_HOME=" + dir->file("share"),
                                                "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"};
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                             [&name](const std::string& own) { return own.rfind(name, 0) == 0; })) {
                environment.push_back(text);
            }
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, dir->file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, dir->file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits until the deadline; a run still going then is killed.
    void finish(std::chrono::steady_clock::time_point deadline)
    {
        if (pid <= 0) {
            return;
        }
        int raw = 0;
        pid_t done = 0;
        while ((done = waitpid(pid, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
        } else if (done == pid && WIFEXITED(raw)) {
            status = WEXITSTATUS(raw);
        }
    }
};

using KxplayerEffectShapes = kxtest::SamplePlayerTest;

TEST_F(KxplayerEffectShapes, MirrorLightFlagAndTrailKeepTheirPlacesInViewsOfEveryShape)
{
    const std::vector<Model> models = kxsample::SampleGame::build();
    const Model menu = modelNamed(models, "KXModelScreen", "Menu");
    const Model gallery = modelNamed(models, "KXModelScreenScene", "Gallery");
    ASSERT_TRUE(menu && gallery);
    const auto button = std::dynamic_pointer_cast<KXBaseModelObject>(kxsample::Builder::findChild(menu, "Gallery"));
    const auto pond = placedIn(gallery, "Gallery Pond");
    const auto block = placedIn(gallery, "Pond Statue");
    const auto lamp = placedIn(gallery, "Gallery Lamp");
    const auto shade = placedIn(gallery, "Lamp Shade");
    const auto flag = placedIn(gallery, "Gallery Flag");
    ASSERT_TRUE(button && pond && block && lamp && shade && flag);
    // Design distances: from the block's centre down to the pond's top edge (the pond's texture is
    // centred on it, "Scale" x 100 points), from the shade to the lamp and to the flag's pole.
    const double blockToEdge =
        block->position(0, 0.0f).y - (pond->position(0, 0.0f).y + pond->scale(0, 0.0f).y * 100.0 / 2.0);
    ASSERT_GT(blockToEdge, 0.0) << "the block stands above the pond";
    const double shadeToLamp = lamp->position(0, 0.0f).x - shade->position(0, 0.0f).x;
    const double shadeToPole = flag->position(0, 0.0f).x - shade->position(0, 0.0f).x;

    std::vector<ShapeRun> runs;
    for (const auto& [w, h] : {std::make_pair(1136, 640), std::make_pair(1600, 600), std::make_pair(800, 800),
                               std::make_pair(1920, 1200)}) {
        runs.push_back(ShapeRun{ViewFit(w, h)});
    }
    for (ShapeRun& run : runs) {
        const std::string at = run.fit.tapAt(button->position(0, 0.0f).x, button->position(0, 0.0f).y);
        run.start("300 touch-begin 1 " + at + "\n302 touch-end 1 " + at + "\n");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    for (ShapeRun& run : runs) {
        run.finish(deadline);
    }

    for (const ShapeRun& run : runs) {
        SCOPED_TRACE(run.fit.size());
        ASSERT_EQ(run.status, 0) << kxtest::readWholeFile(run.dir->file("stderr.txt"));
        ASSERT_NE(kxtest::readWholeFile(run.dir->file("stdout.txt")).find("Screen On Enter: Gallery HUD"),
                  std::string::npos)
            << "the Menu's Gallery button was tapped";
        const double s = run.fit.scale;
        const int side = static_cast<int>(std::lround(40.0 * s));
        int copies = 0;
        int lights = 0;
        int flags = 0;
        int trails = 0;
        for (int frame = kFirstShot; frame <= kLastShot; frame += kShotStep) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const Screenshot shot(run.shot(frame), static_cast<unsigned>(run.fit.width),
                                  static_cast<unsigned>(run.fit.height));
            ASSERT_TRUE(shot.ok());

            const Found found = find(shot, s);

            // The pond: the block whole in view, its copy looked for round where it belongs.
            const Box& seen = found.block;
            const double edge = seen.centreY() + blockToEdge * s;
            const double expectedY = 2.0 * edge - seen.centreY();
            const int x0 = static_cast<int>(seen.x0 - 60 * s);
            const int x1 = static_cast<int>(seen.x1 + 60 * s);
            if (!seen.empty() && std::abs(seen.width() - side) <= 2 && std::abs(seen.height() - side) <= 2 &&
                inView(shot, x0, seen.y0, x1, expectedY + side)) {
                ++copies;
                const Box copy = standingOut(shot, x0, static_cast<int>(edge) + 2, x1, static_cast<int>(expectedY + side));
                ASSERT_FALSE(copy.empty()) << "no copy under the block at " << seen.centreX() << ", " << seen.centreY();
                EXPECT_NEAR(copy.width(), seen.width(), 3) << "the copy has the block's size";
                EXPECT_NEAR(copy.height(), seen.height(), 3);
                EXPECT_NEAR(copy.centreX(), seen.centreX(), 2.0) << "straight below the block";
                EXPECT_NEAR(copy.centreY(), expectedY, 2.0) << "mirrored about the pond's top edge";
            }

            // The lamp and its shade: lit round the lamp and as far left of it as the sky behind the
            // shade, which stays dark, lies right of it.
            const Box& shadeBox = found.shade;
            const bool shadeWhole = !shadeBox.empty() && std::abs(shadeBox.width() - side) <= 2;
            const double lampX = shadeBox.centreX() + shadeToLamp * s;
            const double darkX = shadeBox.centreX() + 40 * s;
            const double litX = 2.0 * lampX - darkX;
            if (shadeWhole && inView(shot, litX - 10, shadeBox.y0, darkX + 10, shadeBox.y1)) {
                ++lights;
                const double y = shadeBox.centreY();
                const double dark = warmth(shot, darkX, y, 6);
                EXPECT_GT(warmth(shot, lampX, y, 6), dark + 80) << "the lamp's centre";
                EXPECT_GT(warmth(shot, litX, y, 6), dark + 30) << "lit as far left of the lamp";
            }

            // The flag's cloth starts at its pole.
            const Box& cloth = found.cloth;
            const double pole = shadeBox.centreX() + shadeToPole * s;
            if (shadeWhole && !cloth.empty() && inView(shot, pole, cloth.y0, pole + 4, cloth.y1)) {
                ++flags;
                // Its picture's pale edge lies over the first points.
                EXPECT_GE(cloth.x0, pole - 2.0) << "the cloth hangs from the pole";
                EXPECT_LE(cloth.x0, pole + 6.0 * s + 2.0) << "the cloth hangs from the pole";
            }

            // The balloon's ribbon: white behind (left of) it from its basket on.
            const Box& balloon = found.balloon;
            const int reach = static_cast<int>(120 * s);
            if (!balloon.empty() && inView(shot, balloon.x0 - reach, balloon.y0, balloon.x1, balloon.y1 + 20 * s)) {
                ++trails;
                int behind = 0;
                int atBasket = 0;
                for (int y = balloon.y1 - static_cast<int>(30 * s); y < balloon.y1 + static_cast<int>(20 * s); ++y) {
                    for (int d = 1; d < reach; ++d) {
                        const bool ribbon = white(shot.at(balloon.x0 - d, y));
                        behind += ribbon ? 1 : 0;
                        atBasket += ribbon && d <= 12 * s ? 1 : 0;
                    }
                }
                EXPECT_GT(behind, static_cast<int>(300 * s * s)) << "the ribbon behind the balloon";
                EXPECT_GT(atBasket, 0) << "the ribbon starts at the basket";
            }
        }
        EXPECT_GT(copies, 0) << "the pond with its block was in view";
        EXPECT_GT(lights, 0) << "the lamp with its shade was in view";
        EXPECT_GT(flags, 0) << "the flag with its pole was in view";
        EXPECT_GT(trails, 0) << "the balloon was in view";
    }
}

} // namespace
