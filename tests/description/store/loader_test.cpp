#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXKeyDictionaryFile.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/shapes/KXModelCircle.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXArchivePassword.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "tests/description/store/StoreTestModels.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/fixtures/ZipWriter.h"

namespace {

// Ids and shape of the small description that the round-trip tests write.
struct Description {
    std::uint32_t settings = 0;
    std::uint32_t alpha = 0;
    std::uint32_t beta = 0;
    std::uint32_t child = 0;
    std::uint32_t container = 0;
    std::vector<std::uint32_t> sprites;
    std::uint32_t font = 0;
    std::uint32_t screen = 0;
    std::uint32_t label = 0;
    std::uint32_t bar = 0;
    std::uint32_t polygon = 0;
    std::uint32_t circle = 0;
};

const std::vector<sg::SGPoint> kPolygonPoints = {{-10.0f, -5.0f}, {12.5f, -5.0f}, {0.0f, 20.25f}};
const std::vector<sg::SGPoint> kCirclePoints = {{3.0f, 4.0f}, {3.0f, 19.0f}};

std::vector<std::pair<float, float>> coordinates(const std::vector<sg::SGPoint>& points)
{
    std::vector<std::pair<float, float>> result;
    for (const sg::SGPoint& point : points) {
        result.emplace_back(point.x, point.y);
    }
    return result;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = KXModelController::shared();
        store->clear();
        store->setArchiveMode(false);
        registerStoreTestClasses();
    }
    void TearDown() override
    {
        store->closeArchive();
        store->clear();
        KXArchiveSettings::restoreDefaults();
    }

    // Builds settings (whose icon refers to a sprite container), two things (values, a reference,
    // an output link) and a child gadget, a container of two sprites, a font, a screen holding a
    // label and a loading bar, a polygon and a circle; hands them to a writer and drops them from
    // the store.
    Description buildDescription(kxtools::ArchiveWriter& writer)
    {
        auto settings = KXModelGeneralSettings::shared();
        auto* userId = static_cast<KXAttributeString*>(settings->attribute("User ID"));
        userId->setValue("4711", true);
        auto alpha = StoreThing::create("Alpha");
        auto beta = StoreThing::create("Beta");
        auto child = StoreGadget::create("Child");
        alpha->speed->setValue(2.5f, true);
        alpha->title->setValue("first", true);
        beta->speed->setValue(-1.0f, true);
        beta->target->setValue(alpha, true);
        alpha->out->connect(beta->in, true);
        alpha->addChild(child, true);
        auto container = KXModelSpriteContainer::create("Run");
        auto first = KXModelSprite::create();
        auto second = KXModelSprite::create();
        container->addChild(first, true);
        container->addChild(second, true);
        writer.addModel(child).addModel(alpha).addModel(settings).addModel(beta);
        static_cast<KXAttributeSprite*>(settings->attribute("Icon"))->setSpriteContainer(container, true);
        writer.addModel(second).addModel(container).addModel(first);
        auto font = KXModelFont::create("Digits");
        auto screen = KXModelScreen::create("Start");
        auto label = KXModelObjectLabel::create("Hint");
        auto bar = KXModelObjectLoadingBar::create();
        screen->addChild(label, true);
        screen->addChild(bar, true);
        auto polygon = KXModelPolygon::create("Hull");
        for (const sg::SGPoint& point : kPolygonPoints) {
            polygon->addPoint(point, true);
        }
        auto circle = KXModelCircle::create("Wheel");
        for (const sg::SGPoint& point : kCirclePoints) {
            circle->addPoint(point, true);
        }
        writer.addModel(bar).addModel(screen).addModel(font).addModel(label).addModel(circle).addModel(polygon);
        Description ids{settings->id(), alpha->id(), beta->id(), child->id(), container->id(),
                        {first->id(), second->id()}, font->id(), screen->id(), label->id(), bar->id(),
                        polygon->id(), circle->id()};
        store->clear();
        return ids;
    }

