#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/base/SGObject.h"
#include "player/progress/KXPRefillEntry.h"

class KXModelAssetPowerup;

// The player's progress between runs: powerup inventory and refill timers, character unlocks and
// the selected character, the ads-removed, fullscreen and mute flags, and (through their stores) the
// scores, lock states and checkpoints. save writes all of it to the user-default store in one pass
// and flushes once (nothing before the game has loaded; a failed flush is logged, never reported
// complete); load reads it back, only adding to or overwriting the maps. Stored entries with fewer
// fields than their format are skipped. A timer on
// the director's scheduler ticks the refills every second. The screen-showing counters are written
// and flushed at once. The single instance is made on first use and also answers the screens'
// banner rule. Main thread only.
class KXPSettingsController : public sg::SGObject {
public:
    using Clock = std::int64_t (*)();

    // The instance, made (with the defaults of reset) when there is none.
    static KXPSettingsController* shared();
    // The instance when one exists, else null; makes nothing.
    static KXPSettingsController* existing();
    // Deletes the instance (its timer goes with it); the next shared() makes a new one.
    static void destroy();
    // The calendar clock in seconds that refills use; null restores time().
    static void setClock(Clock clock);

    ~KXPSettingsController() override;

    // The refill tick (the elapsed time is ignored): every due timer yields one item (a count at the
    // int maximum stays there), then restarts from now while the count stays below its maximum.
    void update(float dt) override;
    virtual void save();
    virtual void load();

    // Progress back to the game description's defaults; with wipeStore the legacy key/value file is
    // deleted and the user-default store forgets its shared object.
    void reset(bool wipeStore);
    // Inventory counts of the powerup buttons placed on screens with a "Max Refill" above 0.
    void loadInventoryMap();

    // The item's count, inserted as 0 when absent; 0 for an empty pointer.
    int inventoryCount(const std::shared_ptr<KXModelAssetPowerup>& powerup);
    // Nothing for an empty pointer.
    void setInventoryCount(const std::shared_ptr<KXModelAssetPowerup>& powerup, int count);
    int inventoryCount(std::uint32_t itemId);
    void setInventoryCount(std::uint32_t itemId, int count);

    // Nothing when the item already refills or its count is at the maximum.
    void startRefill(std::uint32_t itemId, int minutes, int maximum);
    // Seconds until the item's refill is due (negative while a due one waits for the tick); 0 without one.
    int refillSecondsLeft(std::uint32_t itemId) const;

    // The stored flag; else the free status of the character model at the index (recorded); else,
    // past the models (or without any), locked.
    bool isCharacterUnlocked(std::uint32_t index);
    void unlockCharacter(std::uint32_t index);

    int selectedCharacter() const { return m_selectedCharacter; }
    void setSelectedCharacter(int index) { m_selectedCharacter = index; }
    bool isRemoveAds() const { return m_removeAds; }
    void setRemoveAds(bool value) { m_removeAds = value; }
    bool isFullscreen() const { return m_fullscreen; }
    void setFullscreen(bool value) { m_fullscreen = value; }
    bool isSlowLoad() const { return m_slowLoad; }
    void setSlowLoad(bool value) { m_slowLoad = value; }
    bool isMuteEffects() const { return m_muteEffects; }
    void setMuteEffects(bool value) { m_muteEffects = value; }
    bool isMuteBackground() const { return m_muteBackground; }
    void setMuteBackground(bool value) { m_muteBackground = value; }

    // The showing counter of a screen name (blanks of the key read as '_'); 0 when never counted.
    int screenPlayedCount(const std::string& screenName) const;
    // Counts one showing, stored and flushed at once.
    void incrementScreenPlayedCount(const std::string& screenName);

    const std::map<std::uint32_t, KXPRefillEntry>& refills() const { return m_refills; }
    const std::map<std::uint32_t, std::int32_t>& inventory() const { return m_inventory; }
    const std::map<std::uint32_t, bool>& characters() const { return m_characters; }

private:
    KXPSettingsController();
    KXPSettingsController(const KXPSettingsController&) = delete;
    KXPSettingsController& operator=(const KXPSettingsController&) = delete;

    static std::int64_t now();
    void loadRefills();
    void loadInventory();
    void loadCharacters();

    std::map<std::uint32_t, KXPRefillEntry> m_refills;
    std::map<std::uint32_t, std::int32_t> m_inventory;
    std::map<std::uint32_t, bool> m_characters;
    bool m_removeAds = false;
    bool m_slowLoad = false;
    bool m_fullscreen = false;
    bool m_muteEffects = false;
    bool m_muteBackground = false;
    std::int32_t m_selectedCharacter = 0;
};
