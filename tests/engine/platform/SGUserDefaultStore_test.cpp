#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

// A store of four entries in the file order: a score text, a bool, an integer and a last string.
SGUserDefaultStore::Entries progressEntries() {
    SGUserDefaultStore store("unused");
    store.setString("KXP_Scores", "World1:115 115 0 0 0 0 0 0 0");
    store.setBool("flag", true);
    store.setInteger("level", 12);
    store.setString("zeta", "last");
    return store.entries();
}

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string keys(const SGUserDefaultStore::Entries& entries) {
    std::string out;
    for (const auto& [key, value] : entries) {
        out += (out.empty() ? "" : " ") + key;
    }
    return out;
}

TEST(SGUserDefaultStore, SalvageKeepsEveryEntryADamagedFileStillHoldsWhole) {
    const std::string whole = SGUserDefaultStore::serialize(progressEntries());
    const std::size_t scores = whole.find("World1:115");
    const std::size_t flagValue = whole.find("flag1") + 4;
    const std::size_t levelKind = whole.find("i 5 2\nlevel");
    const std::size_t zeta = whole.find("s 4 4\nzeta");
    const std::size_t trailer = whole.find("end 4 ");
    auto flipped = [&whole](std::size_t at, char mask) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        return bytes;
    };
    std::string otherChecksum = whole;
    const bool zeros = whole.compare(whole.size() - 9, 8, "00000000") == 0;
    otherChecksum.replace(whole.size() - 9, 8, zeros ? "11111111" : "00000000");
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
        const char* kept;
    } cases[] = {
        {"a letter of the header", flipped(3, 0x20), "unknown header", "KXP_Scores flag level zeta"},
        {"the header's line end", flipped(16, 0x04), "unknown header", "KXP_Scores flag level zeta"},
        {"a digit in a score", flipped(scores + 9, 0x01), "checksum does not match", "KXP_Scores flag level zeta"},
        {"a bool's value", flipped(flagValue, 0x02), "bad bool", "KXP_Scores level zeta"},
        {"an entry's kind", flipped(levelKind, 0x04), "bad entry", "KXP_Scores flag zeta"},
        {"a key's length", flipped(levelKind + 2, 0x02), "cut short", "KXP_Scores flag zeta"},
        {"the entry count", flipped(trailer + 4, 0x01), "entry count does not match", "KXP_Scores flag level zeta"},
        {"the checksum", otherChecksum, "checksum does not match", "KXP_Scores flag level zeta"},
        {"cut to nothing", "", "unknown header", ""},
        {"cut inside the header", whole.substr(0, 9), "unknown header", ""},
        {"cut after the header", whole.substr(0, 17), "cut short", ""},
        {"cut inside the last entry", whole.substr(0, zeta + 9), "cut short", "KXP_Scores flag level"},
        {"cut before the trailer", whole.substr(0, trailer), "cut short", "KXP_Scores flag level zeta"},
        {"cut inside the trailer", whole.substr(0, whole.size() - 3), "bad trailer", "KXP_Scores flag level zeta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SGUserDefaultStore::Entries parsed;
        std::string reason;
        EXPECT_FALSE(SGUserDefaultStore::parse(c.bytes, parsed, &reason));
        EXPECT_EQ(reason, c.reason);
        SGUserDefaultStore::Entries salvaged;
        const std::size_t count = SGUserDefaultStore::salvage(c.bytes, salvaged);
        EXPECT_EQ(count, salvaged.size());
        EXPECT_EQ(keys(salvaged), c.kept);
        // What an entry still reads whole is its own: only the flipped digit changed.
        const SGUserDefaultStore::Entries original = progressEntries();
        for (const auto& [key, value] : salvaged) {
            if (key != "KXP_Scores" || c.bytes.compare(scores, 10, "World1:115") == 0) {
                EXPECT_TRUE(kxtest::sameEntries({{key, value}}, {{key, original.at(key)}})) << key;
            }
        }
    }
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(whole, salvaged);
    EXPECT_TRUE(kxtest::sameEntries(salvaged, progressEntries())) << "a whole file gives what parse gives";
}

