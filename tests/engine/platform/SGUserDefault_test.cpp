/*
 * Tests a settings object that keeps typed values in a store on disk and takes over values from a
 * legacy XML file. The tests act through the shared object, then check the disk from outside,
 * either as raw XML text or through a second store loaded from the same path. Gets and sets both
 * consult the legacy file: a get moves a value found there into the store, and a set drops the old
 * element. The cases cover fallbacks, conversion between kinds, migration, and damaged input in
 * either file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "engine/platform/SGUserDefault.h"
#include "engine/platform/SGUserDefaultStore.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::SGUserDefault;
using sg::SGUserDefaultStore;

namespace {

// Points the XDG folders into a fresh temporary folder; every test runs in its own process, so the
// shared object, the fixed legacy path and the standard store all start from here.
class SGUserDefaultTest : public ::testing::Test {
protected:
    // Has to run before a test first touches the shared object or asks for a path. The last
    // argument 1 makes setenv replace values already set, so the user's real folders are not used.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
    }

    std::string legacyPath() const { return dir.path() + "/cache/kxplayer/UserDefault.xml"; }
    std::string storePath() const { return dir.path() + "/config/kxplayer/UserDefaults.store"; }

    // The children are pasted in as raw XML, so callers escape text themselves, as with &amp;. An
    // empty string gives a root element without children.
    void writeLegacy(const std::string& children) {
        dir.write("cache/kxplayer/UserDefault.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" + children + "</userDefaultRoot>\n");
    }

    // A missing file gives an empty string, so a failed find() shows that an element is gone but
    // not that the file still exists; legacyExists() answers that.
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
        // A separate object on the same path sees only what was written to disk, not values the
        // shared object still holds in memory.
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
    // A null key is accepted and gives the fallback.
    EXPECT_FALSE(defaults->getBoolForKey(nullptr, false));
}

TEST_F(SGUserDefaultTest, ValuesKeepTheirKindsAcrossFlushAndRestart) {
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    defaults->setBoolForKey("KXP_removeAds", true);
    defaults->setIntegerForKey("KXP_selectedCharacter", -42);
    // The explicit length 5 keeps the embedded zero byte; without it the string would end after
    // "a\nb", at 3 characters.
    defaults->setStringForKey("KXP_Scores", std::string("a\nb\0c", 5));
    EXPECT_EQ(defaults->getIntegerForKey("KXP_selectedCharacter"), -42);
    defaults->flush();

    SGUserDefaultStore store = reopenedStore();
    // Stops the test here if an entry is missing, since at() below would throw.
    ASSERT_EQ(store.entries().size(), 3u);
    EXPECT_EQ(store.entries().at("KXP_removeAds").kind, SGUserDefaultStore::Kind::Bool);
    EXPECT_EQ(store.entries().at("KXP_selectedCharacter").kind, SGUserDefaultStore::Kind::Integer);
    EXPECT_EQ(store.entries().at("KXP_selectedCharacter").integer, -42);
    EXPECT_EQ(store.entries().at("KXP_Scores").text, std::string("a\nb\0c", 5));

    // After the purge the old pointer is not used again; the new shared object has to get the
    // value back from disk.
    SGUserDefault::purgeSharedUserDefault();
    EXPECT_TRUE(SGUserDefault::sharedUserDefault()->getBoolForKey("KXP_removeAds"));
}

TEST_F(SGUserDefaultTest, ReadsAcrossKinds) {
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    // All rows reuse the key "k", so each set also replaces the kind left by the row before.
    // Number parsing skips blanks and a sign and stops at the first other character, so "  +12abc"
    // reads as 12, while "99999999999" is clamped to 2147483647. Words such as "yes" count as true
    // for a bool but read as 0 for an integer.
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
    for (const auto& c : cases) {
        c.store(defaults);
        // The fallbacks differ from every expected result, so a get that wrongly treats the key as
        // missing fails the check. Empty text thus reads as false, 0 and "", not as the fallbacks.
        EXPECT_EQ(defaults->getBoolForKey("k", !c.asBool), c.asBool) << c.name;
        EXPECT_EQ(defaults->getIntegerForKey("k", 99), c.asInt) << c.name;
        EXPECT_EQ(defaults->getStringForKey("k", "default"), c.asString) << c.name;
    }
}

TEST_F(SGUserDefaultTest, LegacyIntegerMigratesOnceOnFirstGet) {
    writeLegacy("<score>7</score><other>x</other>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("score"), 7);
    EXPECT_EQ(readLegacy().find("score"), std::string::npos);
    EXPECT_NE(readLegacy().find("<other>x</other>"), std::string::npos);
    // The migration flushed the store.
    SGUserDefaultStore store = reopenedStore();
    ASSERT_TRUE(store.contains("score"));
    EXPECT_EQ(store.entries().at("score").kind, SGUserDefaultStore::Kind::Integer);
    EXPECT_EQ(store.entries().at("score").integer, 7);
    // The element is gone from the XML by now, so this second get is answered by the store.
    EXPECT_EQ(defaults->getIntegerForKey("score"), 7);
}

TEST_F(SGUserDefaultTest, LegacyTextsConvertLikeTheOriginal) {
    writeLegacy("<upper>TRUE</upper><lower>true</lower><num>  -12abc</num><word>abc</word>"
                "<name>Zo\xC3\xAB &amp; co</name><keep>1</keep>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    // Legacy bools are stricter than stored text: "TRUE" gives false here, and not the fallback
    // true, whereas "True" set as a string reads as true.
    EXPECT_FALSE(defaults->getBoolForKey("upper", true));
    EXPECT_TRUE(defaults->getBoolForKey("lower"));
    EXPECT_EQ(defaults->getIntegerForKey("num"), -12);
    // Text without digits converts to 0; the fallback 5 is only for a key that is not found.
    EXPECT_EQ(defaults->getIntegerForKey("word", 5), 0);
    EXPECT_EQ(defaults->getStringForKey("name"), "Zo\xC3\xAB & co");
    SGUserDefaultStore store = reopenedStore();
    // The getter that migrates a value decides its stored kind, so "upper" becomes a Bool holding
    // false and its original text is not kept.
    EXPECT_EQ(store.entries().at("upper").kind, SGUserDefaultStore::Kind::Bool);
    EXPECT_FALSE(store.entries().at("upper").boolean);
    EXPECT_EQ(store.entries().at("name").kind, SGUserDefaultStore::Kind::String);
    EXPECT_NE(readLegacy().find("keep"), std::string::npos);
}

TEST_F(SGUserDefaultTest, SettingAKeyStillInTheLegacyFileDropsIt) {
    writeLegacy("<coins>100</coins><keep>1</keep>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    defaults->setIntegerForKey("coins", 5);
    EXPECT_EQ(readLegacy().find("coins"), std::string::npos);
    // Were the element still in the file, this get could migrate the old 100 over the new 5.
    EXPECT_EQ(defaults->getIntegerForKey("coins"), 5);
}

TEST_F(SGUserDefaultTest, EmptyLegacyElementStaysAndTheStoreAnswers) {
    writeLegacy("<empty></empty><keep>1</keep>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    defaults->setStringForKey("other", "x");
    // An empty element counts as no value: it is neither migrated nor removed, and the store,
    // which lacks the key, gives the fallback.
    EXPECT_EQ(defaults->getStringForKey("empty", "d"), "d");
    EXPECT_NE(readLegacy().find("empty"), std::string::npos);
}

TEST_F(SGUserDefaultTest, LegacyFileWithoutChildrenIsDeletedOnNextAccess) {
    writeLegacy("<last>3</last>");
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("last"), 3);
    // Migrating the last child leaves a file with an empty root; the next access, even for an
    // unrelated key, deletes it.
    EXPECT_TRUE(legacyExists());
    EXPECT_EQ(defaults->getIntegerForKey("unrelated"), 0);
    EXPECT_FALSE(legacyExists());

    writeLegacy("");
    // A set cleans up an empty legacy file just as a get does.
    defaults->setBoolForKey("any", true);
    EXPECT_FALSE(legacyExists());
}

TEST_F(SGUserDefaultTest, BrokenLegacyFileIsLoggedAndIgnored) {
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    defaults->setIntegerForKey("k", 4);

    // The missing end tag makes the XML unparsable. The get logs this, leaves the file in place
    // and returns 4 from the store, not the 9 inside.
    dir.write("cache/kxplayer/UserDefault.xml", "<unclosed><k>9</k>");
    kxtest::StdoutCapture noRoot;
    EXPECT_EQ(defaults->getIntegerForKey("k"), 4);
    EXPECT_NE(noRoot.finish().find("read root node error"), std::string::npos);
    EXPECT_TRUE(legacyExists());

    std::remove(legacyPath().c_str());
    // A folder at the file's path exists but cannot be read as a file, which reaches the other
    // error message. The file has to be removed first, or mkdir fails.
    ASSERT_EQ(mkdir(legacyPath().c_str(), 0700), 0);
    kxtest::StdoutCapture unreadable;
    EXPECT_EQ(defaults->getIntegerForKey("k"), 4);
    EXPECT_NE(unreadable.finish().find("can not read xml file"), std::string::npos);
}

TEST_F(SGUserDefaultTest, DamagedStoreIsReportedAndReadAsEmpty) {
    dir.write("config/kxplayer/UserDefaults.store", "KXUserDefaults 1\ni 3 2\nabc1");
    // Capturing starts before the shared object is first requested, so the message is caught
    // whether it is printed there or during the get.
    kxtest::StdoutCapture capture;
    SGUserDefault* defaults = SGUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("abc", 8), 8);
    EXPECT_NE(capture.finish().find("is damaged"), std::string::npos);
    // The next flush replaces it with a whole store.
    defaults->setIntegerForKey("abc", 2);
    // The set alone is not relied on to reach the disk; the reopened store reads the file this
    // flush writes.
    defaults->flush();
    EXPECT_EQ(reopenedStore().entries().at("abc").integer, 2);
}
