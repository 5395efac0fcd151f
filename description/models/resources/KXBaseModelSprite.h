#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/store/KXModel.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"

namespace sg {
class SGSprite;
class SGSpriteFrame;
class SGTexture2D;
}

class KXAttributePoint;
class KXAttributeRect;
class KXAttributeSize;

// Attributes of a sprite model: one picture of a sprite container. The picture's frame in the
// sprite-frame cache and its image files are named after the model's id ("KXModelSprite_ID<id>").
class KXBaseModelSprite : public KXModel {
public:
    explicit KXBaseModelSprite(const std::string& name);
    // The root copy, with the members re-bound to the copied attributes.
    KXBaseModelSprite(const KXBaseModelSprite& source);

    // data path + "/images/KXModelSprite_ID<id>.png"; the file need not exist.
    virtual std::string imagePath() const;
    // data path + "/effects/KXModelSprite_ID<id>.png"; the file need not exist.
    virtual std::string effectPath() const;
    // The effect image when it can be had, else the plain image, from the texture cache (which owns
    // it); null when neither loads.
    virtual sg::SGTexture2D* texture() const;

    // "Size", "Source Rect", "SourceSize" and "Offset"; the zero value for a member re-bound empty.
    const sg::SGSize& size() const;
    const sg::SGRect& sourceRect() const;
    const sg::SGSize& sourceSize() const;
    const sg::SGPoint& offset() const;
    // "KXModelSprite_ID<id>", the name of the picture's frame in the sprite-frame cache.
    std::string frameName() const;
    // The cached frame of that name, not retained; null before the atlases are loaded.
    sg::SGSpriteFrame* spriteFrame() const;
    // A new autoreleased sprite showing the frame, anchored at its centre; null without the frame.
    sg::SGSprite* createSprite() const;

protected:
    static const KXAttributeTable<KXBaseModelSprite>& attributeTable();

    KXAttributeSize* m_size = nullptr;
    KXAttributeRect* m_sourceRect = nullptr;
    KXAttributeSize* m_sourceSize = nullptr;
    KXAttributePoint* m_offset = nullptr;
};
