/*
 * Turns two text settings into calls on the unlock services given by the caller, keeping no record
 * of what was unlocked. Each action first checks that the unlock type is its own and that a target
 * is set, and otherwise returns without effect, so both can be called on the same object.
 * Characters and section buttons are looked up among the models of the shared controller at the
 * time of the call.
 */
#include "description/models/objects/KXBaseModelObjectUnlocker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelChoices.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/objects/KXUnlockServices.h"
#include "description/store/KXModelController.h"

namespace {

using Unlocker = KXBaseModelObjectUnlocker;

} // namespace

const KXAttributeTable<KXBaseModelObjectUnlocker>& KXBaseModelObjectUnlocker::attributeTable()
{
    static const KXAttributeTable<Unlocker> table = {
        kxAttribute(&Unlocker::m_unlockType, "Unlock Type"),
        kxAttribute(&Unlocker::m_object, "Object"),
    };
    return table;
}

KXBaseModelObjectUnlocker::KXBaseModelObjectUnlocker(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectUnlocker::KXBaseModelObjectUnlocker(const KXBaseModelObjectUnlocker& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

sg::SGSize KXBaseModelObjectUnlocker::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

const std::string& KXBaseModelObjectUnlocker::unlockType() const
{
    return kxTextOf(m_unlockType);
}

const std::string& KXBaseModelObjectUnlocker::object() const
{
    return kxTextOf(m_object);
}

void KXBaseModelObjectUnlocker::unlockCharacter(KXUnlockServices& services) const
{
    const std::string& name = object();
    if (unlockTypeFromText(unlockType()) != KXUnlockType::kCharacterUnlock || name.empty()) {
        return;
    }
    // The position in this list is the number handed to the services, so filtering or sorting it
    // would unlock a different character. With names A, B, A and target A, the calls use 0 and 2,
    // and each is followed by a save.
    const std::vector<std::shared_ptr<KXModelAssetCharacter>> characters =
        KXModelController::shared()->getModels<KXModelAssetCharacter>();
    for (std::size_t index = 0; index < characters.size(); ++index) {
        if (characters[index]->name() == name) {
            services.unlockCharacter(static_cast<int>(index));
            services.saveProgress();
        }
    }
}

void KXBaseModelObjectUnlocker::unlockLockButtons(KXUnlockServices& services) const
{
    const std::string& target = object();
    if (unlockType() != "kButtonUnlock" || target.empty()) {
        return;
    }
    // Any text other than the two keywords is taken as a lock-state name and passed on without
    // looking for a matching button.
    if (target != "kUnlockCurrent" && target != "kUnlockNext") {
        services.unlockName(target);
        return;
    }
    std::uint32_t section = services.startSectionId();
    if (target == "kUnlockNext") {
        section = services.nextSectionId(section);
    }
    // No current or next section: no lock button leads there.
    if (section == 0) {
        return;
    }
    // Buttons store their scene as text, so the id is converted once for the comparison: section
    // 12 matches a button whose scene is "12", but not "012".
    const std::string scene = std::to_string(section);
    for (const std::shared_ptr<KXModelObjectLockButton>& button :
         KXModelController::shared()->getModels<KXModelObjectLockButton>()) {
        // The destination is tested too, because a scene text counts only for buttons that lead to
        // a scene.
        if (button->destination() == "kSceneDestination" && button->scene() == scene) {
            services.unlockName(button->name());
        }
    }
}
