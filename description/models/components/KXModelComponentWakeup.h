#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeFloat;
class KXAttributeStringList;

// When a unit wakes up ("Wake Up" rule and distance) and when it falls asleep again ("Sleep").
class KXModelComponentWakeup : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentWakeup, KXModelComponent, "Wake Up")

public:
    explicit KXModelComponentWakeup(const std::string& name);
    KXModelComponentWakeup(const KXModelComponentWakeup& source);

    // Empty texts and 0 when a copy left a member empty.
    const std::string& wakeUp() const;
    float wakeupDistance() const;
    const std::string& sleep() const;
    float sleepDistance() const;

private:
    static const KXAttributeTable<KXModelComponentWakeup>& attributeTable();

    KXAttributeStringList* m_wakeUp = nullptr;
    KXAttributeFloat* m_wakeupDistance = nullptr;
    KXAttributeStringList* m_sleep = nullptr;
    KXAttributeFloat* m_sleepDistance = nullptr;
};
