#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "tests/description/store/StoreTestModels.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

namespace {

const std::string kEntry = "StoreThing.0.attributes.pack";

template <class Fill>
std::string packed(Fill fill)
{
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    fill(packer);
    return std::string(buffer.data(), buffer.size());
}

// A map under the built-in ids: "id" (42) 7, "Class Name" (33) an unregistered class, "value" (10)
// an array of count zero bytes.
std::string mapWithArray(std::uint32_t count)
{
    std::string bytes = packed([](msgpack::packer<msgpack::sbuffer>& p) {
        p.pack_map(3);
        p.pack(42u).pack(7u);
        p.pack(33u).pack(std::string("NoSuchClass"));
        p.pack(10u);
    });
    bytes += packed([count](msgpack::packer<msgpack::sbuffer>& p) { p.pack_array(count); });
    bytes.append(count, '\0');
    return bytes;
}

// The error text a load of the bytes throws; empty when it throws nothing.
std::string loadError(KXModelController* store, const std::string& bytes, int phase = 0)
{
    try {
        store->loadData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), phase, kEntry);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return std::string();
}

// Bytes this process has read through system calls so far.
std::uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value) {
        if (field == "rchar:") {
            return value;
        }
    }
    return 0;
}

class EntryBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = KXModelController::shared();
        store->clear();
        store->setArchiveMode(false);
        store->setMaxDecodedEntrySize(KXMessagePackReader::kDefaultMaxDecodedSize);
        registerStoreTestClasses();
    }
    void TearDown() override
    {
        store->closeArchive();
        store->clear();
        store->setMaxDecodedEntrySize(KXMessagePackReader::kDefaultMaxDecodedSize);
        KXArchiveSettings::restoreDefaults();
    }

    KXModelController* store = nullptr;
    kxtest::TempDir temp;
};

TEST_F(EntryBoundsTest, TopLevelObjectsMustBeMapsAndTheErrorNamesWhatWasFound)
{
    const std::string firstMap = packed([](msgpack::packer<msgpack::sbuffer>& p) {
        p.pack_map(2);
        p.pack(42u).pack(300u);
        p.pack(33u).pack(std::string("StoreThing"));
    });
    const struct {
        std::string bytes;
        const char* found;
    } cases[] = {
        {packed([](msgpack::packer<msgpack::sbuffer>& p) { p.pack_array(2).pack(1).pack(2); }), "array"},
        {packed([](msgpack::packer<msgpack::sbuffer>& p) { p.pack(-5); }), "integer"},
        {packed([](msgpack::packer<msgpack::sbuffer>& p) { p.pack(std::string("text")); }), "string"},
        {packed([](msgpack::packer<msgpack::sbuffer>& p) { p.pack(true); }), "boolean"},
        {packed([](msgpack::packer<msgpack::sbuffer>& p) { p.pack(1.5); }), "float"},
        {packed([](msgpack::packer<msgpack::sbuffer>& p) { p.pack_bin(1).pack_bin_body("x", 1); }), "binary"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadError(store, c.bytes), kEntry + ": expected a map, found " + c.found);
        // The whole entry is checked first: a good map before the bad object registers nothing.
        EXPECT_EQ(loadError(store, firstMap + c.bytes), kEntry + ": expected a map, found " + c.found);
        EXPECT_FALSE(store->getModel(300)) << c.found;
    }
    // A nil object still ends the entry; what follows it is not looked at.
    EXPECT_EQ(loadError(store, firstMap + packed([](msgpack::packer<msgpack::sbuffer>& p) { p.pack_nil(); }) + "\xc1"),
              "");
    EXPECT_TRUE(store->getModel(300));

    // A value of the wrong type inside a map is named too, never a bare "std::bad_cast".
    const std::string textId = packed([](msgpack::packer<msgpack::sbuffer>& p) {
        p.pack_map(1);
        p.pack(42u).pack(std::string("seven"));
    });
    EXPECT_EQ(loadError(store, textId), kEntry + ": a value has the wrong type");
}