TEST(SGUserDefaultStore, ADamagedFileIsKeptBesideTheStoreAndNeverWrittenOver) {
    kxtest::TempDir dir;
    SGUserDefaultStore missing(dir.file("none/UserDefaults.store"));
    EXPECT_TRUE(missing.load());
    EXPECT_TRUE(missing.entries().empty());
    EXPECT_FALSE(missing.hasUnsavedChanges());

    std::string damaged = SGUserDefaultStore::serialize(progressEntries());
    damaged[damaged.find("World1:115") + 9] = '6';
    const std::string path = dir.write("UserDefaults.store", damaged);
    SGUserDefaultStore store(path);
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(store.load());
    const std::string copy = store.damagedCopyPath();
    EXPECT_EQ(capture.finish(), "[SGUserDefaultStore] " + path +
                                    " is damaged (checksum does not match); its bytes are kept in " + copy +
                                    "; starting with the 4 whole entries it holds\n");
    EXPECT_EQ(copy.rfind(path + ".damaged-", 0), 0u) << copy;
    EXPECT_EQ(readWholeFile(copy), damaged);
    EXPECT_EQ(keys(store.entries()), "KXP_Scores flag level zeta");
    EXPECT_TRUE(store.hasUnsavedChanges()) << "the whole entries are still to be written in its place";

    store.setInteger("level", 13);
    ASSERT_TRUE(store.flush());
    SGUserDefaultStore reread(path);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(keys(reread.entries()), "KXP_Scores flag level zeta");
    EXPECT_EQ(reread.entries().at("level").integer, 13);
    EXPECT_EQ(readWholeFile(copy), damaged) << "the flush left the copy alone";

    // A later damage in the same second takes a name of its own.
    const std::string cut = damaged.substr(0, damaged.find("b 4 1"));
    dir.write("UserDefaults.store", cut);
    SGUserDefaultStore again(path);
    kxtest::StdoutCapture quiet;
    EXPECT_FALSE(again.load());
    EXPECT_NE(quiet.finish().find(" is damaged (cut short); its bytes are kept in " + again.damagedCopyPath() +
                                  "; starting with the one whole entry it holds\n"),
              std::string::npos);
    EXPECT_NE(again.damagedCopyPath(), copy);
    EXPECT_EQ(readWholeFile(again.damagedCopyPath()), cut);
    EXPECT_EQ(readWholeFile(copy), damaged);
}

TEST(SGUserDefaultStore, WhileItsBytesCannotBeKeptADamagedFileIsNotReplaced) {
    kxtest::TempDir dir;
    SGUserDefaultStore::Entries entries = progressEntries();
    entries["payload"].text = std::string(8192, 'p');
    std::string damaged = SGUserDefaultStore::serialize(entries);
    damaged[damaged.size() - 3] = 'x';
    const std::string path = dir.write("UserDefaults.store", damaged);
    // Files may not grow past 4 KiB for a while (room for the captured output): the copy cannot be written.
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SGUserDefaultStore store(path);
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(store.load());
    store.setInteger("level", 13);
    EXPECT_FALSE(store.flush());
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(capture.finish(),
              "[SGUserDefaultStore] " + path +
                  " is damaged (bad trailer); its bytes cannot be kept beside it (file too large), so it is not "
                  "replaced; starting with the 5 whole entries it holds\n"
                  "[SGUserDefaultStore] cannot write " + path +
                  ": its damaged bytes cannot be kept beside it (file too large)\n");
    EXPECT_EQ(readWholeFile(path), damaged);
    EXPECT_TRUE(store.damagedCopyPath().empty());

    // Once the copy can be made, the next flush makes it first.
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(readWholeFile(store.damagedCopyPath()), damaged);
    SGUserDefaultStore reread(path);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries().at("level").integer, 13);
    EXPECT_EQ(reread.entries().at("zeta").text, "last");
}

TEST(SGUserDefaultStore, AFileThatCannotBeReadIsLeftAsItIs) {
    kxtest::TempDir dir;
    const std::string path = dir.file("UserDefaults.store");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    SGUserDefaultStore store(path);
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(store.load());
    store.setInteger("n", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(capture.finish(),
              "[SGUserDefaultStore] cannot read " + path +
                  "; starting with an empty store and leaving the file as it is\n"
                  "[SGUserDefaultStore] cannot write " + path + ": it could not be read, so it is left as it is\n");
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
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
