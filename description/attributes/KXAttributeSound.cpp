/*
 * Forwards construction to the model-reference template; including KXModelSound supplies the full
 * type behind the forward declaration in the attribute's header.
 */
#include "description/attributes/KXAttributeSound.h"

#include "description/models/resources/KXModelSound.h"

KXAttributeSound::KXAttributeSound(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeModel<KXModelSound>(name, owner, flags)
{
}

KXAttributeSound::KXAttributeSound(const std::string& name, KXAttributeOwner* owner, const KXAttributeSound& source)
    : KXBaseAttributeModel<KXModelSound>(name, owner, source)
{
}
