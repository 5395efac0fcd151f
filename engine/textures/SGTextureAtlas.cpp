/*
 * Keeps an array of textured quads in memory, mirrors it in GL buffers and draws quads from its
 * start with one texture. Updates, inserts and removals change the array and record a changed
 * range; the upload waits for drawNumberOfQuads, which sends either that range or the quads being
 * drawn. The regular indices are 16-bit, so a larger draw uses a 32-bit index buffer where the
 * driver supports one, or else several blocks. initWithTexture comes first, since quads cannot be
 * updated or inserted without an array. The buffers belong to one GL context generation and are
 * made again on the foreground notification.
 */
#include "engine/textures/SGTextureAtlas.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadBuffers.h"
#include "engine/base/SGNotificationCenter.h"
#include "engine/platform/SGGLContext.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

constexpr char kAtlasComeToForeground[] = "event_come_to_foreground";

}  // namespace

SGTextureAtlas::SGTextureAtlas()
    : m_indices(nullptr),
      m_vertexArrayObject(0),
      m_buffers{0, 0},
      m_dirty(false),
      m_totalQuads(0),
      m_capacity(0),
      m_texture(nullptr),
      m_quads(nullptr),
      m_uploadedQuads(0),
      m_observing(false) {}

SGTextureAtlas::~SGTextureAtlas() {
    std::free(m_quads);
    std::free(m_indices);
    // Buffers of a context that is gone may name buffers of the current one: left alone.
    if (m_buffersGeneration == SGGLContext::generation()) {
        deleteQuadBuffers(m_vertexArrayObject, m_buffers);
        if (m_wideIndexBuffer != 0) {
            glDeleteBuffers(1, &m_wideIndexBuffer);
        }
    }
    if (m_texture != nullptr) {
        m_texture->release();
    }
    // The centre was given a pointer to this atlas; left registered, a later notification would
    // call rebuildBuffers on freed memory.
    if (m_observing) {
        SGNotificationCenter::sharedNotificationCenter()->removeObserver(this, kAtlasComeToForeground);
    }
}

std::uint32_t SGTextureAtlas::getTotalQuads() const { return m_totalQuads; }
std::uint32_t SGTextureAtlas::getCapacity() const { return m_capacity; }
SGTexture2D* SGTextureAtlas::getTexture() const { return m_texture; }

void SGTextureAtlas::setTexture(SGTexture2D* texture) {
    // Retained before the old one is released, so setting the same texture again cannot destroy it
    // in between.
    if (texture != nullptr) {
        texture->retain();
    }
    if (m_texture != nullptr) {
        m_texture->release();
    }
    m_texture = texture;
}

// Callers may write anywhere through the returned pointer, so the whole array counts as changed.
// The mark is made at the call: after a draw has cleared it, further writes through a kept pointer
// go unnoticed until getQuads is called again.
TexturedQuad* SGTextureAtlas::getQuads() {
    markAllChanged();
    return m_quads;
}

// The end is the largest 32-bit value, not the capacity, so the range stays complete if the array
// grows; the draw clips it to what the GL store holds.
void SGTextureAtlas::markAllChanged() {
    m_dirty = true;
    m_changedFirst = 0;
    m_changedEnd = 0xFFFFFFFFu;
}

// The array is later handed to free or realloc, so it must come from the malloc family and have
// room for m_capacity quads.
void SGTextureAtlas::setQuads(TexturedQuad* quads) { m_quads = quads; }

// Logs and lowers a request above the limit instead of failing it, so callers should read
// getCapacity for the size they really got.
std::uint32_t SGTextureAtlas::cappedCapacity(std::uint32_t capacity) const {
    if (m_allowsLargeCapacity) {
        if (capacity > kMaxLargeCapacity) {
            SGLog::print("[SGTextureAtlas] capacity %u capped to %u quads", capacity, kMaxLargeCapacity);
            return kMaxLargeCapacity;
        }
        return capacity;
    }
    if (capacity > kMaxCapacity) {
        SGLog::print("[SGTextureAtlas] capacity %u exceeds the 16-bit index range; capped to %u quads", capacity,
                     kMaxCapacity);
        return kMaxCapacity;
    }
    return capacity;
}

