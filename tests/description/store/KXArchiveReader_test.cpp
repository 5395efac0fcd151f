/*
 * Builds small zip archives in memory, writes them to a temporary folder and reads them back
 * through KXArchiveReader. The fixture's helpers turn the possible outcomes of a read into
 * strings: the bytes, a marker for a name that is not found, or the text of the exception. For
 * damaged archives the tests patch header or data bytes before writing the file. A reader has one
 * cursor, which reads by name and both kinds of walk share, so the order of calls within a test
 * matters.
 */
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "description/store/KXArchiveReader.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "tests/support/CurrentFolder.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/ZipWriter.h"

using kxfix::ZipWriter;

namespace {

const std::string kPassword = "s3cr3t-pw";

// Repeatable filler made of the 26 letters from seed on. The step of 7 alone would repeat after 26
// bytes; adding i / 13 stretches that to 169, so a block that is lost or read twice is likelier to
// show. With 'a', byte 0 is 'a', byte 1 is 'h' and byte 13 is 'o' (91 + 1 = 92, which leaves 14).
std::string sample(std::size_t size, char seed = 'a') {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + (i * 7 + i / 13) % 26);
    }
    return bytes;
}

bool ends(const std::string& text, const std::string& tail) {
    // The length is compared first because the sizes are unsigned: with a tail longer than the
    // text the subtraction would wrap round to a huge offset.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ArchiveTest : public testing::Test {
protected:
    std::string write(const ZipWriter& writer) { return m_dir.write("data.pkg", writer.toMemory()); }
    std::string write(const std::string& bytes) { return m_dir.write("data.pkg", bytes); }

    // Reads an entry; the result holds the bytes, or "<missing>" when readFile returns false.
    static std::string read(KXArchiveReader& reader, const std::string& name, const std::string& password = kPassword) {
        // Deliberately wrong starting values. They prove that readFile itself resets both outputs
        // when it returns false, instead of leaving them untouched.
        unsigned char* data = reinterpret_cast<unsigned char*>(1);
        std::size_t size = 7;
        if (!reader.readFile(name, &data, &size, password)) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
            return "<missing>";
        }
        // The buffer belongs to the caller and is released with delete[], hence the array form of
        // unique_ptr.
        std::unique_ptr<unsigned char[]> owned(data);
        // An empty entry is a success without a buffer. Only the return value tells it apart from
        // a missing name, since both leave null and 0.
        if (size == 0) {
            EXPECT_EQ(data, nullptr);
        }
        return std::string(reinterpret_cast<char*>(data), size);
    }

    // The message of the exception that reading the entry throws, or "<none>".
    static std::string readError(KXArchiveReader& reader, const std::string& name,
                                 const std::string& password = kPassword) {
        // Both outputs must still be null and 0 when an exception leaves readFile, so a caller has
        // nothing to free in that case.
        unsigned char* data = nullptr;
        std::size_t size = 0;
        try {
            reader.readFile(name, &data, &size, password);
        } catch (const std::exception& error) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
            return error.what();
        }
        delete[] data;
        return "<none>";
    }

    // Offset of the central directory record of the archive's first entry.
    static std::size_t centralRecord(const std::string& bytes) {
        // In a zip file the directory records come after the entries' data, and each begins with
        // this signature, so the first match belongs to the first entry.
        const std::size_t at = bytes.find(std::string("PK\x01\x02", 4));
        EXPECT_NE(at, std::string::npos);
        return at;
    }

    // gtest builds a new fixture object for each test, so no test meets the files of another.
    kxtest::TempDir m_dir;
};

} // namespace

TEST_F(ArchiveTest, OpeningSomethingThatIsNoArchiveThrowsSystemError) {
    // file() only gives a path and creates nothing: mkfifo fails if the name exists already, and
    // missing.pkg below has to be absent.
    const std::string fifo = m_dir.file("pipe.pkg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A missing file and a folder are reported with the system's own codes. Whatever exists but
    // cannot be an archive, the empty file included, gets EINVAL.
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {m_dir.file("missing.pkg"), ENOENT},
        {m_dir.write("empty.pkg", ""), EINVAL},
        {m_dir.write("text.pkg", "this is not a zip archive at all"), EINVAL},
        {m_dir.path(), EISDIR},
        // A FIFO without a writer, and a device: refused at once, never waited on (the alarm ends a hang).
        {fifo, EINVAL},
        {"/dev/zero", EINVAL},
    };
    alarm(30);
    for (const auto& c : cases) {
        try {
            KXArchiveReader reader(c.path);
            ADD_FAILURE() << c.path << " opened";
        } catch (const std::system_error& error) {
            // rfind with position 0 can match only at the very start, which makes it a test for a
            // prefix. The rest of what() is the system's text and is left open.
            EXPECT_EQ(std::string(error.what()).rfind("Unable to open the archive", 0), 0u) << error.what();
            EXPECT_EQ(error.code().value(), c.code) << c.path;
        }
    }
    // Cancels the pending alarm, which would otherwise end the process in the middle of a later
    // test.
    alarm(0);
}

