#pragma once

#include <string>

#include "description/attributes/KXBaseAttributeModel.h"

class KXModelSound;

// A reference to a sound model; a copy shares the sound.
class KXAttributeSound : public KXBaseAttributeModel<KXModelSound> {
    KX_ATTRIBUTE_CLASS(KXAttributeSound)

public:
    KXAttributeSound(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeSound(const std::string& name, KXAttributeOwner* owner, const KXAttributeSound& source);
};
