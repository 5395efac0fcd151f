/*
 * Exercises the engine's shader programs against a live GL context, checking link results, uniform
 * values read back from GL, and pixels of drawn quads. A test takes a program from the shared
 * cache or compiles its own with build, sets up the matrix stacks, and hands both to drawQuad,
 * which sends the built-in uniforms and draws. Matrices therefore have to be on the stacks before
 * drawQuad runs, while a program's own uniforms need the program to be current first. Colours are
 * compared through expectPixel, and uniforms through uniformValues, which asks GL and not the
 * program's upload cache.
 */
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/SGDirector.h"
#include "engine/gl/GLStateCache.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/platform/SGGLContext.h"
#include "engine/gl/shaders/BuiltinShaderSources.h"
#include "tests/engine/GLTestContext.h"
#include "tests/support/StdoutCapture.h"

namespace {

// The matrix stacks and their clip scale outlive a test's context, so each test starts from identity
// stacks and a scale of 1 whatever the one before it left.
class GLProgram : public kxtest::GLTestContext {
protected:
    // The loop ends with the texture stack selected, so a test has to select the projection or
    // modelview stack before it changes one.
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        sg::matrixStackSetClipScale(1.0f);
        for (const unsigned int mode :
             {sg::MatrixModeProjection, sg::MatrixModeModelview, sg::MatrixModeTexture}) {
            sg::matrixStackSelect(mode);
            sg::matrixStackLoadIdentity();
        }
    }
};

// Interleaved layout that drawQuad describes to GL: 12 bytes of position, 4 of colour and 8 of
// texture coordinates, 24 in all. The stride and offsets come from sizeof and offsetof, so fields
// can move, but their types must match the glVertexAttribPointer calls.
struct Vertex {
    GLfloat x, y, z;
    GLubyte r, g, b, a;
    GLfloat u, v;
};

// Draws a quad (two triangles) from 4 vertices in the order bottom left, bottom right, top left,
// top right with the given program and attributes.
void drawQuad(sg::SGGLProgram* program, const Vertex (&quad)[4], unsigned int attribs) {
    // The program has to be current before any uniform is sent, since glUniform calls write to the
    // program in use.
    program->use();
    program->setUniformsForBuiltins();
    // Only the attributes named in the mask are fetched from the array. The pointers below are set
    // for all three regardless, which does nothing for a disabled one.
    sg::enableVertexAttribs(attribs);
    const char* base = reinterpret_cast<const char*>(quad);
    // With no buffer bound, GL takes the pointers below as client memory. With one bound it would
    // read them as offsets into that buffer. The quad has to stay alive until glDrawArrays
    // returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(sg::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), base);
    // Normalized bytes reach the shader as 0 to 1, so 128 arrives as 128/255, about 0.502.
    glVertexAttribPointer(sg::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          base + offsetof(Vertex, r));
    glVertexAttribPointer(sg::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, u));
    // The strip makes triangles from vertices 0, 1, 2 and 1, 2, 3, which is why the corners run in
    // rows and not around the edge.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Covers clip space from -1 to 1 when the matrices are identity. The texture coordinates repeat
// the position, so they are (0, 0) at the centre and have length 1.41 at the corners, which the
// unit-circle program depends on.
void fullScreenQuad(Vertex (&quad)[4], GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    const GLfloat xs[4] = {-1, 1, -1, 1};
    const GLfloat ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        quad[i] = {xs[i], ys[i], 0, r, g, b, a, xs[i], ys[i]};
    }
}

std::vector<std::uint8_t> pixelAt(int x, int y) { return sg::SGGLContext::readPixels(x, y, 1, 1); }

// Allows a difference of 1 per channel for rounding between float colours and bytes. The size
// assertion keeps the indexing in range after a failed read, but it returns from this helper only,
// and the calling test carries on.
void expectPixel(int x, int y, int r, int g, int b, int a) {
    std::vector<std::uint8_t> p = pixelAt(x, y);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[0], r, 1) << "red at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 1) << "green at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 1) << "blue at " << x << "," << y;
    EXPECT_NEAR(p[3], a, 1) << "alpha at " << x << "," << y;
}

// An RGBA8888 colour target the size of the context (the window surface has no alpha channel).
struct RgbaTarget {
    GLuint framebuffer = 0;
    GLuint texture = 0;

