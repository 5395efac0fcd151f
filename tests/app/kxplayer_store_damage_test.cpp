// Stored progress that the real player reads back after damaged bytes or an infinite figure: a store
// of the first format whose bytes changed on disk keeps its readable best distance and open world
// lock, its damaged bytes stay in the file the log line names, and the save writes the checked format;
// a key read twice that nothing settles is named in a line of its own and neither copy is kept;
// a stored score of "inf -nan" reads as missing, and a real run then stores and submits its own best,
// and the store it saved reads as written after changed bytes in three of its entries; run counts of
// 2147483647 reach the menu at once, and the save at SIGTERM never writes through a link at the
// store's old temporary name; started as pid 1 of a new PID namespace, the player removes every
// unlocked temporary file left by a killed save, its own pid's included, and keeps a locked one. The
// runs play a variant of the sample that reports the best distance to a leaderboard, or the sample
// itself. The window is 1136 x 640 pixels, one pixel per design point;
// pixels are counted from the top left.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "description/models/KXModelGeneralSettings.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPScoreStore.h"
#include "tests/app/PlayerProcess.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tests/app/SampleWorldLock.h"
#include "tests/support/FolderNames.h"
#include "tests/support/HeldFileLock.h"
#include "tests/support/UserDefaultSalvageCheck.h"
#include "tests/support/UserDefaultsFormatOne.h"
#include "tools/sample_game/lib/SampleBuilder.h"

namespace {

using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;
using kxtest::SampleShot;

const char kLock[] = "World Lock";
const char kBoard[] = "runs";

// The full path of the program name on $PATH; empty when there is none.
std::string programOnPath(const std::string& name) {
    const char* const found = std::getenv("PATH");
    std::string folders = found != nullptr ? found : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string program = folders.substr(at, end - at) + "/" + name;
        if (end > at && access(program.c_str(), X_OK) == 0) {
            return program;
        }
        at = end + 1;
    }
    return std::string();
}

class KxplayerStoreDamage : public kxtest::SamplePlayerTest {
protected:
    // The sample reporting its best distance to the leaderboard "runs".
    std::string writeGame() {
        return kxtest::writeSampleVariant(dir.file("game"), [](std::vector<std::shared_ptr<KXModel>>& models) {
            const kxsample::Model model = kxsample::builtModel("KXModelGeneralSettings", "");
            auto* settings = dynamic_cast<KXModelGeneralSettings*>(model.get());
            if (settings == nullptr) {
                ADD_FAILURE() << "the sample's settings are no KXModelGeneralSettings";
                return false;
            }
            kxsample::Builder::set(model, "Score Type", "Best Distance");
            sg::SGDictionary* values = sg::SGDictionary::create();
            values->setObject(sg::SGString::create(kBoard), "leaderboardId");
            settings->platformSpecificValues()->setObject(values, "Apple iOS App Store");
            (void)models;
            return true;
        });
    }

    // The menu's screenshot (menu.png) shows the World Lock open, and the store at written's path,
    // which the player wrote as it ended, reads whole (into written) with the lock bought.
    void expectLockOpen(sg::SGUserDefaultStore& written) {
        const SampleShot menu(dir.file("menu.png"));
        ASSERT_TRUE(menu.ok());
        EXPECT_GT(kxtest::SampleWorldLock::pixels(menu, true), 300) << "the bought lock shows open";
        EXPECT_EQ(kxtest::SampleWorldLock::pixels(menu, false), 0);
        ASSERT_TRUE(written.load()) << "the player replaced the damaged store with a whole one";
        KXLockStates::deserialize(text(written, "KXP_LockStates"));
        ASSERT_EQ(KXLockStates::entries().count(kLock), 1u) << text(written, "KXP_LockStates");
        EXPECT_FALSE(KXLockStates::entries().at(kLock)) << "the bought lock stays bought";
    }

