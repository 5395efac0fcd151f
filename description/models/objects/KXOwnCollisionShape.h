#pragma once

#include <memory>

#include "description/models/shapes/KXModelPolygon.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

// The collision polygon that an object needing no asset makes for itself: a centred square of that
// side, not a child, not registered and not stored.
inline std::shared_ptr<KXModelPolygon> kxMakeOwnCollisionShape(float side)
{
    std::shared_ptr<KXModelPolygon> polygon = KXModelPolygon::create();
    polygon->addRectangle(sg::SGSize(side, side), sg::SGPoint(), false);
    return polygon;
}
