#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeFloat;

// Margins around the view outside which a world's game scene deletes objects, in place of the
// world's own.
class KXModelComponentDeletionThreshold : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentDeletionThreshold, KXModelComponent, "Object Deletion Threshold")

public:
    explicit KXModelComponentDeletionThreshold(const std::string& name);
    KXModelComponentDeletionThreshold(const KXModelComponentDeletionThreshold& source);

    // The defaults (300, 550) when a copy left a member empty.
    float backDeletionThreshold() const;
    float sidesDeletionThreshold() const;

private:
    static const KXAttributeTable<KXModelComponentDeletionThreshold>& attributeTable();

    KXAttributeFloat* m_backDeletionThreshold = nullptr;
    KXAttributeFloat* m_sidesDeletionThreshold = nullptr;
};
