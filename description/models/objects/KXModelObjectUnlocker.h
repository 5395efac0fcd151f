/*
 * Defines the concrete unlocker model; the macro supplies its family plumbing, the base its
 * content.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectUnlocker.h"

// Unlocker model.
class KXModelObjectUnlocker : public KXBaseModelObjectUnlocker {
    KX_MODEL_LEAF(KXModelObjectUnlocker, KXBaseModelObjectUnlocker, KXModelObject, "Unlock")
};
