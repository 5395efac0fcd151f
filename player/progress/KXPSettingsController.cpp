/*
 * Keeps the player's progress in memory and moves it to and from the user-default store.
 * Construction fills the maps with the game description's defaults; load lays the stored entries
 * over them, and save writes everything back under numbered keys with a count for each run.
 * Between the two, a one-second tick turns due refill timers into inventory items and restarts
 * them. The file-level instance pointer also answers the ads and mute queries handed to other
 * classes, which read false while no instance exists. Screen-showing counters bypass the members
 * and live in the store alone.
 */
#include "player/progress/KXPSettingsController.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/director/SGDirector.h"
#include "engine/store/SGUserDefault.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPNumberText.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsKeys.h"
#include "player/progress/KXPWholeCount.h"
#include "audio/sound/KXSoundMuteFlags.h"

namespace {

// Owned here: shared sets it once the constructor has returned, so queries made during
// construction still see null and answer false.
KXPSettingsController* g_settingsInstance = nullptr;
// Kept apart from the instance, so a clock that was set outlives destroy and serves the next
// instance too.
KXPSettingsController::Clock g_settingsClock = nullptr;

// A plain function rather than a member, so it can stay registered with the screens after destroy;
// it looks the instance up on each call.
bool removeAdsQuery()
{
    return g_settingsInstance && g_settingsInstance->isRemoveAds();
}

// Puts the index in the place of the format's %d: "KXP_Inventory_%d" with 2 gives
// "KXP_Inventory_2".
std::string numberedKey(const char* format, int index)
{
    return KXPNumberText::format(format, index);
}

// Hands read(index, key, text) each entry of a numbered run ("KXP_Inventory_%d") whose length the count
// key holds, in index order; missing entries are skipped. A run cannot hold more entries than the
// store has keys: a count beyond that is damage, and only the entries there are get read. One line
// reports a damaged count or missing entries.
template <typename Read>
void readNumberedEntries(const char* countKey, const char* format, Read read)
{
    sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
    const int count = store->getIntegerForKey(countKey);
    if (count <= 0) {
        return;
    }
    // The count key is itself one of the keys, so an intact run of n entries has at least n + 1
    // keys and stays below this bound. With a damaged count of 1000000 and 40 keys the loop ends
    // after 40 lookups.
    const std::size_t keys = store->keyCount();
    const std::size_t last = std::min(static_cast<std::size_t>(count), keys);
    std::size_t missing = 0;
    for (std::size_t index = 0; index < last; ++index) {
        const std::string key = numberedKey(format, static_cast<int>(index));
        if (!store->hasKey(key.c_str())) {
            ++missing;
            continue;
        }
        read(static_cast<int>(index), key, store->getStringForKey(key.c_str()));
    }
    if (static_cast<std::size_t>(count) > keys) {
        playerLog("[KXPSettingsController] - %s %d is damaged: the store holds %zu keys; %zu entries read", countKey,
                  count, keys, last - missing);
    } else if (missing > 0) {
        playerLog("[KXPSettingsController] - %s %d: %zu of its entries missing", countKey, count, missing);
    }
}

// The fields between ':' with empty ones skipped, as strtok gives them.
std::vector<std::string> fields(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
        // At the last field this goes one past the text's size, which the loop condition takes as
        // the end.
        start = end + 1;
    }
    return result;
}

// A field's leading decimal number (after white space, with a sign); 0 when there is none.
long long number(const std::string& field)
{
    // strtoll holds a figure beyond 64 bits at the long long limits and ignores what follows the
    // digits, so "12abc" reads as 12.
    return std::strtoll(field.c_str(), nullptr, 10);
}

// Gives "ScreenPlayed-Main_Menu" for "Main Menu". Names that differ just by a blank against an
// underscore share one counter.
std::string screenPlayedKey(const std::string& screenName)
{
    std::string key = std::string(KXPSettingsKeys::screenPlayedPrefix) + screenName;
    for (char& c : key) {
        if (c == ' ') {
            c = '_';
        }
    }
    return key;
}

} // namespace