    // Leaves the new framebuffer bound, so draws, clears and reads after construction go to this
    // texture until the destructor runs.
    RgbaTarget() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kxtest::GLTestContext::kWidth,
                     kxtest::GLTestContext::kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Unbound before it becomes the colour target, so that no draw samples the texture it is
        // rendering into.
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    // Also runs when a failed assertion leaves the test early, and puts drawing back on the window
    // surface. The test body ends before the fixture is torn down, so the context still exists
    // here.
    ~RgbaTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    // Asks about whichever framebuffer is bound, not about the member, so it is meaningful only
    // while this target is still the bound one.
    bool complete() const {
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

// Pass 1 on the window surface, where untouched pixels are expected to read alpha 255, and 0 on an
// RgbaTarget, where they read as four zeros. The blend function of one and zero makes each
// fragment replace what was there, so a pixel shows the shader's output unmixed.
void clearTo(GLfloat alpha) {
    glClearColor(0, 0, 0, alpha);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, kxtest::GLTestContext::kWidth, kxtest::GLTestContext::kHeight);
    sg::blendFunc(GL_ONE, GL_ZERO);
}

// Makes a 1x1 texture and leaves it bound, ready for the next draw. Nearest filtering and edge
// clamping return the same texel for any coordinate, so the -1 to 1 coordinates of fullScreenQuad
// are fine. The caller deletes it.
GLuint makeTexture(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    const GLubyte texel[4] = {r, g, b, a};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    sg::bindTexture2D(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    return texture;
}

// GL writes as many floats as the uniform has components, so count must be at least that: 4 for a
// vec4, 16 for a mat4. The -1 filling makes a value GL never wrote stand out from a real zero.
std::vector<GLfloat> uniformValues(const sg::SGGLProgram* program, GLint location, int count) {
    std::vector<GLfloat> values(static_cast<size_t>(count), -1.0f);
    glGetUniformfv(program->getProgram(), location, values.data());
    return values;
}

// Builds a program in the engine's order; null when a step fails.
sg::SGGLProgram* build(const char* vertex, const char* fragment) {
    sg::SGGLProgram* program = new sg::SGGLProgram();
    if (!program->initWithShaderSources(vertex, fragment)) {
        program->release();
        return nullptr;
    }
    // Attribute names are tied to their locations before linking, because glBindAttribLocation
    // takes effect only at the next link.
    program->addAttribute(sg::kAttributeNamePosition, sg::kVertexAttribPosition);
    program->addAttribute(sg::kAttributeNameColor, sg::kVertexAttribColor);
    program->addAttribute(sg::kAttributeNameTexCoord, sg::kVertexAttribTexCoords);
    if (!program->link()) {
        program->release();
        return nullptr;
    }
    // Uniform locations exist only once the program has linked, so they are looked up last. The
    // caller owns the result and releases it.
    program->updateUniforms();
    return program;
}

// Uses the SG_ vectors without declaring them, relying on the program class to supply the
// declarations. Each one feeds the output colour, since the linker may drop a uniform that is
// never read and its location would then be -1.
constexpr const char kRandomFrag[] = "uniform sampler2D SG_Texture0;\n"
                                     "void main() { gl_FragColor = SG_Random01 + SG_Time + SG_CosTime; }\n";

}  // namespace

// Pins down, for each cached program, which attributes and uniforms are active after linking.
TEST_F(GLProgram, EveryBuiltinProgramLinksWithItsLocations) {
    struct Case {
        const char* key;
        // The spelling matters: the ShaderPositionLengthTextureColor program names its attribute
        // with a lower-case c, and a lookup under the other name would give -1.
        const char* texCoordName;
        // One bit per attribute location: 1 for position, 2 for colour, 4 for texture coordinates.
        // A value of 5 thus means position and texture coordinates without colour.
        unsigned int attribs;
        bool sampler;
        std::vector<const char*> ownUniforms;
    };
    const Case cases[] = {
        {"ShaderPositionTextureColor", "a_texCoord", 7, true, {}},
        {"ShaderPositionTextureColorAlphaTest", "a_texCoord", 7, true, {"SG_alpha_value"}},
        {"ShaderPositionColor", "a_texCoord", 3, false, {}},
        {"ShaderPositionTexture", "a_texCoord", 5, true, {}},
        {"ShaderPositionTexture_uColor", "a_texCoord", 5, true, {"u_color"}},
        {"ShaderPositionTextureA8Color", "a_texCoord", 7, true, {}},
        {"ShaderPosition_uColor", "a_texCoord", 1, false, {"u_color", "u_pointSize"}},
        {"ShaderPositionLengthTextureColor", "a_texcoord", 7, false, {}},
    };
    sg::SGShaderCache* cache = sg::SGShaderCache::sharedShaderCache();
    ASSERT_EQ(cache, sg::SGShaderCache::sharedShaderCache());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        sg::SGGLProgram* program = cache->programForKey(c.key);
        ASSERT_NE(program, nullptr);
        const GLuint id = program->getProgram();
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);

