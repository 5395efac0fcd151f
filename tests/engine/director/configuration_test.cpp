/*
 * Checks the answers of the one shared sg::SGConfiguration in three states: before gatherGLInfo()
 * has run, after it ran with a GL context, and after it ran with none. Gathered values are
 * compared with what the driver itself reports through glText() and glLimit(). Because the object
 * is shared, the first test holds only while nothing in the process has gathered yet. Defaults
 * passed to the getters mostly differ from the expected answer, so that a missing key shows up as
 * a failure.
 */
#include <GLES2/gl2.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/director/SGConfiguration.h"
#include "tests/engine/GLTestContext.h"

namespace {

using ConfigurationWithGL = kxtest::GLTestContext;

// Needs a current context: without one glGetString gives null, from which no std::string may be
// built.
std::string glText(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

// A name the driver rejects writes nothing, so the result is then the initial 0.
GLint glLimit(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

TEST(Configuration, EngineValuesAndDefaultsBeforeGathering) {
    sg::SGConfiguration* config = sg::SGConfiguration::sharedConfiguration();
    ASSERT_EQ(config, sg::SGConfiguration::sharedConfiguration());

    // Settings nobody sets answer with the caller's default.
    EXPECT_EQ(config->getNumber("engine.fps", 60), 60);
    EXPECT_FALSE(config->getBool("engine.display_fps", false));
    EXPECT_EQ(config->getString("engine.gl.projection", "3d"), "3d");
    EXPECT_EQ(config->getString("engine.texture.pixel_format_for_png", "rgba8888"), "rgba8888");
    EXPECT_FALSE(config->getBool("engine.texture.pvrv2_has_alpha_premultiplied", false));

    EXPECT_EQ(config->getString("engine.version"), "1.0.0");
    // The default is the opposite of the expected answer here and on the next line, which proves
    // that the keys exist.
    EXPECT_FALSE(config->getBool("engine.compiled_with_profiler", true));
    EXPECT_TRUE(config->getBool("engine.compiled_with_gl_state_cache", false));
    // Type rules: a SGBool is no text; text converts to bool and number.
    EXPECT_EQ(config->getString("engine.compiled_with_profiler", "none"), "none");
    EXPECT_TRUE(config->getBool("engine.version", false));
    // Only the leading number of the text counts: 1.0.0 reads as 1.0, not as the default 7.
    EXPECT_EQ(config->getNumber("engine.version", 7), 1.0);
    EXPECT_EQ(config->getNumber("engine.compiled_with_gl_state_cache", 7), 7);

    // The empty name has to be refused explicitly, since a plain substring search finds it in any
    // text.
    EXPECT_FALSE(config->hasGLExtension(""));
    EXPECT_FALSE(config->hasGLExtension("GL_OES_vertex_array_object"));
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_EQ(config->getString("gl.vendor", "unset"), "unset");
}

TEST_F(ConfigurationWithGL, GatheredDriverValues) {
    sg::SGConfiguration* config = sg::SGConfiguration::sharedConfiguration();
    glEnable(0x1234);  // an error pending before gathering does not count against it
    config->gatherGLInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(config->getString("gl.vendor"), glText(GL_VENDOR));
    EXPECT_EQ(config->getString("gl.renderer"), glText(GL_RENDERER));
    EXPECT_EQ(config->getString("gl.version"), glText(GL_VERSION));

    const GLint maxTextureSize = glLimit(GL_MAX_TEXTURE_SIZE);
    EXPECT_GT(maxTextureSize, 0);
    EXPECT_EQ(config->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(config->getNumber("gl.max_texture_size", -1), maxTextureSize);
    EXPECT_EQ(config->getNumber("gl.max_texture_units", -1),
              glLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    // GL_MAX_SAMPLES_APPLE: the driver's value where the enum exists, else 0.
    GLint samples = 0;
    glGetIntegerv(0x8D57, &samples);
    // Reading the error also clears it. The result concerns this query alone because the flag was
    // found empty after gathering.
    if (glGetError() != GL_NO_ERROR) {
        samples = 0;
    }
    EXPECT_EQ(config->getNumber("gl.max_samples_allowed", -1), samples);

    const std::string extensions = glText(GL_EXTENSIONS);
    const auto has = [&](const char* name) { return extensions.find(name) != std::string::npos; };
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_TRUE(config->getBool("gl.supports_NPOT", false));
    EXPECT_EQ(config->supportsPVRTC(), has("GL_IMG_texture_compression_pvrtc"));
    EXPECT_EQ(config->getBool("gl.supports_PVRTC", true), has("GL_IMG_texture_compression_pvrtc"));
    EXPECT_EQ(config->supportsBGRA8888(), has("GL_IMG_texture_format_BGRA888"));
    // The default is the negation of the expected value, so an absent key fails whether or not the
    // driver has the extension.
    EXPECT_EQ(config->getBool("gl.supports_discard_framebuffer", !has("GL_EXT_discard_framebuffer")),
              has("GL_EXT_discard_framebuffer"));
    EXPECT_EQ(config->getBool("gl.supports_vertex_array_object", !has("vertex_array_object")),
              has("vertex_array_object"));

    // Substring search over the whole text.
    const std::string first = extensions.substr(0, extensions.find(' '));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(config->hasGLExtension(first));
    // Five characters from index 3, past the GL_ prefix: GL_OES_x would give OES_x.
    EXPECT_TRUE(config->hasGLExtension(first.substr(3, 5)));
    EXPECT_FALSE(config->hasGLExtension("GL_NOT_AN_EXTENSION_AT_ALL"));
    // The engine's own values are still there.
    EXPECT_EQ(config->getString("engine.version"), "1.0.0");
}

TEST(Configuration, GatheringWithoutContextGivesEmptyValues) {
    sg::SGConfiguration* config = sg::SGConfiguration::sharedConfiguration();
    config->gatherGLInfo();
    // The key now exists with an empty text, so the default no longer applies.
    EXPECT_EQ(config->getString("gl.vendor", "unset"), "");
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_EQ(config->getNumber("gl.max_texture_size", -1), 0);
    EXPECT_FALSE(config->hasGLExtension("GL_"));
    EXPECT_TRUE(config->supportsNPOT());
}
