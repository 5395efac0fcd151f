#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/platform/SGUserDefaultStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::SGUserDefaultStore;

namespace {

SGUserDefaultStore::Entries sampleEntries() {
    SGUserDefaultStore store("unused");
    store.setBool("flag", true);
    store.setInteger("min", INT64_MIN);
    store.setInteger("max", INT64_MAX);
    store.setString("", "empty key");
    store.setString("odd key\nend 0 00000000\n", std::string("nul\0and\nnewline", 15));
    store.setString("long", std::string(100000, 'x'));
    return store.entries();
}

} // namespace

TEST(SGUserDefaultStore, SerializedEntriesParseBackExactly) {
    const SGUserDefaultStore::Entries entries = sampleEntries();
    SGUserDefaultStore::Entries parsed;
    std::string reason;
    ASSERT_TRUE(SGUserDefaultStore::parse(SGUserDefaultStore::serialize(entries), parsed, &reason)) << reason;
    EXPECT_TRUE(kxtest::sameEntries(parsed, entries));
    ASSERT_TRUE(SGUserDefaultStore::parse(SGUserDefaultStore::serialize({}), parsed, &reason)) << reason;
    EXPECT_TRUE(parsed.empty());
}

TEST(SGUserDefaultStore, EveryTruncationAndAnyFlippedByteIsDetected) {
    SGUserDefaultStore store("unused");
    store.setBool("b", false);
    store.setInteger("i", 12345);
    store.setString("s", "text");
    const std::string bytes = SGUserDefaultStore::serialize(store.entries());
    SGUserDefaultStore::Entries parsed;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(SGUserDefaultStore::parse(bytes.substr(0, length), parsed, nullptr)) << length;
        EXPECT_TRUE(parsed.empty());
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
        EXPECT_FALSE(SGUserDefaultStore::parse(damaged, parsed, nullptr)) << at;
    }
    EXPECT_FALSE(SGUserDefaultStore::parse(bytes + "x", parsed, nullptr));
}

TEST(SGUserDefaultStore, LoadTreatsMissingAsEmptyAndDamagedAsEmptyWithAReport) {
    kxtest::TempDir dir;
    SGUserDefaultStore missing(dir.file("none/UserDefaults.store"));
    EXPECT_TRUE(missing.load());
    EXPECT_TRUE(missing.entries().empty());

    SGUserDefaultStore damaged(dir.write("bad.store", "KXUserDefaults 1\nb 1 1\nk1\nend 1 00000000\n"));
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(damaged.load());
    EXPECT_NE(capture.finish().find("bad.store is damaged (checksum does not match)"), std::string::npos);
    EXPECT_TRUE(damaged.entries().empty());
}

TEST(SGUserDefaultStore, FlushReplacesTheFileAndIgnoresAStaleTemporary) {
    kxtest::TempDir dir;
    const std::string path = dir.file("deep/folder/UserDefaults.store");
    SGUserDefaultStore store(path);
    store.setInteger("n", 1);
    ASSERT_TRUE(store.flush());
    // A temporary left by an earlier crash is neither read nor in the way.
    dir.write("deep/folder/UserDefaults.store.tmp", "half-written");
    store.setInteger("n", 2);
    ASSERT_TRUE(store.flush());
    SGUserDefaultStore reread(path);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries().at("n").integer, 2);
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);

    SGUserDefaultStore unwritable(dir.write("file", "") + "/UserDefaults.store");
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(unwritable.flush());
    // The line names the system's reason: here a file stands where the folder should be.
    EXPECT_NE(capture.finish().find("cannot write " + dir.file("file") + "/UserDefaults.store: not a directory\n"),
              std::string::npos);
}

TEST(SGUserDefaultStore, KillingAWriterLeavesAWholeStore) {
    kxtest::TempDir dir;
    const std::string path = dir.file("UserDefaults.store");
    SGUserDefaultStore first(path);
    first.setString("generation", "0");
    ASSERT_TRUE(first.flush());

    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rewrites a store of a few megabytes over and over until it is killed.
            SGUserDefaultStore writer(path);
            for (int generation = 1;; ++generation) {
                writer.setString("generation", std::to_string(generation));
                writer.setString("payload", std::string(4u << 20, static_cast<char>('a' + generation % 26)));
                writer.flush();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        SGUserDefaultStore reader(path);
        kxtest::StdoutCapture quiet;
        const bool loaded = reader.load();
        const std::string output = quiet.finish();
        ASSERT_TRUE(loaded) << "round " << round << ": " << output;
        ASSERT_TRUE(reader.contains("generation")) << round;
        const auto payload = reader.entries().find("payload");
        if (payload != reader.entries().end()) {
            const int generation = std::stoi(reader.entries().at("generation").text);
            EXPECT_EQ(payload->second.text, std::string(4u << 20, static_cast<char>('a' + generation % 26)));
        }
    }
}
