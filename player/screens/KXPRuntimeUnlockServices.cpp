/*
 * Passes an unlocker's requests on to the shared controllers and the lock states, and keeps no
 * state of its own, so a short-lived instance is enough for one pass over an unlocker.
 */
#include "player/screens/KXPRuntimeUnlockServices.h"

#include "player/objects/KXPInterfaceValues.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPScreensController.h"

void KXPRuntimeUnlockServices::unlockCharacter(int index)
{
    // A negative index is dropped, because the cast would turn -1 into 4294967295.
    if (index >= 0) {
        KXPSettingsController::shared()->unlockCharacter(static_cast<std::uint32_t>(index));
    }
}

void KXPRuntimeUnlockServices::saveProgress()
{
    KXPSettingsController::shared()->save();
}

std::uint32_t KXPRuntimeUnlockServices::startSectionId()
{
    KXPInterfaceValues* values = KXPInterfaceValues::shared();
    return values != nullptr ? values->startSectionId() : 0;
}

std::uint32_t KXPRuntimeUnlockServices::nextSectionId(std::uint32_t sectionId)
{
    // The lock buttons' "kNextSceneDestination" reads the same answer, so both lead to one section.
    const int next = KXPScreensController::shared()->nextSectionId(static_cast<int>(sectionId));
    // Negative answers become 0 as well, instead of wrapping to a huge id.
    return next > 0 ? static_cast<std::uint32_t>(next) : 0u;
}

void KXPRuntimeUnlockServices::unlockName(const std::string& name)
{
    KXLockStates::state(name) = false;
}
