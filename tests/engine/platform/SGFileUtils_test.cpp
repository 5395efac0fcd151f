/*
 * Exercises the shared SGFileUtils on files written into temporary folders: resolving names,
 * reading files and zip entries, renaming through a lookup dictionary, and checking names. The
 * fixture makes a new instance with its resource root in such a folder, so search lists, renames
 * and cached paths do not leak between its tests. A relative name passes through the rename table,
 * the search paths and the resolution folders before it is opened under the root. Buffers returned
 * by the readers belong to the caller and are freed with delete[].
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <typeinfo>
#include <vector>

#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "tests/support/CurrentFolder.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/ZipWriter.h"

using sg::SGFileUtils;
using sg::SGFileUtilsPosix;
using Strings = std::vector<std::string>;

namespace {

// A fresh shared instance whose resources live in a temporary folder.
class SGFileUtilsTest : public ::testing::Test {
protected:
    // The previous instance goes first, so the one fetched below starts with default search lists
    // and an empty cache, and it is fetched after the root has been set.
    void SetUp() override {
        SGFileUtils::releaseShared();
        SGFileUtilsPosix::setResourceRoot(dir.path());
        files = SGFileUtils::sharedFileUtils();
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the shared state stops referring to
        // the temporary folder while that folder still exists.
        SGFileUtils::releaseShared();
        SGFileUtilsPosix::setResourceRoot("");
    }

    std::string readAll(const char* name) {
        std::size_t size = 0;
        unsigned char* data = files->getFileData(name, "rb", &size);
        // A null buffer becomes "<null>", which keeps a failed read apart from an empty file,
        // whose text is "".
        if (!data) {
            return "<null>";
        }
        std::string text(reinterpret_cast<char*>(data), size);
        delete[] data;
        return text;
    }

    kxtest::TempDir dir;
    // Borrowed from the shared instance. The fixture never deletes it, and it stops being valid
    // once releaseShared has run.
    SGFileUtils* files = nullptr;
};

// The version is filled in by the helper below. The second entry maps a name to an empty string,
// to cover a replacement that must be ignored.
const char* kLookupPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>metadata</key><dict><key>version</key><integer>%d</integer></dict>
  <key>filenames</key><dict><key>old.png</key><string>new.png</string><key>blank.png</key><string></string></dict>
</dict></plist>)";

std::string lookupPlist(int version) {
    char text[512];
    // The filled template has to fit in the 512-byte buffer: snprintf would cut a longer one,
    // leaving unfinished XML that no longer tests the version check.
    std::snprintf(text, sizeof text, kLookupPlist, version);
    return text;
}

} // namespace

TEST(SGFileUtils, SharedInstanceIsMadeOnceUntilReleased) {
    SGFileUtils* first = SGFileUtils::sharedFileUtils();
    EXPECT_EQ(first, SGFileUtils::sharedFileUtils());
    EXPECT_NE(dynamic_cast<SGFileUtilsPosix*>(first), nullptr);
    // The default lists hold one empty string rather than nothing, so a lookup has one round to
    // make, with no prefix added.
    EXPECT_EQ(first->getSearchPaths(), Strings{""});
    EXPECT_EQ(first->getSearchResolutionsOrder(), Strings{""});
    SGFileUtils::releaseShared();
    // Tested for null alone, because the allocator may place the new instance at the old address
    // and a pointer comparison would prove nothing.
    EXPECT_NE(SGFileUtils::sharedFileUtils(), nullptr);
}

TEST(SGFileUtils, ClassTypeInfoHashesTheTypeName) {
    std::uint32_t expected = 0;
    for (const char* c = typeid(SGFileUtilsPosix).name(); *c; ++c) {
        // Multiplies first and then mixes in the upper-cased byte, wrapping at 32 bits. From zero,
        // "ab" gives 0x41, then 0x41006653 ^ 0x42 = 0x41006611. The cast to unsigned char matters
        // because toupper is undefined for negative values other than EOF.
        expected = (expected * 16777619u) ^ (static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(*c))) & 0xFF);
    }
    EXPECT_EQ(SGFileUtils::sharedFileUtils()->getClassTypeInfo(), expected);
    EXPECT_TRUE(SGFileUtils::sharedFileUtils()->isPopupNotify());
    SGFileUtils::sharedFileUtils()->setPopupNotify(false);
    EXPECT_FALSE(SGFileUtils::sharedFileUtils()->isPopupNotify());
}

TEST_F(SGFileUtilsTest, GetFileDataReadsWholeRegularFiles) {
    // The zero and the byte above 127 show that the content is neither cut at a terminator nor
    // converted.
    const std::string bytes("a\0b\xff", 4);
    EXPECT_EQ(readAll(dir.write("f.bin", bytes).c_str()), bytes);
    // Resolved as a resource, in text mode too.
    EXPECT_EQ(readAll("f.bin"), bytes);
    // Starts at a wrong value so that a zero afterwards proves the call wrote it. An empty file
    // gives a buffer and size 0, a failure gives null and size 0, so callers must look at the
    // pointer to tell them apart.
    std::size_t size = 99;
    unsigned char* data = files->getFileData(dir.write("empty.bin", "").c_str(), "rb", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

TEST_F(SGFileUtilsTest, GetFileDataFailsSilentlyOnMissingFilesAndDirectories) {
    dir.write("sub/x", "x");
    // Covers a missing file, a folder by its absolute path, a folder by its resource name, and the
    // empty name. A folder can be found by name, yet it must not be read as a file.
    for (const std::string& path : {dir.file("missing.bin"), dir.path(), std::string("sub"), std::string()}) {
        std::size_t size = 99;
        EXPECT_EQ(files->getFileData(path.c_str(), "rb", &size), nullptr) << path;
        EXPECT_EQ(size, 0u);
    }
}

TEST_F(SGFileUtilsTest, ResolvesResourcesByFolderAndCachesThem) {
    const std::string png = dir.write("images/a.png", "A");
    const std::string top = dir.write("a.png", "top");
    // The folder part of a name counts: "a.png" at the root and "images/a.png" are separate
    // resources. This lookup also fills the cache entry that is relied on below.
    EXPECT_EQ(files->fullPathForFilename("images/a.png"), png);
    EXPECT_EQ(files->fullPathForFilename("a.png"), top);
    EXPECT_EQ(files->fullPathForFilename("images/none.png"), "images/none.png");
    // Absolute names come back unchanged, even when missing.
    EXPECT_EQ(files->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");

    // Answered from the cache after the file has gone, until the cache is emptied.
    std::remove(png.c_str());
    // A cached path is returned without looking at the disk again, so code that deletes or moves
    // resources has to purge the cache to see the change.
    EXPECT_EQ(files->fullPathForFilename("images/a.png"), png);
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("images/a.png"), "images/a.png");
    // A name that was not found is not cached either.
    dir.write("images/none.png", "now");
    EXPECT_EQ(files->fullPathForFilename("images/none.png"), dir.file("images/none.png"));
}

// The player runs in the folder the user started it in, not in the game folder: a name the lookup
// gives back unchanged is opened among the resources, and a file of that name in the current folder
// is never read in its place, by any reader.
TEST_F(SGFileUtilsTest, ANameMissingFromTheResourcesIsNeverOpenedInTheCurrentFolder) {
    kxtest::TempDir start;
    const std::string plist = "<plist version=\"1.0\"><dict><key>k</key><string>v</string></dict></plist>";
    start.write("images/stray.png", "stray");
    start.write("stray.plist", plist);
    start.write("list.plist", "<plist version=\"1.0\"><array><string>v</string></array></plist>");
    kxfix::ZipWriter().addPlain("entry", "bytes").writeFile(start.file("stray.zip"));
    start.write("images/both.png", "start");
    // The same name exists in both folders with different content, so the text that is read tells
    // which folder was used.
    dir.write("images/both.png", "game");
    // Changes the process's current folder, so it is made after the files have been written and
    // stays in force until the test ends.
    const kxtest::CurrentFolder here(start.path());

    EXPECT_EQ(files->fullPathForFilename("images/stray.png"), "images/stray.png");
    // The lookup returns a missing name as it was given, which the system would resolve against
    // the current folder. pathToOpen puts the resource root in front of it, and leaves absolute
    // names alone.
    EXPECT_EQ(files->pathToOpen("images/stray.png"), dir.file("images/stray.png"));
    EXPECT_EQ(files->pathToOpen("/abs/stray.png"), "/abs/stray.png");
    EXPECT_FALSE(files->isFileExist("images/stray.png"));
    EXPECT_EQ(readAll("images/stray.png"), "<null>");
    EXPECT_EQ(files->openFile("images/stray.png", "rb"), nullptr);
    std::size_t size = 99;
    // The archive exists in the current folder and does hold this entry, so null here can come
    // only from looking among the resources. The size is cleared as well.
    EXPECT_EQ(files->getFileDataFromZip("stray.zip", "entry", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(files->createSGDictionaryWithContentsOfFile("stray.plist"), nullptr);
    sg::SGArray* array = files->createSGArrayWithContentsOfFile("list.plist");
    EXPECT_EQ(array->count(), 0u);
    array->release();
    // Not cached: the same name found later among the resources is read from there.
    EXPECT_EQ(readAll("images/both.png"), "game");
    dir.write("images/stray.png", "found");
    EXPECT_EQ(readAll("images/stray.png"), "found");
    std::FILE* opened = files->openFile("images/stray.png", "rb");
    ASSERT_NE(opened, nullptr);
    std::fclose(opened);
}

TEST_F(SGFileUtilsTest, IsFileExistAsksTheResourceRootForRelativePaths) {
    dir.write("images/a.png", "A");
    // The empty name is refused before it can stand for the root folder itself, which does exist.
    EXPECT_FALSE(files->isFileExist(""));
    EXPECT_TRUE(files->isFileExist("images/a.png"));
    EXPECT_TRUE(files->isFileExist(dir.file("images/a.png")));
    EXPECT_FALSE(files->isFileExist("images/b.png"));
    EXPECT_FALSE(files->isFileExist(dir.file("b.png")));
}

TEST_F(SGFileUtilsTest, SearchListsAreNormalised) {
    const struct {
        Strings given;
        Strings expected;
    } resolutions[] = {
        {{"hd"}, {"hd/", ""}},
        {{"", "hd"}, {"", "hd/"}},
        {{"sd/", "hd"}, {"sd/", "hd/", ""}},
        {{}, {""}},
    };
    // Setting a list adds a missing trailing slash to entries that are not empty, and appends an
    // empty entry if none was given. Order is kept: {"sd/", "hd"} becomes {"sd/", "hd/", ""},
    // while {"", "hd"} keeps its empty entry in front.
    for (const auto& c : resolutions) {
        files->setSearchResolutionsOrder(c.given);
        EXPECT_EQ(files->getSearchResolutionsOrder(), c.expected);
    }
    // Adding a single resolution stores it as given, with no slash, unlike the setter and unlike
    // addSearchPath below.
    files->addSearchResolutionsOrder("raw");
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Strings{"", "raw"}));

    files->setSearchPaths({"/abs", "rel", "both/"});
    EXPECT_EQ(files->getSearchPaths(), (Strings{"/abs/", "rel/", "both/", ""}));
    files->setSearchPaths({"", "x"});
    EXPECT_EQ(files->getSearchPaths(), (Strings{"", "x/"}));
    files->addSearchPath("more");
    // Removal compares with the stored form, so the slash that was added on setting has to be
    // included. An unknown path leaves the list as it was.
    files->removeSearchPath("x/");
    files->removeSearchPath("not-there");
    EXPECT_EQ(files->getSearchPaths(), (Strings{"", "more/"}));
}

TEST_F(SGFileUtilsTest, SearchPathsAndResolutionsAreTriedInOrder) {
    dir.write("pack/ui/hd/b.png", "hd");
    dir.write("pack/ui/b.png", "plain");
    dir.write("ui/b.png", "root");
    files->setSearchPaths({dir.file("pack")});
    // The candidate is search path, folder of the name, resolution, file name. With the default
    // resolution that is pack/ui/b.png; after "hd" is set, pack/ui/hd/b.png comes first.
    EXPECT_EQ(readAll("ui/b.png"), "plain");
    files->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(readAll("ui/b.png"), "hd");
    // Nothing exists under "nowhere", so the empty entry appended to the list leads back to the
    // root. The same name has now given three answers, which requires that changing either list
    // also discards its cached path.
    files->setSearchPaths({"nowhere"});
    EXPECT_EQ(readAll("ui/b.png"), "root");
}

TEST_F(SGFileUtilsTest, GetFileExtensionLooksOnlyAtTheFileName) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"Foo.PNG", ".png"},   {"noext", ""},          {"a/b.tar.GZ", ".gz"},
        {"dir.v2/file", ""},   {"dir.v2/file.Jpg", ".jpg"}, {"/x.y/z/.hidden", ".hidden"},
        {"trailing.", "."},    {"", ""},
    };
    // The extension runs from the last dot of the final path part and is lower-cased: "a/b.tar.GZ"
    // gives ".gz", but "dir.v2/file" gives nothing because its dot belongs to a folder. A leading
    // dot counts, so ".hidden" is all extension.
    for (const auto& c : cases) {
        EXPECT_EQ(files->getFileExtension(c.path), c.extension) << c.path;
    }
}

TEST_F(SGFileUtilsTest, LookupDictionaryRenamesOnlyForVersionOne) {
    dir.write("new.png", "renamed");
    dir.write("old.png", "original");
    dir.write("blank.png", "blank");
    dir.write("v2.plist", lookupPlist(2));
    dir.write("nometa.plist", R"(<plist version="1.0"><dict><key>filenames</key><dict><key>old.png</key><string>new.png</string></dict></dict></plist>)");
    // None of these three loads may rename anything: one has version 2, one has no metadata, and
    // one file is missing.
    files->loadFilenameLookupDictionaryFromFile("v2.plist");
    files->loadFilenameLookupDictionaryFromFile("nometa.plist");
    files->loadFilenameLookupDictionaryFromFile("missing.plist");
    // Both images exist with different text, so the content shows which name was used. This read
    // also resolves "old.png" before the renames are loaded, so the later load must not be hidden
    // by a cached path.
    EXPECT_EQ(readAll("old.png"), "original");

    dir.write("v1.plist", lookupPlist(1));
    files->loadFilenameLookupDictionaryFromFile("v1.plist");
    EXPECT_EQ(readAll("old.png"), "renamed");
    // An empty replacement keeps the name.
    EXPECT_EQ(readAll("blank.png"), "blank");
    {
        // The replacement name is joined to the folder of the other file as plain text. No sheets
        // folder exists here, so the result does not depend on the file being present.
        EXPECT_STREQ(files->fullPathFromRelativeFile("old.png", "sheets/hd/atlas.plist"), "sheets/hd/new.png");
        EXPECT_STREQ(files->fullPathFromRelativeFile("x.png", "atlas.plist"), "x.png");
    }
    // Null removes the renames, and names resolve as themselves again.
    files->setFilenameLookupDictionary(nullptr);
    EXPECT_EQ(readAll("old.png"), "original");
}

TEST_F(SGFileUtilsTest, WritablePathIsTheXdgDataFolder) {
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    EXPECT_EQ(files->getWritablePath(), dir.file("data") + "/kxplayer/");
    struct stat info;
    // Asking for the path also creates it: neither "data" nor the folder inside it existed before
    // the call.
    EXPECT_EQ(stat(dir.file("data/kxplayer").c_str(), &info), 0);
    // A relative value is not a base directory: the default under $HOME applies.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", dir.file("home").c_str(), 1);
    EXPECT_EQ(files->getWritablePath(), dir.file("home") + "/.local/share/kxplayer/");
}

TEST_F(SGFileUtilsTest, ReadsOneZipEntryCaseSensitively) {
    kxfix::ZipWriter().addPlain("data/Entry.txt", "zipped bytes").addPlain("empty", "").writeFile(dir.file("a.zip"));
    std::size_t size = 0;
    unsigned char* data = files->getFileDataFromZip(dir.file("a.zip").c_str(), "data/Entry.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "zipped bytes");
    delete[] data;
    data = files->getFileDataFromZip(dir.file("a.zip").c_str(), "empty", &size);
    // An empty entry gives a buffer that still has to be freed, as an empty file does; null is
    // kept for failures.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
    const struct {
        const char* zip;
        const char* entry;
    } failures[] = {{"a.zip", "data/entry.txt"}, {"a.zip", nullptr}, {"", "empty"}, {"missing.zip", "empty"}};
    for (const auto& f : failures) {
        size = 7;
        // An empty archive name is passed on as it is. Joining it to the folder would test a
        // folder path instead of the empty name.
        const std::string zip = *f.zip ? dir.file(f.zip) : "";
        EXPECT_EQ(files->getFileDataFromZip(zip.c_str(), f.entry, &size), nullptr) << f.zip;
        EXPECT_EQ(size, 0u);
    }
}

TEST(SGFileUtils, NamesFromGameDataMustStayInsideTheirFolder) {
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"page.png", true},
        {"pages/a.png", true},
        {"./a.png", true},
        {"pages/../a.png", true},
        {"a//b.png", true},
        {"", false},
        {".", false},
        {"pages/..", false},
        {"../a.png", false},
        {"pages/../../a.png", false},
        {"../../../../outside/evil.png", false},
        {"/etc/passwd", false},
        {"a/./../../b.png", false},
    };
    // Think of a folder as one step down and ".." as one step up. "pages/../a.png" goes 1, 0 and
    // stays inside; "a/./../../b.png" goes 1, 1, 0, -1 and leaves. Names that end at the folder
    // itself, such as "." or "pages/..", are refused too, since they name nothing within it.
    for (const auto& c : cases) {
        EXPECT_EQ(sg::SGFileUtils::staysInsideFolder(c.name), c.inside) << c.name;
    }
}
