#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/platform/SGGLContext.h"

namespace sg {

// Fixed vertex attribute locations shared by every shader program.
enum VertexAttrib : GLuint {
    kVertexAttribPosition = 0,
    kVertexAttribColor = 1,
    kVertexAttribTexCoords = 2,
};

// Selects the vertex attributes enableVertexAttribs switches on.
enum VertexAttribFlags : unsigned int {
    kVertexAttribFlagNone = 0,
    kVertexAttribFlagPosition = 1u << 0,
    kVertexAttribFlagColor = 1u << 1,
    kVertexAttribFlagTexCoords = 1u << 2,
    kVertexAttribFlagPosColorTex =
        kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoords,
};

// Process-wide GL state cache: every engine change of program, blend function, bound texture,
// vertex array object and enabled vertex attributes goes through these, and a change that would
// change nothing issues no GL call. Each request first draws any pending run of merged quads
// (QuadDrawMerger), so merged draws keep their place in the draw order; blendFunc alone does so only
// when it asks for another function than the run's. Main thread only; no locks.

// Generation of the context whose state the engine's process-wide GL caches describe.
extern std::uint64_t g_cachedContextGeneration;
// Makes the caches start over for the current context: the state cache knows nothing, the merged
// quads of the old context are dropped and the merger's buffers and the built-in programs are made
// again (the old names are neither used nor deleted: they are the old context's).
void adoptCurrentContext();
// Cheap check made by every entry point below, by the merger and by the shader cache.
inline void syncWithCurrentContext() {
    if (g_cachedContextGeneration != SGGLContext::generation()) {
        adoptCurrentContext();
    }
}

// Makes the program current unless it already is.
void useProgram(GLuint program);
// Deletes the program; when it was current, the cache forgets it.
void deleteProgram(GLuint program);
// (GL_ONE, GL_ZERO) disables blending; any other pair enables it with that function. The function
// of a pending merged run leaves the run pending: drawing it sets that function anyway.
void blendFunc(GLenum source, GLenum destination);
// Binds the texture on unit 0 unless it is already bound there.
void bindTexture2D(GLuint texture);
// Deletes the texture; when it was bound on unit 0, the cache forgets it.
void deleteTexture(GLuint texture);
// Binds the vertex array object unless it is already bound (no-op without the extension).
void bindVertexArray(GLuint vertexArray);
// Unbinds any vertex array object, then enables exactly the attributes the flags select.
void enableVertexAttribs(unsigned int flags);
// Forgets everything remembered (the bound vertex array object excepted) and frees the matrix
// stacks; the next request of any kind issues its GL call.
void invalidateStateCache();
// Kept for callers that pass a node's server state; has no effect.
void enableServerState(int serverState);
// Kept for the director's call after a new projection; has no effect.
void projectionChanged();

}  // namespace sg
