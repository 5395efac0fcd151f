#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeFloat;

// Hit points that objects of an asset take from those they harm, and the victims' cooldown.
class KXModelComponentDamage : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentDamage, KXModelComponent, "Damage")

public:
    explicit KXModelComponentDamage(const std::string& name);
    KXModelComponentDamage(const KXModelComponentDamage& source);

    // "Damage" cut toward zero, saturating at the int limits (NaN gives 0); 1 without the attribute.
    int damage() const;
    float damageDelay() const;
    // Clamp into the attribute's range; store and notify only when the value changes.
    void setDamage(int damage);
    void setDamageDelay(float seconds);

private:
    static const KXAttributeTable<KXModelComponentDamage>& attributeTable();

    KXAttributeFloat* m_damage = nullptr;
    KXAttributeFloat* m_damageDelay = nullptr;
};