TEST_F(EntryBoundsTest, DecodedSizeOfAnEntryIsBounded)
{
    // 16M one-byte elements would decode to 384 MiB of objects; refused before anything is built.
    EXPECT_EQ(loadError(store, mapWithArray(16u << 20)),
              kEntry + ": decoded size exceeds " + std::to_string(KXMessagePackReader::kDefaultMaxDecodedSize) + " bytes");
    // So are 12M empty maps, one byte each.
    EXPECT_EQ(loadError(store, std::string(12u << 20, '\x80')),
              kEntry + ": decoded size exceeds " + std::to_string(KXMessagePackReader::kDefaultMaxDecodedSize) + " bytes");
    EXPECT_EQ(loadError(store, std::string(1000, '\x80')), "");

    // The bound is configurable; the map counts 1 + 6 objects, the array its elements.
    const std::size_t object = sizeof(msgpack::object);
    store->setMaxDecodedEntrySize(object * (7 + 100));
    EXPECT_EQ(loadError(store, mapWithArray(100)), "");
    EXPECT_EQ(loadError(store, mapWithArray(101)),
              kEntry + ": decoded size exceeds " + std::to_string(object * 107) + " bytes");
}

TEST_F(EntryBoundsTest, AnArchiveStepStopsOnABombWithTheEntryNamed)
{
    std::vector<kxtools::ArchiveWriter::Entry> entries = {{kEntry, mapWithArray(1000)}};
    const std::string path = temp.write("data.pkg", kxtools::ArchiveWriter::archiveOf(
                                                        entries, KXArchiveSettings::keyText(), KXArchiveSettings::mask()));
    store->setMaxDecodedEntrySize(4096);
    store->setArchiveMode(true);
    store->openArchive(path);
    for (int step = 0; step < 10 && !store->loadFailed(); ++step) {
        store->loadNextFromArchive(KXArchiveSettings::keyText());
    }
    ASSERT_TRUE(store->loadFailed());
    EXPECT_EQ(store->lastError(), kEntry + ": decoded size exceeds 4096 bytes");
}

TEST_F(EntryBoundsTest, StartUpReadsTheSettingsEntryOnceAndAppliesItTwice)
{
    auto settings = KXModelGeneralSettings::shared();
    static_cast<KXAttributeString*>(settings->attribute("User ID"))->setValue("4711", true);
    static_cast<KXAttributeString*>(settings->attribute("Reset text"))->setValue("Start again?", true);
    kxtools::ArchiveWriter writer;
    writer.addModel(settings);
    const std::string dir = temp.file("data");
    writer.writeFiles(dir);
    store->clear();
    // 8 MiB of padding in a map of an unregistered class makes each read of the entry show.
    constexpr std::size_t padding = 8u << 20;
    const std::string bulk = packed([](msgpack::packer<msgpack::sbuffer>& p) {
        p.pack_map(3);
        p.pack(42u).pack(99999u);
        p.pack(33u).pack(std::string("NoSuchClass"));
        p.pack(10u).pack(std::string(padding, 'p'));
    });
    std::ofstream(dir + "/KXModelGeneralSettings.0.attributes.pack", std::ios::binary | std::ios::app) << bulk;

    store->setDataDirectory(dir);
    const std::uint64_t before = bytesRead();
    store->loadStartup("", "");
    const std::uint64_t read = bytesRead() - before;
    EXPECT_GE(read, padding);
    EXPECT_LT(read, padding + padding / 2);
    // Both passes ran: the second one, with the installed dictionary, read the settings in full.
    EXPECT_EQ(KXModelGeneralSettings::shared()->userId(), "4711");
    EXPECT_EQ(KXModelGeneralSettings::shared()->resetText(), "Start again?");
    EXPECT_TRUE(store->getModel(KXModelGeneralSettings::shared()->id()));
}

} // namespace
