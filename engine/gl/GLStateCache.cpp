#include "engine/gl/GLStateCache.h"

#include "engine/gl/QuadDrawMerger.h"
#include "engine/math/MatrixStack.h"
#include "engine/platform/SGGLExtensions.h"

namespace sg {

namespace {

constexpr GLuint kAllBits = ~static_cast<GLuint>(0);
constexpr int kTextureUnits = 16;
constexpr int kCachedAttribs = 3;

struct State {
    GLuint program = kAllBits;
    GLenum blendSource = kAllBits;
    GLenum blendDestination = kAllBits;
    GLuint textures[kTextureUnits];
    GLuint vertexArray = 0;
    bool attribEnabled[kCachedAttribs] = {false, false, false};

    State() {
        for (GLuint& texture : textures) {
            texture = kAllBits;
        }
    }
};

State& state() {
    static State cache;
    return cache;
}

}  // namespace

void useProgram(GLuint program) {
    flushMergedQuads();
    State& s = state();
    if (program != s.program) {
        s.program = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program) {
    flushMergedQuads();
    State& s = state();
    if (program == s.program) {
        s.program = kAllBits;
    }
    glDeleteProgram(program);
}

void blendFunc(GLenum source, GLenum destination) {
    flushMergedQuads();
    State& s = state();
    if (source == s.blendSource && destination == s.blendDestination) {
        return;
    }
    s.blendSource = source;
    s.blendDestination = destination;
    if (source == GL_ONE && destination == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(source, destination);
    }
}

void bindTexture2D(GLuint texture) {
    flushMergedQuads();
    State& s = state();
    if (texture != s.textures[0]) {
        s.textures[0] = texture;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
}

void deleteTexture(GLuint texture) {
    flushMergedQuads();
    State& s = state();
    if (texture == s.textures[0]) {
        s.textures[0] = kAllBits;
    }
    glDeleteTextures(1, &texture);
}

void bindVertexArray(GLuint vertexArray) {
    flushMergedQuads();
    State& s = state();
    if (vertexArray != s.vertexArray) {
        s.vertexArray = vertexArray;
        SGGLExtensions::bindVertexArray(vertexArray);
    }
}

void enableVertexAttribs(unsigned int flags) {
    flushMergedQuads();
    bindVertexArray(0);
    State& s = state();
    for (int i = 0; i < kCachedAttribs; ++i) {
        const bool wanted = (flags & (1u << i)) != 0;
        if (wanted != s.attribEnabled[i]) {
            if (wanted) {
                glEnableVertexAttribArray(static_cast<GLuint>(i));
            } else {
                glDisableVertexAttribArray(static_cast<GLuint>(i));
            }
            s.attribEnabled[i] = wanted;
        }
    }
}

void invalidateStateCache() {
    flushMergedQuads();
    matrixStackFreeAll();
    State& s = state();
    for (bool& enabled : s.attribEnabled) {
        enabled = false;
    }
    s.program = kAllBits;
    for (GLuint& texture : s.textures) {
        texture = kAllBits;
    }
    s.blendSource = kAllBits;
    s.blendDestination = kAllBits;
}

void enableServerState(int serverState) { (void)serverState; }

void projectionChanged() {}

}  // namespace sg
