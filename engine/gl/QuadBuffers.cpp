/*
 * Creates, fills, describes and deletes the GL buffers behind runs of textured quads. With a
 * vertex array object, createQuadBuffers records the attribute layout and the index buffer in it
 * once; without one, drawQuadsFromBuffers binds and describes them at each draw. Vertex array
 * objects are bound through the state cache, so its record stays equal to GL's.
 */
#include "engine/gl/QuadBuffers.h"

#include <cstddef>

#include "engine/gl/GLStateCache.h"
#include "engine/platform/SGGLExtensions.h"

namespace sg {

namespace {

constexpr GLsizei kVertexStride = sizeof(QuadVertex);

}  // namespace

namespace {

// Quad 1 gets 4, 5, 6, 7, 6, 5: the two triangles share the edge between corners 1 and 2. With
// 16-bit indices 16,384 quads is the limit, as their last vertex is 65,535; beyond that the casts
// wrap to 0.
template <typename Index>
void fillIndices(Index* indices, std::uint32_t quadCount) {
    for (std::uint32_t i = 0; i < quadCount; ++i) {
        const Index first = static_cast<Index>(i * 4);
        Index* quad = indices + static_cast<std::size_t>(i) * 6;
        quad[0] = first;
        quad[1] = static_cast<Index>(first + 1);
        quad[2] = static_cast<Index>(first + 2);
        quad[3] = static_cast<Index>(first + 3);
        quad[4] = static_cast<Index>(first + 2);
        quad[5] = static_cast<Index>(first + 1);
    }
}

} // namespace

void fillQuadIndices(GLushort* indices, std::uint32_t quadCount) {
    fillIndices(indices, quadCount);
}

void fillQuadIndices(GLuint* indices, std::uint32_t quadCount) {
    fillIndices(indices, quadCount);
}

// The pointers are byte offsets, so the vertex buffer must be bound first. The attributes are
// enabled without telling the state cache, which suits recording into a vertex array object; with
// none bound, call enableVertexAttribs first, as drawQuadsFromBuffers does.
void describeQuadVertexAttributes(GLint positionComponents, std::uint32_t firstQuad) {
    const std::size_t base = static_cast<std::size_t>(firstQuad) * sizeof(TexturedQuad);
    glEnableVertexAttribArray(kVertexAttribPosition);
    glVertexAttribPointer(kVertexAttribPosition, positionComponents, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(QuadVertex, x)));
    glEnableVertexAttribArray(kVertexAttribColor);
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(QuadVertex, color)));
    glEnableVertexAttribArray(kVertexAttribTexCoords);
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(QuadVertex, u)));
}

void createQuadBuffers(GLuint& vertexArray, GLuint (&buffers)[2], const TexturedQuad* quads, const GLushort* indices,
                       std::uint32_t quadCount, const std::function<void()>& describeAttributes) {
    SGGLExtensions::genVertexArrays(1, &vertexArray);
    bindVertexArray(vertexArray);
    glGenBuffers(2, buffers);

    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TexturedQuad) * quadCount), quads, GL_DYNAMIC_DRAW);
    // Without vertex array objects the attributes are described at each draw instead.
    if (vertexArray != 0) {
        describeAttributes();
    }
    // The index buffer binding belongs to the vertex array object, so it is made while that object
    // is still bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * 6 * quadCount), indices,
                 GL_STATIC_DRAW);

    // The vertex array object goes first: clearing the index buffer while it was bound would erase
    // the binding it has just recorded.
    bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void deleteQuadBuffers(GLuint& vertexArray, GLuint (&buffers)[2]) {
    // GL ignores the name 0, so both can be passed even if only one exists.
    if (buffers[0] != 0 || buffers[1] != 0) {
        glDeleteBuffers(2, buffers);
        buffers[0] = 0;
        buffers[1] = 0;
    }
    if (vertexArray != 0) {
        // Deleting a bound object makes GL fall back to 0 without the cache knowing, so it is
        // unbound through the cache beforehand.
        bindVertexArray(0);
        SGGLExtensions::deleteVertexArrays(1, &vertexArray);
        vertexArray = 0;
    }
}

void drawQuadsFromBuffers(const GLuint (&buffers)[2], GLsizei indexCount,
                          const std::function<void()>& describeAttributes) {
    // This also unbinds any vertex array object, so the index buffer bound below is not recorded
    // in someone else's.
    enableVertexAttribs(kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    describeAttributes();
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace sg