    PlayerRun play(const std::string& game, const std::string& script, int frames, const std::string& shot = "") {
        dir.write("script.txt", script);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames), "--input",
                                              dir.file("script.txt")};
        if (!shot.empty()) {
            arguments.insert(arguments.end(), {"--screenshot", shot});
        }
        arguments.push_back(game);
        return runPlayer(dir, dir.path(), arguments);
    }

};

// The store in the first format, as the player wrote it after a run to 321.5 that opened the world
// lock, with one bit of the refill count's entry, between the lock states and the scores, flipped on
// disk. The player starts with every entry (the flipped bit, which the checksum pins, read as it was
// written), the lock open and the best distance kept, names the file holding the damaged bytes, and
// writes a whole store of the checked format at its end.
TEST_F(KxplayerStoreDamage, OneDamagedByteKeepsTheReadableProgressAndTheDamagedBytes) {
    const std::string game = writeGame();
    const std::string path = sg::SGUserDefaultStore::defaultPath();
    sg::SGUserDefaultStore store("unused");
    store.setString("QV_Version", "1");
    store.setString("KXP_LockStates", std::string(kLock) + ":0");
    store.setInteger("KXP_RefillPowerup_count", 0);
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 0 0;<kxp_score_global>:321.5 321.5 0 0 0 0 0 0 0");
    std::string damaged = kxtest::serializeFormatOne(store.entries());
    const std::size_t entry = damaged.find("i 23 1\nKXP_RefillPowerup_count");
    ASSERT_NE(entry, std::string::npos) << damaged;
    damaged[entry + 2] = '3';
    dir.write("config/kxplayer/UserDefaults.store", damaged);

    const PlayerRun run = play(game, "", 300, "290:" + dir.file("menu.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string head = "[SGUserDefaultStore] " + path + " is damaged (";
    const std::size_t at = run.out.find(head);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string rest = run.out.substr(at + head.size(), run.out.find('\n', at) + 1 - at - head.size());
    std::smatch line;
    ASSERT_TRUE(std::regex_match(rest, line,
                                 std::regex("([^)]*)\\); its bytes are kept in ([^;]*); starting with the 4 whole "
                                            "entries it holds\n")))
        << rest << " (the flipped bit, which the checksum pins, read as it was written)";
    const std::string copy = line[2];
    EXPECT_EQ(copy.rfind(path + ".damaged-", 0), 0u) << copy;
    EXPECT_EQ(readWholeFile(copy), damaged) << "the damaged bytes, every one of them";

    sg::SGUserDefaultStore written(path);
    expectLockOpen(written);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(kxtest::storedBestDistance(text(written, "KXP_Scores"), "World1"), "321.5");
    EXPECT_EQ(readWholeFile(copy), damaged);
    EXPECT_EQ(readWholeFile(path).substr(0, 17), "KXUserDefaults 2\n") << "the save writes the checked format";
}

// A store of the first format after two damaged bytes: the length 19 of "KXP_Inventory_count"'s key made 69,
// which reads whole over the lock states up to the next entry's line end, and a digit of the
// Gallery's score. Beside it, the temporary files of a save killed mid-write by a player no longer
// running, of this running test, and of a pid no process here has whose lock another process holds
// (a writer in another PID namespace). The player starts with the bought lock open, saves no key
// holding a line end, removes the dead player's file and leaves the live and the locked ones.
TEST_F(KxplayerStoreDamage, TwoDamagedBytesKeepTheLockStatesAndStaleTemporaryFilesGo) {
    const std::string path = sg::SGUserDefaultStore::defaultPath();
    sg::SGUserDefaultStore store("unused");
    store.setString("QV_Version", "1");
    store.setInteger("KXP_Inventory_count", 0);
    store.setString("KXP_LockStates", std::string(kLock) + ":0;Arena:1");
    store.setInteger("KXP_RefillPowerup_count", 0);
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 0 0;Gallery:48 48 0 0 0 0 0 0 0;"
                                  "<kxp_score_global>:321.5 369.5 0 0 0 0 0 0 0");
    std::string damaged = kxtest::serializeFormatOne(store.entries());
    const std::size_t length = damaged.find("i 19 1\nKXP_Inventory_count");
    const std::size_t gallery = damaged.find("Gallery:48");
    ASSERT_NE(length, std::string::npos) << damaged;
    ASSERT_NE(gallery, std::string::npos) << damaged;
    damaged[length + 2] = '6';
    damaged[gallery + 9] = '5';
    dir.write("config/kxplayer/UserDefaults.store", damaged);
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string stale = path + ".tmp." + std::to_string(gone) + ".0";
    const std::string live = path + ".tmp." + std::to_string(getpid()) + ".0";
    const std::string locked = path + ".tmp." + std::to_string(gone) + ".1";
    dir.write("config/kxplayer/UserDefaults.store.tmp." + std::to_string(gone) + ".0", std::string(4096, 's'));
    dir.write("config/kxplayer/UserDefaults.store.tmp." + std::to_string(getpid()) + ".0", "half-written");
    dir.write("config/kxplayer/UserDefaults.store.tmp." + std::to_string(gone) + ".1", "being written");
    kxtest::HeldFileLock writer(locked);
    ASSERT_TRUE(writer.held());

    const PlayerRun run = play(kxtest::sampleGameFolder(), "", 300, "290:" + dir.file("menu.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(kxtest::countOf(run.out, "[SGUserDefaultStore] removed 1 temporary file left beside " + path +
                                           " by players no longer running\n"),
              1u)
        << run.out;
    EXPECT_NE(run.out.find("starting with the 4 whole entries it holds\n"), std::string::npos)
        << run.out << " (all but the entry of the damaged length)";
    EXPECT_NE(access(stale.c_str(), F_OK), 0) << "the dead player's temporary file is removed";
    EXPECT_EQ(readWholeFile(live), "half-written") << "a running player's temporary file is left";
    EXPECT_EQ(readWholeFile(locked), "being written") << "a temporary file whose writer holds its lock is left";
    writer.release();

    sg::SGUserDefaultStore written(path);
    expectLockOpen(written);
    if (HasFatalFailure()) {
        return;
    }
    for (const auto& entry : written.entries()) {
        EXPECT_EQ(entry.first.find('\n'), std::string::npos) << "a key read out of damage: " << entry.first;
    }
    EXPECT_EQ(written.entries().count("QV_Version"), 1u);
}

// A whole store whose three run counts say 2147483647, and a link at the store's old temporary name
// pointing out of the player's folders. The player reaches the menu with one line per count and no
// line per missing entry, answers SIGTERM by saving, and the save neither follows the link nor keeps
// the counts.
TEST_F(KxplayerStoreDamage, HugeCountsReachTheMenuAndTheSaveNeverFollowsALink) {
    const std::string path = sg::SGUserDefaultStore::defaultPath();
    const char* const counts[] = {"KXP_Inventory_count", "KXP_Characters_count", "KXP_RefillPowerup_count"};
    {
        sg::SGUserDefaultStore store(path);
        store.setString("QV_Version", "1");
        store.setString("KXP_LockStates", std::string(kLock) + ":0");
        for (const char* count : counts) {
            store.setInteger(count, 2147483647);
        }
        ASSERT_TRUE(store.flush());
    }
    const std::string outside = dir.write("outside.txt", "not the store");
    ASSERT_EQ(symlink(outside.c_str(), (path + ".tmp").c_str()), 0);

    kxtest::PlayerProcess player(dir, {"--headless", "--screenshot", "240:" + dir.file("menu.png"),
                                       kxtest::sampleGameFolder()}, {});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.waitForFile(dir.file("menu.png"), std::chrono::seconds(120))) << player.out().substr(0, 4000);
    player.signal(SIGTERM);
    const int status = player.wait(std::chrono::seconds(120));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << player.err();
    const std::string log = player.out();
    for (const char* count : counts) {
        EXPECT_EQ(kxtest::countOf(log, std::string("[KXPSettingsController] - ") + count + " 2147483647 is damaged"), 1u)
            << count << "\n" << log;
    }
    EXPECT_EQ(log.find("KXP_Inventory_1"), std::string::npos) << log;
    EXPECT_EQ(log.find("skipped incomplete entry"), std::string::npos) << log;

    const SampleShot menu(dir.file("menu.png"));
    ASSERT_TRUE(menu.ok());
    EXPECT_GT(kxtest::SampleWorldLock::pixels(menu, true), 300) << "the menu shows the stored open lock";

    EXPECT_EQ(readWholeFile(outside), "not the store");
    char target[4096] = {};
    EXPECT_EQ(readlink((path + ".tmp").c_str(), target, sizeof target - 1), static_cast<ssize_t>(outside.size()));
    EXPECT_EQ(outside, target);
    const sg::SGUserDefaultStore written = progress();
    ASSERT_TRUE(sg::SGUserDefaultStore(path).load()) << "SIGTERM saved a whole store";
    for (const char* count : counts) {
        EXPECT_NE(text(written, count), "2147483647") << count;
    }
}

// The texts an overflowing run left: the best and total distances "inf" and "-nan", and a checkpoint
// at infinity. Play, die with no input: the run starts where a first one does, its distance past 100
// is the new best, stored finite, and the leaderboard gets it rather than 2147483647. Then the store
// that run saved (the checked format) with one byte changed in each of three entries: a digit of
// World1's best distance, a byte of the lock states' key and one of the effects' mute flag's key (as
// two changed key bytes of the first format once had an undamaged entry "repaired" by chance). The
// next start reads every entry as written.
TEST_F(KxplayerStoreDamage, ARealRunAfterAnInfiniteScoreStoresItsBestAndChangedBytesLeaveItAsWritten) {
    const std::string game = writeGame();
    {
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setString("QV_Version", "1");
        store.setString("KXP_Scores", "World1:inf -nan 0 0 0 0 0 0 0;<kxp_score_global>:inf -nan 0 0 0 0 0 9 0");
        store.setString("PKX_Checkpoints", "World1:inf -nan inf 0 0 -1");
        ASSERT_TRUE(store.flush());
    }
    const PlayerRun run = play(game, "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n", 700);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(kxtest::linesInOrder(run.out, {"[KXPObjectEventObserver] Got Game OVER in observer",
                                               "Screen On Enter: GameOver"}))
        << run.out;

    const std::string scores = stored("KXP_Scores");
    EXPECT_EQ(scores.find("inf"), std::string::npos) << scores;
    EXPECT_EQ(scores.find("nan"), std::string::npos) << scores;
    KXPScoreStore::deserialize("1", scores, true);
    ASSERT_EQ(KXPScoreStore::entries().count("World1"), 1u) << scores;
    const float best = KXPScoreStore::entries().at("World1").distance.best;
    EXPECT_GT(best, 100.0f) << scores;
    EXPECT_EQ(KXPScoreStore::global().distance.best, best) << scores;
    EXPECT_GE(KXPScoreStore::global().coins.total, 9) << "the coins read on past the missing figures: " << scores;

    const std::string checkpoints = stored("PKX_Checkpoints");
    EXPECT_EQ(checkpoints.find("inf"), std::string::npos) << checkpoints;
    EXPECT_EQ(checkpoints.find("nan"), std::string::npos) << checkpoints;

    const std::string board = readWholeFile(dir.file("share/kxplayer/leaderboards.txt"));
    EXPECT_EQ(board, std::string(kBoard) + " " + std::to_string(static_cast<long>(std::lround(best))) + "\n");

    const std::string path = sg::SGUserDefaultStore::defaultPath();
    const sg::SGUserDefaultStore saved = progress();
    std::string bytes = readWholeFile(path);
    ASSERT_EQ(bytes.substr(0, 17), "KXUserDefaults 2\n");
    const std::string bestText = kxtest::storedBestDistance(scores, "World1");
    const std::size_t digit = bytes.find("World1:" + bestText, bytes.find("\nKXP_Scores"));
    const std::size_t lockKey = bytes.find("\nKXP_LockStates");
    const std::size_t muteKey = bytes.find("\nKXP_muteEffectsSound");
    ASSERT_NE(digit, std::string::npos) << bytes;
    ASSERT_NE(lockKey, std::string::npos) << bytes;
    ASSERT_NE(muteKey, std::string::npos) << bytes;
    bytes[digit + 7] = static_cast<char>(bytes[digit + 7] ^ 0x01);
    bytes[lockKey + 10] = '\xAC';
    bytes[muteKey + 7] = '\xD9';
    dir.write("config/kxplayer/UserDefaults.store", bytes);
    const PlayerRun again = play(game, "", 300);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find(" is damaged (checksum does not match); its bytes are kept in "), std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("; starting with the " + std::to_string(saved.entries().size()) + " whole entries it holds\n"),
              std::string::npos)
        << again.out << " (" << bytes.size() << " bytes)";
    const sg::SGUserDefaultStore after = progress();
    EXPECT_EQ(kxtest::storedBestDistance(text(after, "KXP_Scores"), "World1"), bestText);
    // The lock states in any order.
    const auto states = [](const std::string& locks) {
        KXLockStates::deserialize(locks);
        return KXLockStates::entries();
    };
    EXPECT_EQ(states(text(after, "KXP_LockStates")), states(text(saved, "KXP_LockStates")));
    EXPECT_EQ(text(after, "KXP_muteEffectsSound"), text(saved, "KXP_muteEffectsSound"));
    for (const auto& entry : after.entries()) {
        EXPECT_EQ(saved.entries().count(entry.first), 1u) << "a key read out of damage: " << entry.first;
    }
}

