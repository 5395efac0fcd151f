#pragma once

#include "engine/base/SGTypes.h"

namespace sg {

class SGTexture2D;

// Interface of the nodes that draw one texture with a blend function.
class SGTextureProtocol {
public:
    virtual ~SGTextureProtocol() = default;

    virtual void setBlendFunc(const sgBlendFunc& blendFunc) = 0;
    virtual sgBlendFunc getBlendFunc() = 0;
    virtual SGTexture2D* getTexture() = 0;
    virtual void setTexture(SGTexture2D* texture) = 0;
};

} // namespace sg
