/*
 * Keeps one settings model for the whole program, created and added to the model store on first
 * use and dropped by resetShared(), after which the next shared() call builds a new one. A
 * separate helper reads the game-over delay from the stored characters.
 */
#include "description/models/KXModelGeneralSettings.h"

#include <algorithm>
#include <vector>

#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/store/KXModelController.h"

namespace {

std::shared_ptr<KXModelGeneralSettings>& sharedSettings()
{
    static std::shared_ptr<KXModelGeneralSettings> settings;
    return settings;
}

} // namespace

KXModelGeneralSettings::KXModelGeneralSettings()
    : KXBaseModelGeneralSettings(std::string())
{
}

std::shared_ptr<KXModelGeneralSettings> KXModelGeneralSettings::shared()
{
    std::shared_ptr<KXModelGeneralSettings>& settings = sharedSettings();
    if (!settings) {
        // The static is filled before addModel, so a nested shared() call would get this same
        // object.
        settings.reset(new KXModelGeneralSettings());
        settings->setSelf(settings);
        KXModelController::shared()->addModel(settings, -1);
    }
    return settings;
}

void KXModelGeneralSettings::resetShared()
{
    std::shared_ptr<KXModelGeneralSettings>& settings = sharedSettings();
    if (!settings) {
        return;
    }
    // This extra reference keeps the model alive through removal and reset.
    const std::shared_ptr<KXModelGeneralSettings> dropped = settings;
    KXModelController* store = KXModelController::shared();
    // Another model may hold the id in the store (the settings were never registered then).
    if (store->getModel(dropped->id()) == dropped) {
        store->removeModel(dropped);
    }
    settings.reset();
}

KXModel::Pointer KXModelGeneralSettings::clone(bool, bool)
{
    // Both flags are ignored: a clone is the shared instance itself.
    return shared();
}

float selectedCharacterGameOverDelay(int selectedCharacter)
{
    const std::vector<std::shared_ptr<KXModelAssetCharacter>> characters =
        KXModelController::shared()->getModels<KXModelAssetCharacter>();
    if (selectedCharacter < 0 || static_cast<std::size_t>(selectedCharacter) >= characters.size()) {
        return 1.0f;
    }
    const KXModelAssetCharacter& character = *characters[static_cast<std::size_t>(selectedCharacter)];
    // The longer time wins: delay 0.5 and flash 2 give 2.
    return std::max(character.gameOverDelay(), character.cameraFlash());
}