// Started as pid 1 of a new PID namespace, as in a container, beside the leftovers of saves killed in
// earlier starts: the unlocked ones go, pid 1's (its own pid) included, and one named with pid 1 that
// a process of this test holds locked (a live writer in another namespace) stays with its bytes.
TEST_F(KxplayerStoreDamage, AsPidOneOfANewPidNamespaceThePlayerRemovesEveryUnlockedLeftover) {
    const std::string unshare = programOnPath("unshare");
    ASSERT_FALSE(unshare.empty()) << "unshare (util-linux) is not installed";
    const std::string refusal = dir.file("unshare.txt");
    // Root makes the PID namespace itself; an ordinary user makes it inside a user namespace of its
    // own, where it is root.
    std::vector<std::string> launcher;
    for (const std::vector<std::string>& asRoot : {std::vector<std::string>{}, {"--user", "--map-root-user"}}) {
        std::vector<std::string> tried = {unshare};
        tried.insert(tried.end(), asRoot.begin(), asRoot.end());
        tried.insert(tried.end(), {"--pid", "--fork", "--mount-proc"});
        std::string command;
        for (const std::string& word : tried) {
            command += word + " ";
        }
        if (std::system((command + "true 2>" + refusal).c_str()) == 0) {
            launcher = tried;
            launcher.push_back("--kill-child");
            break;
        }
    }
    if (launcher.empty()) {
        GTEST_SKIP() << "a new PID namespace is refused here (it needs root or user namespaces): "
                     << readWholeFile(refusal);
    }
    const std::string path = sg::SGUserDefaultStore::defaultPath();
    std::vector<std::string> stale;
    for (const char* pid : {"1", "2", "3"}) {
        stale.push_back(dir.write("config/kxplayer/UserDefaults.store.tmp." + std::string(pid) + ".0", "half"));
    }
    const std::string locked = dir.write("config/kxplayer/UserDefaults.store.tmp.1.1", "being written");
    kxtest::HeldFileLock writer(locked);
    ASSERT_TRUE(writer.held());

    const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "10", kxtest::sampleGameFolder()},
                                    std::chrono::seconds(120), std::string(), launcher);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(kxtest::countOf(run.out, "[SGUserDefaultStore] removed 3 temporary files left beside " + path +
                                           " by players no longer running\n"),
              1u)
        << run.out;
    for (const std::string& file : stale) {
        EXPECT_NE(access(file.c_str(), F_OK), 0) << file << " is left";
    }
    EXPECT_EQ(readWholeFile(locked), "being written") << "a temporary file whose writer holds its lock is left";
    writer.release();
    EXPECT_EQ(kxtest::namesStartingWith(dir.file("config/kxplayer"), "UserDefaults.store.tmp."),
              std::vector<std::string>{"UserDefaults.store.tmp.1.1"})
        << "the player's own saves landed";
}

