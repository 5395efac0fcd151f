#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeAnimation;
class KXModelAnimation;

// Shows an animation on the object whose frame follows the object's rotation.
class KXModelComponentRotationMapper : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentRotationMapper, KXModelComponent, "Rotation Mapper")

public:
    explicit KXModelComponentRotationMapper(const std::string& name);
    KXModelComponentRotationMapper(const KXModelComponentRotationMapper& source);

    // Empty when unset or when a copy left the member empty.
    std::shared_ptr<KXModelAnimation> animation() const;

private:
    static const KXAttributeTable<KXModelComponentRotationMapper>& attributeTable();

    KXAttributeAnimation* m_animation = nullptr;
};
