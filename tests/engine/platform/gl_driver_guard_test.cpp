// The GL driver's guard against the software rasteriser's fence race: no render threads for the
// video driver SDL picks when that is "offscreen", and each frame finished before its fence where
// the threads stay.

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGFrameFence.h"
#include "engine/platform/SGGLContext.h"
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

// GL ES 3 sync objects, looked up at run time: the engine builds against the ES 2 headers.
constexpr GLenum kSyncGpuCommandsComplete = 0x9117;
constexpr GLenum kSyncStatus = 0x9114;
constexpr GLint kSignaled = 0x9119;
using FenceSyncFn = void* (*)(GLenum condition, GLbitfield flags);
using GetSyncivFn = void (*)(void* sync, GLenum name, GLsizei size, GLsizei* length, GLint* values);
using DeleteSyncFn = void (*)(void* sync);

sg::SGGLContext* g_threadedContext = nullptr;

void* threadedEntryPoint(const char* name) { return g_threadedContext->getProcAddress(name); }

void* threadedWithoutGLSync(const char* name) {
    return std::string(name).find("Sync") != std::string::npos ? nullptr : g_threadedContext->getProcAddress(name);
}

GLuint compiled(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// In a child whose rasteriser keeps its render threads (LP_NUM_THREADS as the parent set it before
// the program started): draws a costly frame, puts a sync object behind it, and presents it through
// a frame fence that finishes each frame with the driver's own calls, for each fence the driver
// offers. Exits 0 when the sync object, asked without waiting, is signalled after every present; 1
// (naming the fence) when the frame was still being drawn; 2 when nothing could be set up.
[[noreturn]] void exitWithFrameDoneAfterPresent() {
    constexpr int kSize = 256;
    std::unique_ptr<sg::SGGLContext> context = sg::SGGLContext::create(kSize, kSize, true);
    if (context == nullptr || !context->makeCurrent()) {
        std::fprintf(stderr, "no context: %s\n", sg::SGGLContext::lastError().c_str());
        std::_Exit(2);
    }
    g_threadedContext = context.get();
    const auto fenceSync = reinterpret_cast<FenceSyncFn>(context->getProcAddress("glFenceSync"));
    const auto getSynciv = reinterpret_cast<GetSyncivFn>(context->getProcAddress("glGetSynciv"));
    const auto deleteSync = reinterpret_cast<DeleteSyncFn>(context->getProcAddress("glDeleteSync"));
    if (fenceSync == nullptr || getSynciv == nullptr || deleteSync == nullptr) {
        std::fprintf(stderr, "no GL sync objects\n");
        std::_Exit(2);
    }
    // Each fragment a long chain of dependent steps: a frame takes the render threads a while.
    const GLuint program = glCreateProgram();
    glAttachShader(program, compiled(GL_VERTEX_SHADER,
                                     "attribute vec2 a_at;\n"
                                     "void main() { gl_Position = vec4(a_at, 0.0, 1.0); }\n"));
    glAttachShader(program, compiled(GL_FRAGMENT_SHADER,
                                     "precision highp float;\n"
                                     "uniform float u_seed;\n"
                                     "void main() {\n"
                                     "  float v = u_seed + gl_FragCoord.x * 0.001 + gl_FragCoord.y;\n"
                                     "  for (int i = 0; i < 200; ++i) { v = fract(sin(v * 12.9898 + float(i)) * 43758.5); }\n"
                                     "  gl_FragColor = vec4(v, v, v, 1.0);\n"
                                     "}\n"));
    glBindAttribLocation(program, 0, "a_at");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::fprintf(stderr, "the costly program does not link\n");
        std::_Exit(2);
    }
    glUseProgram(program);
    const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glViewport(0, 0, kSize, kSize);
    const GLint seed = glGetUniformLocation(program, "u_seed");
    const struct {
        const char* fence;
        sg::SGFrameFence::ProcResolver resolver;
    } fences[] = {{"GL sync objects", &threadedEntryPoint}, {"EGL fences or none", &threadedWithoutGLSync}};
    for (const auto& f : fences) {
        sg::SGFrameFence fence;
        fence.load(f.resolver);
        fence.setFinishEachFrame(true);
        for (int frame = 0; frame < 2; ++frame) {
            for (int pass = 0; pass < 2; ++pass) {
                glUniform1f(seed, static_cast<GLfloat>(frame * 2 + pass));
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
            void* drawn = fenceSync(kSyncGpuCommandsComplete, 0);
            fence.frameSubmitted();
            GLint status = 0;
            getSynciv(drawn, kSyncStatus, 1, nullptr, &status);
            deleteSync(drawn);
            if (status != kSignaled) {
                std::fprintf(stderr, "frame %d still drawn after its present (%s)\n", frame, f.fence);
                std::_Exit(1);
            }
        }
        fence.release();
    }
    std::_Exit(glGetError() == GL_NO_ERROR ? 0 : 2);
}

// Where the rasteriser keeps its render threads, a frame fence that finishes each frame returns from
// a present only once the frame is drawn, whichever fence the driver offers: no render thread still
// works on it when its fence is made (the call order alone is the recording driver's test above).
TEST(FrameFence, AFinishedFrameIsDrawnWhenThePresentReturns) {
    const char* threads = std::getenv("LP_NUM_THREADS");
    const std::optional<std::string> saved = threads ? std::optional<std::string>(threads) : std::nullopt;
    // The child program reads it at its start, before its driver starts the render threads.
    ::setenv("LP_NUM_THREADS", "4", 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(exitWithFrameDoneAfterPresent(), ::testing::ExitedWithCode(0), "");
    setVariable("LP_NUM_THREADS", saved);
}

}  // namespace
