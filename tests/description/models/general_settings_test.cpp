/*
 * Checks the shared general settings model: its defaults, its single instance, and what it takes
 * from MessagePack maps and from a string dictionary. The model comes from
 * KXModelGeneralSettings::shared() and is registered in KXModelController, while KXMessagePackKeys
 * holds the table that turns the numeric keys of a map into names. A test that reads a map
 * therefore sets the key table first, then packs bytes with those numbers, then lets the model
 * unpack them. settingsEntry builds such bytes around the entries a test supplies, and
 * unpackSettings feeds them to the model, which is updated in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <msgpack.hpp>

#include "description/attributes/KXAttributeKey.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// Key ids of the installed test dictionary.
enum Key : unsigned {
    // Numbers run on from 1 to 14 for kAdMobBanner. The tests rely on the room above: 99 serves as
    // a key without a name, and the round trip hands out new keys from 100.
    kId = 1,
    kClassName,
    kName,
    kValue,
    kEnum,
    kUserId,
    kLastId,
    kOrientation,
    kPlatformValues,
    kAppStore,
    kOtherStore,
    kReviewLink,
    kBannersOrder,
    kAdMobBanner,
};

// Gives each enumerator the name the reader looks for. An enumerator added above needs its pair
// here too, or the reader meets a number without a name.
void installKeys()
{
    KXMessagePackKeys::setKeys({{"id", kId}, {"Class Name", kClassName}, {"Name", kName}, {"value", kValue},
                                {"enum", kEnum}, {"User ID", kUserId}, {"Last ID", kLastId},
                                {"Orientation", kOrientation}, {"platformSpecificValues", kPlatformValues},
                                {"Apple iOS App Store", kAppStore}, {"Other Store", kOtherStore},
                                {"reviewLink", kReviewLink}, {"bannersOrder", kBannersOrder},
                                {"adMobBanner", kAdMobBanner}});
}

// Asks for the shared model on each call instead of keeping a pointer, so after resetShared() the
// next call yields the newly made model.
std::shared_ptr<KXModelGeneralSettings> settings()
{
    return KXModelGeneralSettings::shared();
}

// A settings map: "id" 900, "Class Name", then the entries that fill writes (count given).
std::string settingsEntry(std::uint32_t entries, const std::function<void(Packer&)>& fill)
{
    msgpack::sbuffer buffer;
    Packer packer(buffer);
    // A MessagePack map states its size ahead of its content, so entries has to equal the number
    // of key and value pairs that fill packs. A nested map counts as one value:
    // platformSpecificValues with two stores is still one entry, giving a map of 3.
    packer.pack_map(2 + entries);
    packer.pack(unsigned(kId));
    packer.pack(900u);
    packer.pack(unsigned(kClassName));
    packer.pack(std::string("KXModelGeneralSettings"));
    fill(packer);
    // Copied with an explicit size because packed bytes may include zeros, and because the buffer
    // ends with this function.
    return std::string(buffer.data(), buffer.size());
}

// Exceptions from decoding or from the model pass straight through to the caller; PerStoreValues
// depends on that for its malformed maps.
void unpackSettings(const std::string& bytes)
{
    std::size_t offset = 0;
    // The handle owns the memory that the decoded object points into, so it has to stay alive
    // until the model has finished unpacking.
    const msgpack::object_handle handle = KXMessagePackReader::unpack(bytes.data(), bytes.size(), offset);
    settings()->unpack(KXMessagePackMap::fromObject(handle.get()));
}

// "platformSpecificValues": {store: {value name: text}} with one store of one value.
void packStore(Packer& packer, unsigned store, unsigned value, const std::string& text)
{
    // Adds one entry to the surrounding map, so a caller passes 1 to settingsEntry for it.
    packer.pack(unsigned(kPlatformValues));
    packer.pack_map(1);
    packer.pack(store);
    packer.pack_map(1);
    packer.pack(value);
    packer.pack(text);
}

} // namespace

TEST(GeneralSettings, FreshSettingsHoldTheDefaults)
{
    const std::shared_ptr<KXModelGeneralSettings> model = settings();
    // The position of one row matters: texts[7], the reset text, is compared with resetText()
    // further down, so new rows belong after it.
    const struct {
        const char* name;
        std::string text;
    } texts[] = {
        {"Name", ""},
        {"QV Version", ""},
        {"Score Type", ""},
        {"Share Screen", "Game Field Screen"},
        {"Version Number", "1.0"},
        {"Application Name", "Untitled"},
        {"Comments", "add comments here"},
        {"Reset text", "PLEASE NOTE:  You are about to reset all your game progress and start completely over.  "
                       "Are you sure you want to do that?"},
        {"Not Enough Currency Text", "Sorry, you don't have enough currency!"},
        {"Build Date", ""},
        {"User ID", ""},
    };
    for (const auto& entry : texts) {
        auto* attribute = dynamic_cast<KXAttributeString*>(model->attribute(entry.name));
        // The cast also gives null for an attribute of another class, so this covers the type as
        // well as the name and stops before the null is dereferenced.
        ASSERT_NE(attribute, nullptr) << entry.name;
        EXPECT_EQ(attribute->value(), entry.text) << entry.name;
    }
    const struct {
        const char* name;
        int code;
    } keys[] = {
        {"Move Up Key", 0x1000013}, {"Move Down Key", 0x1000015}, {"Move Left Key", 0x1000012},
        {"Move Right Key", 0x1000014}, {"Motor CW Key", 88}, {"Motor CCW Key", 90}, {"Rotate Left Key", 44},
        {"Rotate Right Key", 46}, {"Shoot Key", 32}, {"Jump Key", 74},
    };
    for (const auto& entry : keys) {
        auto* attribute = dynamic_cast<KXAttributeKey*>(model->attribute(entry.name));
        ASSERT_NE(attribute, nullptr) << entry.name;
        EXPECT_EQ(attribute->value(), entry.code) << entry.name;
    }
    EXPECT_EQ(model->orientation(), KXBaseModelGeneralSettings::OrientationPortrait);
    EXPECT_EQ(model->screenAdjustment(), KXBaseModelGeneralSettings::ScreenAdjustmentCover);
    // Index 3 is the fourth name in the order list below, "Orientation".
    EXPECT_EQ(model->attributes()[3]->className(), std::string("KXAttributeOrientation"));
    std::vector<std::string> names;
    for (const KXBaseAttribute* attribute : model->attributes()) {
        names.push_back(attribute->name());
    }
    // The comparison covers order as well as presence, so adding, removing or moving an attribute
    // in the model means changing this list too.
    const std::vector<std::string> order = {
        "Name", "QV Version", "Last ID", "Orientation", "Edge 0", "Edge 1", "Edge 2", "Edge 3",
        "Screen Adjustment", "Game Angle Direction", "Use Encryption", "Object Frame", "Design Size",
        "Score Type", "Share Screen", "Version Number", "Application Name", "Comments", "Reset text",
        "Not Enough Currency Text", "Build Date", "User ID", "Icon", "Move Up Key", "Move Down Key",
        "Move Left Key", "Move Right Key", "Motor CW Key", "Motor CCW Key", "Rotate Left Key",
        "Rotate Right Key", "Shoot Key", "Jump Key"};
    EXPECT_EQ(names, order);
    auto* icon = dynamic_cast<KXAttributeSprite*>(model->attribute("Icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->excludedFromAtlas());
    EXPECT_FALSE(icon->spriteContainer());
    EXPECT_EQ(model->designSize().width, 0.0f);
    EXPECT_EQ(model->gameAngleDirection(), 0.0f);
    EXPECT_EQ(model->resetText(), texts[7].text);

    // These values are reached through their own accessor and have no entry in the attribute list
    // above.
    const KXBaseModelGeneralSettings::GameplayValues& gameplay = model->gameplayValues();
    EXPECT_EQ(gameplay.gravity.y, -50.0f);
    EXPECT_EQ(gameplay.jump.y, 5.0f);
    // 0.8 has no exact binary form, hence the tolerant comparison; the other numbers here are
    // exact as floats and can be compared with EXPECT_EQ.
    EXPECT_FLOAT_EQ(gameplay.characterFriction.x, 0.8f);
    EXPECT_TRUE(gameplay.forcedMovement);
    EXPECT_FALSE(gameplay.jumpFromGround);
    EXPECT_EQ(gameplay.backDeletionThreshold, 300.0f);
    EXPECT_EQ(gameplay.sidesDeletionThreshold, 550.0f);
    EXPECT_EQ(gameplay.gameSpeedCurrent, 3.0f);
}

// Only shared() builds the settings, so the module's pointer is their one owner.
static_assert(!std::is_constructible<KXModelGeneralSettings>::value, "settings built outside shared()");
// is_constructible judges from outside the class, so a private constructor satisfies these checks
// just as a deleted one does. A change that opens a constructor stops the build, not just a test.
static_assert(!std::is_constructible<KXModelGeneralSettings, const std::string&>::value, "settings built by name");
static_assert(!std::is_copy_constructible<KXModelGeneralSettings>::value, "settings copied");

TEST(GeneralSettings, OneSharedModelMadeAgainAfterClear)
{
    KXModelController* store = KXModelController::shared();
    const std::shared_ptr<KXModelGeneralSettings> first = settings();
    // Creating by class name and cloning both hand back the existing model, so neither route leads
    // to a second settings object.
    EXPECT_EQ(store->createModel("KXModelGeneralSettings"), first);
    EXPECT_EQ(store->getModel(first->id()), first);
    EXPECT_EQ(first->clone(true, true), first);
    EXPECT_STREQ(first->className(), "KXModelGeneralSettings");
    EXPECT_TRUE(first->isKindOf(KXModel::staticType()));

    const std::shared_ptr<KXModelSprite> parent = KXModelSprite::create();
    // A sprite does not accept the settings as a child; its child list stays empty.
    parent->addChild(first, true);
    EXPECT_TRUE(parent->children().empty());

    // first still holds the old model after the reset. That keeps its id readable, and it means
    // the new model cannot land at the same address and make the comparison below meaningless.
    KXModelGeneralSettings::resetShared();
    EXPECT_FALSE(store->getModel(first->id()));
    const std::shared_ptr<KXModelGeneralSettings> second = settings();
    EXPECT_NE(second, first);
    KXModelGeneralSettings::resetShared();
    // By now there is no shared model left, so this second call covers a reset with nothing to
    // drop.
    KXModelGeneralSettings::resetShared();

    // Clearing the store also starts the ids again, which is why the settings made next get id 1
    // and are the only ones registered.
    store->clear();
    const std::shared_ptr<KXModelGeneralSettings> third = settings();
    EXPECT_EQ(third->id(), 1u);
    EXPECT_EQ(store->getModels<KXModelGeneralSettings>().size(), 1u);
}

TEST(GeneralSettings, ResetLeavesAnotherModelOfTheSameIdRegistered)
{
    KXModelController* store = KXModelController::shared();
    const std::shared_ptr<KXModelSprite> sprite = KXModelSprite::create();
    store->addModel(sprite);
    // The settings then read the sprite's id from a map; the store keeps the sprite under it.
    const std::shared_ptr<KXModelGeneralSettings> model = settings();
    // Without different ids at the start, the equality after the read would prove nothing.
    ASSERT_NE(model->id(), sprite->id());
    KXMessagePackKeys::setKeys({{"id", kId}});
    msgpack::sbuffer buffer;
    Packer packer(buffer);
    // The map holds an id and nothing else; not even a class name is needed when the model unpacks
    // it directly.
    packer.pack_map(1);
    packer.pack(unsigned(kId));
    packer.pack(sprite->id());
    std::size_t offset = 0;
    const msgpack::object_handle handle = KXMessagePackReader::unpack(buffer.data(), buffer.size(), offset);
    model->unpack(KXMessagePackMap::fromObject(handle.get()));
    ASSERT_EQ(model->id(), sprite->id());

    // The settings now carry the sprite's id while the store's entry under that id is the sprite.
    // A reset that removed by id alone would throw out the wrong model.
    KXModelGeneralSettings::resetShared();
    EXPECT_EQ(store->getModel(sprite->id()), sprite);
}

TEST(GeneralSettings, UserIdReadsWithTheBuiltInKeys)
{
    // With an empty table the reader goes by the built-in kFallback numbers, which are the ones
    // packed below.
    KXMessagePackKeys::setKeys({});
    msgpack::sbuffer buffer;
    Packer packer(buffer);
    packer.pack_map(3);
    packer.pack(unsigned(KXMessagePackKeys::kFallbackId));
    packer.pack(77u);
    packer.pack(unsigned(KXMessagePackKeys::kFallbackClassName));
    packer.pack(std::string("KXModelGeneralSettings"));
    packer.pack(unsigned(KXMessagePackKeys::kFallbackUserId));
    // An attribute is stored as a map of its own, here {value: "3141592"}, and not as a bare text.
    packer.pack_map(1);
    packer.pack(unsigned(KXMessagePackKeys::kFallbackValue));
    packer.pack(std::string("3141592"));
    // Goes through the store instead of unpackSettings, so the entry's class name has to lead to
    // the shared settings. The model then takes id 77 and is found in the store under it.
    KXModelController::shared()->loadData(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size(), 0);
    EXPECT_EQ(settings()->userId(), "3141592");
    EXPECT_EQ(settings()->id(), 77u);
    EXPECT_EQ(KXModelController::shared()->getModel(77), settings());
}

TEST(GeneralSettings, ReadingRaisesTheIdCounterAndTheOrientation)
{
    installKeys();
    unpackSettings(settingsEntry(2, [](Packer& packer) {
        packer.pack(unsigned(kLastId));
        packer.pack_map(1);
        packer.pack(unsigned(kValue));
        packer.pack(500u);
        packer.pack(unsigned(kOrientation));
        packer.pack_map(1);
        // Orientation keeps its number under "enum" where Last ID uses "value"; 1 is read as
        // landscape, which differs from the portrait default and so shows that the entry was
        // taken.
        packer.pack(unsigned(kEnum));
        packer.pack(1);
    }));
    // Both the map's own id and Last ID can raise the id counter, and the higher one wins: with
    // 900 against 500 the next model gets 901. lastId() still reports the 500 that was read.
    EXPECT_EQ(settings()->lastId(), 500u);
    EXPECT_EQ(KXModelSprite::create()->id(), 901u) << "the map's id 900 is above Last ID";
    EXPECT_EQ(settings()->orientation(), KXBaseModelGeneralSettings::OrientationLandscape);
}

// The opposite case to the test above: Last ID 5000 is higher than the map's id 900, so the next
// model gets 5001.
TEST(GeneralSettings, LastIdSetsTheCounter)
{
    installKeys();
    unpackSettings(settingsEntry(1, [](Packer& packer) {
        packer.pack(unsigned(kLastId));
        packer.pack_map(1);
        packer.pack(unsigned(kValue));
        packer.pack(5000u);
    }));
    EXPECT_EQ(KXModelSprite::create()->id(), 5001u);
}

TEST(GeneralSettings, PerStoreValues)
{
    installKeys();
    const std::shared_ptr<KXModelGeneralSettings> model = settings();
    // Null means that the store is not held at all. A held store that lacks the value gives an
    // empty text instead, as adMobBanner shows after the read below.
    EXPECT_EQ(model->platformSpecificValue("Apple iOS App Store", "reviewLink"), nullptr);
    EXPECT_TRUE(model->bannersOrder("Apple iOS App Store").empty());

    unpackSettings(settingsEntry(1, [](Packer& packer) {
        packer.pack(unsigned(kPlatformValues));
        packer.pack_map(2);
        packer.pack(unsigned(kAppStore));
        packer.pack_map(2);
        packer.pack(unsigned(kReviewLink));
        packer.pack(std::string("https://review"));
        packer.pack(unsigned(kBannersOrder));
        // The order is packed as binary data, not as a string, and is still read as text.
        // Splitting "a,,b," at the commas keeps the empty piece in the middle but adds none after
        // the last comma: "a", "", "b".
        packer.pack_bin(5);
        packer.pack_bin_body("a,,b,", 5);
        // A store with an empty map is still recorded, so its values read as "" and not as null.
        packer.pack(unsigned(kOtherStore));
        packer.pack_map(0);
    }));
    EXPECT_STREQ(model->platformSpecificValue("Apple iOS App Store", "reviewLink"), "https://review");
    EXPECT_STREQ(model->platformSpecificValue("Apple iOS App Store", "adMobBanner"), "");
    EXPECT_STREQ(model->platformSpecificValue("Other Store", "reviewLink"), "");
    EXPECT_EQ(model->bannersOrder("Apple iOS App Store"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(model->bannersOrder("Other Store").empty());

    // Absent, empty or malformed maps keep the stores held; a well-formed one replaces all of them.
    const struct {
        const char* what;
        std::uint32_t entries;
        std::function<void(Packer&)> fill;
        bool throws;
    } keeping[] = {
        {"absent", 0, [](Packer&) {}, false},
        {"empty", 1, [](Packer& p) { p.pack(unsigned(kPlatformValues)); p.pack_map(0); }, false},
        {"value not a text", 1, [](Packer& p) {
             // The valid store comes first on purpose. A reader that stored entries as it went
             // would already hold "kept?" by the time the number 12 makes it throw; the checks in
             // the loop expect "" and so require the whole map to be read before any of it is
             // taken.
             p.pack(unsigned(kPlatformValues));
             p.pack_map(2);
             p.pack(unsigned(kOtherStore));
             p.pack_map(1);
             p.pack(unsigned(kAdMobBanner));
             p.pack(std::string("kept?"));
             p.pack(unsigned(kAppStore));
             p.pack_map(1);
             p.pack(unsigned(kReviewLink));
             p.pack(12);
         }, true},
        {"store not a map", 1, [](Packer& p) {
             p.pack(unsigned(kPlatformValues));
             p.pack_map(1);
             p.pack(unsigned(kAppStore));
             p.pack(std::string("flat"));
         }, true},
        {"key without a name", 1, [](Packer& p) { packStore(p, kAppStore, 99, "x"); }, true},
        {"not a map", 1, [](Packer& p) { p.pack(unsigned(kPlatformValues)); p.pack(3); }, true},
    };
    // The cases run one after another on the same model, so anything a case wrongly leaves behind
    // also fails the ones after it.
    for (const auto& c : keeping) {
        if (c.throws) {
            EXPECT_ANY_THROW(unpackSettings(settingsEntry(c.entries, c.fill))) << c.what;
        } else {
            unpackSettings(settingsEntry(c.entries, c.fill));
        }
        EXPECT_STREQ(model->platformSpecificValue("Apple iOS App Store", "reviewLink"), "https://review") << c.what;
        EXPECT_EQ(model->platformSpecificValue("Other Store", "adMobBanner") != nullptr, true) << c.what;
        EXPECT_STREQ(model->platformSpecificValue("Other Store", "adMobBanner"), "") << c.what;
    }

    unpackSettings(settingsEntry(1, [](Packer& p) { packStore(p, kOtherStore, kAdMobBanner, "banner"); }));
    // The new map names just Other Store, so the App Store entry is gone and its value is null
    // again, not empty.
    EXPECT_EQ(model->platformSpecificValue("Apple iOS App Store", "reviewLink"), nullptr);
    EXPECT_STREQ(model->platformSpecificValue("Other Store", "adMobBanner"), "banner");

    // Written back (every written name made a key) and read into fresh settings.
    KXMessagePackKeys::setCollecting(true);
    // While collecting is on, this records the names the model writes, so that each can be given a
    // number before packing.
    model->registerKeys();
    KXMessagePackKeys::setCollecting(false);
    KXKeyTable table = KXMessagePackKeys::keys();
    std::int32_t next = 100;
    for (const std::string& name : KXMessagePackKeys::collectedKeys()) {
        // A name already in the table keeps its number, so adMobBanner stays 14. next moves on
        // regardless, which leaves gaps but no number used twice.
        table.emplace(name, next++);
    }
    KXMessagePackKeys::setKeys(table);
    // The zone supplies the memory for the packed objects, so it has to outlive written and the
    // read from it below.
    msgpack::zone zone;
    KXMessagePackMap written(zone);
    model->pack(written);
    // Drops the model that already holds "banner"; otherwise the last check would pass without
    // anything having been read.
    KXModelGeneralSettings::resetShared();
    settings()->unpack(KXMessagePackMap::fromObject(written.toObject()));
    EXPECT_STREQ(settings()->platformSpecificValue("Other Store", "adMobBanner"), "banner");
}

TEST(GeneralSettings, DictionaryReaderTakesNonEmptyGameplayValues)
{
    // The dictionary form mirrors the map form: each setting is a dictionary of its own with its
    // text under "value".
    auto entry = [](const char* text) {
        sg::SGDictionary* value = sg::SGDictionary::create();
        value->setObject(sg::SGString::create(text), "value");
        return value;
    };
    sg::SGDictionary* dictionary = sg::SGDictionary::create();
    // The values arrive as text and are parsed to their own types: "{0,-30}" to a pair, "2.5" to a
    // float, "false" to a bool. Gravity and Forced Movement differ from their defaults of -50 and
    // true, so a value that was not read would show.
    dictionary->setObject(entry("{0,-30}"), "Gravity");
    dictionary->setObject(entry(""), "Friction");
    dictionary->setObject(entry("2.5"), "Game Speed Max");
    dictionary->setObject(entry("false"), "Forced Movement");
    settings()->initWithDictionary(dictionary);
    const KXBaseModelGeneralSettings::GameplayValues& gameplay = settings()->gameplayValues();
    EXPECT_EQ(gameplay.gravity.x, 0.0f);
    EXPECT_EQ(gameplay.gravity.y, -30.0f);
    EXPECT_EQ(gameplay.friction, 0.0f);
    EXPECT_EQ(gameplay.gameSpeedMax, 2.5f);
    EXPECT_FALSE(gameplay.forcedMovement);
    // This key is not in the dictionary, so the value stays at its default.
    EXPECT_EQ(gameplay.jumpTimeout, 0.25f);
}
