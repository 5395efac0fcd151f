/*
 * Checks that player progress set through KXPSettingsController and the score, checkpoint and lock
 * stores reaches the user-default file and comes back unchanged, and that refills, unlocks, mute
 * flags and ads follow their rules. The controller and those stores are shared by the whole
 * process, so the fixture sets the folders, a fake clock and the loaded flag before a test first
 * asks for the controller. Tests then act through shared() and look at the result in memory, in
 * the captured log, or through a second store object that reads the file afresh. Two of them fork,
 * so that the values checked can't come from the parent's memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/sound/KXSoundMuteFlags.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "engine/director/SGDirector.h"
#include "engine/store/SGUserDefault.h"
#include "engine/store/SGUserDefaultStore.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "tests/player/progress/CommaLocale.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Time in seconds as the controller sees it; tests move it by assigning here instead of sleeping.
// It is 64 bits wide because fillProgress sets 5000000000, which 32 bits can't hold.
std::int64_t g_now = 0;
std::int64_t testClock()
{
    return g_now;
}

// A failed ASSERT returns from this helper only, so when the attribute is missing or of another
// type the calling test carries on with the value unset.
void setText(const std::shared_ptr<KXModel>& model, const char* name, const std::string& value)
{
    auto* attribute = dynamic_cast<KXAttributeString*>(model->attribute(name));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value, true);
}

// The user-default store lives in a fresh folder for each test.
class SettingsController : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
        // The folders are forgotten after the environment has changed, so the next lookup can't
        // return the folder of an earlier test.
        sg::SGUserDefault::forgetFolders();
        KXModelController::shared()->clear();
        KXPSettingsController::setClock(testClock);
        g_now = 1700000000;
        // save() refuses to write until this flag is set, so it is raised here for the tests that
        // save; the test of the refusal lowers it again.
        setGameLoaded(true);
    }
    void TearDown() override
    {
        // The controller is destroyed before its clock is taken away, so it never runs on a
        // different clock from the one the test gave it.
        KXPSettingsController::destroy();
        KXPSettingsController::setClock(nullptr);
        setGameLoaded(false);
        sg::SGUserDefault::forgetFolders();
    }

    std::string storePath() const { return dir.path() + "/config/kxplayer/UserDefaults.store"; }
    // What a later run of the program reads from disk.
    sg::SGUserDefaultStore onDisk() const
    {
        // A separate object filled from the file, so values that only the shared store holds in
        // memory don't show up here.
        sg::SGUserDefaultStore store(storePath());
        store.load();
        return store;
    }
    static std::string text(const sg::SGUserDefaultStore& store, const char* key)
    {
        // The call's result is dropped, so callers can't tell a missing key from an empty text;
        // they compare with text that isn't empty.
        std::string value;
        store.stringValue(key, value);
        return value;
    }

    // Fixture members are destroyed after TearDown has run, so the folder object outlives the
    // controller that writes into it.
    kxtest::TempDir dir;
};

TEST_F(SettingsController, SaveWritesNothingUntilTheGameHasLoaded)
{
    setGameLoaded(false);
    KXPSettingsController* settings = KXPSettingsController::shared();
    kxtest::StdoutCapture capture;
    settings->save();
    EXPECT_NE(capture.finish().find("[KXPSettingsController] - save while not loaded  = reset - issue prevented"),
              std::string::npos);
    // The file must not exist at all, so neither creating the controller nor the refused save may
    // write it.
    EXPECT_EQ(access(storePath().c_str(), F_OK), -1);
    setGameLoaded(true);
    settings->save();
    // Id 0 with flag 1: the controller holds character 0 as unlocked although this test unlocked
    // nobody. The same controller saves normally once the flag is up, so the refusal leaves no
    // lasting state.
    EXPECT_EQ(text(onDisk(), "KXP_Character_0"), "0:1");
}

TEST_F(SettingsController, AFailedWriteIsNotReportedComplete)
{
    // A regular file stands where a folder is needed, so creating the path below it fails whatever
    // rights the test runs with. The new path takes effect because SetUp has just forgotten the
    // folders and the store hasn't been used since.
    dir.write("blocker", "a file where the store's folder should go");
    setenv("XDG_CONFIG_HOME", (dir.path() + "/blocker/config").c_str(), 1);
    kxtest::StdoutCapture capture;
    KXPSettingsController::shared()->save();
    const std::string log = capture.finish();
    EXPECT_NE(log.find("[KXPSettingsController] - save failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("save complete"), std::string::npos) << log;
}

// Fills every kind of record; k varies the values so that a later check can tell saves apart.
void fillProgress(int k)
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    KXPScoreEntry& scores = KXPScoreStore::entry("Level 1");
    // A whole number plus a half is exact in a float at this size, so tests can compare with
    // equality: k = 4 gives 16.5.
    scores.distance.best = 12.5f + static_cast<float>(k);
    scores.points.best = k;
    scores.coins.savedCopy() = {k, 2, 3};
    KXPScoreStore::global().coins.total = 250 + k;
    KXPCheckpointStore::entry("Level 1") = {{100.5f + static_cast<float>(k), -0.25f}, {-12.125f, 0.0f}, 1136.5f, k};
    KXLockStates::state("door") = false;
    // Asking for an unknown lock is enough to record it, and it reads as true; the round-trip test
    // expects "gate" to come back that way.
    KXLockStates::state("gate");
    settings->setInventoryCount(42, 1);
    // Item 43 is kept at k with a maximum of k + 1 below, always one short, because an item at its
    // maximum would get no timer.
    settings->setInventoryCount(43, k);
    // The start time moves with k on purpose: when fillProgress runs again, a timer that was
    // wrongly restarted would show a later start than the first call's.
    g_now = 1700000000 + k;
    settings->startRefill(42, 5, 3);
    g_now = 5000000000LL;
    settings->startRefill(43, 7, k + 1);
    settings->unlockCharacter(3);
    // With no character models present, the question alone records a false flag for 5, which the
    // round-trip test then expects in the saved map.
    settings->isCharacterUnlocked(5);
    settings->setSelectedCharacter(3);
    settings->setRemoveAds(true);
    settings->setFullscreen(true);
    settings->setMuteEffects(true);
    settings->setMuteBackground(k % 2 == 0);
}

TEST_F(SettingsController, EveryRecordSurvivesSaveAndLoadInANewProcessUnderACommaLocale)
{
    // The locale is set before the fork, so the child writes its decimal numbers under it and the
    // parent reads them back under it too.
    kxprogresstest::CommaLocale locale;
    KX_REQUIRE_COMMA_LOCALE(locale);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        fillProgress(4);
        KXPSettingsController::shared()->save();
        // _exit skips the exit handlers and destructors copied from the parent, so the file holds
        // just what save() wrote and the child runs no further tests.
        _exit(0);
    }
    int status = 0;
    // The parent must not load before the child has ended, and a child that crashed would make the
    // checks below meaningless, so both are asserted.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    KXPSettingsController* settings = KXPSettingsController::shared();
    EXPECT_TRUE(KXPScoreStore::entries().empty()) << "nothing came from memory";
    settings->load();

    const KXPScoreEntry& scores = KXPScoreStore::entries().at("Level 1");
    // 12.5 + 4, from fillProgress(4).
    EXPECT_EQ(scores.distance.best, 16.5f);
    EXPECT_EQ(scores.points.best, 4);
    ASSERT_TRUE(scores.coins.saved);
    EXPECT_EQ(scores.coins.saved->current, 4);
    // The global scores are filed under the empty name; 250 + 4 is 254.
    EXPECT_EQ(KXPScoreStore::entries().at("").coins.total, 254);
    const KXPCheckpoint& checkpoint = KXPCheckpointStore::entries().at("Level 1");
    EXPECT_EQ(checkpoint.position.x, 104.5f);
    EXPECT_EQ(checkpoint.position.y, -0.25f);
    EXPECT_EQ(checkpoint.cameraOffset.x, -12.125f);
    EXPECT_EQ(checkpoint.placementDistance, 1136.5f);
    EXPECT_EQ(checkpoint.sectionId, 4);
    EXPECT_FALSE(KXLockStates::entries().at("door"));
    EXPECT_TRUE(KXLockStates::entries().at("gate"));
    EXPECT_EQ(settings->inventory(), (std::map<std::uint32_t, std::int32_t>{{42, 1}, {43, 4}}));
    ASSERT_EQ(settings->refills().size(), 2u);
    const KXPRefillEntry& first = settings->refills().at(42);
    EXPECT_EQ(first.startTime, 1700000004);
    // startRefill takes minutes and the entry keeps seconds: 5 * 60 is 300, and 7 * 60 is 420 for
    // item 43.
    EXPECT_EQ(first.durationSeconds, 300);
    EXPECT_EQ(first.maximum, 3);
    EXPECT_EQ(settings->refills().at(43).startTime, 5000000000LL) << "start times past 32 bits";
    EXPECT_EQ(settings->refills().at(43).durationSeconds, 420);
    // Character 0 is there without fillProgress touching it, 3 was unlocked, and 5 was only asked
    // about.
    EXPECT_EQ(settings->characters(), (std::map<std::uint32_t, bool>{{0, true}, {3, true}, {5, false}}));
    EXPECT_EQ(settings->selectedCharacter(), 3);
    EXPECT_TRUE(settings->isRemoveAds());
    EXPECT_TRUE(settings->isFullscreen());
    EXPECT_TRUE(settings->isMuteEffects());
    // fillProgress mutes the background for even k, and k was 4.
    EXPECT_TRUE(settings->isMuteBackground());
}

// A child saves without pause, each time with a higher k, and reports k through a pipe once save()
// has returned. The parent kills it at a varying moment and checks that the file holds one
// complete save. The parent doesn't touch the controller until the loop is over, so each child
// starts with a new one and counts from k = 1.
TEST_F(SettingsController, AKillDuringSaveLosesNothingAnEarlierSaveWrote)
{
    for (int round = 0; round < 4; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(pipeFds[0]);
            for (int k = 1;; ++k) {
                fillProgress(k);
                KXPSettingsController::shared()->save();
                // A write this small to a pipe is atomic, so the parent never reads half a number
                // even if the kill lands here.
                if (write(pipeFds[1], &k, sizeof k) != sizeof k) {
                    _exit(1);
                }
            }
        }
        // The parent's copy of the write end has to be closed, or the draining loop below would
        // never see the end of the pipe and would hang.
        close(pipeFds[1]);
        int confirmed = 0;
        int k = 0;
        // Waits for 3, 5, 7 and then 9 confirmed saves, so there is always an earlier save that
        // could be lost.
        while (confirmed < 3 + round * 2 && read(pipeFds[0], &k, sizeof k) == sizeof k) {
            confirmed = k;
        }
        // Delays of 0, 700, 1400 and 2100 microseconds move the kill to different points of a
        // save.
        usleep(static_cast<useconds_t>(round * 700));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Saves confirmed between the last read and the kill are still in the pipe. They are
        // collected after waitpid, when no more can arrive, so that confirmed is final.
        while (read(pipeFds[0], &k, sizeof k) == sizeof k) {
            confirmed = k;
        }
        close(pipeFds[0]);

        // The file on disk is one whole save, no older than the last one confirmed.
        const sg::SGUserDefaultStore store = onDisk();
        const std::string inventory = text(store, "KXP_Inventory_1");
        ASSERT_EQ(inventory.rfind("43:", 0), 0u) << inventory;
        // Skips the three characters of "43:" to reach the count, which fillProgress set to k and
        // which therefore names the save.
        const int saved = std::atoi(inventory.c_str() + 3);
        EXPECT_GE(saved, confirmed);
        // The child can die after a save reached the disk but before its number went into the
        // pipe, so the file may be one ahead of the last confirmation.
        EXPECT_LE(saved, confirmed + 1);
        // Later calls asked for later start times, but startRefill leaves a running timer alone,
        // so the values of k = 1 remain. The fields are id, maximum, seconds and start time; item
        // 43 likewise keeps its first maximum, 1 + 1 = 2.
        EXPECT_EQ(text(store, "KXP_RefillPowerup_0"), "42:3:300:1700000001") << "the first save's timer";
        EXPECT_EQ(text(store, "KXP_RefillPowerup_1"), "43:2:420:5000000000");
        // The same k must show in the scores as in the inventory, or the file would mix two saves.
        // For k = 4 the text sought is "Level 1:16.5 0 0 4".
        EXPECT_NE(text(store, "KXP_Scores").find("Level 1:" + std::to_string(12 + saved) + ".5 0 0 " + std::to_string(saved)), std::string::npos)
            << text(store, "KXP_Scores");
        EXPECT_NE(text(store, "PKX_Checkpoints").find(" " + std::to_string(saved)), std::string::npos);
    }
    KXPSettingsController* settings = KXPSettingsController::shared();
    settings->load();
    EXPECT_EQ(settings->characters().at(3), true);
    EXPECT_FALSE(KXLockStates::entries().at("door"));
}

TEST_F(SettingsController, RefillTimersYieldOneItemPerTickAndStopAtTheMaximum)
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    g_now = 1000;
    // Five minutes from 1000, so the item is due at 1300; the maximum is 2.
    settings->startRefill(7, 5, 2);
    ASSERT_EQ(settings->refills().count(7), 1u);
    g_now = 1100;
    // 1300 - 1100 leaves 200 seconds; item 8 has no timer and gives 0.
    EXPECT_EQ(settings->refillSecondsLeft(7), 200);
    EXPECT_EQ(settings->refillSecondsLeft(8), 0);
    // One second before the item is due, so an update must add nothing.
    g_now = 1299;
    settings->update(1.0f);
    EXPECT_EQ(settings->inventory().at(7), 0);
    g_now = 1300;
    sg::SGScheduler* scheduler = sg::SGDirector::sharedDirector()->getScheduler();
    scheduler->update(1.0f); // the controller's own timer: its first pass only starts the clock
    EXPECT_EQ(settings->inventory().at(7), 0);
    scheduler->update(1.0f);
    EXPECT_EQ(settings->inventory().at(7), 1);
    ASSERT_EQ(settings->refills().count(7), 1u);
    // The count is 1 of 2, so a new timer follows at once, starting from the time of the update
    // that added the item.
    EXPECT_EQ(settings->refills().at(7).startTime, 1300);
    g_now = 99999; // long overdue: one item, not the missed ones
    settings->update(1.0f);
    EXPECT_EQ(settings->inventory().at(7), 2);
    EXPECT_EQ(settings->refills().count(7), 0u) << "count at the maximum: no new timer";
    settings->startRefill(7, 5, 2);
    EXPECT_EQ(settings->refills().count(7), 0u) << "an item at its maximum gets no timer";
    // A null powerup is accepted and counts as 0.
    EXPECT_EQ(settings->inventoryCount(std::shared_ptr<KXModelAssetPowerup>()), 0);
}

// An item bought up to the int limit while its refill runs: the refill's item is not added past it.
TEST_F(SettingsController, ARefillOntoACountAtTheIntLimitKeepsTheLimit)
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    g_now = 1000;
    // The timer has to start before the count is raised, since an item at its maximum gets none.
    // One minute from 1000 makes it due at 1060.
    settings->startRefill(170, 1, 3);
    settings->setInventoryCount(170, std::numeric_limits<std::int32_t>::max());
    g_now = 1060;
    settings->update(1.0f);
    EXPECT_EQ(settings->inventory().at(170), std::numeric_limits<std::int32_t>::max());
    // The count is far above the maximum of 3, so the finished timer isn't followed by another.
    EXPECT_TRUE(settings->refills().empty());
    settings->save();
    EXPECT_EQ(text(onDisk(), "KXP_Inventory_0"), "170:2147483647");
}

// Counts stored beyond int's range (a hand-edited store) read at its limits, never wrapped.
TEST_F(SettingsController, StoredCountsBeyondTheIntRangeReadAtItsLimits)
{
    sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
    store->setIntegerForKey("KXP_Inventory_count", 2);
    // One more than the largest 32-bit int; the entry below lies far under the smallest.
    store->setStringForKey("KXP_Inventory_0", "170:2147483648");
    store->setStringForKey("KXP_Inventory_1", "171:-9999999999");
    store->setIntegerForKey("KXP_RefillPowerup_count", 1);
    // 4294967299 is 2^32 + 3, so cutting it to 32 bits would give a believable maximum of 3. Only
    // clamping gives the limit expected below.
    store->setStringForKey("KXP_RefillPowerup_0", "170:4294967299:3:1700000000");
    KXPSettingsController* settings = KXPSettingsController::shared();
    kxtest::StdoutCapture capture;
    settings->load();
    // The log text isn't needed here; finishing the capture ends it before the checks print
    // anything.
    capture.finish();
    EXPECT_EQ(settings->inventory(),
              (std::map<std::uint32_t, std::int32_t>{{170, std::numeric_limits<std::int32_t>::max()},
                                                     {171, std::numeric_limits<std::int32_t>::min()}}));
    ASSERT_EQ(settings->refills().size(), 1u);
    EXPECT_EQ(settings->refills().at(170).maximum, std::numeric_limits<std::int32_t>::max());
}

TEST_F(SettingsController, LoadStopsAtTheCountsAndSkipsIncompleteEntries)
{
    sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
    // A count of 3 covers indexes 0 to 2, so the complete entry at index 3 must be ignored. Index
    // 1 has an id but no count and is skipped without ending the run.
    store->setIntegerForKey("KXP_Inventory_count", 3);
    store->setStringForKey("KXP_Inventory_0", "1:5");
    store->setStringForKey("KXP_Inventory_1", "2");
    store->setStringForKey("KXP_Inventory_2", "3:7");
    store->setStringForKey("KXP_Inventory_3", "4:9");
    store->setIntegerForKey("KXP_RefillPowerup_count", 3);
    store->setStringForKey("KXP_RefillPowerup_0", "5:3:300");
    // The empty field between the two colons is dropped, so this reads as 6:3:300:1700000000. The
    // entry before it lacks a start time and is skipped.
    store->setStringForKey("KXP_RefillPowerup_1", "6::3:300:1700000000");
    // Index 2 has no key at all, while index 1 has one with an incomplete text. The log line
    // checked below counts only the absent key, hence 1 missing.
    store->setIntegerForKey("KXP_Characters_count", 4);
    store->setStringForKey("KXP_Character_0", "1:1");
    store->setStringForKey("KXP_Character_1", "2");
    store->setStringForKey("KXP_Character_3", "4:0");

    KXPSettingsController* settings = KXPSettingsController::shared();
    kxtest::StdoutCapture capture;
    settings->load();
    const std::string log = capture.finish();
    EXPECT_EQ(settings->inventory(), (std::map<std::uint32_t, std::int32_t>{{1, 5}, {3, 7}}));
    ASSERT_EQ(settings->refills().size(), 1u);
    EXPECT_EQ(settings->refills().at(6).startTime, 1700000000);
    EXPECT_EQ(settings->characters(), (std::map<std::uint32_t, bool>{{0, true}, {1, true}, {4, false}}));
    EXPECT_NE(log.find("REFILL value: 6::3:300:1700000000"), std::string::npos);
    EXPECT_NE(log.find("REFILL 1: 6:3:300:1700000000"), std::string::npos) << log;
    EXPECT_NE(log.find("invenotory count: 3"), std::string::npos);
    EXPECT_NE(log.find("load character: KXP_Character_1 = 2"), std::string::npos);
    EXPECT_NE(log.find("[KXPSettingsController] - KXP_Characters_count 4: 1 of its entries missing\n"),
              std::string::npos) << log;
    EXPECT_EQ(log.find("KXP_Character_2"), std::string::npos) << "no line of its own for the missing entry";
}

// Counts far beyond the store's keys, each beside two entries of its run, some of them in the legacy
// file: the entries there are loaded, and each count gets one line, not one per missing index.
TEST_F(SettingsController, ACountBeyondTheStoresKeysIsReportedOnceAndReadsTheEntriesThere)
{
    // Inventory entry 1 exists only in this file, so finding 3:7 after load() shows that the
    // legacy values are searched as well.
    dir.write("cache/kxplayer/UserDefault.xml",
              "<userDefaultRoot><KXP_Inventory_1>3:7</KXP_Inventory_1></userDefaultRoot>");
    sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
    store->setIntegerForKey("KXP_Inventory_count", 5000);
    store->setStringForKey("KXP_Inventory_0", "1:5");
    store->setIntegerForKey("KXP_RefillPowerup_count", 5000);
    store->setStringForKey("KXP_RefillPowerup_0", "5:3:300:1700000000");
    store->setStringForKey("KXP_RefillPowerup_1", "6:3:300:1700000000");
    store->setIntegerForKey("KXP_Characters_count", 5000);
    store->setStringForKey("KXP_Character_0", "1:1");
    // Indexes 1 and 2 are absent, so the reader has to get past a gap to find this entry.
    store->setStringForKey("KXP_Character_3", "4:1");

    KXPSettingsController* settings = KXPSettingsController::shared();
    kxtest::StdoutCapture capture;
    settings->load();
    const std::string log = capture.finish();
    EXPECT_EQ(settings->inventory(), (std::map<std::uint32_t, std::int32_t>{{1, 5}, {3, 7}}));
    EXPECT_EQ(settings->refills().size(), 2u);
    EXPECT_EQ(settings->characters(), (std::map<std::uint32_t, bool>{{0, true}, {1, true}, {4, true}}));
    for (const char* count : {"KXP_Inventory_count", "KXP_RefillPowerup_count", "KXP_Characters_count"}) {
        const std::string line = std::string("[KXPSettingsController] - ") + count + " 5000 is damaged: the store holds ";
        const std::size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << count << "\n" << log;
        // Searching on from just after the first match proves there is no second line for the same
        // count.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << count;
    }
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 40) << log;
    EXPECT_EQ(log.find("skipped incomplete entry"), std::string::npos) << log;
}

TEST_F(SettingsController, CharacterFlagsAndInventoryDefaultsComeFromTheModels)
{
    KXModelController* models = KXModelController::shared();
    // The three characters get the ids 0, 1 and 2 in this order, and only the kFree ones start
    // unlocked.
    for (const char* method : {"kFree", "kInGameCurrency", "kFree"}) {
        setText(models->createModel<KXModelAssetCharacter>(), "Purchase Method", method);
    }
    const std::shared_ptr<KXModelAssetPowerup> powerup = models->createModel<KXModelAssetPowerup>();
    const std::shared_ptr<KXModelScreen> screen = models->createModel<KXModelScreen>();
    const std::shared_ptr<KXModelObjectButtonPowerup> placed = models->createModel<KXModelObjectButtonPowerup>();
    const std::shared_ptr<KXModelObjectButtonPowerup> loose = models->createModel<KXModelObjectButtonPowerup>();
    // Both buttons point to the same powerup, so the screen that holds one of them is what decides
    // whose "Max Refill" counts.
    for (const auto& button : {placed, loose}) {
        setText(button, "Powerup Selection", std::to_string(powerup->id()));
    }
    // The fraction is cut off, so 4.7 becomes a default of 4, not 5.
    dynamic_cast<KXAttributeFloat*>(placed->attribute("Max Refill"))->setValue(4.7f, true);
    dynamic_cast<KXAttributeFloat*>(loose->attribute("Max Refill"))->setValue(9.0f, true);
    screen->addChild(placed, true);

    KXPSettingsController* settings = KXPSettingsController::shared();
    EXPECT_EQ(settings->characters(), (std::map<std::uint32_t, bool>{{0, true}, {1, false}, {2, true}}));
    EXPECT_EQ(settings->inventoryCount(powerup), 4);
    EXPECT_EQ(settings->inventory().size(), 1u) << "a button on no screen adds nothing";
    EXPECT_FALSE(settings->isCharacterUnlocked(3));
    // This id is above the signed 32-bit range, so it must not turn into a negative index on the
    // way to the lookup.
    EXPECT_FALSE(settings->isCharacterUnlocked(4000000000u));
    EXPECT_EQ(settings->characters().count(3), 0u) << "no flag recorded for a character that does not exist";
    settings->unlockCharacter(1);
    EXPECT_TRUE(settings->isCharacterUnlocked(1));
    settings->setSelectedCharacter(2);
    settings->setInventoryCount(powerup, 0);
    // Without the wipe, reset still returns to the defaults of the models: character 1 is locked
    // again and the powerup goes from 0 back to 4.
    settings->reset(false);
    EXPECT_FALSE(settings->isCharacterUnlocked(1));
    EXPECT_EQ(settings->selectedCharacter(), 0);
    EXPECT_EQ(settings->inventoryCount(powerup), 4);
}

TEST_F(SettingsController, ScreenShowingsAreCountedAtOnceUnderBlankFreeKeys)
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    EXPECT_EQ(settings->screenPlayedCount("Game Over"), 0);
    settings->incrementScreenPlayedCount("Game Over");
    // The blank becomes an underscore in the stored key, so both spellings share one counter and
    // the total is 2.
    settings->incrementScreenPlayedCount("Game_Over");
    EXPECT_EQ(settings->screenPlayedCount("Game Over"), 2);
    int stored = 0;
    ASSERT_TRUE(onDisk().integerValue("ScreenPlayed-Game_Over", stored)) << "flushed without a save";
    EXPECT_EQ(stored, 2);
}

TEST_F(SettingsController, TheBannerRuleAsksTheRemoveAdsFlag)
{
    const std::shared_ptr<KXModelScreen> screen = KXModelController::shared()->createModel<KXModelScreen>();
    setText(screen, "Ad Banner", "kAdMob");
    dynamic_cast<KXAttributeFloat*>(screen->attribute("Ad Banner Freq."))->setValue(1.0f, true);
    KXPSettingsController* settings = KXPSettingsController::shared();
    // The screen is handed no controller, yet its answer changes with the flag alone: everything
    // else about it stays the same between the two checks.
    EXPECT_TRUE(screen->shouldShowBanner());
    settings->setRemoveAds(true);
    EXPECT_FALSE(screen->shouldShowBanner());
}

TEST_F(SettingsController, SoundObjectsReadTheMuteFlags)
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    settings->setMuteEffects(false);
    settings->setMuteBackground(true);
    EXPECT_FALSE(KXSoundMuteFlags::muteEffects());
    EXPECT_TRUE(KXSoundMuteFlags::muteBackground());
    settings->setMuteEffects(true);
    EXPECT_TRUE(KXSoundMuteFlags::muteEffects());
    // The background was muted up to here, so false afterwards shows that the flags ask the live
    // controller and keep no copy. TearDown calls destroy() again, so it has to accept that there
    // is no controller.
    KXPSettingsController::destroy();
    EXPECT_FALSE(KXSoundMuteFlags::muteBackground()) << "no controller, nothing muted";
}

TEST_F(SettingsController, ResetWithWipeDeletesTheLegacyFile)
{
    const std::string legacy = dir.write("cache/kxplayer/UserDefault.xml", "<userDefaultRoot><a>1</a></userDefaultRoot>");
    // Makes sure the program looks for its legacy file exactly where this one was written;
    // otherwise the check below would say nothing about the wipe.
    ASSERT_EQ(sg::SGUserDefault::getXMLFilePath(), legacy);
    KXPSettingsController::shared()->reset(true);
    EXPECT_EQ(access(legacy.c_str(), F_OK), -1);
}

} // namespace