// A store of the first format in which one changed byte made the key ScreenPlayed-World2
// ScreenPlayed-World1, and a checksum digit changed too: the key is read twice, no key stands between
// the copies and the checksum singles out no byte, so nothing tells which copy is real. The player
// names the key in one line after the damage line, keeps neither copy, starts with every other
// entry (the lock open, the best distance kept), and the damaged file's copy holds both.
TEST_F(KxplayerStoreDamage, AKeyReadTwiceThatNothingSettlesIsNamedAndKeptOnlyInTheDamagedCopy) {
    const std::string path = sg::SGUserDefaultStore::defaultPath();
    sg::SGUserDefaultStore store("unused");
    store.setString("QV_Version", "1");
    store.setString("KXP_LockStates", std::string(kLock) + ":0;Arena:1");
    store.setInteger("KXP_RefillPowerup_count", 0);
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 0 0;<kxp_score_global>:321.5 321.5 0 0 0 0 0 0 0");
    store.setInteger("ScreenPlayed-World1", 7);
    store.setInteger("ScreenPlayed-World2", 3);
    store.setInteger("ScreenPlayed-World3", 1);
    std::string damaged = kxtest::serializeFormatOne(store.entries());
    const std::size_t second = damaged.find("ScreenPlayed-World2");
    ASSERT_NE(second, std::string::npos) << damaged;
    damaged[second + 18] = '1';
    const std::size_t digit = damaged.size() - 2;
    damaged[digit] = damaged[digit] == '0' ? '1' : '0';
    dir.write("config/kxplayer/UserDefaults.store", damaged);

    const PlayerRun run = play(kxtest::sampleGameFolder(), "", 300, "290:" + dir.file("menu.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string head = "[SGUserDefaultStore] " + path + " is damaged (";
    const std::size_t at = run.out.find(head);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string line = run.out.substr(at, run.out.find('\n', at) + 1 - at);
    std::smatch parts;
    ASSERT_TRUE(std::regex_search(line, parts, std::regex("its bytes are kept in ([^;]*); starting with the 5 whole "
                                                          "entries it holds\n$")))
        << line;
    const std::string copy = parts[1];
    const std::string next = run.out.substr(at + line.size(), run.out.find('\n', at + line.size()) + 1 - at - line.size());
    EXPECT_EQ(next, "[SGUserDefaultStore] " + path + ": the key ScreenPlayed-World1 is read twice and nothing tells "
                    "which copy is real; neither is kept (both are in " + copy + ")\n")
        << run.out;
    EXPECT_EQ(readWholeFile(copy), damaged) << "both copies, with every other damaged byte";

    sg::SGUserDefaultStore written(path);
    expectLockOpen(written);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(kxtest::storedBestDistance(text(written, "KXP_Scores"), "World1"), "321.5");
    EXPECT_EQ(text(written, "ScreenPlayed-World1"), "(absent)") << "neither copy is given the key";
    EXPECT_EQ(text(written, "ScreenPlayed-World3"), "1");
    EXPECT_EQ(text(written, "KXP_RefillPowerup_count"), "0");
}

// The store the player saved after a real run, with one changed byte in every entry, each at another
// kind of place in turn (its kind, a length digit, a check digit, its first line end, its key, its
// value's last byte, its last line end): the next start reads every entry as written, each mended by
// its own check whatever its neighbours' damage.
TEST_F(KxplayerStoreDamage, OneChangedByteInEveryEntryOfThePlayersStoreReadsEveryEntryAsWritten) {
    const std::string game = writeGame();
    const PlayerRun run = play(game, "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n", 700);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string path = sg::SGUserDefaultStore::defaultPath();
    const sg::SGUserDefaultStore saved = progress();
    const std::string whole = readWholeFile(path);
    ASSERT_EQ(whole, sg::SGUserDefaultStore::serialize(saved.entries())) << "the player saved a whole store";
    ASSERT_GE(saved.entries().size(), 8u) << whole;
    dir.write("config/kxplayer/UserDefaults.store",
              kxtest::withEveryEntryChanged(whole, kxtest::placedEntries(saved.entries())));

    const PlayerRun again = play(game, "", 300);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find(" is damaged ("), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("; starting with the " + std::to_string(saved.entries().size()) + " whole entries it holds\n"),
              std::string::npos)
        << again.out;
    // The run writes the scores and lock states back in an order of its own, and counts its screens.
    const auto parts = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t from = 0; from <= text.size();) {
            const std::size_t to = std::min(text.find(';', from), text.size());
            out.push_back(text.substr(from, to - from));
            from = to + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const sg::SGUserDefaultStore after = progress();
    for (const auto& [key, value] : saved.entries()) {
        const auto found = after.entries().find(key);
        ASSERT_NE(found, after.entries().end()) << key << " lost";
        if (key.rfind("ScreenPlayed-", 0) == 0) {
            continue;
        }
        EXPECT_TRUE(found->second.kind == value.kind && found->second.boolean == value.boolean &&
                    found->second.integer == value.integer && parts(found->second.text) == parts(value.text))
            << key << " changed: " << found->second.text << " " << found->second.integer;
    }
    for (const auto& entry : after.entries()) {
        EXPECT_EQ(saved.entries().count(entry.first), 1u) << "a key read out of damage: " << entry.first;
    }
}

// The player's store with a string value of 20,000 lines shaped as integer entries' first lines, each
// claiming a length that ends its would-be entry where the store's last entry ends, and one flipped
// bit in the value's last line: every line is a place the reading must try, each over most of the
// file. The next start reads every entry as written, the value's own mended by its check.
TEST_F(KxplayerStoreDamage, AValueOfLinesClaimingLongLengthsAroundAFlippedBitReadsAsWritten) {
    const std::string game = writeGame();
    const PlayerRun run = play(game, "", 400);
    ASSERT_EQ(run.status, 0) << run.err;
    sg::SGUserDefaultStore::Entries entries = progress().entries();
    ASSERT_FALSE(entries.empty());
    // The bytes of the entries after the value's own, and its line end, up to the trailer.
    const std::string others = sg::SGUserDefaultStore::serialize(entries);
    const std::size_t after = others.rfind("end ") - sg::userdefaults::kHeaderLength + 1;
    std::string value;
    for (int line = 0; line < 20000; ++line) {
        value = "i 2 " + std::to_string(value.size() + after - 3) + " 0000abcd\n" + value;
    }
    const std::string key = "A_Notes";
    entries[key].text = value;
    std::string bytes = sg::SGUserDefaultStore::serialize(entries);
    bytes[bytes.find(value) + value.size() - 3] ^= 0x04;
    dir.write("config/kxplayer/UserDefaults.store", bytes);

    const PlayerRun again = play(game, "", 400);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find(" is damaged ("), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("; starting with the " + std::to_string(entries.size()) + " whole entries it holds\n"),
              std::string::npos)
        << again.out.substr(0, 4000);
    const sg::SGUserDefaultStore read = progress();
    ASSERT_EQ(read.entries().count(key), 1u);
    EXPECT_EQ(read.entries().at(key).text, value);
}

} // namespace
