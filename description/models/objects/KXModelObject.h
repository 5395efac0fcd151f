/*
 * Gives the placed-object attributes their model class, whose body comes from the leaf macro.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObject.h"

// Placed-object model.
class KXModelObject : public KXBaseModelObject {
    KX_MODEL_LEAF(KXModelObject, KXBaseModelObject, KXModelCompound, "Untitled")
};
