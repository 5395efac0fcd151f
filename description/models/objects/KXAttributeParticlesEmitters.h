#pragma once

#include <string>

#include "description/attributes/KXAttribute.h"

// The placeholder that names a particle system's emitter list: no value and no links, so it writes
// and reads nothing; the emitters themselves are the system's children.
class KXAttributeParticlesEmitters : public KXAttribute {
    KX_ATTRIBUTE_CLASS(KXAttributeParticlesEmitters)

public:
    KXAttributeParticlesEmitters(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXAttribute(name, owner, flags)
    {
    }
    KXAttributeParticlesEmitters(const std::string& name, KXAttributeOwner* owner,
                                 const KXAttributeParticlesEmitters& source)
        : KXAttribute(name, owner, source)
    {
    }
};
