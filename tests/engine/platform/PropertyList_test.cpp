/*
 * Builds property lists with libplist or by hand, feeds them to the shared SGFileUtils from a file
 * or from memory, and checks the SGDictionary and SGArray that come back. Strings, numbers and
 * booleans are expected as SGString text, containers as engine containers, and data and dates are
 * dropped. Input that is refused gives null from the dictionary readers and an empty array from
 * the array reader. The create calls on SGFileUtils hand over one reference, so the tests release
 * what they get; libplist trees are freed once their bytes have been copied out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <plist/plist.h>

#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGString.h"
#include "engine/platform/SGFileUtils.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::SGArray;
using sg::SGDictionary;
using sg::SGFileUtils;
using sg::SGString;

namespace {

// A property list with every value kind, nested containers included.
plist_t sampleTree() {
    // The setters and append calls hand each new node to its container, so freeing the root later
    // frees the whole tree. Eleven keys are set here; two of them, the data and the date, must
    // disappear in the engine form.
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "text", plist_new_string("h\xC3\xA9llo"));
    plist_dict_set_item(root, "int", plist_new_uint(42));
    // The cast wraps -5 to 2^64 - 5, the same 64 bits as the signed value. The mapping must read
    // those bits as signed and give "-5", not a twenty-digit number.
    plist_dict_set_item(root, "negative", plist_new_uint(static_cast<uint64_t>(-5)));
    plist_dict_set_item(root, "real", plist_new_real(0.5));
    plist_dict_set_item(root, "third", plist_new_real(1.0 / 3.0));
    plist_dict_set_item(root, "yes", plist_new_bool(1));
    plist_dict_set_item(root, "no", plist_new_bool(0));
    plist_dict_set_item(root, "blob", plist_new_data("\x01\x02", 2));
    plist_dict_set_item(root, "when", plist_new_date(1000, 0));
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "frame", plist_new_string("{{0,0},{16,16}}"));
    plist_dict_set_item(root, "nested", inner);
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("first"));
    // Sits between two values that are kept, so the check on the mapped array shows that a dropped
    // element closes the gap instead of leaving a hole: "7" moves from index 2 to index 1.
    plist_array_append_item(list, plist_new_data("x", 1));
    plist_array_append_item(list, plist_new_uint(7));
    plist_array_append_item(list, plist_new_array());
    plist_dict_set_item(root, "list", list);
    return root;
}

std::string asXml(plist_t tree) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &bytes, &length);
    // Copied by length because the binary twin of this helper yields zero bytes, which would end a
    // C string early. The library allocated the buffer, so it goes back through the library's own
    // free call.
    std::string text(bytes, length);
    plist_to_xml_free(bytes);
    return text;
}

std::string asBinary(plist_t tree) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &bytes, &length);
    std::string text(bytes, length);
    plist_to_bin_free(bytes);
    return text;
}

std::string text(SGDictionary* dict, const char* key) {
    SGString* value = dynamic_cast<SGString*>(dict->objectForKey(std::string(key)));
    return value ? value->getString() : "<none>";
}

void expectSampleMapping(SGDictionary* dict) {
    // A failed ASSERT leaves this helper but not the test that called it, which is why the callers
    // test the pointer again before releasing it.
    ASSERT_NE(dict, nullptr);
    // One reference means the caller is the sole owner. The nested dictionary is also expected to
    // have one, held by its parent, so releasing the root is enough to free both.
    EXPECT_EQ(dict->getReferenceCount(), 1u);
    EXPECT_EQ(text(dict, "text"), "h\xC3\xA9llo");
    EXPECT_EQ(text(dict, "int"), "42");
    EXPECT_EQ(text(dict, "negative"), "-5");
    EXPECT_EQ(text(dict, "real"), "0.5");
    // Sixteen significant digits are expected for a third, while 0.5 stays short: the text form
    // must keep the precision of a double without padding simple values with zeros.
    EXPECT_EQ(text(dict, "third"), "0.3333333333333333");
    EXPECT_EQ(text(dict, "yes"), "1");
    EXPECT_EQ(text(dict, "no"), "0");
    // Data and dates have no engine form.
    EXPECT_EQ(dict->objectForKey(std::string("blob")), nullptr);
    EXPECT_EQ(dict->objectForKey(std::string("when")), nullptr);
    // Eleven keys in the tree less "blob" and "when" leave nine, so an unsupported value must
    // remove its key too and not leave an empty entry behind.
    EXPECT_EQ(dict->count(), 9u);
    SGDictionary* inner = dynamic_cast<SGDictionary*>(dict->objectForKey(std::string("nested")));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getReferenceCount(), 1u);
    EXPECT_EQ(text(inner, "frame"), "{{0,0},{16,16}}");
    SGArray* list = dynamic_cast<SGArray*>(dict->objectForKey(std::string("list")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(static_cast<SGString*>(list->objectAtIndex(0))->getString(), "first");
    EXPECT_EQ(static_cast<SGString*>(list->objectAtIndex(1))->getString(), "7");
    EXPECT_NE(dynamic_cast<SGArray*>(list->objectAtIndex(2)), nullptr);
}

} // namespace

TEST(PropertyList, XmlAndBinaryFilesMapToEngineContainers) {
    kxtest::TempDir dir;
    plist_t tree = sampleTree();
    // Both forms are complete copies in std::string, so the tree can be freed before the loop
    // starts.
    const std::string forms[] = {asXml(tree), asBinary(tree)};
    plist_free(tree);
    for (const std::string& bytes : forms) {
        SGDictionary* dict = SGFileUtils::sharedFileUtils()->createSGDictionaryWithContentsOfFile(dir.write("s.plist", bytes));
        expectSampleMapping(dict);
        if (dict) {
            dict->release();
        }
        // The same bytes again without a file, so that the two entry points must agree on the
        // mapping and on who owns the result.
        dict = SGFileUtils::sharedFileUtils()->createSGDictionaryWithData(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        expectSampleMapping(dict);
        if (dict) {
            dict->release();
        }
    }
}

TEST(PropertyList, UnreadableDataIsLoggedAndGivesNull) {
    plist_t array = plist_new_array();
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"garbage", "not a plist", "not a property list"},
        {"truncated binary", std::string("bplist00\xd1\x01", 10), "not a property list"},
        {"array root", asXml(array), "the root is not a dictionary"},
        {"empty", "", "not a property list"},
    };
    // The array was needed just for its XML text, which the case table has already copied.
    plist_free(array);
    for (const auto& c : cases) {
        // A new capture for each case, started before the call, keeps one case's message out of
        // the next. The comparison is on the whole output, so a second line or a missing newline
        // would fail as well.
        kxtest::StdoutCapture capture;
        EXPECT_EQ(SGFileUtils::sharedFileUtils()->createSGDictionaryWithData(
                      reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  nullptr)
            << c.name;
        EXPECT_EQ(capture.finish(), std::string("parse PLIST error: ") + c.reason + "\n") << c.name;
    }
    kxtest::TempDir dir;
    EXPECT_EQ(SGFileUtils::sharedFileUtils()->createSGDictionaryWithContentsOfFile(dir.file("missing.plist")), nullptr);
}

TEST(PropertyList, DeeplyNestedContainersAreRefused) {
    std::string xml = "<plist version=\"1.0\"><dict><key>k</key>";
    for (int i = 0; i < 400; ++i) {
        xml += "<array>";
    }
    // As many closing tags as opening ones keep the XML balanced, which leaves the depth of 400
    // arrays as the reason for refusing it.
    for (int i = 0; i < 400; ++i) {
        xml += "</array>";
    }
    xml += "</dict></plist>";
    kxtest::StdoutCapture capture;
    EXPECT_EQ(SGFileUtils::sharedFileUtils()->createSGDictionaryWithData(
                  reinterpret_cast<const unsigned char*>(xml.data()), xml.size()),
              nullptr);
    // Just the prefix is compared, so the wording of the reason may change without breaking this
    // test.
    EXPECT_NE(capture.finish().find("parse PLIST error: "), std::string::npos);
}

TEST(PropertyList, ArrayFilesGiveAnArrayAndNeverNull) {
    kxtest::TempDir dir;
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("a"));
    plist_array_append_item(list, plist_new_bool(1));
    const std::string path = dir.write("list.plist", asBinary(list));
    plist_free(list);
    SGArray* array = SGFileUtils::sharedFileUtils()->createSGArrayWithContentsOfFile(path);
    // The boolean is expected as the string "1", the same text form that a dictionary value gets.
    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(static_cast<SGString*>(array->objectAtIndex(1))->getString(), "1");
    EXPECT_EQ(array->getReferenceCount(), 1u);
    array->release();

    plist_t dict = plist_new_dict();
    const std::string notArray = dir.write("dict.plist", asXml(dict));
    plist_free(dict);
    // A file that is absent and a file whose root is a dictionary end the same way: a new empty
    // array that the caller must still release. Callers can therefore use the result without a
    // null check, but cannot tell a failure from an empty list.
    for (const std::string& p : {dir.file("missing.plist"), notArray}) {
        array = SGFileUtils::sharedFileUtils()->createSGArrayWithContentsOfFile(p);
        ASSERT_NE(array, nullptr) << p;
        EXPECT_EQ(array->count(), 0u);
        array->release();
    }
}

TEST(PropertyList, WriteToFileRoundTripsAndReportsFailure) {
    kxtest::TempDir dir;
    SGDictionary* dict = SGDictionary::create();
    dict->setObject(SGString::create("v\xC3\xA9"), "s");
    // Integers are left out when writing. Four keys go in and three come back, and the array below
    // shrinks from three elements to two for the same reason.
    dict->setObject(sg::SGInteger::create(3), "skipped");
    SGDictionary* inner = SGDictionary::create();
    inner->setObject(SGString::create("deep"), "d");
    dict->setObject(inner, "inner");
    SGArray* items = SGArray::create();
    items->addObject(SGString::create("x"));
    items->addObject(sg::SGInteger::create(1));
    // The same dictionary object is reachable by two routes, under "inner" and inside the array,
    // and has to be written out in both places.
    items->addObject(inner);
    dict->setObject(items, "items");

    const std::string path = dir.file("out.plist");
    ASSERT_TRUE(SGFileUtils::sharedFileUtils()->writeToFile(dict, path));
    SGDictionary* back = SGFileUtils::sharedFileUtils()->createSGDictionaryWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->count(), 3u);
    EXPECT_EQ(text(back, "s"), "v\xC3\xA9");
    EXPECT_EQ(text(static_cast<SGDictionary*>(back->objectForKey(std::string("inner"))), "d"), "deep");
    SGArray* backItems = static_cast<SGArray*>(back->objectForKey(std::string("items")));
    ASSERT_EQ(backItems->count(), 2u);
    EXPECT_EQ(static_cast<SGString*>(backItems->objectAtIndex(0))->getString(), "x");
    back->release();

    // The parent folders do not exist and are not created by the call, so the write reports
    // failure. A null dictionary is reported the same way, even with a path that has just been
    // written successfully.
    EXPECT_FALSE(SGFileUtils::sharedFileUtils()->writeToFile(dict, dir.file("no/such/folder/out.plist")));
    EXPECT_FALSE(SGFileUtils::sharedFileUtils()->writeToFile(nullptr, path));
}

TEST(PropertyList, DictionaryCreatorsReadThroughTheFileUtilities) {
    kxtest::TempDir dir;
    plist_t tree = sampleTree();
    const std::string path = dir.write("s.plist", asBinary(tree));
    plist_free(tree);
    // This creator returns a reference that belongs to the caller, with no autorelease pending, so
    // the explicit release below is required.
    SGDictionary* owned = SGDictionary::createWithContentsOfFileThreadSafe(path.c_str());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->getReferenceCount(), 1u);
    EXPECT_EQ(owned->getAutoreleaseCount(), 0u);
    owned->release();
    {
        SGDictionary* pooled = SGDictionary::createWithContentsOfFile(path.c_str());
        ASSERT_NE(pooled, nullptr);
        // Here the one pending autorelease accounts for the reference, so the test must not
        // release the object itself; doing so would drop it twice.
        EXPECT_EQ(pooled->getAutoreleaseCount(), 1u);
        EXPECT_EQ(text(pooled, "int"), "42");
    }
    EXPECT_EQ(SGDictionary::createWithContentsOfFile(dir.file("none.plist").c_str()), nullptr);
    EXPECT_EQ(SGDictionary::createWithContentsOfFileThreadSafe(nullptr), nullptr);
}

namespace {

// A binary property list of one dictionary whose key (object 1) and value (object 2) are given raw.
std::string binaryDictionary(const std::string& key, const std::string& value) {
    // Layout: 8 header bytes, the three objects, one offset byte for each object, then a 32-byte
    // trailer. With a 2-byte key and a 5-byte value the objects start at 8, 11 and 13, the offset
    // table at 18, and the total is 18 + 3 + 32 = 53.
    std::string bytes = "bplist00";
    // The marker D1 is a dictionary of one pair, followed by the object numbers of its key and its
    // value. The explicit length keeps the array's bytes exact.
    const std::string objects[] = {std::string("\xD1\x01\x02", 3), key, value};
    std::string offsets;
    for (const std::string& object : objects) {
        // Offsets are stored in a single byte, so the objects have to stay below position 256. The
        // offset is taken before the object is appended, since it must point at the marker byte.
        offsets += static_cast<char>(bytes.size());
        bytes += object;
    }
    const std::size_t table = bytes.size();
    bytes += offsets;
    std::string trailer(32, '\0');
    // Trailer fields are big-endian: one byte per offset, one byte per object number, three
    // objects, and the table position in the last byte. The root object's number stays zero, which
    // selects the dictionary.
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 3;
    trailer[31] = static_cast<char>(table);
    return bytes + trailer;
}

} // namespace

TEST(PropertyList, KeysAndStringsHoldingZeroAreRefusedNotAsserted) {
    using namespace std::string_literals;
    // In a string marker the high half gives the kind, 5 for ASCII and 6 for UTF-16, and the low
    // half the count of characters. 51 is thus one ASCII character, and 62 is two UTF-16 units
    // taking four bytes.
    const std::string asciiKey("\x51k", 2);
    const std::string asciiValue("\x51v", 2);
    // Holds "a" followed by U+0000. The length argument is essential, because building from the
    // literal alone would stop at its first zero byte and lose the text.
    const std::string utf16Zero("\x62\x00\x61\x00\x00", 5);
    const std::string asciiZero("\x52\x61\x00", 3);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"binary UTF-16 value", binaryDictionary(asciiKey, utf16Zero)},
        {"binary UTF-16 key", binaryDictionary(utf16Zero, asciiValue)},
        {"binary ASCII value", binaryDictionary(asciiKey, asciiZero)},
        {"binary ASCII key", binaryDictionary(asciiZero, asciiValue)},
        {"XML string", std::string() + "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>"
                                   "<string>a\0b</string></dict></plist>"s},
        {"XML key", std::string() + "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k\0z</key>"
                                "<string>v</string></dict></plist>"s},
    };
    // The 53-byte list that used to abort the player.
    EXPECT_EQ(cases[0].bytes.size(), 53u);
    kxtest::TempDir dir;
    for (const auto& c : cases) {
        kxtest::StdoutCapture capture;
        // One zero in a key or a value refuses the whole list; the pair is not skipped and the
        // text is not cut at the zero.
        EXPECT_EQ(SGFileUtils::sharedFileUtils()->createSGDictionaryWithData(
                      reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  nullptr)
            << c.name;
        EXPECT_EQ(capture.finish(), "parse PLIST error: a key or string holds U+0000\n") << c.name;
        const std::string path = dir.write("zero.plist", c.bytes);
        EXPECT_EQ(SGFileUtils::sharedFileUtils()->createSGDictionaryWithContentsOfFile(path), nullptr) << c.name;
        SGArray* array = SGFileUtils::sharedFileUtils()->createSGArrayWithContentsOfFile(path);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->count(), 0u);
        array->release();
    }

    // The same lists without the zero read as before, and zero bytes padding the end of XML are ignored.
    const std::string clean[] = {
        binaryDictionary(asciiKey, std::string("\x62\x00\x61\x00\x62", 5)),
        std::string() + "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>"
                    "<string>ab</string></dict></plist>\n\0\0"s,
    };
    for (const std::string& bytes : clean) {
        SGDictionary* dict = SGFileUtils::sharedFileUtils()->createSGDictionaryWithData(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ASSERT_NE(dict, nullptr);
        EXPECT_EQ(text(dict, "k"), "ab");
        dict->release();
    }
}
