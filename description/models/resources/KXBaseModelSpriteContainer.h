#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXTypedChildList.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXModel.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

namespace sg {
class SGSprite;
class SGSpriteFrame;
class SGTexture2D;
}

class KXAttributeBool;
class KXAttributeFloat;

// Attributes of a sprite container: an ordered sequence of sprite models played as a frame animation
// at 30 x "Animation Speed" frames per second. Keeps its sprite children (exactly KXModelSprite) in
// its sprite list; every operation works on a copy of that list, so sprites removed meanwhile stay
// alive until it returns.
class KXBaseModelSpriteContainer : public KXModel {
public:
    // Tag of the frame-animation action that getSprite runs.
    static constexpr int kAnimationActionTag = 76;

    explicit KXBaseModelSpriteContainer(const std::string& name);
    // The root copy with the members re-bound and the offset copied; the list starts empty and fills
    // as the children are copied.
    KXBaseModelSpriteContainer(const KXBaseModelSpriteContainer& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    const std::vector<std::shared_ptr<KXModelSprite>>& sprites() const { return m_sprites.items(); }

    // "Animation Speed" (1 when re-bound empty), "Duration" and "Excluded From Atlas".
    float animationSpeed() const;
    float duration() const;
    bool excludedFromAtlas() const;
    // Stores the flag and notifies when it changed.
    void setExcludedFromAtlas(bool excluded);
    // The shift of a collision rectangle fitted to the container; zero unless copied.
    const sg::SGPoint& offset() const { return m_offset; }

    // Index of the frame shown at the time: (speed x time) x 30 truncated, modulo the sprite count. A
    // negative or non-finite product, or a speed not above 0, shows frame 0. 0 without sprites.
    std::size_t frameIndexAt(float time) const;
    // "SourceSize" / "Size" of the frame shown at the time; zero size without sprites.
    sg::SGSize sourceSizeAt(float time) const;
    sg::SGSize sizeAt(float time) const;
    // A sprite showing the first frame, retained once for the caller (who releases it) on top of being
    // autoreleased, and with two or more frames a frame animation (tag 76) repeating forever when loop,
    // else once. Sprites without a cached frame are left out of the animation; a speed or factor not
    // above 0, or a delay that is not finite, shows the first frame without an action. Null (logged)
    // without sprites or when the first sprite has no frame.
    sg::SGSprite* getSprite(bool loop, float speedFactor) const;
    // The frame of the sprite at index modulo the count; null (logged) without sprites.
    sg::SGSpriteFrame* getSpriteFrame(std::uint32_t index) const;
    // The texture of the sprite at index; null when index is not below the count.
    sg::SGTexture2D* textureAt(std::uint32_t index) const;

protected:
    static const KXAttributeTable<KXBaseModelSpriteContainer>& attributeTable();

    KXAttributeFloat* m_animationSpeed = nullptr;
    KXAttributeFloat* m_duration = nullptr;
    KXAttributeBool* m_excludedFromAtlas = nullptr;
    sg::SGPoint m_offset;

private:
    KXTypedChildList<KXModelSprite, false> m_sprites;
};
