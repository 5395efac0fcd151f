#pragma once

#include "description/models/objects/KXBaseModelObject.h"
#include "engine/input/SGTouch.h"
#include "engine/nodes/SGNode.h"

// The touch area of a joystick or swipe control: the model's "Scale" (state 0, time 0) x 100, centred
// on the node's origin in its own coordinates, edges included. The touch is tested at its scene
// location. No model, no area.
inline bool controlAreaContains(sg::SGNode* node, const KXBaseModelObject* model, sg::SGTouch* touch)
{
    if (node == nullptr || model == nullptr || touch == nullptr) {
        return false;
    }
    const sg::SGPoint scale = model->scale(0, 0.0f);
    const float halfWidth = scale.x * 100.0f / 2.0f;
    const float halfHeight = scale.y * 100.0f / 2.0f;
    const sg::SGPoint local = node->convertToNodeSpace(touch->getLocation());
    return local.x >= -halfWidth && local.x <= halfWidth && local.y >= -halfHeight && local.y <= halfHeight;
}
