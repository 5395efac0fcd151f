#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeFloat;

// The game speed's range and growth of a world, in place of the world's own.
class KXModelComponentForcedMovement : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentForcedMovement, KXModelComponent, "Forced Movement")

public:
    explicit KXModelComponentForcedMovement(const std::string& name);
    KXModelComponentForcedMovement(const KXModelComponentForcedMovement& source);

    // The defaults (3, 10, 0.1) when a copy left a member empty.
    float forceMin() const;
    float forceMax() const;
    float forceIncrease() const;

private:
    static const KXAttributeTable<KXModelComponentForcedMovement>& attributeTable();

    KXAttributeFloat* m_forceMin = nullptr;
    KXAttributeFloat* m_forceMax = nullptr;
    KXAttributeFloat* m_forceIncrease = nullptr;
};