    void expectDescription(const Description& ids)
    {
        auto settings = store->getModel(ids.settings);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings, KXModelGeneralSettings::shared());
        EXPECT_EQ(KXModelGeneralSettings::shared()->userId(), "4711");
        auto alpha = store->getModel<StoreThing>(ids.alpha);
        auto beta = store->getModel<StoreThing>(ids.beta);
        auto child = store->getModel<StoreGadget>(ids.child);
        ASSERT_TRUE(alpha && beta && child);
        EXPECT_EQ(alpha->name(), "Alpha");
        EXPECT_EQ(alpha->speed->value(), 2.5f);
        EXPECT_EQ(alpha->title->value(), "first");
        EXPECT_EQ(beta->speed->value(), -1.0f);
        EXPECT_EQ(beta->target->value(), alpha);
        ASSERT_EQ(alpha->out->links().size(), 1u);
        EXPECT_EQ(alpha->out->links().front(), beta->in);
        EXPECT_EQ(alpha->children(), (KXModel::List{child}));
        EXPECT_EQ(child->parent(), alpha);
        auto container = store->getModel<KXModelSpriteContainer>(ids.container);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->name(), "Run");
        ASSERT_EQ(container->sprites().size(), 2u);
        EXPECT_EQ(container->sprites()[0]->id(), ids.sprites[0]);
        EXPECT_EQ(container->sprites()[1]->id(), ids.sprites[1]);
        EXPECT_EQ(static_cast<KXAttributeSprite*>(settings->attribute("Icon"))->spriteContainer(), container);
        expectLoadingScreen(ids);
        auto polygon = store->getModel<KXModelPolygon>(ids.polygon);
        auto circle = store->getModel<KXModelCircle>(ids.circle);
        ASSERT_TRUE(polygon && circle);
        EXPECT_EQ(polygon->typeId(), KXModelPolygon::staticType());
        EXPECT_EQ(polygon->name(), "Hull");
        EXPECT_EQ(coordinates(polygon->points()), coordinates(kPolygonPoints));
        EXPECT_EQ(circle->name(), "Wheel");
        EXPECT_EQ(coordinates(circle->points()), coordinates(kCirclePoints));
        EXPECT_EQ(circle->radius(), 15.0f);
        // Models built after the load never land on a loaded id.
        const std::uint32_t highest =
            std::max({ids.settings, ids.alpha, ids.beta, ids.child, ids.container, ids.sprites[0], ids.sprites[1],
                      ids.font, ids.screen, ids.label, ids.bar, ids.polygon, ids.circle});
        EXPECT_GT(StoreGadget::create()->id(), highest);
    }

    // The models of the loading screen: a font and a screen holding a label and a loading bar.
    void expectLoadingScreen(const Description& ids)
    {
        auto font = store->getModel<KXModelFont>(ids.font);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->name(), "Digits");
        auto screen = store->getModel<KXModelScreen>(ids.screen);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->name(), "Start");
        auto label = store->getModel<KXModelObjectLabel>(ids.label);
        auto bar = store->getModel<KXModelObjectLoadingBar>(ids.bar);
        ASSERT_TRUE(label && bar);
        EXPECT_EQ(label->name(), "Hint");
        EXPECT_EQ(screen->children(), (KXModel::List{label, bar}));
        EXPECT_EQ(screen->objects(), (std::vector<std::shared_ptr<KXModelObject>>{label, bar}));
        EXPECT_EQ(bar->parent(), screen);
    }

    // Runs steps until one returns true; records the progress after each step.
    std::vector<std::uint64_t> runSteps(bool archive, const std::string& keyText, int limit = 1000)
    {
        std::vector<std::uint64_t> progress;
        for (int i = 0; i < limit; ++i) {
            const bool done = archive ? store->loadNextFromArchive(keyText) : store->loadNextFromFiles();
            progress.push_back(store->loadingProgress());
            if (done || store->loadFailed()) {
                break;
            }
        }
        return progress;
    }

    static void expectMonotonicToHundred(const std::vector<std::uint64_t>& progress)
    {
        ASSERT_FALSE(progress.empty());
        for (std::size_t i = 1; i < progress.size(); ++i) {
            EXPECT_GE(progress[i], progress[i - 1]) << "step " << i;
        }
        EXPECT_LE(progress.back(), 100u);
        EXPECT_EQ(progress.back(), 100u);
    }

    KXModelController* store = nullptr;
    kxtest::TempDir temp;
};

