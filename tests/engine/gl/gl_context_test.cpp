/*
 * Exercises the offscreen GL context and what is built around it: pixel reads, PNG writing,
 * optional extension entry points, the frame fence and the context generation counter. Tests with
 * the GLContext fixture draw into its window, mostly through paintHalves(), whose red lower and
 * blue upper half reveal the row order of whatever is read back. The creation tests make their own
 * contexts, since they check the counter and failures around making and deleting one. The
 * extension table and the generation are reached through static calls, so they do not belong to a
 * single context object.
 */
#include <png.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGFrameFence.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/SGGLExtensions.h"
#include "engine/platform/SGPNGWriter.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "tests/engine/GLTestContext.h"
#include "tests/support/TempDir.h"

namespace {

using GLContext = kxtest::GLTestContext;

// Decodes to tightly packed RGBA rows, top row first. On failure the result is empty and width and
// height stay as the caller set them, so callers start them at 0 and check them or the size before
// indexing.
std::vector<std::uint8_t> readPng(const std::string& path, int* width, int* height) {
    png_image image;
    // libpng's simplified reader expects a zeroed structure with its version filled in before the
    // first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    // Has to follow the header read, which stores the file's own format here, and precede the size
    // computation, which depends on it: 4 bytes per pixel for RGBA.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

// Clears the lower half red and the upper half blue.
void paintHalves(int width, int height) {
    // glClear honours the scissor box, so one left enabled would keep part of the window from
    // turning blue.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts y from the bottom, so a box starting at 0 is the lower half.
    glScissor(0, 0, width, height / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left enabled, the box would clip later clears and drawing to the lower half.
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

TEST_F(GLContext, HeadlessEs2ContextWithDepthBuffer) {
    EXPECT_TRUE(context->isHeadless());
    EXPECT_EQ(context->getWidthInPixels(), kWidth);
    EXPECT_EQ(context->getHeightInPixels(), kHeight);
    EXPECT_TRUE(context->makeCurrent());

    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // A driver may give more depth bits than were asked for, hence at least and not exactly.
    EXPECT_GE(depthBits, 24);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Compares just the 9 characters of the prefix; the version and driver text follow it.
    EXPECT_EQ(std::strncmp(version, "OpenGL ES", 9), 0) << version;
    EXPECT_NE(context->getProcAddress("glUseProgram"), nullptr);
}

TEST_F(GLContext, ReadPixelsGivesBottomUpRowsAndRejectsEmptySizes) {
    paintHalves(kWidth, kHeight);
    std::vector<std::uint8_t> pixels = sg::SGGLContext::readPixels(0, 0, kWidth, kHeight);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    EXPECT_EQ(pixels[0], 255);  // first row is the bottom: red
    EXPECT_EQ(pixels[2], 0);
    // Byte offset of the last row read, the top of the window: for 64 x 48 pixels, 47 * 64 * 4 =
    // 12032.
    const size_t topRow = static_cast<size_t>((kHeight - 1) * kWidth * 4);
    EXPECT_EQ(pixels[topRow + 0], 0);
    EXPECT_EQ(pixels[topRow + 2], 255);
    EXPECT_EQ(pixels[3], 255);

    // A zero or negative size gives an empty vector.
    EXPECT_TRUE(sg::SGGLContext::readPixels(0, 0, 0, 4).empty());
    EXPECT_TRUE(sg::SGGLContext::readPixels(0, 0, 4, -1).empty());
}

TEST_F(GLContext, FramebufferPngIsTopDown) {
    paintHalves(kWidth, kHeight);
    kxtest::TempDir dir;
    const std::string path = dir.file("shot.png");
    // Reads the framebuffer as it stands, so it has to come after the painting with no buffer swap
    // in between.
    ASSERT_TRUE(sg::SGPNGWriter::writeFramebuffer(path, kWidth, kHeight));

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels = readPng(path, &width, &height);
    // Also catches a file that could not be read: the width is then still 0 and the test stops
    // before it indexes an empty vector.
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // The file's first row is the top of the picture: blue; its last row red.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);
    const size_t lastRow = static_cast<size_t>((kHeight - 1) * kWidth * 4);
    EXPECT_EQ(pixels[lastRow + 0], 255);
    EXPECT_EQ(pixels[lastRow + 2], 0);
    EXPECT_EQ(pixels[lastRow + 3], 255);
}

TEST(PNGWriter, KeepsTopDownRowsAndRejectsBadInput) {
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};  // 1 x 2: top row first
    kxtest::TempDir dir;
    const std::string path = dir.file("rows.png");
    ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(path, pixels, 1, 2, false));
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> back = readPng(path, &width, &height);
    ASSERT_EQ(back.size(), 8u);
    // All bytes come back unchanged, including colours under the low alpha values 4 and 8, so
    // nothing is multiplied by alpha on the way.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 8), back);

    EXPECT_FALSE(sg::SGPNGWriter::writeRGBA(path, pixels, 0, 2, false));
    EXPECT_FALSE(sg::SGPNGWriter::writeRGBA(path, nullptr, 1, 2, false));
    EXPECT_FALSE(sg::SGPNGWriter::writeRGBA(dir.file("no/such/dir/x.png"), pixels, 1, 2, false));
}

// The names in a folder, without "." and "..".
std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. The names come in whatever order the
    // file system returns them.
    if (DIR* folder = opendir(path.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            // Every listing holds these two, which would upset the counts that the caller
            // compares.
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(folder);
    }
    return names;
}

std::string fileBytes(const std::string& path) {
    // Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PNGWriter, FailedWriteKeepsTheEarlierFileAndReportsWithoutPrinting) {
    kxtest::TempDir dir;
    const std::string path = dir.file("shot.png");
    const std::uint8_t earlier[] = {9, 8, 7, 255};
    ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(path, earlier, 1, 1, false));
    // Kept to prove byte for byte that the failed write leaves the file alone.
    const std::string before = fileBytes(path);

    // Noise does not compress: its file cannot fit under the size limit set below.
    std::vector<std::uint8_t> noise(64 * 64 * 4);
    // A fixed seed gives the same noise on each run. The unsigned arithmetic wraps at 32 bits,
    // which the generator relies on.
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : noise) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte, because the low bits of such a generator repeat after short periods
        // and would compress.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises this signal, which ends the process by default. Ignored, the
    // write call fails with an error instead, and that is the case under test.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers just the soft limit. The hard one stays, so the process may raise the soft limit
    // again afterwards. The pixels take 64 * 64 * 4 = 16384 bytes, four times this limit.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    testing::internal::CaptureStderr();
    const bool written = sg::SGPNGWriter::writeRGBA(path, noise.data(), 64, 64, false, &error);
    const std::string printed = testing::internal::GetCapturedStderr();
    // Restored before any check runs, so that neither test output nor later tests meet the limit.
    // The limit goes first: with the old handler back, a write beyond it could end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(printed, "");
    EXPECT_EQ(fileBytes(path), before) << "the earlier picture is lost";
    // A leftover partial file would appear as a second name.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"shot.png"}) << "a temporary was left";