KXPSettingsController* KXPSettingsController::shared()
{
    if (!g_settingsInstance) {
        g_settingsInstance = new KXPSettingsController();
    }
    return g_settingsInstance;
}

// For callers that must not set off construction, which starts a timer and reads the game's
// models.
KXPSettingsController* KXPSettingsController::existing()
{
    return g_settingsInstance;
}

void KXPSettingsController::destroy()
{
    // The pointer is cleared before the delete, so the ads and mute queries already answer false
    // while the destructor runs.
    KXPSettingsController* instance = g_settingsInstance;
    g_settingsInstance = nullptr;
    delete instance;
}

// Start times are saved as absolute seconds and later compared with this clock, so a replacement
// has to count on the same scale as the one that stamped them.
void KXPSettingsController::setClock(Clock clock)
{
    g_settingsClock = clock;
}

std::int64_t KXPSettingsController::now()
{
    return g_settingsClock ? g_settingsClock() : static_cast<std::int64_t>(std::time(nullptr));
}

KXPSettingsController::KXPSettingsController()
{
    sg::SGDirector::sharedDirector()->getScheduler()->scheduleSelector(
        SG_TIMER_SELECTOR(KXPSettingsController::update), this, 1.0f, sg::kSGRepeatForever, 0.0f, false);
    KXBaseModelScreen::setRemoveAdsQuery(&removeAdsQuery);
    // The lambdas capture nothing and look up the current instance on each call, so they stay
    // valid across destroy and a later shared.
    KXSoundMuteFlags::install([] { return g_settingsInstance && g_settingsInstance->isMuteEffects(); },
                              [] { return g_settingsInstance && g_settingsInstance->isMuteBackground(); });
    reset(false);
}

KXPSettingsController::~KXPSettingsController()
{
    // destroy has cleared the pointer by now; the test covers a delete by another route and leaves
    // alone a pointer that already names a different instance.
    if (g_settingsInstance == this) {
        g_settingsInstance = nullptr;
    }
    // The scheduler calls update on this object by its address, so the timer has to go before the
    // memory does.
    sg::SGDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
}

void KXPSettingsController::reset(bool wipeStore)
{
    // Gives character 0 an unlocked default when the description has no characters; with models
    // present, the loop below replaces it by that model's own status.
    m_characters[0] = true;
    const std::vector<std::shared_ptr<KXModelAssetCharacter>> characters =
        KXModelController::shared()->getModels<KXModelAssetCharacter>();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // The key is the position in the model list, not a model id, so reordering the characters
        // in the description changes which one a stored flag belongs to.
        m_characters[static_cast<std::uint32_t>(i)] = characters[i]->purchaseMethod() == "kFree";
    }
    m_selectedCharacter = 0;
    m_refills.clear();
    m_inventory.clear();
    loadInventoryMap();
    if (wipeStore) {
        std::remove(sg::SGUserDefault::getXMLFilePath().c_str());
        sg::SGUserDefault::purgeSharedUserDefault();
    }
}

// Overwrites the counts of the items it finds and leaves other items as they are. When several
// buttons share a powerup, the last one in the list decides.
void KXPSettingsController::loadInventoryMap()
{
    playerLog("[KXPSettingsController] - loadInventoryMap");
    KXModelController* store = KXModelController::shared();
    for (const std::shared_ptr<KXModelObjectButtonPowerup>& button : store->getModels<KXModelObjectButtonPowerup>()) {
        // The negated comparison also turns away a maximum refill that is not a number, which a
        // test for <= 0 would let through.
        if (!KXBaseModelScreen::screenWithChild(button) || !(button->maxRefill() > 0.0f)) {
            continue;
        }
        const std::shared_ptr<KXModelAssetPowerup> powerup = store->getModel<KXModelAssetPowerup>(button->powerupId());
        if (powerup) {
            const int count = button->maxRefillCount();
            m_inventory[powerup->id()] = count;
            playerLog("[KXPSettingsController] - refill - %d", count);
        }
    }
}