bool SGTextureAtlas::initWithTexture(SGTexture2D* texture, std::uint32_t capacity) {
    capacity = cappedCapacity(capacity);
    m_totalQuads = 0;
    m_capacity = capacity;
    setTexture(texture);

    std::free(m_quads);
    std::free(m_indices);
    m_quads = static_cast<TexturedQuad*>(std::calloc(capacity, sizeof(TexturedQuad)));
    m_indices = static_cast<GLushort*>(std::calloc(static_cast<std::size_t>(capacity) * 6, sizeof(GLushort)));
    // calloc may return null for zero bytes, so an empty atlas is not mistaken for a failed
    // allocation. On a real failure the capacity drops to 0, which makes updateQuad and insertQuad
    // refuse their input.
    if (capacity != 0 && (m_quads == nullptr || m_indices == nullptr)) {
        SGLog::print("[SGTextureAtlas] cannot allocate %u quads", capacity);
        std::free(m_quads);
        std::free(m_indices);
        m_quads = nullptr;
        m_indices = nullptr;
        m_capacity = 0;
        setTexture(nullptr);
        return false;
    }

    // A repeated set-up must not register twice, because the destructor removes the observer once.
    if (!m_observing) {
        SGNotificationCenter::sharedNotificationCenter()->addObserver(
            this, static_cast<SGNotificationSelector>(&SGTextureAtlas::rebuildBuffers), kAtlasComeToForeground, nullptr);
        m_observing = true;
    }
    fillIndices();
    // A second set-up replaces the buffers of the first.
    if (m_buffersGeneration == SGGLContext::generation()) {
        deleteQuadBuffers(m_vertexArrayObject, m_buffers);
    }
    setupBuffers();
    markAllChanged();
    return true;
}

void SGTextureAtlas::fillIndices() {
    fillQuadIndices(m_indices, m_capacity);
}

void SGTextureAtlas::describeVertexAttributes() {
    describeQuadVertexAttributes(3);
}

void SGTextureAtlas::setupBuffers() {
    createQuadBuffers(m_vertexArrayObject, m_buffers, m_quads, m_indices, m_capacity,
                      [this] { describeVertexAttributes(); });
    m_buffersGeneration = SGGLContext::generation();
    // The store was created from the array at full capacity, so a draw of up to that many quads
    // can work with partial uploads.
    m_uploadedQuads = m_capacity;
}

// Runs on the foreground notification. The old buffer names are overwritten, not deleted, because
// they belonged to the lost context; the quads survive in m_quads and fill the new buffers.
void SGTextureAtlas::rebuildBuffers(SGObject* /*sender*/) {
    setupBuffers();
    // The context that held the 32-bit indices is gone: they are made again at the next large draw.
    m_wideIndexBuffer = 0;
    m_wideIndexQuads = 0;
    markAllChanged();
}

void SGTextureAtlas::updateQuad(const TexturedQuad* quad, std::uint32_t index) {
    if (quad == nullptr || m_quads == nullptr || index >= m_capacity) {
        SGLog::print("[SGTextureAtlas] updateQuad: index %u outside the capacity %u", index, m_capacity);
        return;
    }
    // Writing past the quads in use extends the count: with 2 in use, index 5 makes it 6. Slots 2
    // to 4 are then drawn with whatever they hold, which is zeros if they were never written.
    if (index + 1 > m_totalQuads) {
        m_totalQuads = index + 1;
    }
    m_quads[index] = *quad;
    m_dirty = true;
    // Widens the changed range to cover this quad. Updates at 10 and 12 leave the range from 10 up
    // to 13, end excluded, so quad 11 is uploaded with them.
    if (index < m_changedFirst) {
        m_changedFirst = index;
    }
    if (index + 1 > m_changedEnd) {
        m_changedEnd = index + 1;
    }
}

// An index equal to the quads in use appends. Every quad from the index on moves up one slot, so a
// full atlas refuses instead of losing its last quad.
void SGTextureAtlas::insertQuad(const TexturedQuad* quad, std::uint32_t index) {
    if (quad == nullptr || m_quads == nullptr || index > m_totalQuads || m_totalQuads >= m_capacity) {
        SGLog::print("[SGTextureAtlas] insertQuad: index %u with %u of %u quads in use", index, m_totalQuads,
                     m_capacity);
        return;
    }
    const std::uint32_t moved = m_totalQuads - index;
    ++m_totalQuads;
    if (moved > 0) {
        // Source and target overlap, which memmove allows and memcpy does not.
        std::memmove(m_quads + index + 1, m_quads + index, sizeof(TexturedQuad) * moved);
    }
    m_quads[index] = *quad;
    // The quads from the index on have moved, so the mark covers far more than the one new quad.
    markAllChanged();
}