// A relative path (the lookup gives back a name it did not find) is opened among the game's
// resources: an archive of that name in the folder the player was started in is not the game's.
TEST_F(ArchiveTest, ARelativePathIsOpenedAmongTheResourcesOnly) {
    kxtest::TempDir game;
    kxtest::TempDir start;
    const std::string archive = ZipWriter().addEncrypted("entry", "bytes", kPassword).toMemory();
    // Each name exists in one folder only, with the same valid archive behind it. The outcome then
    // depends on where the reader looks and not on what it finds there.
    game.write("data/found.pkg", archive);
    start.write("data/stray.pkg", archive);
    sg::SGFileUtilsPosix::setResourceRoot(game.path());
    {
        // The inner block limits how long the process stands in the start folder.
        const kxtest::CurrentFolder here(start.path());
        KXArchiveReader found("data/found.pkg");
        EXPECT_EQ(read(found, "entry"), "bytes");
        try {
            KXArchiveReader stray("data/stray.pkg");
            ADD_FAILURE() << "opened from the current folder";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), ENOENT) << error.what();
        }
    }
    // The root is set through a static call and outlives this test, so the path of its temporary
    // folder must not stay behind for later ones.
    sg::SGFileUtilsPosix::setResourceRoot("");
}

TEST_F(ArchiveTest, ReadsWholeEntriesOfEverySize) {
    ZipWriter writer;
    // 16383, 16384 and 16385 lie just below, on and just above a 16 KiB boundary, where reading in
    // blocks tends to go wrong by one. 200000 needs many such blocks and does not end on a
    // boundary.
    const std::size_t sizes[] = {1, 100, 16383, 16384, 16385, 200000};
    for (std::size_t size : sizes) {
        writer.addEncrypted("e" + std::to_string(size), sample(size), kPassword);
        // The last argument stores the data without compression. The other seed gives capitals, so
        // mixing up the two entries of one size would be noticed.
        writer.addEncrypted("s" + std::to_string(size), sample(size, 'A'), kPassword, true);
    }
    writer.addEncrypted("empty", "", kPassword);
    writer.addPlain("plain.txt", "plain text");
    KXArchiveReader reader(write(writer));
    for (std::size_t size : sizes) {
        // Compared with == inside EXPECT_TRUE so that a failure does not print up to 200000 bytes.
        EXPECT_TRUE(read(reader, "e" + std::to_string(size)) == sample(size)) << size;
        EXPECT_TRUE(read(reader, "s" + std::to_string(size)) == sample(size, 'A')) << size;
    }
    EXPECT_EQ(read(reader, "empty"), "");
    // An entry without encryption reads the same with a password it does not need and with an
    // empty one.
    EXPECT_EQ(read(reader, "plain.txt"), "plain text");
    EXPECT_EQ(read(reader, "plain.txt", ""), "plain text");
}

TEST_F(ArchiveTest, MissingNamesAreNotFoundAndKeepTheCursor) {
    ZipWriter writer;
    writer.addEncrypted("Keys.pack", "keys", kPassword).addEncrypted("KXModelFont.0.attributes.pack", "font", kPassword);
    KXArchiveReader reader(write(writer));
    EXPECT_EQ(read(reader, "KXModelFont.0.attributes.pack"), "font");
    // Lookup is exact: other case, a mere prefix and the empty name all miss. The last name is
    // built with its length of 11, so the zero byte is part of it; cutting it off there would
    // wrongly find "Keys.pack".
    for (const std::string& name : {std::string("keys.pack"), std::string("Keys"), std::string(),
                                    std::string("Keys.pack\0x", 11)}) {
        EXPECT_EQ(read(reader, name), "<missing>") << name;
        // A failed lookup leaves the cursor on the entry read last.
        EXPECT_EQ(reader.currentFileName(), "KXModelFont.0.attributes.pack");
    }
}

