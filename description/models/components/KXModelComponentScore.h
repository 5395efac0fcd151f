#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeBool;

// Which score counters of a world start again at zero when its game scene is built or restarted.
class KXModelComponentScore : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentScore, KXModelComponent, "Score")

public:
    explicit KXModelComponentScore(const std::string& name);
    KXModelComponentScore(const KXModelComponentScore& source);

    // False when a copy left a member empty.
    bool resetCoins() const;
    bool resetPoints() const;
    bool resetDistance() const;

private:
    static const KXAttributeTable<KXModelComponentScore>& attributeTable();

    KXAttributeBool* m_resetCoins = nullptr;
    KXAttributeBool* m_resetPoints = nullptr;
    KXAttributeBool* m_resetDistance = nullptr;
};
