// The GL driver's guard against the software rasteriser's fence race: no render threads for the
// video driver SDL picks when that is "offscreen", and each frame finished before its fence where
// the threads stay.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGFrameFence.h"
#include "engine/platform/SGRasteriserThreads.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "engine/platform/sdl/SGSDLVideo.h"

namespace {

class FakeEnvironment : public sg::SGRasteriserThreads::Environment {
public:
    bool given(const char* name) const override {
        const auto found = values.find(name);
        return found != values.end() && !found->second.empty();
    }
    void set(const char* name, const char* value) override { values[name] = value; }

    std::map<std::string, std::string> values;
};

// The choice for the driver SDL picked, whatever SDL_VIDEODRIVER listed: X needs no server here.
TEST(RasteriserThreads, NoneForTheOffscreenDriverUnlessTheUserGaveACount) {
    const struct {
        const char* picked;  // empty: no video driver started
        std::optional<std::string> given;
        std::optional<std::string> after;
    } cases[] = {
        {"offscreen", std::nullopt, "0"},
        {"offscreen", "", "0"},        // an empty value is the rasteriser's default
        {"offscreen", "2", "2"},       // the user's own count
        {"offscreen", "0", "0"},
        {"x11", std::nullopt, std::nullopt},  // "x11,offscreen" with a display that answers
        {"wayland", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},     // "x11" with no display: nothing draws
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("picked '") + c.picked + "', given " + c.given.value_or("(unset)"));
        FakeEnvironment environment;
        if (c.given) {
            environment.values["LP_NUM_THREADS"] = *c.given;
        }
        const bool set = sg::SGRasteriserThreads::prepare(c.picked, environment);
        const auto found = environment.values.find("LP_NUM_THREADS");
        EXPECT_EQ(found != environment.values.end() ? std::optional<std::string>(found->second) : std::nullopt, c.after);
        EXPECT_EQ(set, c.after.has_value() && c.after != c.given);
    }
}

// Sets the variable for the rest of the test program, or unsets it: this program starts no thread.
void setVariable(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

// SDL's own pick for the lists of drivers, as the program's start prepares it, with no display to
// answer (a run on X is the real player's test).
TEST(RasteriserThreads, TheProgramsStartFollowsTheDriverSDLPicks) {
    const char* display = std::getenv("DISPLAY");
    const char* drivers = std::getenv("SDL_VIDEODRIVER");
    const char* threads = std::getenv("LP_NUM_THREADS");
    const std::optional<std::string> saved[] = {display ? std::optional<std::string>(display) : std::nullopt,
                                                drivers ? std::optional<std::string>(drivers) : std::nullopt,
                                                threads ? std::optional<std::string>(threads) : std::nullopt};
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const struct {
        bool headless;
        std::optional<std::string> drivers;
        std::optional<std::string> given;
        const char* picked;  // empty: the video did not start
        std::optional<std::string> after;
    } cases[] = {
        {false, "x11,offscreen", std::nullopt, "offscreen", "0"},
        {true, "x11,offscreen", std::nullopt, "offscreen", "0"},
        {false, "offscreen", std::nullopt, "offscreen", "0"},
        {false, "offscreen", "3", "offscreen", "3"},
        {true, "", std::nullopt, "offscreen", "0"},
        {true, std::nullopt, std::nullopt, "offscreen", "0"},
        {true, "", "2", "offscreen", "2"},
        {true, "x11", std::nullopt, "", std::nullopt},
        {false, "x11", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? "headless" : "window") +
                     " SDL_VIDEODRIVER=" + c.drivers.value_or("(unset)") + " LP_NUM_THREADS=" + c.given.value_or("(unset)"));
        setVariable("SDL_VIDEODRIVER", c.drivers);
        setVariable("LP_NUM_THREADS", c.given);
        const std::unique_ptr<sg::SGSDLVideo> video = sg::SGSDLGLContext::prepareDriver(c.headless);
        EXPECT_EQ(video != nullptr ? video->driver() : std::string(), c.picked);
        const char* after = std::getenv("LP_NUM_THREADS");
        EXPECT_EQ(after != nullptr ? std::optional<std::string>(after) : std::nullopt, c.after);
        // A context made while the start holds the video draws through the same driver, whatever
        // the variable says by then.
        if (video != nullptr) {
            ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            const sg::SGSDLVideo again(c.headless);
            EXPECT_EQ(again.driver(), c.picked);
        }
    }
    setVariable("DISPLAY", saved[0]);
    setVariable("SDL_VIDEODRIVER", saved[1]);
    setVariable("LP_NUM_THREADS", saved[2]);
}

// Records the fence's calls in order: "finish", "create N", "wait N", "destroy N".
class RecordingDriver : public sg::SGFrameFence::Driver {
public:
    RecordingDriver(std::vector<std::string>& calls, bool fences) : m_calls(calls), m_fences(fences) {}
    sg::SGFrameFence::Kind kind() const override {
        return m_fences ? sg::SGFrameFence::Kind::GLSync : sg::SGFrameFence::Kind::Finish;
    }
    void* create() override {
        if (!m_fences) {
            m_calls.push_back("create none");
            return nullptr;
        }
        ++m_made;
        m_calls.push_back("create " + std::to_string(m_made));
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_made));
    }
    void wait(void* fence) override { m_calls.push_back("wait " + name(fence)); }
    void destroy(void* fence) override { m_calls.push_back("destroy " + name(fence)); }
    void finish() override { m_calls.push_back("finish"); }

private:
    static std::string name(void* fence) { return std::to_string(reinterpret_cast<std::uintptr_t>(fence)); }

    std::vector<std::string>& m_calls;
    bool m_fences;
    std::uintptr_t m_made = 0;
};

// Where the rasteriser keeps its render threads, each present is followed by a finish before any
// fence call: no render thread still signals a fence when it is waited for and deleted (with a
// user's LP_NUM_THREADS=2, runs without it crashed or hung in 15 of 16 tries). Otherwise the fence
// alone bounds the frames, and a driver without fences finishes each frame instead.
TEST(FrameFence, AFinishFollowsEveryPresentWhereTheRasteriserKeepsItsThreads) {
    const struct {
        bool finishEachFrame;
        bool fences;
        std::vector<std::string> calls;
    } cases[] = {
        {true, true, {"finish", "create 1", "|", "finish", "create 2", "wait 1", "destroy 1", "|",
                      "finish", "create 3", "wait 2", "destroy 2", "|", "destroy 3"}},
        {false, true, {"create 1", "|", "create 2", "wait 1", "destroy 1", "|", "create 3", "wait 2", "destroy 2",
                       "|", "destroy 3"}},
        {true, false, {"finish", "create none", "|", "finish", "create none", "|", "finish", "create none", "|"}},
        {false, false, {"create none", "finish", "|", "create none", "finish", "|", "create none", "finish", "|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.finishEachFrame ? "finishing" : "not finishing") + (c.fences ? ", fences" : ", no fences"));
        std::vector<std::string> calls;
        sg::SGFrameFence fence;
        fence.setDriver(std::make_unique<RecordingDriver>(calls, c.fences));
        fence.setFinishEachFrame(c.finishEachFrame);
        EXPECT_EQ(fence.finishesEachFrame(), c.finishEachFrame);
        for (int frame = 0; frame < 3; ++frame) {
            fence.frameSubmitted();
            calls.push_back("|");
        }
        fence.release();
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