TEST_F(ArchiveTest, NamesOf256BytesOrMoreAreNeverFound) {
    // Both entries really are in the archive, so the second result comes from the length of the
    // name alone. 255 bytes is the longest name that can be found.
    const std::string name255(255, 'n');
    const std::string name256(256, 'm');
    ZipWriter writer;
    writer.addEncrypted(name255, "short enough", kPassword).addEncrypted(name256, "too long", kPassword);
    KXArchiveReader reader(write(writer));
    EXPECT_EQ(read(reader, name255), "short enough");
    EXPECT_EQ(read(reader, name256), "<missing>");
}

TEST_F(ArchiveTest, ReadingAnEntryTwiceReadsItInFullBothTimes) {
    ZipWriter writer;
    writer.addEncrypted("a", sample(40000), kPassword);
    KXArchiveReader reader(write(writer));
    EXPECT_TRUE(read(reader, "a") == sample(40000));
    // The first read has used the entry up to its end. readFile has to start again at byte 0,
    // unlike openFile on an entry that is already open.
    EXPECT_TRUE(read(reader, "a") == sample(40000));
}

TEST_F(ArchiveTest, OpeningTheOpenEntryAgainKeepsItsPosition) {
    ZipWriter writer;
    writer.addEncrypted("a", "0123456789", kPassword);
    KXArchiveReader reader(write(writer));
    char chunk[4] = {};
    EXPECT_EQ(reader.read(chunk, 4), 0u);  // nothing open yet
    ASSERT_TRUE(reader.openFile("a", kPassword));
    // A null buffer or a length of 0 gives 0 and consumes nothing: the next read still starts at
    // '0'.
    EXPECT_EQ(reader.read(nullptr, 4), 0u);
    EXPECT_EQ(reader.read(chunk, 0), 0u);
    ASSERT_EQ(reader.read(chunk, 4), 4u);
    // The first four bytes are already read. Opening the same name again must go on with "4567"; a
    // real reopening would give "0123" once more.
    ASSERT_TRUE(reader.openFile("a", kPassword));
    ASSERT_EQ(reader.read(chunk, 4), 4u);
    EXPECT_EQ(std::string(chunk, 4), "4567");
}

TEST_F(ArchiveTest, WalkSkipsDirectoriesAndEndsWithAnEmptyName) {
    ZipWriter writer;
    // Folders stand before, between and after the files, so skipping is tried in the first step,
    // in a later one and at the end of the archive.
    writer.addDirectory("models").addDirectory("models/sub/")
        .addEncrypted("Keys.pack", "k", kPassword)
        .addDirectory("more")
        .addEncrypted("KXModelSprite.0.attributes.pack", "s", kPassword)
        .addDirectory("last/");
    KXArchiveReader reader(write(writer));
    EXPECT_EQ(reader.firstFile(kPassword), "Keys.pack");
    char byte = 0;
    EXPECT_EQ(reader.read(&byte, 1), 1u);  // the entry the walk meets is open
    EXPECT_EQ(byte, 'k');
    EXPECT_EQ(reader.nextFile(kPassword), "KXModelSprite.0.attributes.pack");
    EXPECT_EQ(reader.nextFile(kPassword), "");
    // Asking again after the end stays at the end and does not start over.
    EXPECT_EQ(reader.nextFile(kPassword), "");
    // The walk steps over the trailing folder before it gives up, so the cursor rests on the last
    // record although its name was never returned.
    EXPECT_EQ(reader.currentFileName(), "last/");
    // A read by name moves the cursor; the walk goes on after it.
    EXPECT_EQ(read(reader, "Keys.pack"), "k");
    EXPECT_EQ(reader.nextFile(kPassword), "KXModelSprite.0.attributes.pack");
}

TEST_F(ArchiveTest, ArchiveWithoutFilesWalksToNothing) {
    // End-of-central-directory record alone: a valid archive with no entries.
    const std::string eocd = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    // Signature and zeros make 22 bytes, the smallest possible zip file: its entry counts and
    // comment length are all 0.
    KXArchiveReader empty(write(eocd));
    EXPECT_EQ(empty.firstFile(kPassword), "");
    EXPECT_EQ(empty.currentFileName(), "");

    ZipWriter writer;
    writer.addDirectory("a").addDirectory("b");
    KXArchiveReader onlyDirectories(write(writer));
    EXPECT_EQ(onlyDirectories.firstFile(kPassword), "");
}

