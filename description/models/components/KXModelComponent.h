#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"

class KXModelSpriteContainer;

// Base of every behaviour-component model, a child of an asset, a placed unit or a world. Not
// registered; a plain component exists only as the clone of one.
class KXModelComponent : public KXModel {
    KX_MODEL_LEAF(KXModelComponent, KXModel, KXModel, "")

public:
    // The image that stands for the component; none here.
    virtual std::shared_ptr<KXModelSpriteContainer> mainAnimation() const { return nullptr; }
};
