#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include "engine/gl/GLStateCache.h"
#include "engine/platform/SGGLExtensions.h"
#include "tests/engine/GLTestContext.h"

// Each case changes GL state behind the cache's back and then asks the cache again: an unchanged
// GL state proves the cache issued no call, a restored one proves it did.

namespace {

using GLStateCacheTest = kxtest::GLTestContext;

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool attribEnabled(GLuint location) {
    GLint enabled = 0;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

GLuint trivialProgram() {
    const char* vs = "attribute vec4 p; void main() { gl_Position = p; }";
    const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
    GLuint program = glCreateProgram();
    GLuint v = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glCompileShader(v);
    GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(f);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

}  // namespace

TEST_F(GLStateCacheTest, UseProgramSkipsTheCurrentOneUntilDeletedOrInvalidated) {
    const GLuint a = trivialProgram();
    const GLuint b = trivialProgram();
    sg::useProgram(a);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(a));

    glUseProgram(0);
    sg::useProgram(a);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0) << "redundant glUseProgram";
    sg::useProgram(b);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(b));

    glUseProgram(0);
    sg::invalidateStateCache();
    sg::useProgram(b);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(b));

    // Deleting the current program leaves no stale entry: the next request is issued.
    sg::deleteProgram(b);
    sg::useProgram(a);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(a));
    EXPECT_FALSE(glIsProgram(b));
    sg::deleteProgram(a);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, BlendOneZeroDisablesWithoutBlendFunc) {
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glEnable(GL_BLEND);
    sg::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_DST_COLOR) << "glBlendFunc called for (ONE, ZERO)";

    sg::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);

    glDisable(GL_BLEND);
    sg::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "same pair issued GL calls";

    sg::invalidateStateCache();
    sg::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, TextureBindsOnUnitZeroOnlyWhenChanged) {
    GLuint textures[2];
    glGenTextures(2, textures);
    glActiveTexture(GL_TEXTURE1);
    sg::bindTexture2D(textures[0]);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));

    glBindTexture(GL_TEXTURE_2D, 0);
    sg::bindTexture2D(textures[0]);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0) << "redundant glBindTexture";

    sg::invalidateStateCache();
    sg::bindTexture2D(textures[0]);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));

    // Deleting the bound texture forgets it: binding the same name again issues the bind (ES 2
    // creates a texture for a name bound for the first time).
    const GLuint reused = textures[0];
    sg::deleteTexture(textures[0]);
    ASSERT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    sg::bindTexture2D(reused);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(reused));
    // Deleting a texture that is not the bound one keeps the binding remembered.
    sg::deleteTexture(textures[1]);
    glBindTexture(GL_TEXTURE_2D, 0);
    sg::bindTexture2D(reused);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    sg::deleteTexture(reused);
}

TEST_F(GLStateCacheTest, EnableVertexAttribsTogglesOnlyChangesAndUnbindsVertexArray) {
    if (!sg::SGGLExtensions::hasVertexArrayObject()) {
        GTEST_SKIP() << "driver has no vertex array objects";
    }
    sg::enableVertexAttribs(sg::kVertexAttribFlagPosColorTex);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));

    // Position stays as remembered (no call); texture coordinates go off, after the unbind.
    glDisableVertexAttribArray(0);
    GLuint vao = 0;
    sg::SGGLExtensions::genVertexArrays(1, &vao);
    sg::bindVertexArray(vao);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));
    sg::enableVertexAttribs(sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagColor);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_FALSE(attribEnabled(0)) << "redundant glEnableVertexAttribArray";
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_FALSE(attribEnabled(2));

    // A repeated bind of the same vertex array object is skipped.
    sg::bindVertexArray(vao);
    sg::SGGLExtensions::bindVertexArray(0);
    sg::bindVertexArray(vao);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);

    // Invalidation forgets the attribute flags but not the bound vertex array object.
    sg::invalidateStateCache();
    sg::enableVertexAttribs(sg::kVertexAttribFlagPosition);
    EXPECT_TRUE(attribEnabled(0));
    sg::SGGLExtensions::bindVertexArray(vao);
    sg::bindVertexArray(0);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao))
        << "cache thought a vertex array object was still bound";
    sg::SGGLExtensions::deleteVertexArrays(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