TEST_F(LoaderTest, ArchiveRoundTripInTwoPhases)
{
    kxtools::ArchiveWriter writer;
    const Description ids = buildDescription(writer);
    const std::string path = temp.file("data.pkg");
    writer.writeArchive(path);

    store->setArchiveMode(true);
    store->loadStartup(path, KXArchiveSettings::keyText());
    EXPECT_EQ(KXModelGeneralSettings::shared()->userId(), "4711");
    EXPECT_GE(KXMessagePackKeys::keyIdNoThrow("Speed"), 0);
    // The start-up load reads only what the loading screen shows.
    expectLoadingScreen(ids);
    EXPECT_FALSE(store->getModel(ids.alpha) || store->getModel(ids.polygon) || store->getModel(ids.container));

    store->clear();
    EXPECT_FALSE(store->getModel(ids.settings) && store->getModel(ids.alpha));
    const std::vector<std::uint64_t> progress = runSteps(true, KXArchiveSettings::keyText());
    EXPECT_FALSE(store->loadFailed()) << store->lastError();
    expectMonotonicToHundred(progress);
    expectDescription(ids);
    EXPECT_TRUE(store->entryName().empty());

    // A step after the end clears the store and starts a new load.
    EXPECT_FALSE(store->loadNextFromArchive(KXArchiveSettings::keyText()));
    EXPECT_LT(store->loadingProgress(), 100u);
    runSteps(true, KXArchiveSettings::keyText());
    expectDescription(ids);
}

TEST_F(LoaderTest, LooseFilesRoundTrip)
{
    kxtools::ArchiveWriter writer;
    const Description ids = buildDescription(writer);
    writer.writeFiles(temp.file("data"));
    store->setDataDirectory(temp.file("data"));

    store->loadStartup("", "");
    EXPECT_EQ(KXModelGeneralSettings::shared()->userId(), "4711");
    expectLoadingScreen(ids);
    EXPECT_FALSE(store->getModel(ids.alpha) || store->getModel(ids.polygon) || store->getModel(ids.container));
    store->clear();
    const std::vector<std::uint64_t> progress = runSteps(false, "");
    EXPECT_FALSE(store->loadFailed()) << store->lastError();
    expectMonotonicToHundred(progress);
    expectDescription(ids);
}

TEST_F(LoaderTest, WrongKeyFailsWithP17)
{
    kxtools::ArchiveWriter writer;
    buildDescription(writer);
    const std::string path = temp.file("data.pkg");
    writer.writeArchive(path);
    store->setArchiveMode(true);
    const std::string wrongKey = "AAAAAAAAAAAA";

    // The start-up load lets the reader's error out.
    try {
        store->loadStartup(path, wrongKey);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.substr(text.size() - 10), " Error P17") << text;
    }

    // A loading step catches it, keeps it and stops.
    store->clear();
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(store->loadNextFromArchive(wrongKey));
    const std::string log = capture.finish();
    EXPECT_TRUE(store->loadFailed());
    const std::string& text = store->lastError();
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text.substr(text.size() - 10), " Error P17");
    EXPECT_NE(log.find(" Error P17"), std::string::npos);
    EXPECT_FALSE(store->loadNextFromArchive(KXArchiveSettings::keyText()));
    EXPECT_EQ(store->loadingProgress(), 0u);

    // Clearing the store allows a new load.
    store->clear();
    runSteps(true, KXArchiveSettings::keyText());
    EXPECT_FALSE(store->loadFailed()) << store->lastError();
    EXPECT_EQ(store->loadingProgress(), 100u);
}

TEST_F(LoaderTest, MissingKeysLogsAndLoadsNothing)
{
    kxtools::ArchiveWriter writer;
    buildDescription(writer);
    std::vector<kxtools::ArchiveWriter::Entry> entries = writer.entries();
    entries.erase(entries.begin());
    const std::string path = temp.write("data.pkg", kxtools::ArchiveWriter::archiveOf(
                                                         entries, KXArchiveSettings::keyText(), KXArchiveSettings::mask()));
    store->setArchiveMode(true);
    kxtest::StdoutCapture capture;
    store->loadStartup(path, KXArchiveSettings::keyText());
    EXPECT_NE(capture.finish().find("[DARidevi] - Failed to load keys\n"), std::string::npos);
    EXPECT_TRUE(store->getModels<StoreThing>().empty());
    EXPECT_TRUE(store->getModels<KXModelGeneralSettings>().empty());

    store->setArchiveMode(false);
    store->setDataDirectory(temp.file("nothing"));
    kxtest::StdoutCapture again;
    store->loadStartup("", "");
    EXPECT_NE(again.finish().find("Failed to load keys"), std::string::npos);
}

