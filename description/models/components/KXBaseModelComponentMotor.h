#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/components/KXModelComponent.h"
#include "engine/math/SGPoint.h"

class KXAttributeFloat;
class KXAttributePoint;
class KXAttributeStringList;

// Attributes of the motor: velocities the body keeps every frame, multiplied at each event
// ("kEventButton" action presses or "kEventCollision" contacts with units of one obstacle asset).
class KXBaseModelComponentMotor : public KXModelComponent {
public:
    explicit KXBaseModelComponentMotor(const std::string& name);
    KXBaseModelComponentMotor(const KXBaseModelComponentMotor& source);

    // Each getter answers the attribute's default when a copy left its member empty.
    const sg::SGPoint& linearVelocity() const;
    float angularVelocity() const;
    const std::string& event() const;
    const sg::SGPoint& linearMultiplier() const;
    float angularMultiplier() const;
    // "Affected asset" as a leading decimal integer; 0 when the text is no number.
    int affectedAssetId() const;

protected:
    KXAttributePoint* m_linearVelocity = nullptr;
    KXAttributeFloat* m_angularVelocity = nullptr;
    KXAttributeStringList* m_event = nullptr;
    KXAttributePoint* m_linearMultiplier = nullptr;
    KXAttributeFloat* m_angularMultiplier = nullptr;
    KXAttributeStringList* m_affectedAsset = nullptr;

private:
    static const KXAttributeTable<KXBaseModelComponentMotor>& attributeTable();
};