void SGTextureAtlas::removeQuadAtIndex(std::uint32_t index) {
    if (m_quads == nullptr || index >= m_totalQuads) {
        SGLog::print("[SGTextureAtlas] removeQuadAtIndex: index %u with %u quads in use", index, m_totalQuads);
        return;
    }
    // Quads behind the removed one: removing index 1 of 4 moves 2 down. Their order is kept, so
    // higher indices held by callers shift by one.
    const std::uint32_t moved = m_totalQuads - index - 1;
    if (moved > 0) {
        std::memmove(m_quads + index, m_quads + index + 1, sizeof(TexturedQuad) * moved);
    }
    --m_totalQuads;
    markAllChanged();
}

// Only the count is reset; the slots keep their quads and nothing needs uploading, as a draw of 0
// quads returns early.
void SGTextureAtlas::removeAllQuads() { m_totalQuads = 0; }

void SGTextureAtlas::increaseTotalQuadsWith(std::uint32_t amount) {
    // Compared by subtraction so that a huge amount cannot overflow the sum; the quads in use do
    // not exceed the capacity. With 8 of 10 in use, asking for 5 more ends at 10.
    if (amount > m_capacity - m_totalQuads) {
        SGLog::print("[SGTextureAtlas] increaseTotalQuadsWith: %u more quads exceed the capacity %u", amount,
                     m_capacity);
        m_totalQuads = m_capacity;
        return;
    }
    m_totalQuads += amount;
}

bool SGTextureAtlas::resizeCapacity(std::uint32_t newCapacity) {
    newCapacity = cappedCapacity(newCapacity);
    // Compared after capping, so a request above the limit does nothing when the atlas is already
    // at the limit.
    if (newCapacity == m_capacity) {
        return true;
    }
    // Counts as 0 when either array is missing, so the clearing below covers the whole of both new
    // blocks.
    const std::uint32_t oldCapacity = m_quads != nullptr && m_indices != nullptr ? m_capacity : 0;
    // Shrinking drops the quads past the new end.
    m_totalQuads = m_totalQuads < newCapacity ? m_totalQuads : newCapacity;
    m_capacity = newCapacity;

    if (newCapacity == 0) {
        std::free(m_quads);
        std::free(m_indices);
        m_quads = nullptr;
        m_indices = nullptr;
    } else {
        // realloc keeps the old block when it fails, so each block is freed exactly once below.
        void* quads = std::realloc(m_quads, sizeof(TexturedQuad) * newCapacity);
        if (quads != nullptr) {
            m_quads = static_cast<TexturedQuad*>(quads);
        }
        void* indices = std::realloc(m_indices, sizeof(GLushort) * 6 * newCapacity);
        if (indices != nullptr) {
            m_indices = static_cast<GLushort*>(indices);
        }
        if (quads == nullptr || indices == nullptr) {
            SGLog::print("[SGTextureAtlas] cannot resize to %u quads", newCapacity);
            std::free(m_quads);
            std::free(m_indices);
            m_quads = nullptr;
            m_indices = nullptr;
            m_totalQuads = 0;
            m_capacity = 0;
            return false;
        }
        // realloc leaves the added part undefined. Growing from 10 to 25 clears 15 quads and 90
        // indices, so unused slots stay zero as they were after calloc.
        if (newCapacity > oldCapacity) {
            std::memset(m_quads + oldCapacity, 0, sizeof(TexturedQuad) * (newCapacity - oldCapacity));
            std::memset(m_indices + static_cast<std::size_t>(oldCapacity) * 6, 0,
                        sizeof(GLushort) * 6 * (newCapacity - oldCapacity));
        }
    }

    fillIndices();
    // The index buffer binding is part of the bound vertex array object. Without this, the
    // bindings below, and the final one to 0, would change whichever object was current.
    bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TexturedQuad) * m_capacity), m_quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * 6 * m_capacity), m_indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Both stores were just refilled at full capacity under their old names, so a vertex array
    // object that refers to them stays valid.
    m_uploadedQuads = m_capacity;
    markAllChanged();
    return true;
}

void SGTextureAtlas::drawQuads() { drawNumberOfQuads(m_totalQuads); }

