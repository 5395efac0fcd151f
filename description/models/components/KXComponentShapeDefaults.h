#pragma once

#include <memory>

#include "description/attributes/KXAttributeShape.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModelController.h"

// The own outline of a component model: a new empty polygon (it takes the next id) that the shape
// attribute shows, notifying like any value change; the store registers it with the component.
inline void kxGiveDefaultPolygon(KXAttributeShape* shape)
{
    if (shape != nullptr) {
        shape->setValue(KXModelPolygon::create(), false);
    }
}

// After a connections read: unregisters the polygon the attribute showed before when the read left
// another one, or none, in its place.
inline void kxDropReplacedPolygon(const KXAttributeShape* shape, const std::shared_ptr<KXModelPolygon>& before)
{
    const std::shared_ptr<KXModelPolygon> now = shape != nullptr ? shape->value() : nullptr;
    if (before && now != before) {
        KXModelController::shared()->removeModel(before);
    }
}
