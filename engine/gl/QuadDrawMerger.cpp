/*
 * Collects successive quads that share program, texture, blend function, projection and clip
 * scale, and draws them together. appendQuad hands out slots in a CPU array and flushes first when
 * a quad does not fit the run; flush uploads the array and draws it. s_pending tells the state
 * cache that a run is waiting, so a state change elsewhere draws it first and the draw order
 * holds. flush makes such state changes itself, and m_flushing keeps them from starting it again.
 */
#include "engine/gl/QuadDrawMerger.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadBuffers.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/math/MatrixStack.h"

namespace sg {

namespace {

constexpr GLsizei kMergedVertexStride = sizeof(QuadVertex);

bool sameBlend(const sgBlendFunc& a, const sgBlendFunc& b) {
    return a.src == b.src && a.dst == b.dst;
}

const void* bufferOffset(std::uintptr_t offset) {
    return reinterpret_cast<const void*>(offset);
}

// GL ES 2 takes 32-bit indices only with this extension. A null string, as when no context is
// current, counts as unsupported.
bool hasWideIndices() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return text != nullptr && std::strstr(text, "GL_OES_element_index_uint") != nullptr;
}

}  // namespace

bool QuadDrawMerger::s_pending = false;

QuadDrawMerger& QuadDrawMerger::shared() {
    static QuadDrawMerger merger;
    return merger;
}

// Returns a slot for the caller to fill with eye-space vertices, or null when the quad cannot be
// merged. Fill it before the next append: growth can move the array, and a flush starts again at
// slot 0.
TexturedQuad* QuadDrawMerger::appendQuad(SGGLProgram* program, GLuint texture, const sgBlendFunc& blend) {
    syncWithCurrentContext();
    // A program fed fresh random numbers at each draw cannot share one draw.
    if (!m_enabled || program == nullptr || program->getBuiltinUniformLocation(kUniformRandom01) != -1 ||
        m_flushing) {
        // A pending run is left alone here; the state cache calls of the next ordinary draw flush
        // it.
        return nullptr;
    }
    // The projection is read and compared only when the matrix stack may have changed it.
    const unsigned long version = matrixStackProjectionVersion();
    if (m_count != 0) {
        bool sameProjection = version == m_projectionVersion;
        if (!sameProjection) {
            // The version can move while the matrix ends up the same, and the run then goes on.
            // Storing the new version spares the next quad this comparison.
            sameProjection = std::memcmp(matrixStackTop(MatrixModeProjection)->mat, m_projection.mat,
                                         sizeof(m_projection.mat)) == 0;
            if (sameProjection) {
                m_projectionVersion = version;
            }
        }
        sameProjection = sameProjection && matrixStackClipScale() == m_clipScale;
        if (program != m_program || texture != m_texture || !sameBlend(blend, m_blend) || !sameProjection) {
            // flush leaves m_count at 0, so the block below opens a new run with this quad's
            // state.
            flush();
        }
    }
    if (m_count == 0) {
        m_program = program;
        m_texture = texture;
        m_blend = blend;
        // Copied, because the matrix stack may change before the run is drawn.
        Mat4::assign(&m_projection, matrixStackTop(MatrixModeProjection));
        m_projectionVersion = version;
        m_clipScale = matrixStackClipScale();
        s_pending = true;
    }
    // The array's size is its capacity and m_count the part in use; it grows from 1024 to 2048,
    // 4096 and so on.
    if (m_count == m_quads.size()) {
        m_quads.resize(m_quads.empty() ? 1024 : m_quads.size() * 2);
    }
    return &m_quads[m_count++];
}

