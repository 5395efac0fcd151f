#include "player/screens/KXPRuntimeUnlockServices.h"

#include <memory>
#include <vector>

#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPSettingsController.h"

void KXPRuntimeUnlockServices::unlockCharacter(int index)
{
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
    if (sectionId == 0) {
        return 0;
    }
    for (const std::shared_ptr<KXModelScreenScene>& world : KXModelController::shared()->getModels<KXModelScreenScene>()) {
        const std::vector<std::shared_ptr<KXModelLevelSection>>& sections = world->levelSections();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (sections[i] && sections[i]->id() == sectionId) {
                return i + 1 < sections.size() && sections[i + 1] ? sections[i + 1]->id() : 0;
            }
        }
    }
    return 0;
}

void KXPRuntimeUnlockServices::unlockName(const std::string& name)
{
    KXLockStates::state(name) = false;
}
