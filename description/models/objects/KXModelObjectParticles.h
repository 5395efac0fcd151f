#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectParticles.h"

// Particle system model.
class KXModelObjectParticles : public KXBaseModelObjectParticles {
    KX_MODEL_LEAF(KXModelObjectParticles, KXBaseModelObjectParticles, KXModelObjectAsset, "Particle")
};