TEST_F(ArchiveTest, WrongOrMissingPasswordThrowsErrorP17) {
    ZipWriter writer;
    writer.addEncrypted("Keys.pack", "keys", kPassword);
    KXArchiveReader reader(write(writer));
    // A wrong password and none at all give the same text, just as their two zip codes do in the
    // mapping test below.
    EXPECT_EQ(readError(reader, "Keys.pack", "wrong"), "Unable to open a file: Error P17");
    EXPECT_EQ(readError(reader, "Keys.pack", ""), "Unable to open a file: Error P17");
    try {
        // firstFile opens the entry it meets, so the walk needs the right password too.
        reader.firstFile("wrong");
        ADD_FAILURE() << "walk opened with a wrong password";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to open a file: Error P17");
    }
    // A refused password does no lasting harm: the same reader still reads the entry.
    EXPECT_EQ(read(reader, "Keys.pack"), "keys");
}

TEST_F(ArchiveTest, OnlyPasswordBytesBeforeAZeroCount) {
    ZipWriter writer;
    writer.addEncrypted("a", "data", "pw");
    KXArchiveReader reader(write(writer));
    // The length of 10 passes the zero byte and the letters after it to the reader. The entry was
    // encrypted with the two bytes before the zero, and those alone must open it.
    EXPECT_EQ(read(reader, "a", std::string("pw\0ignored", 10)), "data");
}

TEST_F(ArchiveTest, DamagedEntriesThrowAndNeverSucceed) {
    const std::string payload = sample(5000);
    const struct {
        const char* name;
        bool encrypted;
        bool stored;
        // Null where the exact reason depends on how the damaged bytes happen to decode; such a
        // row checks only the start of the message.
        const char* error;
    } cases[] = {
        // Decrypted garbage usually breaks inflate before the authentication code is checked.
        {"deflated encrypted, damaged", true, false, nullptr},
        {"stored encrypted, failed authentication", true, true, "Unable to read the file: Unknown error"},
        {"stored plain, failed checksum", false, true, "Unable to read the file: Unknown error"},
    };
    for (const auto& c : cases) {
        ZipWriter writer;
        if (c.encrypted) {
            writer.addEncrypted("a", payload, kPassword, c.stored);
        } else {
            writer.addPlain("a", payload, c.stored);
        }
        std::string bytes = writer.toMemory();
        // The middle of the first entry's stored data (after its local header, name and extra field).
        const auto u16 = [&bytes](std::size_t at) {
            // Zip fields are little-endian: bytes 34 12 in hex make 0x1234. The casts keep bytes
            // of 0x80 and above from turning negative and filling the upper bits.
            return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                            static_cast<unsigned char>(bytes[at + 1]) << 8);
        };
        // The compressed size takes four bytes at offset 20 of the directory record, joined here
        // from a low and a high half.
        const std::size_t compressed = u16(centralRecord(bytes) + 20) | u16(centralRecord(bytes) + 22) << 16;
        // The first local header starts at byte 0 and is 30 bytes long, with the name's length at
        // 26 and the extra field's at 28. For a stored plain "a" without an extra field this is 30
        // + 1 + 0 + 2500 = 2531. XOR with a value other than zero is certain to change the byte.
        bytes[30 + u16(26) + u16(28) + compressed / 2] ^= 0x21;
        KXArchiveReader reader(write(bytes));
        const std::string error = readError(reader, "a");
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.name;
        } else {
            EXPECT_EQ(error.rfind("Unable to read the file:", 0), 0u) << c.name << ": " << error;
        }
    }
}

TEST_F(ArchiveTest, DirectorySizeDisagreeingWithTheDataThrowsBadArchive) {
    // One byte too many, one too few and far too many. The entry is stored, so its data really is
    // 1000 bytes long while the directory claims 1001, 999 or 101000.
    for (int delta : {+1, -1, +100000}) {
        ZipWriter writer;
        writer.addPlain("a", sample(1000), true);
        std::string bytes = writer.toMemory();
        const std::size_t record = centralRecord(bytes);
        // Uncompressed size, little-endian, at offset 24 of the central directory record.
        const std::uint32_t size = 1000 + delta;
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first: 1001 is 0x3E9 and is written as E9 03 00 00.
            bytes[record + 24 + i] = static_cast<char>(size >> (8 * i));
        }
        KXArchiveReader reader(write(bytes));
        const std::string error = readError(reader, "a");
        // Only the end of the text is compared, which leaves open whether the mismatch is noticed
        // on opening or on reading.
        EXPECT_TRUE(ends(error, " Bad archive")) << delta << ": " << error;
    }
}

