#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObject.h"
#include "engine/math/SGSize.h"

class KXAttributeStringList;
class KXUnlockServices;

// Attributes of an unlocker: when a screen holding it is built it unlocks a character ("Unlock Type"
// "kCharacterUnlock", "Object" a character asset name) or lock buttons ("kButtonUnlock", "Object"
// "kUnlockCurrent", "kUnlockNext" or a lock-state name). It draws nothing and is 60 x 60 by default.
class KXBaseModelObjectUnlocker : public KXModelObject {
public:
    explicit KXBaseModelObjectUnlocker(const std::string& name);
    // The object copy with the attributes re-bound.
    KXBaseModelObjectUnlocker(const KXBaseModelObjectUnlocker& source);

    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    const std::string& unlockType() const;
    const std::string& object() const;

    // Unlocks every character asset named "Object" and saves the progress once per character found.
    void unlockCharacter(KXUnlockServices& services) const;
    // Unlocks the lock buttons that lead to the current or next level section, or the named lock
    // state; nothing when there is no such section (id 0). Saves nothing.
    void unlockLockButtons(KXUnlockServices& services) const;

protected:
    KXAttributeStringList* m_unlockType = nullptr;
    KXAttributeStringList* m_object = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectUnlocker>& attributeTable();
};
