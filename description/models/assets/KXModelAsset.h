#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelCompound.h"

class KXModelSpriteContainer;

// Base of the designer assets (character, obstacle, powerup): a compound with its components.
class KXModelAsset : public KXModelCompound {
    KX_MODEL_LEAF(KXModelAsset, KXModelCompound, KXModelCompound, "")

public:
    // The image that stands for the asset; none here.
    virtual std::shared_ptr<KXModelSpriteContainer> mainAnimation() const { return nullptr; }
};