void KXPSettingsController::save()
{
    // Before loading is done the members still hold defaults, and writing them would replace the
    // player's stored progress.
    if (!gameLoaded()) {
        playerLog("[KXPSettingsController] - save while not loaded  = reset - issue prevented");
        return;
    }
    playerLog("[KXPSettingsController] - save");
    sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
    // The version has to go in with the scores: load hands both to KXPScoreStore::deserialize,
    // which picks the record format by whether this text is empty.
    store->setStringForKey(KXPSettingsKeys::version, KXModelGeneralSettings::shared()->toolVersion());
    store->setStringForKey(KXPSettingsKeys::scores, KXPScoreStore::serialize());
    store->setStringForKey(KXPSettingsKeys::lockStates, KXLockStates::serialize());
    store->setStringForKey(KXPSettingsKeys::checkpoints, KXPCheckpointStore::serialize());

    int index = 0;
    // One text for each timer: item 7 with maximum 5, 300 seconds and start 1000 becomes
    // "7:5:300:1000". loadRefills reads the fields by position, so their order must match there.
    for (const auto& [itemId, refill] : m_refills) {
        store->setStringForKey(numberedKey(KXPSettingsKeys::refill, index++).c_str(),
                               KXPNumberText::format("%u:%d:%d:%lld", refill.itemId, refill.maximum,
                                                     refill.durationSeconds, static_cast<long long>(refill.startTime)));
    }
    // The count is what ends a run. When three timers shrink to one, the keys numbered 1 and 2 are
    // not removed here, but a count of 1 keeps load from reading them.
    store->setIntegerForKey(KXPSettingsKeys::refillCount, index);

    index = 0;
    for (const auto& [itemId, count] : m_inventory) {
        store->setStringForKey(numberedKey(KXPSettingsKeys::inventory, index++).c_str(),
                               KXPNumberText::format("%u:%d", itemId, count));
    }
    store->setIntegerForKey(KXPSettingsKeys::inventoryCount, index);

    index = 0;
    for (const auto& [characterIndex, unlocked] : m_characters) {
        store->setStringForKey(numberedKey(KXPSettingsKeys::character, index++).c_str(),
                               KXPNumberText::format("%u:%d", characterIndex, unlocked ? 1 : 0));
    }
    store->setIntegerForKey(KXPSettingsKeys::charactersCount, index);

    store->setIntegerForKey(KXPSettingsKeys::selectedCharacter, m_selectedCharacter);
    // The slow-load flag is left out of both save and load, so it lasts just as long as the
    // instance.
    store->setBoolForKey(KXPSettingsKeys::removeAds, m_removeAds);
    store->setBoolForKey(KXPSettingsKeys::fullscreen, m_fullscreen);
    store->setBoolForKey(KXPSettingsKeys::muteEffects, m_muteEffects);
    store->setBoolForKey(KXPSettingsKeys::muteBackground, m_muteBackground);
    if (!store->flush()) {
        // The store has said why; the previous file stays whole.
        playerLog("[KXPSettingsController] - save failed");
        return;
    }
    playerLog("[KXPSettingsController] - save complete");
}

void KXPSettingsController::load()
{
    // Defaults come first so that stored counts overwrite them in loadInventory; a powerup newly
    // added to the description, with no stored entry, keeps its full starting count.
    loadInventoryMap();
    playerLog("[KXPSettingsController] - load");
    sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
    // The false keeps the running session's scores: current values from before the load survive
    // and can raise the stored best and total.
    KXPScoreStore::deserialize(store->getStringForKey(KXPSettingsKeys::version),
                               store->getStringForKey(KXPSettingsKeys::scores), false);
    KXLockStates::deserialize(store->getStringForKey(KXPSettingsKeys::lockStates));
    KXPCheckpointStore::deserialize(store->getStringForKey(KXPSettingsKeys::checkpoints));
    loadRefills();
    loadInventory();
    loadCharacters();
    m_selectedCharacter = store->getIntegerForKey(KXPSettingsKeys::selectedCharacter);
    m_removeAds = store->getBoolForKey(KXPSettingsKeys::removeAds);
    m_fullscreen = store->getBoolForKey(KXPSettingsKeys::fullscreen);
    m_muteEffects = store->getBoolForKey(KXPSettingsKeys::muteEffects);
    m_muteBackground = store->getBoolForKey(KXPSettingsKeys::muteBackground);
    playerLog("[KXPSettingsController] - load complete");
}