TEST_F(ArchiveTest, EntriesAboveTheMaximumSizeAreRefused) {
    ZipWriter writer;
    writer.addEncrypted("ten", sample(10), kPassword).addEncrypted("eleven", sample(11), kPassword);
    KXArchiveReader reader(write(writer));
    EXPECT_EQ(reader.maxEntrySize(), KXArchiveReader::kDefaultMaxEntrySize);
    // The limit may be set after the archive is opened, and it is inclusive: 10 bytes pass, 11 are
    // refused.
    reader.setMaxEntrySize(10);
    EXPECT_EQ(read(reader, "ten"), sample(10));
    EXPECT_EQ(readError(reader, "eleven"), "Unable to read the file: Entry too large");
}

TEST(ArchiveErrors, ZipCodesMapOntoTheReaderTexts) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {ZIP_ER_WRONGPASSWD, "op: Error P17"},
        {ZIP_ER_NOPASSWD, "op: Error P17"},
        {ZIP_ER_NOZIP, "op: Bad archive"},
        {ZIP_ER_INCONS, "op: Bad archive"},
        {ZIP_ER_ZLIB, "op: Bad archive"},
        {ZIP_ER_COMPRESSED_DATA, "op: Bad archive"},
        {ZIP_ER_EOF, "op: Bad archive"},
        {ZIP_ER_INVAL, "op: Invalid parameter"},
        {ZIP_ER_CRC, "op: Unknown error"},
        {ZIP_ER_INTERNAL, "op: Unknown error"},
    };
    for (const auto& c : cases) {
        try {
            // std::system_error derives from std::runtime_error, so its handler has to come first.
            // In the other order a code wrongly reported as a system error would be taken for a
            // plain one.
            KXArchiveReader::throwError(c.code, 0, "op:");
        } catch (const std::system_error&) {
            ADD_FAILURE() << c.code;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.code;
        }
    }
    try {
        // A zip code that comes with an errno turns into a system_error carrying that errno. Its
        // message ends in the system's text, so only the prefix is compared.
        KXArchiveReader::throwError(ZIP_ER_READ, EIO, "op:");
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EIO);
        EXPECT_EQ(std::string(error.what()).rfind("op:", 0), 0u);
    }
}

TEST_F(ArchiveTest, UnsupportedCompressionMethodIsRefusedOnOpen) {
    ZipWriter writer;
    writer.addPlain("a", sample(100), true);
    std::string bytes = writer.toMemory();
    // Compression method 1 (shrink) in the central directory record, offset 10.
    bytes[centralRecord(bytes) + 10] = 1;
    KXArchiveReader reader(write(bytes));
    // The text is the one for opening, so the method is refused before any data is read. Only the
    // directory record was changed; the local header still says stored.
    EXPECT_EQ(readError(reader, "a"), "Unable to open a file: Unknown error");
}

TEST_F(ArchiveTest, NameWalkMovesTheCursorAndOpensNothing) {
    ZipWriter writer;
    writer.addDirectory("models/")
        .addEncrypted("Keys.pack", "k", kPassword)
        .addDirectory("more/")
        .addEncrypted("KXModelSprite.0.attributes.pack", "s", kPassword);
    KXArchiveReader reader(write(writer));
    // The list holds files only, in archive order, without the folders between them.
    EXPECT_EQ(reader.fileNames(), std::vector<std::string>({"Keys.pack", "KXModelSprite.0.attributes.pack"}));
    // Opened on purpose, so that the next step has an entry to close.
    ASSERT_TRUE(reader.openFile("Keys.pack", kPassword));
    // No password is asked for: stepping derives no key and leaves no entry open.
    EXPECT_EQ(reader.firstFileName(), "Keys.pack");
    char byte = 0;
    EXPECT_EQ(reader.read(&byte, 1), 0u) << "the entry open before the step is closed";
    EXPECT_EQ(reader.nextFileName(), "KXModelSprite.0.attributes.pack");
    EXPECT_EQ(reader.read(&byte, 1), 0u);
    EXPECT_EQ(reader.currentFileName(), "KXModelSprite.0.attributes.pack");
    EXPECT_EQ(reader.nextFileName(), "");
    // The entry is opened when it is read, with its password.
    EXPECT_EQ(read(reader, "KXModelSprite.0.attributes.pack"), "s");
    // Starts over from the first file, even after the walk had reached its end and another entry
    // was read.
    EXPECT_EQ(reader.firstFileName(), "Keys.pack");
    // Both walks move the same cursor: the name walk stands on "Keys.pack", and the opening walk
    // continues with the file after it.
    EXPECT_EQ(reader.nextFile(kPassword), "KXModelSprite.0.attributes.pack");
    EXPECT_EQ(reader.read(&byte, 1), 1u) << "the opening walk still opens";
}
