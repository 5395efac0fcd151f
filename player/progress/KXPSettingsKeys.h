#pragma once

// The keys of the player's progress in the user-default store; numbered keys take the index in
// place of %d. Stored progress depends on these texts: never change them.
struct KXPSettingsKeys {
    static constexpr const char* version = "QV_Version";
    static constexpr const char* scores = "KXP_Scores";
    static constexpr const char* lockStates = "KXP_LockStates";
    static constexpr const char* checkpoints = "PKX_Checkpoints";
    static constexpr const char* refill = "KXP_RefillPowerup_%d";
    static constexpr const char* refillCount = "KXP_RefillPowerup_count";
    static constexpr const char* inventory = "KXP_Inventory_%d";
    static constexpr const char* inventoryCount = "KXP_Inventory_count";
    static constexpr const char* character = "KXP_Character_%d";
    static constexpr const char* charactersCount = "KXP_Characters_count";
    static constexpr const char* selectedCharacter = "KXP_selectedCharacter";
    static constexpr const char* removeAds = "KXP_removeAds";
    static constexpr const char* fullscreen = "KXP_fullscreen";
    static constexpr const char* muteEffects = "KXP_muteEffectsSound";
    static constexpr const char* muteBackground = "KXP_muteBackgroundSound";
    static constexpr const char* screenPlayedPrefix = "ScreenPlayed-";
};
