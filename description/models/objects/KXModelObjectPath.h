/*
 * Defines the concrete path model; the macro supplies its family plumbing, the base its content.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectPath.h"

// Path model.
class KXModelObjectPath : public KXBaseModelObjectPath {
    KX_MODEL_LEAF(KXModelObjectPath, KXBaseModelObjectPath, KXModelObjectAsset, "Path")
};
