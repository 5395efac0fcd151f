/*
 * Gives animation references a concrete class over KXBaseAttributeAnimation; it declares only
 * constructors and its class macro, so storage and reading are inherited.
 */
#pragma once

#include <string>

#include "description/attributes/KXBaseAttributeAnimation.h"

// The animation reference of components, assets and objects.
class KXAttributeAnimation : public KXBaseAttributeAnimation {
    KX_ATTRIBUTE_CLASS(KXAttributeAnimation)

public:
    KXAttributeAnimation(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeAnimation(const std::string& name, KXAttributeOwner* owner, const KXAttributeAnimation& source);
};