void SGTextureAtlas::drawNumberOfQuads(std::uint32_t count) {
    if (count > m_totalQuads) {
        count = m_totalQuads;
    }
    if (count == 0 || m_quads == nullptr) {
        return;
    }
    bindTexture2D(m_texture != nullptr ? m_texture->getName() : 0);

    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(TexturedQuad) * count);
    // The buffer may hold fewer quads than asked for since an earlier, smaller draw.
    if (m_dirty || count > m_uploadedQuads) {
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        // The store keeps every quad it holds current, also those past this draw's count.
        const std::uint32_t end = m_changedEnd < m_uploadedQuads ? m_changedEnd : m_uploadedQuads;
        const std::uint32_t changed = m_changedFirst < end ? end - m_changedFirst : 0;
        // With 100 quads stored and drawn and the range 10 to 13 changed, 3 < 50 sends just those
        // 3. At half the draw or more, the store is replaced. A count of 1 halves to 0, so it also
        // takes the full route.
        if (count <= m_uploadedQuads && changed < count / 2) {
            if (changed > 0) {
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(sizeof(TexturedQuad) * m_changedFirst),
                                static_cast<GLsizeiptr>(sizeof(TexturedQuad) * changed), m_quads + m_changedFirst);
            }
        } else {
            // A fresh store filled in the same call: one copy of the quads, no zeroed store to map.
            glBufferData(GL_ARRAY_BUFFER, bytes, m_quads, GL_DYNAMIC_DRAW);
            // The new store holds only the quads of this draw, so a later, larger draw must upload
            // again even if nothing changed.
            m_uploadedQuads = count;
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // An empty range, first above end, so the next updateQuad sets both limits by its plain
        // comparisons.
        m_changedFirst = 0xFFFFFFFFu;
        m_changedEnd = 0;
        m_dirty = false;
    }

    // When 32-bit indices are unavailable this returns false before drawing, and the blocks below
    // take over.
    if (count > kMaxCapacity && drawWithWideIndices(count)) {
        return;
    }
    // For a count of two and a half times kMaxCapacity, this block and the loop make three draws:
    // two full ones and one of half size.
    const std::uint32_t first = count < kMaxCapacity ? count : kMaxCapacity;
    if (m_vertexArrayObject != 0) {
        bindVertexArray(m_vertexArrayObject);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(first * 6), GL_UNSIGNED_SHORT, nullptr);
    } else {
        drawQuadsFromBuffers(m_buffers, static_cast<GLsizei>(first * 6), [this] { describeVertexAttributes(); });
    }
    ++drawCallCounter;
    // Past 16-bit indices: the same indices again, each block of quads from its own vertex offset.
    for (std::uint32_t done = first; done < count; done += kMaxCapacity) {
        const std::uint32_t quads = count - done < kMaxCapacity ? count - done : kMaxCapacity;
        drawQuadsFromBuffers(m_buffers, static_cast<GLsizei>(quads * 6),
                             [done] { describeQuadVertexAttributes(3, done); });
        ++drawCallCounter;
    }
}

bool SGTextureAtlas::drawWithWideIndices(std::uint32_t count) {
    // A negative value means the driver has not been asked yet. The answer is kept, so the
    // extension string is searched once per atlas; a null string counts as no support.
    if (m_wideIndices < 0) {
        const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        m_wideIndices = text != nullptr && std::strstr(text, "GL_OES_element_index_uint") != nullptr ? 1 : 0;
    }
    if (m_wideIndices == 0) {
        return false;
    }
    if (m_wideIndexBuffer == 0) {
        glGenBuffers(1, &m_wideIndexBuffer);
        m_wideIndexQuads = 0;
    }
    // Unbound first so that the 32-bit index buffer does not replace the 16-bit one recorded in
    // the atlas's own vertex array object.
    bindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_wideIndexBuffer);
    // 32-bit indices for the whole capacity, made again only when the capacity grew past them.
    if (m_wideIndexQuads < count) {
        // Sized for the whole capacity, so a growing number of quads within it does not rebuild
        // the indices at each draw.
        const std::uint32_t quads = m_capacity > count ? m_capacity : count;
        std::vector<GLuint> indices(static_cast<std::size_t>(quads) * 6);
        fillQuadIndices(indices.data(), quads);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
        m_wideIndexQuads = quads;
    }
    enableVertexAttribs(kVertexAttribFlagPosColorTex);
    // The attribute pointers take the buffer bound at that moment, so the quad buffer must be
    // bound before they are described.
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    describeVertexAttributes();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++drawCallCounter;
    return true;
}

}  // namespace sg