        const char* names[3] = {"a_position", "a_color", c.texCoordName};
        for (GLint location = 0; location < 3; ++location) {
            // With a mask of 5, locations 0 and 2 are expected as they stand and location 1
            // becomes -1, because GL reports -1 for an attribute the shaders do not use.
            const GLint expected = (c.attribs & (1u << location)) ? location : -1;
            EXPECT_EQ(glGetAttribLocation(id, names[location]), expected) << names[location];
        }
        EXPECT_NE(program->getBuiltinUniformLocation(sg::kUniformMVPMatrix), -1);
        EXPECT_EQ(program->getBuiltinUniformLocation(sg::kUniformSampler) != -1, c.sampler);
        // None of these programs reads the time or random vectors, so the linker leaves them out
        // and usesTime stays false.
        EXPECT_EQ(program->getBuiltinUniformLocation(sg::kUniformTime), -1);
        EXPECT_EQ(program->getBuiltinUniformLocation(sg::kUniformRandom01), -1);
        EXPECT_FALSE(program->usesTime());
        for (const char* name : c.ownUniforms) {
            EXPECT_NE(program->getUniformLocation(name), -1) << name;
        }
    }
    // An unknown key, even one letter away from a real one, gives null and raises no GL error.
    EXPECT_EQ(cache->programForKey("ShaderPositionColour"), nullptr);
    EXPECT_EQ(cache->programForKey(""), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgram, PurgedCacheBuildsNewPrograms) {
    sg::SGGLProgram* first = sg::SGShaderCache::sharedShaderCache()->programForKey(
        sg::BuiltinShaderKey::PositionColor);
    ASSERT_NE(first, nullptr);
    // The id is copied now because the purge releases the cache's programs, after which the first
    // pointer must not be used.
    const GLuint firstId = first->getProgram();
    sg::SGShaderCache::purgeSharedShaderCache();
    // GL keeps a deleted program alive while it is current, so this check depends on the test
    // never calling use on it.
    EXPECT_FALSE(glIsProgram(firstId));
    sg::SGGLProgram* second = sg::SGShaderCache::sharedShaderCache()->programForKey(
        sg::BuiltinShaderKey::PositionColor);
    ASSERT_NE(second, nullptr);
    // GL may hand out the same id again, so the test asks whether the new program is live and does
    // not compare ids.
    EXPECT_TRUE(glIsProgram(second->getProgram()));
}

TEST_F(GLProgram, ShaderThatFailsToCompileReportsFailureWithLog) {
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* message;
    };
    // Each case pairs one broken stage with a valid one, so the message has to name the right
    // stage: an undeclared name in the fragment shader, then an int assigned to a vec4 in the
    // vertex shader.
    const Case cases[] = {
        {sg::shaders::kPositionColorVert, "void main() { gl_FragColor = nope; }",
         "[SGGLProgram] failed to compile fragment shader:"},
        {"void main() { gl_Position = 1; }", sg::shaders::kPositionColorFrag,
         "[SGGLProgram] failed to compile vertex shader:"},
    };
    for (const Case& c : cases) {
        // Each case captures its own output and finishes before the expectations, so one case's
        // log cannot satisfy the other.
        kxtest::StdoutCapture capture;
        sg::SGGLProgram* program = new sg::SGGLProgram();
        const bool ok = program->initWithShaderSources(c.vertex, c.fragment);
        const std::string log = capture.finish();
        EXPECT_FALSE(ok);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // The compiler's own text follows the message.
        EXPECT_GT(log.size(), std::strlen(c.message) + 2) << log;
        // A failed init does not free the object; the reference from new still has to be released.
        program->release();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgram, ProgramThatFailsToLinkReportsFailure) {
    // Both halves compile; the fragment shader has no main.
    sg::SGGLProgram* program = new sg::SGGLProgram();
    ASSERT_TRUE(program->initWithShaderSources(sg::shaders::kPositionColorVert,
                                               "varying vec4 v_fragmentColor;\n"));
    program->addAttribute(sg::kAttributeNamePosition, sg::kVertexAttribPosition);
    // Starts after the compile step, so what it catches comes from linking alone.
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(program->link());
    EXPECT_NE(capture.finish().find("[SGGLProgram] failed to link program"), std::string::npos);
    program->release();
}

