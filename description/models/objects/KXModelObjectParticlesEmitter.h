#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"

// One emitter of a particle system.
class KXModelObjectParticlesEmitter : public KXModelObjectAsset {
    KX_MODEL_LEAF(KXModelObjectParticlesEmitter, KXModelObjectAsset, KXModelObjectAsset, "")
};
