#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXTypeIdentity.h"
#include "description/models/KXBaseModelGeneralSettings.h"

// The single general-settings model. Only shared() builds one, so the module's pointer is its one
// owner; the registry's factory and every clone answer that same model.
class KXModelGeneralSettings : public KXBaseModelGeneralSettings {
public:
    KX_DECLARE_STATIC_TYPE(KXModelGeneralSettings)

    KXModelGeneralSettings(const KXModelGeneralSettings&) = delete;
    KXModelGeneralSettings& operator=(const KXModelGeneralSettings&) = delete;

    // The settings; when there are none, new ones (next id, defaults) registered in the store,
    // appended to their class list.
    static std::shared_ptr<KXModelGeneralSettings> shared();
    // The registry's factory: the shared settings.
    static std::shared_ptr<KXModelGeneralSettings> create() { return shared(); }
    // Unregisters the settings (only when the store holds this very model under its id) and drops
    // them, so the next shared() builds fresh ones; nothing when there are none.
    static void resetShared();

    const char* className() const override { return "KXModelGeneralSettings"; }
    KXTypeId typeId() const override { return staticType(); }
    bool isKindOf(KXTypeId type) const override { return type == staticType() || KXModel::isKindOf(type); }
    // The shared settings themselves: a copy never duplicates them.
    KXModel::Pointer clone(bool deep, bool registerCopy) override;

private:
    KXModelGeneralSettings();
};

// Seconds between the end of play and the game-over screen for the character the player chose (its
// position in the store's list of character assets): the larger of its "Game Over Delay" and
// "Camera Flash"; 1 when the index names no character asset.
float selectedCharacterGameOverDelay(int selectedCharacter);