TEST_F(LoaderTest, ProgressStaysWithinEachPhaseForManyEntries)
{
    kxtools::ArchiveWriter writer;
    auto settings = KXModelGeneralSettings::shared();
    writer.addModel(settings);
    for (int i = 0; i < 100; ++i) {
        writer.addModel(StoreGadget::create());
    }
    writer.setModelsPerEntry(1);
    const std::string path = temp.file("data.pkg");
    writer.writeArchive(path);
    store->clear();

    store->setArchiveMode(true);
    store->openArchive(path);
    std::vector<std::uint64_t> progress;
    for (int i = 0; i < 1000; ++i) {
        const bool done = store->loadNextFromArchive(KXArchiveSettings::keyText());
        progress.push_back(store->loadingProgress());
        if (store->loadState().phase == KXModelLoadPhaseAttributes) {
            EXPECT_LE(store->loadingProgress(), 50u);
        }
        if (done) {
            break;
        }
    }
    expectMonotonicToHundred(progress);
    // 101 attribute entries and 101 connection entries, one per step.
    EXPECT_EQ(progress.size(), 202u);
    EXPECT_EQ(store->getModels<StoreGadget>().size(), 100u);
}

TEST_F(LoaderTest, FileModeStopsAtTheFirstMissingIndex)
{
    kxtools::ArchiveWriter first;
    first.addModel(KXModelGeneralSettings::shared());
    auto a = StoreGadget::create("a");
    auto b = StoreGadget::create("b");
    auto c = StoreGadget::create("c");
    auto d = StoreGadget::create("d");
    first.addModel(a).addModel(b).addModel(c).addModel(d).setModelsPerEntry(1);
    const std::string dir = temp.file("data");
    first.writeFiles(dir);
    // Index 2 missing: index 3 is never read.
    std::remove((dir + "/StoreGadget.2.attributes.pack").c_str());
    const std::uint32_t idD = d->id();
    const std::uint32_t idB = b->id();
    store->clear();

    store->setDataDirectory(dir);
    runSteps(false, "");
    EXPECT_TRUE(store->getModel(idB));
    EXPECT_FALSE(store->getModel(idD));
    EXPECT_EQ(store->getModels<StoreGadget>().size(), 2u);
}

TEST_F(LoaderTest, LoadDataReplacesRegisteredIdsAndSkipsUnknownMaps)
{
    kxtools::ArchiveWriter writer;
    auto settings = KXModelGeneralSettings::shared();
    auto thing = StoreThing::create("New");
    writer.addModel(settings).addModel(thing);
    const std::vector<kxtools::ArchiveWriter::Entry> entries = writer.entries();
    const std::uint32_t id = thing->id();
    store->clear();
    // Install the writer's dictionary by a start-up load from files.
    const std::string dir = temp.file("data");
    writer.writeFiles(dir);
    store->setDataDirectory(dir);
    store->loadStartup("", "");

    const std::string* attributes = nullptr;
    const std::string* connections = nullptr;
    for (const auto& entry : entries) {
        if (entry.first == "StoreThing.0.attributes.pack") {
            attributes = &entry.second;
        }
        if (entry.first == "StoreThing.0.connections.pack") {
            connections = &entry.second;
        }
    }
    ASSERT_TRUE(attributes && connections);

    // A connections map whose id is not registered is skipped.
    store->loadData(reinterpret_cast<const unsigned char*>(connections->data()), connections->size(), 1);
    EXPECT_FALSE(store->getModel(id));

    store->loadData(reinterpret_cast<const unsigned char*>(attributes->data()), attributes->size(), 0);
    auto first = store->getModel(id);
    ASSERT_TRUE(first);
    store->loadData(reinterpret_cast<const unsigned char*>(attributes->data()), attributes->size(), 0);
    auto second = store->getModel(id);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(store->getModels<StoreThing>(), (std::vector<std::shared_ptr<StoreThing>>{
                                                   std::static_pointer_cast<StoreThing>(second)}));
    EXPECT_EQ(second->name(), "New");

    // A map of an unknown class, or without "Class Name", is skipped; a nil object ends the parse.
    msgpack::sbuffer buffer;
    msgpack::zone zone;
    KXMessagePackMap unknown(zone);
    unknown.put("id", std::uint32_t(900));
    unknown.put("Class Name", "Unknown");
    msgpack::pack(buffer, unknown.toObject());
    KXMessagePackMap nameless(zone);
    nameless.put("id", std::uint32_t(901));
    msgpack::pack(buffer, nameless.toObject());
    msgpack::pack(buffer, msgpack::type::nil_t());
    buffer.write(attributes->data(), attributes->size());
    store->loadData(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size(), 0);
    EXPECT_FALSE(store->getModel(900));
    EXPECT_FALSE(store->getModel(901));
    EXPECT_EQ(store->getModel(id), second);
}