// Timers come back with their original start time, so time spent outside the game counts. One
// started at 1000 for 300 seconds and loaded at 5000 is due on the first tick.
void KXPSettingsController::loadRefills()
{
    readNumberedEntries(KXPSettingsKeys::refillCount, KXPSettingsKeys::refill,
                        [this](int index, const std::string& key, const std::string& text) {
        playerLog("REFILL value: %s", text.c_str());
        const std::vector<std::string> parts = fields(text);
        if (parts.size() < 4) {
            playerLog("[KXPSettingsController] - skipped incomplete entry %s = %s", key.c_str(), text.c_str());
            return;
        }
        KXPRefillEntry refill;
        refill.itemId = static_cast<std::uint32_t>(number(parts[0]));
        refill.maximum = kxSaturatingNarrow<std::int32_t>(number(parts[1]));
        refill.durationSeconds = static_cast<std::int32_t>(number(parts[2]));
        refill.startTime = static_cast<std::int64_t>(number(parts[3]));
        // Keyed by item, so of two stored entries for one item the higher index wins; timers in
        // memory for other items stay.
        m_refills[refill.itemId] = refill;
        playerLog("REFILL %d: %u:%d:%d:%lu", index, refill.itemId, refill.maximum, refill.durationSeconds,
                  static_cast<unsigned long>(refill.startTime));
    });
}

void KXPSettingsController::loadInventory()
{
    playerLog("invenotory count: %d",
              sg::SGUserDefault::sharedUserDefault()->getIntegerForKey(KXPSettingsKeys::inventoryCount));
    readNumberedEntries(KXPSettingsKeys::inventoryCount, KXPSettingsKeys::inventory,
                        [this](int, const std::string& key, const std::string& text) {
        playerLog("load invenotory: %s = %s", key.c_str(), text.c_str());
        const std::vector<std::string> parts = fields(text);
        if (parts.size() < 2) {
            playerLog("[KXPSettingsController] - skipped incomplete entry %s = %s", key.c_str(), text.c_str());
            return;
        }
        // A stored count replaces the default set by loadInventoryMap, even when it is 0 or above
        // the button's maximum.
        m_inventory[static_cast<std::uint32_t>(number(parts[0]))] = kxSaturatingNarrow<std::int32_t>(number(parts[1]));
    });
}

void KXPSettingsController::loadCharacters()
{
    playerLog("characters count: %d",
              sg::SGUserDefault::sharedUserDefault()->getIntegerForKey(KXPSettingsKeys::charactersCount));
    readNumberedEntries(KXPSettingsKeys::charactersCount, KXPSettingsKeys::character,
                        [this](int, const std::string& key, const std::string& text) {
        playerLog("load character: %s = %s", key.c_str(), text.c_str());
        const std::vector<std::string> parts = fields(text);
        if (parts.size() < 2) {
            playerLog("[KXPSettingsController] - skipped incomplete entry %s = %s", key.c_str(), text.c_str());
            return;
        }
        // Just the number 1 unlocks; any other figure, or text without digits, locks. The stored
        // flag takes the place of the default drawn from the purchase method.
        m_characters[static_cast<std::uint32_t>(number(parts[0]))] = number(parts[1]) == 1;
    });
}

int KXPSettingsController::inventoryCount(const std::shared_ptr<KXModelAssetPowerup>& powerup)
{
    return powerup ? inventoryCount(powerup->id()) : 0;
}

void KXPSettingsController::setInventoryCount(const std::shared_ptr<KXModelAssetPowerup>& powerup, int count)
{
    if (powerup) {
        setInventoryCount(powerup->id(), count);
    }
}

int KXPSettingsController::inventoryCount(std::uint32_t itemId)
{
    // The lookup inserts a missing item as 0, which is why the method is not const; the next save
    // then writes that zero entry.
    return m_inventory[itemId];
}

void KXPSettingsController::setInventoryCount(std::uint32_t itemId, int count)
{
    m_inventory[itemId] = count;
}

