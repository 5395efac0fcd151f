#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/base/SGObject.h"
#include "engine/gl/TexturedQuad.h"

namespace sg {

class SGTexture2D;

// Textured quads of one texture, kept in memory and in a GL vertex buffer, with a fixed index
// buffer of two triangles per quad; draws any number of its first quads in one call. Capacity is
// capped at kMaxCapacity so that 16-bit indices never wrap, unless large capacities are allowed: a
// draw past that uses 32-bit indices where GL_OES_element_index_uint exists, else the 16-bit ones
// (which repeat every kMaxCapacity quads) with one call per kMaxCapacity quads. Main thread only,
// GL context current.
class SGTextureAtlas : public SGObject {
public:
    // Quads whose vertex indices fit in 16 bits (4 vertices each).
    static constexpr std::uint32_t kMaxCapacity = 16384;
    // Cap of an atlas that allows large capacities.
    static constexpr std::uint32_t kMaxLargeCapacity = 1u << 24;

    // No arrays, no texture, not dirty.
    SGTextureAtlas();
    // Frees the arrays, deletes the buffers and the vertex array object, releases the texture and
    // stops observing "event_come_to_foreground".
    ~SGTextureAtlas() override;

    virtual std::uint32_t getTotalQuads() const;
    virtual std::uint32_t getCapacity() const;
    virtual SGTexture2D* getTexture() const;
    // Retains the new texture before releasing the old one.
    virtual void setTexture(SGTexture2D* texture);
    // The quad array (capacity entries); marks the atlas dirty since callers write into it.
    virtual TexturedQuad* getQuads();
    // Replaces the array pointer, nothing else: the atlas then owns a malloc'd block of capacity quads.
    virtual void setQuads(TexturedQuad* quads);

    // Sets up arrays and buffers for capacity quads (capped at kMaxCapacity with a log line) and
    // retains the texture. False when the arrays cannot be allocated.
    bool initWithTexture(SGTexture2D* texture, std::uint32_t capacity);
    // Copies the quad to index (below capacity; else logged and ignored); total grows to cover it.
    void updateQuad(const TexturedQuad* quad, std::uint32_t index);
    // Moves the quads from index up by one and copies the quad there. Needs index <= total and a
    // free slot; else logged and ignored.
    void insertQuad(const TexturedQuad* quad, std::uint32_t index);
    // Moves the quads after index down by one; an index at or past the total is ignored.
    void removeQuadAtIndex(std::uint32_t index);
    // Total = 0; the buffers are left as they are.
    void removeAllQuads();
    // Resizes arrays and buffers (capped at kMaxCapacity with a log line); the total is cut to the
    // new capacity. On an allocation failure (logged) both arrays are freed, total and capacity
    // become 0 and the result is false.
    bool resizeCapacity(std::uint32_t newCapacity);
    // Total += amount, never past the capacity (an excess is logged and dropped).
    void increaseTotalQuadsWith(std::uint32_t amount);
    void drawQuads();
    // Draws the first count quads, at most the total; 0 issues no GL call. Uploads what changed
    // first: a fresh buffer store of count quads, or, when the quads that changed are fewer than
    // half of those the store already holds, just their range.
    void drawNumberOfQuads(std::uint32_t count);
    // Makes the buffers again (after the GL context came back) and marks the atlas dirty.
    void rebuildBuffers(SGObject* sender);
    // Set before initWithTexture: capacities past kMaxCapacity are kept (up to kMaxLargeCapacity).
    void setAllowsLargeCapacity(bool allows) { m_allowsLargeCapacity = allows; }
    bool allowsLargeCapacity() const { return m_allowsLargeCapacity; }

    bool isDirty() const { return m_dirty; }
    const GLushort* getIndices() const { return m_indices; }
    GLuint getVertexArrayObject() const { return m_vertexArrayObject; }
    GLuint getVertexBuffer() const { return m_buffers[0]; }
    GLuint getIndexBuffer() const { return m_buffers[1]; }

    SGTextureAtlas(const SGTextureAtlas&) = delete;
    SGTextureAtlas& operator=(const SGTextureAtlas&) = delete;

private:
    void setupBuffers();
    // Marks every quad as changed (and the atlas dirty).
    void markAllChanged();
    void fillIndices();
    void describeVertexAttributes();
    std::uint32_t cappedCapacity(std::uint32_t capacity) const;
    // One draw of count quads with 32-bit indices; false, nothing drawn, without the extension.
    bool drawWithWideIndices(std::uint32_t count);

    GLushort* m_indices;
    GLuint m_vertexArrayObject;
    GLuint m_buffers[2];
    bool m_dirty;
    std::uint32_t m_totalQuads;
    std::uint32_t m_capacity;
    SGTexture2D* m_texture;
    TexturedQuad* m_quads;
    // Quads the vertex buffer holds since its last upload.
    std::uint32_t m_uploadedQuads;
    // Quads changed since the last upload, [first, end); empty when first >= end. Single quad
    // updates widen it; anything else (inserts, removals, getQuads) marks every quad.
    std::uint32_t m_changedFirst = 0xFFFFFFFFu;
    std::uint32_t m_changedEnd = 0;
    bool m_observing;
    bool m_allowsLargeCapacity = false;
    // Context generation the buffers were made in; from another one they are not deleted.
    std::uint64_t m_buffersGeneration = 0;
    // 32-bit index buffer of large draws (0 until the first), the quads it covers, and whether the
    // extension exists (-1 until asked).
    GLuint m_wideIndexBuffer = 0;
    std::uint32_t m_wideIndexQuads = 0;
    int m_wideIndices = -1;
};

}  // namespace sg
