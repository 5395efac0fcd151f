#pragma once

#include "engine/director/SGDirector.h"
#include "engine/math/MatrixStack.h"
#include "engine/math/SGAffineTransform.h"
#include "engine/math/SGPoint.h"
#include "engine/nodes/SGNode.h"
#include "player/objects/KXPObject.h"

// Where the effects (light, flag, trail, mirror) find themselves. Positions here are in node
// spaces, which a view of another shape than the design leaves alone: the view moves only the
// drawing, by the director's design-origin offset in the projection.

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

// The node's position in world space, the space a drawing that starts at the scene's root works in
// (the world layer's place and a shaken game layer included); the node's own without a parent.
inline sg::SGPoint effectWorldPosition(sg::SGNode& node)
{
    sg::SGNode* parent = node.getParent();
    return parent ? sg::pointApplyAffineTransform(node.getPosition(), parent->nodeToWorldTransform())
                  : node.getPosition();
}

// How far the projection moves everything drawn: the design-origin offset, which centres the
// design area in a view widened or heightened by the fit policy; only the 3D projection applies it.
inline sg::SGPoint effectDesignOriginShift()
{
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    if (director->getProjection() != sg::SGDirector::kProjection3D) {
        return sg::SGPoint(0.0f, 0.0f);
    }
    return director->getDesignOriginOffset();
}

// For a drawing into an offscreen texture, whose projection the director has just set: takes the
// shift back out of the projection, so that the texture sees world space as at the design size.
// Leaves the model-view stack current.
inline void effectTakeBackDesignOriginShift(const sg::SGPoint& shift)
{
    if (shift.x == 0.0f && shift.y == 0.0f) {
        return;
    }
    sg::matrixStackSelect(sg::MatrixModeProjection);
    sg::matrixStackTranslate(-shift.x, -shift.y, 0.0f);
    sg::matrixStackSelect(sg::MatrixModeModelview);
}