void KXPSettingsController::startRefill(std::uint32_t itemId, int minutes, int maximum)
{
    if (m_refills.count(itemId) != 0 || m_inventory[itemId] >= maximum) {
        return;
    }
    // Multiplied in 64 bits and then held to the int range: 40000000 minutes make 2400000000
    // seconds, stored as 2147483647. Zero or negative minutes give a timer that is due at the next
    // tick.
    const long long seconds = static_cast<long long>(minutes) * 60;
    KXPRefillEntry refill;
    refill.startTime = now();
    refill.durationSeconds =
        static_cast<std::int32_t>(seconds > INT_MAX ? INT_MAX : (seconds < INT_MIN ? INT_MIN : seconds));
    refill.itemId = itemId;
    refill.maximum = maximum;
    m_refills[itemId] = refill;
}

int KXPSettingsController::refillSecondsLeft(std::uint32_t itemId) const
{
    const auto found = m_refills.find(itemId);
    if (found == m_refills.end()) {
        return 0;
    }
    // 32-bit arithmetic, as the timers count.
    return static_cast<std::int32_t>(found->second.startTime + found->second.durationSeconds - now());
}

void KXPSettingsController::update(float)
{
    const std::int64_t time = now();
    // Due keys are gathered first and handled after the loop, because erasing from the map inside
    // the range-for would invalidate its iterator.
    std::vector<std::uint32_t> due;
    for (const auto& [itemId, refill] : m_refills) {
        // However long the wait, a timer yields one item per pass: 4000 seconds on a 300-second
        // timer add 1, not 13. If the clock is set back before the start, the elapsed time is
        // negative and the timer waits.
        if (static_cast<std::int32_t>(time - refill.startTime) >= refill.durationSeconds) {
            std::int32_t& count = m_inventory[refill.itemId];
            count = KXPWholeCount::add(count, 1);
            due.push_back(itemId);
        }
    }
    for (std::uint32_t key : due) {
        // Copied, because the erase destroys the entry; and erased first, because startRefill
        // refuses an item that still has a timer.
        const KXPRefillEntry refill = m_refills[key];
        m_refills.erase(key);
        // The count already includes the new item. With maximum 5 and count 3, the first due tick
        // makes 4 and starts another 5 minutes from 300 / 60; the next makes 5 and no timer
        // follows.
        if (m_inventory[refill.itemId] < refill.maximum) {
            startRefill(refill.itemId, refill.durationSeconds / 60, refill.maximum);
        }
    }
}

// The map is asked first, so a loaded or unlocked flag outranks the model's purchase method.
bool KXPSettingsController::isCharacterUnlocked(std::uint32_t index)
{
    const auto found = m_characters.find(index);
    if (found != m_characters.end()) {
        return found->second;
    }
    const std::vector<std::shared_ptr<KXModelAssetCharacter>> characters =
        KXModelController::shared()->getModels<KXModelAssetCharacter>();
    if (characters.empty()) {
        m_characters[index] = false;
        return false;
    }
    if (index >= characters.size()) {
        // No model decides: locked, and nothing recorded for a character that does not exist.
        return false;
    }
    const bool unlocked = characters[index]->purchaseMethod() == "kFree";
    // Recorded so that later calls skip the model lookup; the next save stores it as well.
    m_characters[index] = unlocked;
    return unlocked;
}

void KXPSettingsController::unlockCharacter(std::uint32_t index)
{
    // Changes memory alone; the unlock reaches the store with the next save. The index is not
    // checked against the models.
    m_characters[index] = true;
}

int KXPSettingsController::screenPlayedCount(const std::string& screenName) const
{
    return sg::SGUserDefault::sharedUserDefault()->getIntegerForKey(screenPlayedKey(screenName).c_str());
}

// Works on the store directly, without the loaded-game check of save, so showings count even
// before progress has been loaded.
void KXPSettingsController::incrementScreenPlayedCount(const std::string& screenName)
{
    sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
    const std::string key = screenPlayedKey(screenName);
    store->setIntegerForKey(key.c_str(), store->getIntegerForKey(key.c_str()) + 1);
    store->flush();
}
