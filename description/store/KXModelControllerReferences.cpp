/*
 * Picks the model that an attribute points at, by comparing the attribute's type id with the known
 * reference types and casting only on a match. Attributes of other types give an empty pointer,
 * and so does a matching attribute that holds no model, so callers cannot tell the two apart.
 */
#include "description/store/KXModelController.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeShape.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSpriteContainer.h"

std::shared_ptr<KXModel> KXModelController::registeredReference(KXBaseAttribute* attribute, bool forRemoval)
{
    const KXTypeId type = attribute->typeId();
    if (type == KXAttributeAnimation::staticType()) {
        return static_cast<KXAttributeAnimation*>(attribute)->value();
    }
    if (type == KXAttributeShape::staticType()) {
        return static_cast<KXAttributeShape*>(attribute)->value();
    }
    // With forRemoval set, a sprite attribute falls through to the empty result, while animation
    // and shape references are reported in both cases.
    if (!forRemoval && type == KXAttributeSprite::staticType()) {
        return static_cast<KXAttributeSprite*>(attribute)->spriteContainer();
    }
    return std::shared_ptr<KXModel>();
}
