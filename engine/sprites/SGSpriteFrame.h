#pragma once

#include <string>

#include "engine/base/SGObject.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"

namespace sg {

class SGTexture2D;

// One named picture of a sprite sheet: its rectangle in the texture (unrotated width and height),
// whether it is stored turned by 90 degrees, the offset of its trimmed centre from the untrimmed
// centre and its size before trimming. Pixel values are given; point values are them divided by the
// director's content scale factor. The texture is retained; without one, the file name is kept.
class SGSpriteFrame : public SGObject {
public:
    SGSpriteFrame();
    // Releases the texture.
    ~SGSpriteFrame() override;

    // New frame of the texture (may be null), autoreleased.
    static SGSpriteFrame* createWithTexture(SGTexture2D* texture, const SGRect& rectInPixels, bool rotated,
                                            const SGPoint& offsetInPixels, const SGSize& untrimmedSizeInPixels);

    bool initWithTexture(SGTexture2D* texture, const SGRect& rectInPixels, bool rotated,
                         const SGPoint& offsetInPixels, const SGSize& untrimmedSizeInPixels);
    // No texture; the texture is looked up by the file name when asked for.
    bool initWithTextureFilename(const std::string& filename, const SGRect& rectInPixels, bool rotated,
                                 const SGPoint& offsetInPixels, const SGSize& untrimmedSizeInPixels);

    // A new frame (not autoreleased) with the same file name, pixel values and texture.
    SGObject* copyWithZone(SGZone* zone) override;

    const SGPoint& getOffset() const { return m_offset; }
    const SGPoint& getOffsetInPixels() const { return m_offsetInPixels; }
    const SGSize& getUntrimmedSize() const { return m_untrimmedSize; }
    const SGSize& getUntrimmedSizeInPixels() const { return m_untrimmedSizeInPixels; }
    const SGRect& getRect() const { return m_rect; }
    const SGRect& getRectInPixels() const { return m_rectInPixels; }
    bool isRotated() const { return m_rotated; }
    const std::string& getTextureFilename() const { return m_textureFilename; }
    // The texture; without one, the texture cache's texture of the file name (not kept here), or null
    // when there is no file name either.
    SGTexture2D* getTexture();

private:
    SGSpriteFrame(const SGSpriteFrame&) = delete;
    SGSpriteFrame& operator=(const SGSpriteFrame&) = delete;

    // Stores the pixel values and their point equivalents.
    void setValues(const SGRect& rectInPixels, bool rotated, const SGPoint& offsetInPixels,
                   const SGSize& untrimmedSizeInPixels);
    // Retains the new texture before releasing the old one.
    void setTexture(SGTexture2D* texture);

    SGPoint m_offset;
    SGSize m_untrimmedSize;
    SGRect m_rectInPixels;
    bool m_rotated = false;
    SGRect m_rect;
    SGPoint m_offsetInPixels;
    SGSize m_untrimmedSizeInPixels;
    SGTexture2D* m_texture = nullptr;
    std::string m_textureFilename;
};

} // namespace sg
