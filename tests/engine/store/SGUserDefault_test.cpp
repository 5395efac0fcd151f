/*
 * Drives the user-defaults code through its public calls while reading and writing the files
 * behind it directly, so results are judged both by what a getter returns and by what is on disk.
 * Values live in a store file, and an older XML file feeds it: the first get of a key found there
 * moves the value into the store and cuts it from the XML. The tests write the XML first, then get
 * or set through the shared object, then parse the store again in a separate object. Two tests
 * fork child processes, one to kill a migration midway and one to end with a normal exit.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <tinyxml2.h>

#include "engine/store/SGUserDefault.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::SGUserDefault;
using sg::SGUserDefaultStore;

namespace {

// Points the XDG folders into a fresh temporary folder; the shared object, the fixed legacy path and
// the standard store are forgotten, so they all start from here.
class SGUserDefaultTest : public ::testing::Test {
protected:
    // The variables are set before the folders are forgotten, so the next lookup resolves to this
    // test's folder and not to a path worked out earlier.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
        SGUserDefault::forgetFolders();
    }
    // Forgets the paths again so that none of them, pointing into this test's folder, carries over
    // to the next test.
    void TearDown() override { SGUserDefault::forgetFolders(); }

    // Both paths are spelled out by hand instead of being asked of the tested classes, which lets
    // the path test compare them independently.
    std::string legacyPath() const { return dir.path() + "/cache/kxplayer/UserDefault.xml"; }
    std::string storePath() const { return dir.path() + "/config/kxplayer/UserDefaults.store"; }

    // The children go in verbatim, so the caller must escape markup characters itself, as one test
    // does with "&amp;".
    void writeLegacy(const std::string& children) {
        dir.write("cache/kxplayer/UserDefault.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" + children + "</userDefaultRoot>\n");
    }

    // A missing file reads as an empty string, so a search that expects no match also passes when
    // the whole file is gone. Pair it with a check for a neighbouring element where that
    // difference matters.
    std::string readLegacy() const {
        std::ifstream in(legacyPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool legacyExists() const {
        struct stat info;
        return stat(legacyPath().c_str(), &info) == 0;
    }

    // What a later run of the program would read from disk.
    SGUserDefaultStore reopenedStore() const {
        // A separate object sees only what reached the disk, not values still held in memory by
        // the shared one. The result of load() is not checked here, so callers must assert on the
        // entries.
        SGUserDefaultStore store(storePath());
        store.load();
        return store;
    }

    kxtest::TempDir dir;
};

} // namespace

TEST_F(SGUserDefaultTest, PathsFollowTheXdgFolders) {
    EXPECT_EQ(SGUserDefault::getXMLFilePath(), legacyPath());
    EXPECT_EQ(SGUserDefaultStore::defaultPath(), storePath());
}

TEST_F(SGUserDefaultTest, MissingKeysGiveTheDefaults) {
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_FALSE(defaults->getBoolForKey("none"));
    EXPECT_TRUE(defaults->getBoolForKey("none", true));
    EXPECT_EQ(defaults->getIntegerForKey("none"), 0);
    EXPECT_EQ(defaults->getIntegerForKey("none", -3), -3);
    EXPECT_EQ(defaults->getStringForKey("none"), "");
    EXPECT_EQ(defaults->getStringForKey("none", "fallback"), "fallback");
    // A null key has to be tolerated and give the default back.
    EXPECT_FALSE(defaults->getBoolForKey(nullptr, false));
}

TEST_F(SGUserDefaultTest, ValuesKeepTheirKindsAcrossFlushAndRestart) {
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    defaults->setBoolForKey("KXP_removeAds", true);
    defaults->setIntegerForKey("KXP_selectedCharacter", -42);
    // The explicit length of 5 covers a, newline, b, NUL and c. Without it the string would end at
    // the NUL after three bytes, and the test would not show that embedded NULs survive.
    defaults->setStringForKey("KXP_Scores", std::string("a\nb\0c", 5));
    EXPECT_EQ(defaults->getIntegerForKey("KXP_selectedCharacter"), -42);
    defaults->flush();

    SGUserDefaultStore store = reopenedStore();
    // Asserted, not just expected, because at() below throws when a key is absent.
    ASSERT_EQ(store.entries().size(), 3u);
    EXPECT_EQ(store.entries().at("KXP_removeAds").kind, SGUserDefaultStore::Kind::Bool);
    EXPECT_EQ(store.entries().at("KXP_selectedCharacter").kind, SGUserDefaultStore::Kind::Integer);
    EXPECT_EQ(store.entries().at("KXP_selectedCharacter").integer, -42);
    EXPECT_EQ(store.entries().at("KXP_Scores").text, std::string("a\nb\0c", 5));

    SGUserDefault::purgeSharedUserDefault();
    EXPECT_TRUE(SGUserDefault::sharedUserDefault()->getBoolForKey("KXP_removeAds"));
}

TEST_F(SGUserDefaultTest, ReadsAcrossKinds) {
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    // Each row stores one value under the same key and lists what the three getters must make of
    // it. Numeric reading skips leading blanks, takes a sign and stops at the first other
    // character: "  +12abc" gives 12, "-005" gives -5 and "yes" gives 0. A number too large for
    // int, such as 99999999999, is held at 2147483647.
    const struct {
        const char* name;
        void (*store)(SGUserDefault*);
        bool asBool;
        int asInt;
        const char* asString;
    } cases[] = {
        {"bool true", [](SGUserDefault* d) { d->setBoolForKey("k", true); }, true, 1, "1"},
        {"bool false", [](SGUserDefault* d) { d->setBoolForKey("k", false); }, false, 0, "0"},
        {"integer", [](SGUserDefault* d) { d->setIntegerForKey("k", -7); }, true, -7, "-7"},
        {"integer zero", [](SGUserDefault* d) { d->setIntegerForKey("k", 0); }, false, 0, "0"},
        {"numeric text", [](SGUserDefault* d) { d->setStringForKey("k", "  +12abc"); }, true, 12, "  +12abc"},
        {"zeros then digit", [](SGUserDefault* d) { d->setStringForKey("k", "-005"); }, true, -5, "-005"},
        {"zero text", [](SGUserDefault* d) { d->setStringForKey("k", "0"); }, false, 0, "0"},
        {"yes", [](SGUserDefault* d) { d->setStringForKey("k", "yes"); }, true, 0, "yes"},
        {"true", [](SGUserDefault* d) { d->setStringForKey("k", "True"); }, true, 0, "True"},
        {"no", [](SGUserDefault* d) { d->setStringForKey("k", "no"); }, false, 0, "no"},
        {"empty text", [](SGUserDefault* d) { d->setStringForKey("k", ""); }, false, 0, ""},
        {"overflowing text", [](SGUserDefault* d) { d->setStringForKey("k", "99999999999"); }, true, 2147483647,
         "99999999999"},
    };
    // The defaults passed in differ from the expected results (the opposite bool, 99 and
    // "default"), so a getter that wrongly fell back to its default would fail the row.
    for (const auto& c : cases) {
        c.store(defaults);
        EXPECT_EQ(defaults->getBoolForKey("k", !c.asBool), c.asBool) << c.name;
        EXPECT_EQ(defaults->getIntegerForKey("k", 99), c.asInt) << c.name;
        EXPECT_EQ(defaults->getStringForKey("k", "default"), c.asString) << c.name;
    }
}

TEST_F(SGUserDefaultTest, LegacyIntegerMigratesOnceOnFirstGet) {
    writeLegacy("<score>7</score><other>x</other>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("score"), 7);
    // The neighbouring element must survive, which shows that one key was cut out and the file was
    // not simply lost.
    EXPECT_EQ(readLegacy().find("score"), std::string::npos);
    EXPECT_NE(readLegacy().find("<other>x</other>"), std::string::npos);
    // The migration flushed the store.
    SGUserDefaultStore store = reopenedStore();
    ASSERT_TRUE(store.contains("score"));
    EXPECT_EQ(store.entries().at("score").kind, SGUserDefaultStore::Kind::Integer);
    EXPECT_EQ(store.entries().at("score").integer, 7);
    EXPECT_EQ(defaults->getIntegerForKey("score"), 7);
}

// The getter that first asks for a legacy key decides how its text is converted and which kind the
// store keeps. The rules differ from those for text already in the store: "TRUE" reads as false
// here, while a stored "True" reads as true.
TEST_F(SGUserDefaultTest, LegacyTextsConvertLikeTheOriginal) {
    writeLegacy("<upper>TRUE</upper><lower>true</lower><num>  -12abc</num><word>abc</word>"
                "<name>Zo\xC3\xAB &amp; co</name><keep>1</keep>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_FALSE(defaults->getBoolForKey("upper", true));
    EXPECT_TRUE(defaults->getBoolForKey("lower"));
    EXPECT_EQ(defaults->getIntegerForKey("num"), -12);
    // The element is present, so its text is converted and gives 0 for want of digits; the default
    // of 5 applies only to absent values.
    EXPECT_EQ(defaults->getIntegerForKey("word", 5), 0);
    EXPECT_EQ(defaults->getStringForKey("name"), "Zo\xC3\xAB & co");
    SGUserDefaultStore store = reopenedStore();
    EXPECT_EQ(store.entries().at("upper").kind, SGUserDefaultStore::Kind::Bool);
    EXPECT_FALSE(store.entries().at("upper").boolean);
    EXPECT_EQ(store.entries().at("name").kind, SGUserDefaultStore::Kind::String);
    EXPECT_NE(readLegacy().find("keep"), std::string::npos);
}

// Were the old element left behind, the file would go on holding 100 for a key whose current value
// is 5.
TEST_F(SGUserDefaultTest, SettingAKeyStillInTheLegacyFileDropsIt) {
    writeLegacy("<coins>100</coins><keep>1</keep>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    defaults->setIntegerForKey("coins", 5);
    EXPECT_EQ(readLegacy().find("coins"), std::string::npos);
    EXPECT_EQ(defaults->getIntegerForKey("coins"), 5);
}

// An element without text has nothing to migrate, so it is left in place and the getter falls
// through to the store, which has no such key and yields the default.
TEST_F(SGUserDefaultTest, EmptyLegacyElementStaysAndTheStoreAnswers) {
    writeLegacy("<empty></empty><keep>1</keep>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    defaults->setStringForKey("other", "x");
    EXPECT_EQ(defaults->getStringForKey("empty", "d"), "d");
    EXPECT_NE(readLegacy().find("empty"), std::string::npos);
}

TEST_F(SGUserDefaultTest, LegacyFileWithoutChildrenIsDeletedOnNextAccess) {
    writeLegacy("<last>3</last>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("last"), 3);
    // Moving the last key leaves a root without children. The file goes at the next access, even
    // one for an unrelated key, and the second half shows that a setter triggers this as well.
    EXPECT_TRUE(legacyExists());
    EXPECT_EQ(defaults->getIntegerForKey("unrelated"), 0);
    EXPECT_FALSE(legacyExists());

    writeLegacy("");
    defaults->setBoolForKey("any", true);
    EXPECT_FALSE(legacyExists());
}

TEST_F(SGUserDefaultTest, BrokenLegacyFileIsLoggedAndIgnored) {
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    // Stored beforehand so that the reads below have an answer of 4, distinct from the 9 in the
    // broken XML.
    defaults->setIntegerForKey("k", 4);

    dir.write("cache/kxplayer/UserDefault.xml", "<unclosed><k>9</k>");
    kxtest::StdoutCapture noRoot;
    EXPECT_EQ(defaults->getIntegerForKey("k"), 4);
    EXPECT_NE(noRoot.finish().find("read root node error"), std::string::npos);
    EXPECT_TRUE(legacyExists());

    std::remove(legacyPath().c_str());
    // A folder in place of the file makes reading fail, a different path from failing to parse.
    // The file has to be removed first, or mkdir would fail.
    ASSERT_EQ(mkdir(legacyPath().c_str(), 0700), 0);
    kxtest::StdoutCapture unreadable;
    EXPECT_EQ(defaults->getIntegerForKey("k"), 4);
    EXPECT_NE(unreadable.finish().find("can not read xml file"), std::string::npos);
}

// The damaged file is written and the capture started before the shared object is first used, so
// the message is caught whenever the loading happens.
TEST_F(SGUserDefaultTest, DamagedStoreIsReportedAndReadAsEmpty) {
    dir.write("config/kxplayer/UserDefaults.store", "KXUserDefaults 1\ni 3 2\nabc1");
    kxtest::StdoutCapture capture;
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("abc", 8), 8);
    EXPECT_NE(capture.finish().find("is damaged"), std::string::npos);
    // The next flush replaces it with a whole store.
    defaults->setIntegerForKey("abc", 2);
    defaults->flush();
    EXPECT_EQ(reopenedStore().entries().at("abc").integer, 2);
}

// Repeats a cycle of fork, partial migration, kill and inspection of the disk. The rule under test
// is that a value reaches the store before it leaves the legacy file, so a kill between the two
// steps leaves it in both places, never in neither.
TEST_F(SGUserDefaultTest, KillingAMigrationLosesNoKey) {
    constexpr int kKeys = 1500;
    // Each value carries its own index and a run of 40 letters, so a swapped or truncated value is
    // noticed. Key 27 holds "value 27 " followed by 40 times b.
    auto valueOf = [](int i) { return "value " + std::to_string(i) + " " + std::string(40, 'a' + i % 26); };
    std::string children;
    for (int i = 0; i < kKeys; ++i) {
        children += "<k" + std::to_string(i) + ">" + valueOf(i) + "</k" + std::to_string(i) + ">";
    }
    writeLegacy(children);

    int migrated = 0;
    for (int round = 0; round < 20 && migrated < kKeys; ++round) {
        int reports[2];
        ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
        // The parent must not create the shared object in this test, or every child would inherit
        // its memory instead of starting from the files as a new run would.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Migrates every key in order, as a game reading its progress would, until it is killed,
            // saying how many keys it has read.
            close(reports[0]);
            SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
            for (int i = 0; i < kKeys; ++i) {
                defaults->getStringForKey(("k" + std::to_string(i)).c_str());
                const int done = i + 1;
                // The parent stops reading early, but 1500 ints come to about 6000 bytes, which
                // fit in a Linux pipe of default size, so the child does not block here.
                if (write(reports[1], &done, sizeof done) != sizeof done) {
                    _exit(1);
                }
            }
            // _exit skips exit handlers, so the store's write at process exit cannot cover for a
            // key the migration itself failed to save.
            _exit(0);
        }
        // With the parent's write end closed, read() returns 0 once the child is gone; otherwise
        // it would wait forever.
        close(reports[1]);
        // Killed once it has read a key the last round left unmoved, and a little later each round, so
        // that the kills fall in every step of a key's move; the pass never depends on that delay.
        int reached = 0;
        constexpr ssize_t kReport = sizeof reached;
        ssize_t got = 0;
        // With 300 keys already moved, reports 1 to 300 are passed over and 301 ends the loop. An
        // interrupted read is retried, and end of file leaves got at 0.
        while (reached <= migrated &&
               ((got = read(reports[0], &reached, sizeof reached)) == kReport || (got < 0 && errno == EINTR))) {
        }
        // The delay runs 0, 2, 4 up to 12 ms and starts again at 0 in round 7.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 7 * 2));
        // The child is not reaped until waitpid, so its pid stays valid even if it has already
        // finished. Killing, reaping and closing come before the assertion, since a failed one
        // returns at once.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(reports[0]);
        ASSERT_TRUE(got == kReport || got == 0) << "round " << round << ": " << std::strerror(errno);

        // Every key is still in the legacy file or already in the store, with its value.
        std::map<std::string, std::string> legacy;
        // The file may be gone once all keys have moved. If it exists it must parse, so a kill
        // during a rewrite may not leave half a file.
        if (legacyExists()) {
            tinyxml2::XMLDocument document;
            ASSERT_EQ(document.LoadFile(legacyPath().c_str()), tinyxml2::XML_SUCCESS) << "round " << round;
            ASSERT_NE(document.RootElement(), nullptr) << "round " << round;
            for (auto* node = document.RootElement()->FirstChildElement(); node; node = node->NextSiblingElement()) {
                legacy[node->Name()] = node->GetText() ? node->GetText() : "";
            }
        }
        kxtest::StdoutCapture quiet;
        const SGUserDefaultStore store = reopenedStore();
        quiet.finish();
        // Counted afresh from the disk, not from the child's reports, and used as the threshold
        // for the next round.
        migrated = 0;
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "k" + std::to_string(i);
            std::string value;
            // The store is asked first, so a key present in both places counts as moved and its
            // stored value is the one checked.
            if (store.stringValue(key, value)) {
                ++migrated;
            } else {
                ASSERT_TRUE(legacy.count(key)) << key << " lost in round " << round;
                value = legacy[key];
            }
            ASSERT_EQ(value, valueOf(i)) << key << " in round " << round;
        }
    }
    // Without this the test would pass even if no migration had ever been interrupted or begun.
    EXPECT_GT(migrated, 0) << "the kills came before any key moved";
}

// A program that sets a value and ends with exit() without flushing keeps it: the store writes
// itself at process exit. One that only reads leaves no file behind.
TEST_F(SGUserDefaultTest, ValuesSetBeforeExitAreKeptAndReadsWriteNothing) {
    // A store made earlier in this process (tests run together) keeps its own path.
    const bool madeBefore = SGUserDefaultStore::standardStoreIfMade() != nullptr;
    const std::string path = madeBefore ? SGUserDefaultStore::standardStoreIfMade()->path() : storePath();
    // Runs a child that sets or only reads a key, and tells whether it ended normally with status
    // 0. Standard output is flushed before the fork, or text still buffered would be printed by
    // both processes. The child uses std::exit, not _exit, because the handlers run at exit are
    // what is being tested.
    auto runChild = [](bool set) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
            if (set) {
                defaults->setStringForKey("farewell", "kept");
            } else {
                defaults->getStringForKey("farewell");
            }
            std::exit(0);
        }
        int status = -1;
        waitpid(child, &status, 0);
        return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };

    // The reading run goes first, as the setting run leaves a file that would spoil the check.
    // That check is skipped for a store made earlier, whose file may already exist.
    ASSERT_TRUE(runChild(false));
    if (!madeBefore) {
        struct stat info;
        EXPECT_NE(stat(path.c_str(), &info), 0) << "a run that set nothing wrote the store";
    }
    ASSERT_TRUE(runChild(true));
    SGUserDefaultStore store(path);
    ASSERT_TRUE(store.load());
    std::string value;
    EXPECT_TRUE(store.stringValue("farewell", value));
    EXPECT_EQ(value, "kept");
}

TEST_F(SGUserDefaultTest, FlushReportsFailureToItsCaller) {
    // The store's folder cannot be made: a file stands where it should be.
    dir.write("config/kxplayer", "not a folder");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_TRUE(SGUserDefault::flushUnsavedValues()) << "nothing to write yet";
    defaults->setIntegerForKey("level", 3);
    kxtest::StdoutCapture quiet;
    // A failed flush keeps the value marked as unsaved, so the static call after it tries again
    // and reports failure too.
    EXPECT_FALSE(defaults->flush());
    EXPECT_FALSE(SGUserDefault::flushUnsavedValues()) << "the value is still unsaved";
    EXPECT_NE(quiet.finish().find("cannot write"), std::string::npos);
}


TEST_F(SGUserDefaultTest, LegacyKeyStaysInTheFileWhileTheStoreCannotBeWritten) {
    dir.write("config/kxplayer", "not a folder");
    writeLegacy("<score>7</score><coins>9</coins>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    kxtest::StdoutCapture quiet;
    // The getter still returns the legacy value although it cannot be saved, and the element stays
    // in the XML so that a later run can find it.
    EXPECT_EQ(defaults->getIntegerForKey("score"), 7);
    EXPECT_NE(readLegacy().find("<score>7</score>"), std::string::npos) << "the only saved copy was dropped";
    // A set replaces the value, so the old copy goes even then.
    defaults->setIntegerForKey("coins", 1);
    EXPECT_EQ(readLegacy().find("coins"), std::string::npos);
    EXPECT_EQ(defaults->getIntegerForKey("coins"), 1);
    quiet.finish();
}