TEST_F(LoaderTest, DamagedEntryStopsTheLoadCleanly)
{
    kxtools::ArchiveWriter writer;
    buildDescription(writer);
    std::vector<kxtools::ArchiveWriter::Entry> entries = writer.entries();
    for (auto& entry : entries) {
        if (entry.first == "StoreThing.0.attributes.pack") {
            entry.second.resize(entry.second.size() / 2);
        }
    }
    const std::string path = temp.write("data.pkg", kxtools::ArchiveWriter::archiveOf(
                                                         entries, KXArchiveSettings::keyText(), KXArchiveSettings::mask()));
    store->setArchiveMode(true);
    store->openArchive(path);
    const std::vector<std::uint64_t> progress = runSteps(true, KXArchiveSettings::keyText());
    EXPECT_TRUE(store->loadFailed());
    EXPECT_FALSE(store->lastError().empty());
    EXPECT_LT(progress.back(), 100u);
    EXPECT_FALSE(store->loadNextFromArchive(KXArchiveSettings::keyText()));
}

TEST_F(LoaderTest, StepsWithoutArchiveOrDataDoNothingHarmful)
{
    EXPECT_FALSE(store->loadNextFromArchive(KXArchiveSettings::keyText()));
    EXPECT_EQ(store->loadingProgress(), 0u);
    kxtest::StdoutCapture capture;
    EXPECT_EQ(store->loadDataFromArchive("Keys.pack", 0, ""), KXModelLoadResultUnreadable);
    std::size_t size = 7;
    EXPECT_EQ(store->readFileArchive("Keys.pack", &size, ""), nullptr);
    EXPECT_EQ(size, 0u);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("[KXModelController] load data - fail"), std::string::npos);
    EXPECT_NE(log.find("[KXModelController] readFileArchive error - dataArchive is empty"), std::string::npos);
    EXPECT_EQ(store->lastError(), "No data archive");

    // A folder without files: every class finishes at once.
    store->setDataDirectory(temp.file("empty"));
    const std::vector<std::uint64_t> progress = runSteps(false, "");
    expectMonotonicToHundred(progress);
    EXPECT_EQ(progress.size(), 2 * store->classCount());
}

TEST_F(LoaderTest, WriterKeepsTheBuiltInKeyIds)
{
    kxtools::ArchiveWriter writer;
    writer.addModel(StoreGadget::create());
    const std::vector<std::string> lines = writer.keyLines();
    ASSERT_GT(lines.size(), 50u);
    EXPECT_EQ(lines[10], "value");
    EXPECT_EQ(lines[33], "Class Name");
    EXPECT_EQ(lines[42], "id");
    EXPECT_EQ(lines[50], "User ID");
    // The scrambled dictionary reads back with the same ids.
    const std::string keys = writer.entries().front().second;
    const KXKeyTable table = readKeyTable(keys.data(), keys.size(), "");
    EXPECT_EQ(table.at("value"), 10);
    EXPECT_EQ(table.at("Class Name"), 33);
    EXPECT_EQ(table.at("id"), 42);
    EXPECT_EQ(table.at("User ID"), 50);
    EXPECT_EQ(table.count("children"), 1u);
}

TEST(ArchivePasswordTest, DerivationAndRejectedKeys)
{
    const KXArchiveSettings::Mask mask = {1, 2, 3, 4, 5, 6, 7, 8};
    // "AQIDBAUGBwgJ" decodes to 1..9: XOR with the mask gives zero bytes, which is refused.
    EXPECT_THROW(KXArchivePassword("AQIDBAUGBwgJ", mask), std::runtime_error);
    // "YWJj" is "abc".
    EXPECT_EQ(KXArchivePassword("YWJj", mask).text(), std::string({'a' ^ 1, 'b' ^ 2, 'c' ^ 3}));
    EXPECT_TRUE(KXArchivePassword("", mask).empty());
    EXPECT_THROW(KXArchivePassword("!!!!", mask), std::runtime_error);
    // The project's own key gives a usable password.
    EXPECT_FALSE(KXArchivePassword(KXArchiveSettings::keyText()).empty());
}

} // namespace
