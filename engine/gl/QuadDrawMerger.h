#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "engine/base/SGTypes.h"
#include "engine/gl/TexturedQuad.h"
#include "engine/math/Mat4.h"

namespace sg {

class SGGLProgram;

// Merges consecutive quad draws that share program, texture and blend function into one draw call.
// Callers hand over quads already in eye space (the modelview applied on the CPU); the run is drawn
// with an identity modelview and the projection that was current when the run began, from a
// streamed vertex buffer. The run ends, and is drawn, when a quad needs other state or another
// projection, and before anything else changes GL state through the state cache or draws (every
// engine draw asks the cache for its program first). Runs past 16,384 quads use 32-bit indices where
// GL_OES_element_index_uint exists, else several draws. Main thread only, GL context current.
class QuadDrawMerger {
public:
    // Quads of one draw with 16-bit indices.
    static constexpr std::uint32_t kMaxShortIndexQuads = 16384;

    // The process's merger; its GL buffers are made on the first draw.
    static QuadDrawMerger& shared();

    // Ends the current run when program, texture (0: untextured), blend function or projection
    // differ, then returns the slot of a new quad of the run for the caller to fill; null when the
    // quad cannot be merged (the caller then draws it alone).
    TexturedQuad* appendQuad(SGGLProgram* program, GLuint texture, const sgBlendFunc& blend);
    // Draws the pending run, if any, and leaves no buffer bound.
    void flush();
    bool hasPending() const { return m_count != 0; }
    std::uint32_t pendingQuads() const { return m_count; }
    // The blend function the pending run is drawn with, which GL keeps after it; meaningless
    // without a pending run.
    const sgBlendFunc& pendingBlend() const { return m_blend; }
    // Drops the pending run and forgets the buffers without deleting them: their context is gone.
    void forgetContext();
    // Off: every caller draws alone (the pending run is drawn first). On by default.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    QuadDrawMerger(const QuadDrawMerger&) = delete;
    QuadDrawMerger& operator=(const QuadDrawMerger&) = delete;

    // True while a run is pending and the merger is not drawing it itself: cheap check for the hooks.
    static bool s_pending;

private:
    QuadDrawMerger() = default;

    // Makes sure the index buffer covers the quads with the given index type.
    void prepareIndices(std::uint32_t quads, bool wide);

    // The run's quads are the first m_count; the vector only grows, so that appending writes no
    // zeros first.
    std::vector<TexturedQuad> m_quads;
    std::uint32_t m_count = 0;
    SGGLProgram* m_program = nullptr;
    GLuint m_texture = 0;
    sgBlendFunc m_blend{GL_ONE, GL_ZERO};
    Mat4 m_projection{};
    // Matrix-stack projection version m_projection was last found equal to the current projection.
    unsigned long m_projectionVersion = 0;
    // Clip scale in force when the run started; the run reaches GL at it.
    float m_clipScale = 1.0f;
    GLuint m_vertexBuffer = 0;
    GLuint m_shortIndexBuffer = 0;
    std::uint32_t m_shortIndexQuads = 0;
    GLuint m_wideIndexBuffer = 0;
    std::uint32_t m_wideIndexQuads = 0;
    int m_wideIndices = -1;
    bool m_flushing = false;
    bool m_enabled = true;
};

// Draws any pending merged quads; the state cache calls this before each change it is asked for.
inline void flushMergedQuads() {
    if (QuadDrawMerger::s_pending) {
        QuadDrawMerger::shared().flush();
    }
}

}  // namespace sg
