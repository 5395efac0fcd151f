#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObjectButton.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeSprite;
class KXAttributeStringList;

// Attributes of a button that stays locked until paid with coins (or opened by an unlocker) and then
// leads into a world, optionally from a chosen level section. The lock state itself is not stored here.
class KXBaseModelObjectLockButton : public KXModelObjectButton {
public:
    // "Locked Image" and "Locked Image Selected" right after "Image Selected"; "Unlock" to "Auto Lock"
    // right after "Action".
    explicit KXBaseModelObjectLockButton(const std::string& name);
    KXBaseModelObjectLockButton(const KXBaseModelObjectLockButton& source);

    std::shared_ptr<KXModelSpriteContainer> lockedImage() const;
    std::shared_ptr<KXModelSpriteContainer> lockedImageSelected() const;
    const std::string& unlock() const;
    float price() const;
    // "Price" in whole coins, truncated and saturated.
    int priceCoins() const;
    const std::string& destination() const;
    const std::string& world() const;
    const std::string& scene() const;
    // "Scene" as an unsigned decimal number; 0 when it is no number.
    std::uint32_t sceneId() const;
    bool autoFollow() const;
    bool autoLock() const;

protected:
    KXAttributeSprite* m_lockedImage = nullptr;
    KXAttributeSprite* m_lockedImageSelected = nullptr;
    KXAttributeStringList* m_unlock = nullptr;
    KXAttributeFloat* m_price = nullptr;
    KXAttributeStringList* m_destination = nullptr;
    KXAttributeStringList* m_world = nullptr;
    KXAttributeStringList* m_scene = nullptr;
    KXAttributeBool* m_autoFollow = nullptr;
    KXAttributeBool* m_autoLock = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectLockButton>& attributeTable();
};