// Leaves the chosen index buffer bound and filled for at least the given number of quads. The
// indices depend only on a quad's place in the run, so one filling serves every run up to that
// size. For short indices the caller must keep quads within kMaxShortIndexQuads, as flush does.
void QuadDrawMerger::prepareIndices(std::uint32_t quads, bool wide) {
    GLuint& buffer = wide ? m_wideIndexBuffer : m_shortIndexBuffer;
    std::uint32_t& held = wide ? m_wideIndexQuads : m_shortIndexQuads;
    if (buffer == 0) {
        glGenBuffers(1, &buffer);
        held = 0;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    if (quads <= held) {
        return;
    }
    // Grows in steps so that a slowly growing run does not refill the indices every frame.
    std::uint32_t capacity = held == 0 ? 1024 : held;
    // Holding 1024 and asked for 3000, this goes through 2048 to 4096.
    while (capacity < quads) {
        capacity *= 2;
    }
    if (!wide && capacity > kMaxShortIndexQuads) {
        capacity = kMaxShortIndexQuads;
    }
    if (wide) {
        std::vector<GLuint> indices(static_cast<std::size_t>(capacity) * 6);
        fillQuadIndices(indices.data(), capacity);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
    } else {
        std::vector<GLushort> indices(static_cast<std::size_t>(capacity) * 6);
        fillQuadIndices(indices.data(), capacity);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
    }
    held = capacity;
}

void QuadDrawMerger::flush() {
    // A run left from a context that is gone is dropped here rather than drawn.
    syncWithCurrentContext();
    if (m_count == 0 || m_flushing) {
        return;
    }
    m_flushing = true;
    // Must be cleared before blendFunc below, which would otherwise find the run pending with this
    // very function and return without setting it.
    s_pending = false;
    const std::uint32_t count = m_count;

    // The quads are in eye space already: identity modelview under the run's projection.
    m_program->use();
    // Time values only: the matrices are the run's own and no merged program takes random numbers.
    if (m_program->usesTime()) {
        // Comes before the matrix uniforms, so that the run's own values are written last.
        m_program->setUniformsForBuiltins();
    }
    Mat4 identity;
    Mat4::identity(&identity);
    Mat4 projection;
    Mat4::assign(&projection, &m_projection);
    // The scale goes into a copy, since m_projection holds the unscaled matrix that appendQuad
    // compares with the stack.
    matrixScaleUniformly(&projection, m_clipScale);
    m_program->setUniformMatrix4fv(m_program->getBuiltinUniformLocation(kUniformPMatrix), projection.mat);
    m_program->setUniformMatrix4fv(m_program->getBuiltinUniformLocation(kUniformMVMatrix), identity.mat);
    // With an identity modelview, the combined matrix is the projection itself.
    m_program->setUniformMatrix4fv(m_program->getBuiltinUniformLocation(kUniformMVPMatrix), projection.mat);

    blendFunc(m_blend.src, m_blend.dst);
    bindTexture2D(m_texture);
    // Texture 0 marks an untextured run, whose texture coordinates stay disabled.
    const bool textured = m_texture != 0;
    enableVertexAttribs(textured ? kVertexAttribFlagPosColorTex
                                 : (kVertexAttribFlagPosition | kVertexAttribFlagColor));

    if (m_vertexBuffer == 0) {
        glGenBuffers(1, &m_vertexBuffer);
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // A fresh store each run: the driver need not wait for the previous draw from it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TexturedQuad) * count), m_quads.data(),
                 GL_STREAM_DRAW);

    // A negative value means not asked yet, so the extension string is read once per context.
    if (m_wideIndices < 0) {
        m_wideIndices = hasWideIndices() ? 1 : 0;
    }
    const bool wide = count > kMaxShortIndexQuads && m_wideIndices == 1;
    prepareIndices(wide ? count : (count < kMaxShortIndexQuads ? count : kMaxShortIndexQuads), wide);

    // Without 32-bit indices, runs of 16,384 quads each start at their own vertex offset.
    const std::uint32_t perDraw = wide ? count : kMaxShortIndexQuads;
    // 20,000 quads take one draw with 32-bit indices, or else two, of 16,384 and 3,616.
    for (std::uint32_t first = 0; first < count; first += perDraw) {
        const std::uint32_t quads = count - first < perDraw ? count - first : perDraw;
        // Byte offsets into the bound buffer, made pointers only where GL takes them.
        const std::uintptr_t base = static_cast<std::uintptr_t>(first) * sizeof(TexturedQuad);
        // Set again for each piece, because the indices of every piece start from vertex 0.
        glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kMergedVertexStride,
                              bufferOffset(base + offsetof(QuadVertex, x)));
        glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kMergedVertexStride,
                              bufferOffset(base + offsetof(QuadVertex, color)));
        if (textured) {
            glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kMergedVertexStride,
                                  bufferOffset(base + offsetof(QuadVertex, u)));
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       nullptr);
        ++drawCallCounter;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Only the count is reset; the array keeps its size for the next run.
    m_count = 0;
    m_program = nullptr;
    m_flushing = false;
}

// Makes no GL call. Zero names make the next flush generate buffers in the new context, and -1
// makes it ask about 32-bit indices again. The sync at the top of flush can lead here, and the
// zero count then makes flush return. m_enabled and the quad array's memory are kept.
void QuadDrawMerger::forgetContext() {
    m_count = 0;
    m_program = nullptr;
    s_pending = false;
    m_flushing = false;
    m_vertexBuffer = 0;
    m_shortIndexBuffer = 0;
    m_shortIndexQuads = 0;
    m_wideIndexBuffer = 0;
    m_wideIndexQuads = 0;
    m_wideIndices = -1;
}

void QuadDrawMerger::setEnabled(bool enabled) {
    // Quads already accepted are drawn before the switch, so turning merging off loses none.
    flush();
    m_enabled = enabled;
}

}  // namespace sg
