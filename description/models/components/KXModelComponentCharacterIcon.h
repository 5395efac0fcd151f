#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeAnimation;
class KXModelAnimation;

// The three pictures of a character in the selector and on its unlock buttons; an icon whose
// animation has no children counts as absent.
class KXModelComponentCharacterIcon : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentCharacterIcon, KXModelComponent, "Character Icon")

public:
    explicit KXModelComponentCharacterIcon(const std::string& name);
    KXModelComponentCharacterIcon(const KXModelComponentCharacterIcon& source);

    // The animation models; empty when unset or when a copy left the member empty.
    std::shared_ptr<KXModelAnimation> regularIcon() const;
    std::shared_ptr<KXModelAnimation> lockedIcon() const;
    std::shared_ptr<KXModelAnimation> selectedIcon() const;

private:
    static const KXAttributeTable<KXModelComponentCharacterIcon>& attributeTable();

    KXAttributeAnimation* m_regularIcon = nullptr;
    KXAttributeAnimation* m_lockedIcon = nullptr;
    KXAttributeAnimation* m_selectedIcon = nullptr;
};
