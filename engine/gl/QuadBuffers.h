#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>

#include "engine/gl/TexturedQuad.h"

namespace sg {

// Index and GL buffer steps shared by the classes that draw runs of textured quads: a vertex array
// object (0 where unsupported), a vertex buffer and an index buffer of 6 indices a quad.

// Two triangles a quad: first, first+1, first+2, first+3, first+2, first+1 with first = 4 x quad.
void fillQuadIndices(GLushort* indices, std::uint32_t quadCount);
// The same with 32-bit indices, for runs past 16,384 quads.
void fillQuadIndices(GLuint* indices, std::uint32_t quadCount);

// Points the position (positionComponents floats: 2 or 3), colour and texture-coordinate attributes
// at the bound vertex buffer of quads, from quad firstQuad on, and enables them.
void describeQuadVertexAttributes(GLint positionComponents, std::uint32_t firstQuad = 0);

// Makes the vertex array object and both buffers, uploads quadCount quads (dynamic) and their
// indices (static), and leaves nothing bound. describeAttributes runs with the vertex buffer bound,
// and only when a vertex array object was made.
void createQuadBuffers(GLuint& vertexArray, GLuint (&buffers)[2], const TexturedQuad* quads, const GLushort* indices,
                       std::uint32_t quadCount, const std::function<void()>& describeAttributes);

// Deletes the buffers and the vertex array object that exist; each becomes 0.
void deleteQuadBuffers(GLuint& vertexArray, GLuint (&buffers)[2]);

// Draws indexCount indices with both buffers bound and the attributes described by
// describeAttributes, for when there is no vertex array object; leaves no buffer bound.
void drawQuadsFromBuffers(const GLuint (&buffers)[2], GLsizei indexCount,
                          const std::function<void()>& describeAttributes);

}  // namespace sg
