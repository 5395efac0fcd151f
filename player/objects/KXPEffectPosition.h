#pragma once

#include "engine/math/SGAffineTransform.h"
#include "engine/math/SGPoint.h"
#include "player/objects/KXPObject.h"

// The object's position in its world layer: taken to world space through its parent and back into
// the layer when it has a world layer and a parent other than that layer; else the node's own.
inline sg::SGPoint effectWorldLayerPosition(KXPObject& object)
{
    sg::SGPoint position = object.getPosition();
    sg::SGNode* layer = object.worldLayer();
    sg::SGNode* parent = object.getParent();
    if (layer && parent && parent != layer) {
        const sg::SGPoint world = sg::pointApplyAffineTransform(position, parent->nodeToWorldTransform());
        position = sg::pointApplyAffineTransform(world, layer->worldToNodeTransform());
    }
    return position;
}
