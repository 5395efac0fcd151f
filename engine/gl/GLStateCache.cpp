#include "engine/gl/GLStateCache.h"

#include <malloc.h>

#include "engine/gl/QuadDrawMerger.h"
#include "engine/gl/SGShaderCache.h"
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

// The driver allocates several megabytes a frame for large draws (binned triangles, vertex
// output) and frees them when the frame is done. With glibc's sliding thresholds the freed top of
// the heap goes back to the kernel after each frame and every page is faulted in again on the
// next one; fixed thresholds keep that memory in the process from frame to frame.
void keepDrawingMemoryBetweenFrames() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

}  // namespace

std::uint64_t g_cachedContextGeneration = 0;

void adoptCurrentContext() {
    g_cachedContextGeneration = SGGLContext::generation();
    keepDrawingMemoryBetweenFrames();
    // A fresh context: default bindings, no attribute enabled, nothing else known.
    state() = State();
    QuadDrawMerger::shared().forgetContext();
    SGShaderCache::forgetContext();
}

void useProgram(GLuint program) {
    syncWithCurrentContext();
    flushMergedQuads();
    State& s = state();
    if (program != s.program) {
        s.program = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program) {
    syncWithCurrentContext();
    flushMergedQuads();
    State& s = state();
    if (program == s.program) {
        s.program = kAllBits;
    }
    glDeleteProgram(program);
}

void blendFunc(GLenum source, GLenum destination) {
    syncWithCurrentContext();
    // A pending run is drawn with its own function, which GL then keeps: asking for that one changes
    // nothing, so the run goes on (a sprite left out as invisible keeps the merged draw whole).
    if (QuadDrawMerger::s_pending) {
        const sgBlendFunc& pending = QuadDrawMerger::shared().pendingBlend();
        if (source == pending.src && destination == pending.dst) {
            return;
        }
        QuadDrawMerger::shared().flush();
    }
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
    syncWithCurrentContext();
    flushMergedQuads();
    State& s = state();
    if (texture != s.textures[0]) {
        s.textures[0] = texture;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
}

void deleteTexture(GLuint texture) {
    syncWithCurrentContext();
    flushMergedQuads();
    State& s = state();
    if (texture == s.textures[0]) {
        s.textures[0] = kAllBits;
    }
    glDeleteTextures(1, &texture);
}

void bindVertexArray(GLuint vertexArray) {
    syncWithCurrentContext();
    flushMergedQuads();
    State& s = state();
    if (vertexArray != s.vertexArray) {
        s.vertexArray = vertexArray;
        SGGLExtensions::bindVertexArray(vertexArray);
    }
}

void enableVertexAttribs(unsigned int flags) {
    syncWithCurrentContext();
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
    syncWithCurrentContext();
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
