/*
 * Holds one picture of a sheet in pixels and derives point values from them. Both initialisers go
 * through setTexture and setValues, so the reference count and the pixel and point pairs are each
 * handled in one place. The texture is either held directly or found by file name on request in
 * getTexture.
 */
#include "engine/sprites/SGSpriteFrame.h"

#include "engine/director/SGDirector.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureCache.h"

namespace sg {

namespace {

// Zero, negative and NaN factors fail the comparison and give 1, so setValues can divide by the
// result unchecked.
float frameContentScale() {
    const float factor = SGDirector::sharedDirector()->getContentScaleFactor();
    return factor > 0.0f ? factor : 1.0f;
}

} // namespace

SGSpriteFrame::SGSpriteFrame() = default;

SGSpriteFrame::~SGSpriteFrame() {
    if (m_texture) {
        m_texture->release();
    }
}

SGSpriteFrame* SGSpriteFrame::createWithTexture(SGTexture2D* texture, const SGRect& rectInPixels, bool rotated,
                                                const SGPoint& offsetInPixels,
                                                const SGSize& untrimmedSizeInPixels) {
    auto* frame = new SGSpriteFrame();
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    frame->autorelease();
    return frame;
}

bool SGSpriteFrame::initWithTexture(SGTexture2D* texture, const SGRect& rectInPixels, bool rotated,
                                    const SGPoint& offsetInPixels, const SGSize& untrimmedSizeInPixels) {
    setTexture(texture);
    setValues(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SGSpriteFrame::initWithTextureFilename(const std::string& filename, const SGRect& rectInPixels, bool rotated,
                                            const SGPoint& offsetInPixels,
                                            const SGSize& untrimmedSizeInPixels) {
    // Clears any held texture, since getTexture looks at the file name only when there is none.
    setTexture(nullptr);
    m_textureFilename = filename;
    setValues(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

void SGSpriteFrame::setValues(const SGRect& rectInPixels, bool rotated, const SGPoint& offsetInPixels,
                              const SGSize& untrimmedSizeInPixels) {
    // The factor is read once per call, so the points don't follow a later change of the
    // director's scale. With factor 2, a 64 by 32 pixel rectangle at (10, 20) becomes 32 by 16
    // points at (5, 10).
    const float factor = frameContentScale();
    m_rectInPixels = rectInPixels;
    m_rect = SGRect(rectInPixels.origin.x / factor, rectInPixels.origin.y / factor,
                    rectInPixels.size.width / factor, rectInPixels.size.height / factor);
    m_rotated = rotated;
    m_offsetInPixels = offsetInPixels;
    m_offset = offsetInPixels / factor;
    m_untrimmedSizeInPixels = untrimmedSizeInPixels;
    m_untrimmedSize = SGSize(untrimmedSizeInPixels.width / factor, untrimmedSizeInPixels.height / factor);
}

void SGSpriteFrame::setTexture(SGTexture2D* texture) {
    // Retaining first keeps the texture alive when the one passed is already held and this is its
    // last reference.
    if (texture) {
        texture->retain();
    }
    if (m_texture) {
        m_texture->release();
    }
    m_texture = texture;
}

SGObject* SGSpriteFrame::copyWithZone(SGZone*) {
    auto* copy = new SGSpriteFrame();
    // This initialiser clears the texture, so setTexture must come after it. The points are worked
    // out again with the current scale factor and can differ from the source frame's.
    copy->initWithTextureFilename(m_textureFilename, m_rectInPixels, m_rotated, m_offsetInPixels,
                                  m_untrimmedSizeInPixels);
    copy->setTexture(m_texture);
    return copy;
}

SGTexture2D* SGSpriteFrame::getTexture() {
    if (m_texture) {
        return m_texture;
    }
    if (!m_textureFilename.empty()) {
        return SGTextureCache::sharedTextureCache()->addImage(m_textureFilename.c_str());
    }
    return nullptr;
}

} // namespace sg