    // A destination that cannot be replaced (a folder) fails the same way.
    const std::string folder = dir.file("folder.png");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    error.clear();
    EXPECT_FALSE(sg::SGPNGWriter::writeRGBA(folder, earlier, 1, 1, false, &error));
    EXPECT_FALSE(error.empty());
    // Just shot.png and folder.png: this failure leaves no temporary behind either.
    EXPECT_EQ(folderEntries(dir.path()).size(), 2u);
}

TEST_F(GLContext, ExtensionsResolvedFromTheDriver) {
    const bool driverVao = std::strstr(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                       "GL_OES_vertex_array_object") != nullptr;
    EXPECT_EQ(sg::SGGLExtensions::hasVertexArrayObject(), driverVao);
    // Without driver support there is nothing to call through, so the rest is skipped, not failed.
    if (!driverVao) {
        GTEST_SKIP() << "driver has no vertex array objects";
    }
    GLuint vao = 0;
    sg::SGGLExtensions::genVertexArrays(1, &vao);
    EXPECT_NE(vao, 0u);
    sg::SGGLExtensions::bindVertexArray(vao);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    // Asking the driver for its binding shows that the resolved function really reached it.
    EXPECT_EQ(static_cast<GLuint>(bound), vao);
    sg::SGGLExtensions::bindVertexArray(0);
    sg::SGGLExtensions::deleteVertexArrays(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLContext, MissingExtensionEntryPointsFallBackToNoOps) {
    // A resolver that finds nothing stands for a driver without these extensions.
    sg::SGGLExtensions::load([](const char*) -> void* { return nullptr; });
    EXPECT_FALSE(sg::SGGLExtensions::hasVertexArrayObject());
    EXPECT_FALSE(sg::SGGLExtensions::hasMapBuffer());

    // Starting from 7 shows that the fallback writes zeros, where an untouched array would keep
    // its values.
    GLuint vaos[2] = {7, 7};
    sg::SGGLExtensions::genVertexArrays(2, vaos);
    EXPECT_EQ(vaos[0], 0u);
    EXPECT_EQ(vaos[1], 0u);
    // No vertex array was generated with the name 3, so a real driver call would raise an error;
    // the check at the end of the test finds none.
    sg::SGGLExtensions::bindVertexArray(3);
    sg::SGGLExtensions::deleteVertexArrays(2, vaos);

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // A bound buffer with storage could be mapped, so the null below comes from the absent entry
    // point and not from a bad buffer state.
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
    EXPECT_EQ(sg::SGGLExtensions::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES), nullptr);
    EXPECT_EQ(sg::SGGLExtensions::unmapBuffer(GL_ARRAY_BUFFER), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteBuffers(1, &buffer);
}

TEST_F(GLContext, MapBufferWritesThroughWhenPresent) {
    if (!sg::SGGLExtensions::hasMapBuffer()) {
        GTEST_SKIP() << "driver has no buffer mapping";
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
    void* mapped = sg::SGGLExtensions::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    ASSERT_NE(mapped, nullptr);
    // Fills exactly the 16 bytes allocated above; the pointer must not be used after the unmap.
    std::memset(mapped, 0x5a, 16);
    // GL_TRUE means that the buffer's contents stayed intact while it was mapped.
    EXPECT_EQ(sg::SGGLExtensions::unmapBuffer(GL_ARRAY_BUFFER), GL_TRUE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteBuffers(1, &buffer);
}

namespace {

// The resolvers are plain functions and cannot capture a context, so they find it here. It owns
// nothing and has to be set before either of them is called.
sg::SGGLContext* g_fenceContext = nullptr;

void* everyEntryPoint(const char* name) { return g_fenceContext->getProcAddress(name); }

void* noGLSyncObjects(const char* name) {
    // The match is case-sensitive: glFenceSync and glClientWaitSync come back null, while glFlush
    // passes through to the context.
    return std::strstr(name, "Sync") != nullptr ? nullptr : g_fenceContext->getProcAddress(name);
}

}  // namespace

// The frame fence waits with what the driver offers (GL sync objects, else EGL fences, else a
// finish); frames keep drawing through it, and presenting (which waits the same way) leaves no error.
TEST_F(GLContext, FrameFenceWaitsWithWhatTheDriverOffers) {
    g_fenceContext = context.get();
    // The first pass offers everything the driver has; the second withholds the sync functions and
    // so forces a fallback.
    for (sg::SGFrameFence::ProcResolver resolver : {&everyEntryPoint, &noGLSyncObjects}) {
        sg::SGFrameFence fence;
        EXPECT_EQ(fence.kind(), sg::SGFrameFence::Kind::None);
        fence.frameSubmitted();  // nothing loaded: nothing to wait for
        fence.load(resolver);
        // Loading always settles on some way to wait, because a plain finish needs no extension.
        EXPECT_NE(fence.kind(), sg::SGFrameFence::Kind::None);
        if (resolver == &noGLSyncObjects) {
            EXPECT_NE(fence.kind(), sg::SGFrameFence::Kind::GLSync);
        }
        for (int frame = 0; frame < 3; ++frame) {
            paintHalves(kWidth, kHeight);
            // Hands the drawing commands to the driver before the fence call that follows the
            // submitted frame.
            glFlush();
            fence.frameSubmitted();
            // The pixel (1, 1) lies in the lower half, so it has to be red in each frame.
            const std::vector<std::uint8_t> bottom = sg::SGGLContext::readPixels(1, 1, 1, 1);
            ASSERT_EQ(bottom.size(), 4u);
            EXPECT_EQ(bottom[0], 255);
        }
        // Comes before the error check, so that errors raised while giving up the fence count too.
        fence.release();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Now through the context's own presenting instead of a fence made by the test.
    for (int frame = 0; frame < 3; ++frame) {
        paintHalves(kWidth, kHeight);
        context->swapBuffers();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLContextCreation, NonPositiveSizeFailsWithReason) {
    // The 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EXPECT_EQ(sg::SGGLContext::create(0, 10, true), nullptr);
    EXPECT_FALSE(sg::SGGLContext::lastError().empty());
}

// The player's shell makes its context through the backend with window options: every entry point
// must start a generation, or code that waits for a context never loads its GL resources.
TEST(GLContextCreation, EveryEntryPointStartsAGenerationAndDeletingEndsIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Other tests in the process may have moved the counter, so all checks are relative to this
    // value.
    const std::uint64_t before = sg::SGGLContext::generation();
    {
        std::unique_ptr<sg::SGGLContext> plain = sg::SGGLContext::create(32, 32, true);
        ASSERT_NE(plain, nullptr) << sg::SGGLContext::lastError();
        EXPECT_EQ(sg::SGGLContext::generation(), before + 1);
    }
    // Deleting counts as well as making, so two contexts, one after the other, take the counter
    // from before to before + 4.
    EXPECT_EQ(sg::SGGLContext::generation(), before + 2);
    {
        std::unique_ptr<sg::SGSDLGLContext> shell =
            sg::SGSDLGLContext::create(32, 32, true, "shell", sg::SGSDLGLContext::WindowOptions());
        ASSERT_NE(shell, nullptr) << sg::SGGLContext::lastError();
        EXPECT_EQ(sg::SGGLContext::generation(), before + 3);
    }
    EXPECT_EQ(sg::SGGLContext::generation(), before + 4);
    EXPECT_EQ(sg::SGGLContext::create(0, 10, true), nullptr);
    EXPECT_EQ(sg::SGGLContext::generation(), before + 4) << "a context never made starts nothing";
}

namespace {

// In a child with LP_NUM_THREADS as given, set before any driver starts: 0 when an offscreen
// context finishes each frame, 1 when it does not, 2 when none could be made.
[[noreturn]] void exitWithFinishing(const char* threads) {
    ::setenv("LP_NUM_THREADS", threads, 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // An empty result has to be told apart first, since finishesEachFrame() needs an object.
    const std::unique_ptr<sg::SGSDLGLContext> context = sg::SGSDLGLContext::create(16, 16, true, "");
    // Leaves at once without running destructors or exit handlers, so the context's teardown
    // cannot affect the exit code.
    std::_Exit(context == nullptr ? 2 : context->finishesEachFrame() ? 0 : 1);
}

}  // namespace

// Offscreen, the software rasteriser's render threads race the GL thread over each frame's fence:
// where the user kept them, each frame is finished before its fence is made. A hardware driver and
// a rasteriser without threads keep the fence alone.
TEST(GLContextCreation, AnOffscreenContextFinishesEachFrameWhereTheRasteriserKeptItsThreads) {
    std::string renderer;
    {
        std::unique_ptr<sg::SGSDLGLContext> context = sg::SGSDLGLContext::create(16, 16, true, "");
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        // Copied into a string while the context is current; the driver's own text need not
        // outlive it.
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
    // llvmpipe is Mesa's threaded software rasteriser; with any other renderer no case expects a
    // finish.
    const bool software = renderer.find("llvmpipe") != std::string::npos;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Of these values just 0 turns the threads off. An empty or non-numeric value is expected to
    // behave like 2, with the threads kept.
    const struct {
        const char* threads;
        bool finishes;
    } cases[] = {{"0", false}, {"2", software}, {"", software}, {"many", software}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LP_NUM_THREADS=") + c.threads + ", renderer " + renderer);
        // Exit code 2, no context made, matches neither expected code and so fails in every case.
        // The empty pattern accepts whatever the child prints.
        EXPECT_EXIT(exitWithFinishing(c.threads), ::testing::ExitedWithCode(c.finishes ? 0 : 1), "");
    }
}