TEST_F(GLProgram, UniformUploadsSkipUnchangedBytes) {
    sg::SGGLProgram* program = sg::SGShaderCache::sharedShaderCache()->programForKey(
        sg::BuiltinShaderKey::PositionUColor);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint color = program->getUniformLocation("u_color");
    ASSERT_NE(color, -1);

    program->setUniform4f(color, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(uniformValues(program, color, 4), (std::vector<GLfloat>{0.1f, 0.2f, 0.3f, 0.4f}));
    // Behind the cache's back; the same four floats again issue no upload.
    glUniform4f(color, 9, 9, 9, 9);
    // Had the call uploaded, GL would hold the small values again. Finding the 9s still there
    // proves that the program compared against its own copy and sent nothing.
    program->setUniform4f(color, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(uniformValues(program, color, 4), (std::vector<GLfloat>{9, 9, 9, 9}));
    // One changed component is enough to send all four again.
    program->setUniform4f(color, 0.1f, 0.2f, 0.3f, 0.5f);
    EXPECT_EQ(uniformValues(program, color, 4), (std::vector<GLfloat>{0.1f, 0.2f, 0.3f, 0.5f}));

    // The array form shares the cache entry of its location.
    const GLfloat same[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    glUniform4f(color, 9, 9, 9, 9);
    program->setUniform4fv(color, same, 1);
    EXPECT_EQ(uniformValues(program, color, 4), (std::vector<GLfloat>{9, 9, 9, 9}));

    // Raw bytes decide: -0.0 differs from 0.0.
    const GLint mvp = program->getBuiltinUniformLocation(sg::kUniformMVPMatrix);
    GLfloat matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The offset gives a cache key that no real uniform here uses, so the entry starts out empty
    // and the first call has to report a change. The return value says whether the bytes are new
    // and an upload is due.
    EXPECT_TRUE(program->updateUniformLocation(mvp + 100, matrix, sizeof(matrix)));
    EXPECT_FALSE(program->updateUniformLocation(mvp + 100, matrix, sizeof(matrix)));
    // A float comparison would call 0.0 and -0.0 equal, but their sign bits differ, so the
    // bytewise check reports a change.
    matrix[12] = -0.0f;
    EXPECT_TRUE(program->updateUniformLocation(mvp + 100, matrix, sizeof(matrix)));
    EXPECT_FALSE(program->updateUniformLocation(-1, matrix, sizeof(matrix)));
    program->setUniform4f(-1, 1, 2, 3, 4);  // a uniform the program lacks: nothing sent
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgram, ColouredQuadUsesProjectionTimesModelview) {
    sg::SGGLProgram* program = sg::SGShaderCache::sharedShaderCache()->programForKey(
        sg::BuiltinShaderKey::PositionColor);
    ASSERT_NE(program, nullptr);
    clearTo(1.0f);  // the window surface itself

    // P scales by 0.5, MV moves right by 1: P x MV maps the left half [-1, 0] onto [0, 0.5].
    sg::Mat4 scale;
    sg::Mat4::identity(&scale);
    // Elements 0 and 5 are the x and y entries of the diagonal; z and w keep their scale of 1.
    scale.mat[0] = 0.5f;
    scale.mat[5] = 0.5f;
    sg::matrixStackSelect(sg::MatrixModeProjection);
    sg::matrixStackLoadIdentity();
    sg::matrixStackMultiply(&scale);
    sg::matrixStackSelect(sg::MatrixModeModelview);
    sg::matrixStackLoadIdentity();
    sg::matrixStackTranslate(1.0f, 0.0f, 0.0f);

    Vertex quad[4];
    fullScreenQuad(quad, 255, 128, 0, 255);
    // Pulls the right-hand corners in to x = 0. P x MV then gives (x + 1) x 0.5, so the corners
    // land at 0 and 0.5. Multiplied the other way round, x x 0.5 + 1 would put them at 0.5 and 1,
    // and the first two pixel checks would fail.
    for (Vertex& v : quad) {
        v.x = v.x < 0 ? -1.0f : 0.0f;
    }
    drawQuad(program, quad, sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagColor);
    const int w = kWidth;
    const int h = kHeight;
    // An offset of w/8 from the middle is 0.25 in clip space, inside the quad; 3w/8 is 0.75,
    // outside it.
    expectPixel(w / 2 + w / 8, h / 2, 255, 128, 0, 255);  // inside [0, 0.5] x [-0.5, 0.5]
    expectPixel(w / 2 + 3 * w / 8, h / 2, 0, 0, 0, 255);  // right of it
    expectPixel(w / 4, h / 2, 0, 0, 0, 255);              // left half stays clear
    expectPixel(w / 2 + w / 8, h - 2, 0, 0, 0, 255);      // above it
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgram, ClipScaleReachesOnlyTheUniformsAndChangesNoPixel) {
    sg::SGGLProgram* program = sg::SGShaderCache::sharedShaderCache()->programForKey(
        sg::BuiltinShaderKey::PositionColor);
    ASSERT_NE(program, nullptr);
    const GLint pLocation = program->getBuiltinUniformLocation(sg::kUniformPMatrix);
    const GLint mvpLocation = program->getBuiltinUniformLocation(sg::kUniformMVPMatrix);
    ASSERT_NE(mvpLocation, -1);

    // A perspective with w = 600 at z = 0 under the stacks, as the director's 3D projection has.
    sg::Mat4 perspective;
    sg::Mat4::perspective(&perspective, 60.0f, 1.0f, 0.1f, 1200.0f);
    // Powers of two change only a float's exponent, so scaling a matrix element is exact, and the
    // element checks below can ask for equality instead of closeness.
    for (const float scale : {1.0f, 1.0f / 512.0f, 1.0f / 65536.0f}) {
        SCOPED_TRACE(testing::Message() << "clip scale " << scale);
        // The scale multiplies x, y, z and w alike, so the perspective divide cancels it and the
        // same pixels are expected in each round.
        sg::matrixStackSetClipScale(scale);
        sg::matrixStackSelect(sg::MatrixModeProjection);
        sg::matrixStackLoadIdentity();
        sg::matrixStackMultiply(&perspective);
        sg::matrixStackSelect(sg::MatrixModeModelview);
        sg::matrixStackLoadIdentity();
        sg::matrixStackTranslate(0.0f, 0.0f, -600.0f);
        clearTo(1.0f);

        // A square of half the view's height about the centre, at the eye distance.
        const float half = 600.0f * std::tan(30.0f * 3.14159265f / 180.0f) / 2.0f;
        Vertex quad[4];
        fullScreenQuad(quad, 255, 128, 0, 255);
        for (Vertex& v : quad) {
            v.x *= half;
            v.y *= half;
        }
        drawQuad(program, quad, sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagColor);
        expectPixel(kWidth / 2, kHeight / 2, 255, 128, 0, 255);
        expectPixel(kWidth / 2 + kWidth / 8, kHeight / 2 + kHeight / 8, 255, 128, 0, 255);
        expectPixel(kWidth / 2 + 3 * kWidth / 8, kHeight / 2, 0, 0, 0, 255);
        expectPixel(kWidth / 2, kHeight / 8, 0, 0, 0, 255);

        // The stack keeps its own matrix; GL got it times the scale.
        const sg::Mat4* top = sg::matrixStackTop(sg::MatrixModeProjection);
        // Bytewise equality shows that the scale never entered the stack. It holds because
        // multiplying the identity by the perspective reproduces its elements exactly.
        EXPECT_EQ(std::memcmp(top->mat, perspective.mat, sizeof(perspective.mat)), 0);
        sg::Mat4 mvp;
        sg::Mat4::multiply(&mvp, top, sg::matrixStackTop(sg::MatrixModeModelview));
        const std::vector<GLfloat> sentMvp = uniformValues(program, mvpLocation, 16);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(sentMvp[static_cast<size_t>(i)], mvp.mat[i] * scale) << "MVP element " << i;
        }
        // The linker may drop the projection matrix when the shader reads only the combined one,
        // so its check is conditional.
        if (pLocation != -1) {
            const std::vector<GLfloat> sentP = uniformValues(program, pLocation, 16);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(sentP[static_cast<size_t>(i)], perspective.mat[i] * scale) << "P element " << i;
            }
        }
    }
    // The scale outlives this test, so it goes back to 1 for whatever runs next, including tests
    // that do not use this fixture.
    sg::matrixStackSetClipScale(1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgram, BuiltinFragmentShadersColourAsSpecified) {
    sg::SGShaderCache* cache = sg::SGShaderCache::sharedShaderCache();
    RgbaTarget target;
    ASSERT_TRUE(target.complete());
    // Made after the target, whose constructor ends with texture 0 bound; in the other order the
    // draws below would sample nothing useful.
    const GLuint texture = makeTexture(200, 100, 50, 128);
    Vertex quad[4];

    // Texture colour times u_color.
    clearTo(0.0f);
    sg::SGGLProgram* uColor = cache->programForKey(sg::BuiltinShaderKey::PositionTextureUColor);
    ASSERT_NE(uColor, nullptr);
    uColor->use();
    // Halves red only: 200 x 0.5 = 100, while green, blue and alpha stay at 100, 50 and 128.
    uColor->setUniform4f(uColor->getUniformLocation("u_color"), 0.5f, 1.0f, 1.0f, 1.0f);
    fullScreenQuad(quad, 255, 255, 255, 255);
    drawQuad(uColor, quad, sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagTexCoords);
    expectPixel(kWidth / 2, kHeight / 2, 100, 100, 50, 128);

    // Vertex colour with the texture's alpha only.
    clearTo(0.0f);
    sg::SGGLProgram* a8 = cache->programForKey(sg::BuiltinShaderKey::PositionTextureA8Color);
    ASSERT_NE(a8, nullptr);
    // The texel's 200, 100, 50 must not show in the result. Only its alpha counts, 255 x 128/255 =
    // 128.
    fullScreenQuad(quad, 10, 20, 30, 255);
    drawQuad(a8, quad, sg::kVertexAttribFlagPosColorTex);
    expectPixel(kWidth / 2, kHeight / 2, 10, 20, 30, 128);

    // Alpha test: texel alpha 128/255 is discarded at a threshold of 0.6, kept at 0.4.
    sg::SGGLProgram* alphaTest =
        cache->programForKey(sg::BuiltinShaderKey::PositionTextureColorAlphaTest);
    ASSERT_NE(alphaTest, nullptr);
    const GLint threshold = alphaTest->getUniformLocation("SG_alpha_value");
    fullScreenQuad(quad, 255, 255, 255, 255);
    // The thresholds below go straight through glUniform1f, which needs this program to be current
    // already.
    alphaTest->use();
    clearTo(0.0f);
    glUniform1f(threshold, 0.6f);
    drawQuad(alphaTest, quad, sg::kVertexAttribFlagPosColorTex);
    expectPixel(kWidth / 2, kHeight / 2, 0, 0, 0, 0);
    clearTo(0.0f);
    glUniform1f(threshold, 0.4f);
    drawQuad(alphaTest, quad, sg::kVertexAttribFlagPosColorTex);
    expectPixel(kWidth / 2, kHeight / 2, 200, 100, 50, 128);

    // Premultiplied vertex colour inside the unit circle of the coordinates, nothing outside.
    clearTo(0.0f);
    sg::SGGLProgram* circle =
        cache->programForKey(sg::BuiltinShaderKey::PositionLengthTextureColor);
    ASSERT_NE(circle, nullptr);
    // Alpha 128 premultiplies the colour, so 255 becomes 128 at the centre. The corner pixels have
    // coordinates of length about 1.41, beyond the circle, and stay at zero.
    fullScreenQuad(quad, 255, 0, 255, 128);
    drawQuad(circle, quad, sg::kVertexAttribFlagPosColorTex);
    expectPixel(kWidth / 2, kHeight / 2, 128, 0, 128, 128);
    expectPixel(0, 0, 0, 0, 0, 0);
    expectPixel(kWidth - 1, kHeight - 1, 0, 0, 0, 0);

    sg::deleteTexture(texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Positions far from the origin, brought back into view by the modelview matrix, draw where they
// belong with every built-in program: a quad from x - 0.5 to x under a translation by -x covers
// clip x -0.5 to 0, whether x is 0, where 16-bit floats step by 32 (40,000) or past their largest
// value (100,000).
TEST_F(GLProgram, EveryBuiltinProgramDrawsFarPositionsInPlace) {
    const char* const keys[] = {
        sg::BuiltinShaderKey::PositionTextureColor, sg::BuiltinShaderKey::PositionTextureColorAlphaTest,
        sg::BuiltinShaderKey::PositionColor,        sg::BuiltinShaderKey::PositionTexture,
        sg::BuiltinShaderKey::PositionTextureUColor, sg::BuiltinShaderKey::PositionTextureA8Color,
        sg::BuiltinShaderKey::PositionUColor,       sg::BuiltinShaderKey::PositionLengthTextureColor,
    };
    RgbaTarget target;
    ASSERT_TRUE(target.complete());
    // Opaque white keeps the alpha-test program from discarding the quad and gives the textured
    // programs a visible colour.
    const GLuint texture = makeTexture(255, 255, 255, 255);
    // Blank means all four channels are zero, the value clearTo(0) leaves, so the check works
    // whatever colour a program produces.
    const auto blank = [](int x) {
        const std::vector<std::uint8_t> p = pixelAt(x, kHeight / 2);
        return p.size() == 4u && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
    };
    for (const char* key : keys) {
        sg::SGGLProgram* program = sg::SGShaderCache::sharedShaderCache()->programForKey(key);
        ASSERT_NE(program, nullptr) << key;
        program->use();
        // Only the programs with a colour uniform have the location; the others send nothing.
        program->setUniform4f(program->getUniformLocation("u_color"), 1.0f, 1.0f, 1.0f, 1.0f);
        for (const float far : {0.0f, 40000.0f, 100000.0f}) {
            SCOPED_TRACE(std::string(key) + " at " + std::to_string(far));
            clearTo(0.0f);
            sg::matrixStackSelect(sg::MatrixModeModelview);
            sg::matrixStackLoadIdentity();
            sg::matrixStackTranslate(-far, 0.0f, 0.0f);
            sg::bindTexture2D(texture);
            Vertex quad[4];
            fullScreenQuad(quad, 255, 255, 255, 255);
            for (Vertex& v : quad) {
                // 32-bit floats step by 1/256 near 40,000 and 1/128 near 100,000, so the half-unit
                // offset is stored exactly. A misplaced quad would therefore come from the
                // transform and not from the input.
                v.x = far + (v.x < 0 ? -0.5f : 0.0f);
                // Coordinates of zero keep the whole quad at the centre of the unit circle, so the
                // length program paints all of it.
                v.u = 0.0f;
                v.v = 0.0f;
            }
            drawQuad(program, quad, sg::kVertexAttribFlagPosColorTex);
            // Three eighths of the width is clip x -0.25, inside the quad; one eighth is -0.75 and
            // five eighths is 0.25, on either side of it.
            EXPECT_FALSE(blank(kWidth * 3 / 8)) << "inside the quad";
            EXPECT_TRUE(blank(kWidth / 8)) << "left of the quad";
            EXPECT_TRUE(blank(kWidth * 5 / 8)) << "right of the quad";
        }
    }
    // The modelview stack is still selected from the loop, so this clears the last translation of
    // -100,000.
    sg::matrixStackLoadIdentity();
    sg::deleteTexture(texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The built-in uniforms keep one precision in both stages: a program whose vertex and fragment
// shaders both read the matrices and the time links.
TEST_F(GLProgram, BothStagesMayReadTheBuiltinUniforms) {
    constexpr const char kVertex[] = "attribute vec4 a_position;\n"
                                     "varying vec4 v_colour;\n"
                                     "void main() { gl_Position = SG_MVPMatrix * a_position; v_colour = SG_Time; }\n";
    // Indexing the matrix gives its first column, a vec4, which is enough to make the fragment
    // stage use the same uniform as the vertex stage. GLSL ES refuses to link a uniform that the
    // two stages declare with different precision.
    constexpr const char kFragment[] = "varying vec4 v_colour;\n"
                                       "void main() { gl_FragColor = v_colour + SG_Time + SG_MVPMatrix[0]; }\n";
    // Wraps the whole build so that a compile or link message can be shown if the program comes
    // back null.
    kxtest::StdoutCapture capture;
    sg::SGGLProgram* program = build(kVertex, kFragment);
    const std::string log = capture.finish();
    ASSERT_NE(program, nullptr) << log;
    EXPECT_NE(program->getBuiltinUniformLocation(sg::kUniformMVPMatrix), -1);
    EXPECT_NE(program->getBuiltinUniformLocation(sg::kUniformTime), -1);
    program->release();
}

TEST_F(GLProgram, TimeAndRandomNumbersOnlyForProgramsThatAskForThem) {
    sg::SGGLProgram* plain = sg::SGShaderCache::sharedShaderCache()->programForKey(
        sg::BuiltinShaderKey::PositionColor);
    ASSERT_NE(plain, nullptr);
    // Seeding twice with the same number makes the random sequence a detector: had the plain
    // program drawn a number, the next rand would return the second value and not firstDraw.
    std::srand(7);
    const int firstDraw = std::rand();
    std::srand(7);
    plain->use();
    plain->setUniformsForBuiltins();
    EXPECT_EQ(std::rand(), firstDraw) << "rand called for a program without SG_Random01";

    sg::SGGLProgram* random = build(sg::shaders::kPositionColorVert, kRandomFrag);
    ASSERT_NE(random, nullptr);
    EXPECT_TRUE(random->usesTime());
    const GLint location = random->getBuiltinUniformLocation(sg::kUniformRandom01);
    ASSERT_NE(location, -1);
    std::srand(7);
    std::vector<GLfloat> expected;
    for (int i = 0; i < 4; ++i) {
        // Dividing by 2 to the 31st maps a 31-bit rand result onto the range from 0 to 1. One draw
        // is taken per component, in order.
        expected.push_back(static_cast<float>(std::rand()) / 2147483648.0f);
    }
    // Restarts the sequence so the program draws the same four numbers. A further rand call
    // between here and the upload would shift them.
    std::srand(7);
    random->use();
    random->setUniformsForBuiltins();
    const std::vector<GLfloat> sent = uniformValues(random, location, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(sent[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]);
        EXPECT_GE(sent[static_cast<size_t>(i)], 0.0f);
        EXPECT_LT(sent[static_cast<size_t>(i)], 1.0f);
    }
    // No frame drawn yet: t = 0.
    EXPECT_EQ(uniformValues(random, random->getBuiltinUniformLocation(sg::kUniformTime), 4),
              (std::vector<GLfloat>{0, 0, 0, 0}));
    // The cosine vector holds t/8, t/4, t/2 and cos(t), so at t = 0 only the last component is 1.
    EXPECT_EQ(uniformValues(random, random->getBuiltinUniformLocation(sg::kUniformCosTime), 4),
              (std::vector<GLfloat>{0, 0, 0, 1}));
    random->release();
}

TEST_F(GLProgram, TimeUniformsFollowTheDirectorsFrames) {
    // Reads all three time vectors, so each keeps a location after linking.
    const char* timeFrag = "void main() { gl_FragColor = SG_Time + SG_SinTime + SG_CosTime; }\n";
    sg::SGGLProgram* timed = build(sg::shaders::kPositionColorVert, timeFrag);
    ASSERT_NE(timed, nullptr);
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    for (int frame = 0; frame < 90; ++frame) {
        director->mainLoop();
    }
    // Holds only if the director starts this test with no frames counted; frames left over from
    // elsewhere would shift t and all the values below.
    ASSERT_EQ(director->getTotalFrames(), 90u);
    // t = total frames x animation interval = 90 x 1/60 s.
    const float t = static_cast<float>(90.0 * director->getAnimationInterval());
    ASSERT_FLOAT_EQ(t, 1.5f);
    timed->use();
    // Sent after the frames have run, because the upload takes the time as it stands at this call.
    timed->setUniformsForBuiltins();
    // Only the last component of the sine and cosine vectors is a trigonometric value. With t =
    // 1.5, the time vector is 0.15, 1.5, 3, 6, and the other two begin 0.1875, 0.375, 0.75 and end
    // in about 0.997 and 0.071.
    const struct {
        sg::BuiltinUniform uniform;
        std::vector<GLfloat> expected;
    } cases[] = {
        {sg::kUniformTime, {t / 10.0f, t, t * 2.0f, t * 4.0f}},
        {sg::kUniformSinTime, {t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t)}},
        {sg::kUniformCosTime, {t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t)}},
    };
    for (const auto& c : cases) {
        const std::vector<GLfloat> sent = uniformValues(timed, timed->getBuiltinUniformLocation(c.uniform), 4);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(sent[i], c.expected[i]) << sg::kBuiltinUniformNames[c.uniform] << "[" << i << "]";
        }
    }
    timed->release();
}

