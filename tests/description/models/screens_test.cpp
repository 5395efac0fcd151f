/*
 * These tests pin down level sections, screens, worlds and graph nodes: their attribute tables,
 * integer conversions, lookup by key, cloning and stored form. The fixture empties the shared
 * model store around each test, because key lookup, default names and the resolving of stored
 * links all read what is registered there. Round trips therefore register the linked models first,
 * then pack, read back and compare pointers, so a link must resolve to the very same object. Rules
 * with many input combinations are driven by tables of cases, with the expected result stored
 * beside the inputs.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeObject.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/components/KXModelComponentDeletionThreshold.h"
#include "description/models/components/KXModelComponentForcedMovement.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/models/screens/KXNodeUIStart.h"
#include "description/store/KXModelListener.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tests/description/models/ModelChecks.h"
#include "tests/support/StdoutCapture.h"

using namespace kxmodelchecks;
using Row = kxmodelchecks::AttributeRow;

namespace {

// Hands out the process-wide controller. Whatever one test registers stays visible to the next
// until clear() runs.
KXModelController* store()
{
    return KXModelController::shared();
}

// Clears the store on both sides of a test, so neither leftovers from elsewhere nor this test's
// own models can satisfy a lookup by key or take up a default node name.
class ScreenModels : public ::testing::Test {
protected:
    void SetUp() override { store()->clear(); }
    void TearDown() override
    {
        // The query is static state of the screen class and is not part of the store, so clear()
        // does not touch it. Without this reset the answer installed by BannerRule would carry
        // over into later tests.
        KXBaseModelScreen::setRemoveAdsQuery(nullptr);
        store()->clear();
    }
};

// Builds a table row for a plain connection attribute, which must have the given direction and
// start without links. The lambda captures by value because the row outlives this call.
Row port(const std::string& name, KXAttributeConnectionKind kind)
{
    return {name, KXAttribute::staticType(), [=](KXBaseAttribute& a) {
                EXPECT_EQ(a.connectionKind(), kind);
                EXPECT_TRUE(a.links().empty());
            }};
}

// Expected attributes and defaults of a fresh screen. The list is built once and handed out by
// const reference; worldRows() copies it before extending it, so the shared list stays unchanged.
const std::vector<Row>& screenRows()
{
    static const std::vector<Row> rows = {
        textRow("Key", KXAttributeString::staticType()),
        textRow("Ad Banner", KXAttributeStringList::staticType()),
        textRow("Ad Interstitial", KXAttributeStringList::staticType()),
        floatRow("Ad Banner Freq.", 1.0f),
        floatRow("Ad Interstitials Freq.", 1.0f),
        {"Music", KXAttributeSound::staticType(),
         [](KXBaseAttribute& a) { EXPECT_FALSE(static_cast<KXAttributeSound&>(a).value()); }},
        boolRow("Loop Music", true),
        boolRow("Stop BGM on Death", false),
        textRow("Background Scene", KXAttributeStringList::staticType()),
        boolRow("Idle Animation Loop", false),
        intRow("Open Animation Frames", 40),
        intRow("Idle Animation Frames", 40),
        intRow("Close Animation Frames", 0),
        boolRow("Muted", false),
    };
    return rows;
}

// Expected attributes of a world: the screen rows first, then its own. A change to the screen's
// defaults in screenRows() therefore changes what is expected of worlds too.
std::vector<Row> worldRows()
{
    std::vector<Row> rows = screenRows();
    const std::vector<Row> own = {
        {"Gravity", KXAttributePoint::staticType(),
         [](KXBaseAttribute& a) {
             EXPECT_EQ(static_cast<KXAttributePoint&>(a).value().x, 0.0f);
             EXPECT_EQ(static_cast<KXAttributePoint&>(a).value().y, -50.0f);
         }},
        floatRow("Time Warp", 1.0f),
        floatRow("Game Speed Min", 0.0f),
        floatRow("Game Speed Max", 0.0f),
        floatRow("Speed Increase", 0.0f),
        floatRow("Friction", 0.0f),
        floatRow("Velocity Drag", 1.0f),
        floatRow("Bounce", 0.0f),
        floatRow("Score Multiplier", 1.0f),
        floatRow("Game Direction", 0.0f),
        floatRow("Camera Smooth", 0.2f),
        boolRow("Align Camera Borders", false),
        floatRow("Back Deletion Threshold", 300.0f),
        floatRow("Sides Deletion Threshold", 550.0f),
        {"Object Frame Rect", KXAttributeRect::staticType(),
         [](KXBaseAttribute& a) {
             EXPECT_TRUE(static_cast<KXAttributeRect&>(a).value().equals(sg::SGRect(0, 0, 1, 1)));
         }},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    for (const char* name : {"Object Frame State 1", "Object Frame State 2", "Object Frame State 3",
                             "Object Frame State 4"}) {
        // The four edge states have the same type and the same default of 0, so they are appended
        // in a loop, numbered from 1 as in the attribute names.
        rows.push_back({name, KXAttributeFrameEdgeState::staticType(), [](KXBaseAttribute& a) {
                            EXPECT_EQ(static_cast<KXAttributeFrameEdgeState&>(a).rawValue(), 0);
                        }});
    }
    return rows;
}

// Finds an attribute by name and casts it only when its type id equals A's exactly; an attribute
// of a class derived from A does not match. A missing name or another type gives nullptr, which
// several callers dereference unchecked, so a wrong name there crashes the test.
template <class A>
A* typed(const KXModel& model, const std::string& name)
{
    KXBaseAttribute* attribute = model.attribute(name);
    return attribute != nullptr && attribute->typeId() == A::staticType() ? static_cast<A*>(attribute) : nullptr;
}

// Sets a float attribute that must already exist. ASSERT_NE returns only from this helper: on a
// wrong name the failure is recorded, but the calling test carries on with the old value.
void setFloat(const KXModel& model, const std::string& name, float value)
{
    KXAttributeFloat* attribute = typed<KXAttributeFloat>(model, name);
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value, true);
}

// A component value by name, declaring the attribute on the component when its class has none.
void setComponentFloat(KXModel& component, const std::string& name, float value)
{
    KXAttributeFloat* attribute = typed<KXAttributeFloat>(component, name);
    if (attribute == nullptr) {
        // Constructing an attribute with an owner attaches it to that model, so attribute(name)
        // finds it afterwards. That is why the pointer is neither stored nor deleted here.
        attribute = new KXAttributeFloat(name, &component);
    }
    attribute->setValue(value, true);
}

// Links a linker to two objects by its "Object A" and "Object B" references.
std::shared_ptr<KXModelLinker> joining(const std::shared_ptr<KXModelObject>& a, const std::shared_ptr<KXModelObject>& b)
{
    // Either end may be null, which the half-set linker in the section copy test uses. The linker
    // itself is neither registered nor added to a parent.
    auto linker = KXModelLinker::create();
    typed<KXAttributeObject>(*linker, "Object A")->setValue(a, true);
    typed<KXAttributeObject>(*linker, "Object B")->setValue(b, true);
    return linker;
}

KXModel::Pointer endOf(const KXModel& linker, const char* name)
{
    // Expects the named reference to exist on the linker; the value itself may be null when that
    // end is not set.
    return typed<KXAttributeObject>(linker, name)->value();
}

std::shared_ptr<KXModelObjectAssetCharacter> character(const std::string& name, int depth)
{
    // The depth is applied only if the character class declares an integer "Z Depth". Otherwise it
    // is dropped silently, so a test that depends on depth has to check for the attribute first.
    auto result = KXModelObjectAssetCharacter::create(name);
    if (auto* zDepth = typed<KXAttributeInt>(*result, "Z Depth")) {
        zDepth->setValue(depth, true);
    }
    return result;
}


} // namespace

// ---- Level section ----

TEST_F(ScreenModels, LevelSectionAttributesValuesAndPackRoundTrip)
{
    auto section = KXModelLevelSection::create();
    EXPECT_EQ(section->name(), "");
    EXPECT_STREQ(section->className(), "KXModelLevelSection");
    EXPECT_TRUE(section->isKindOf(KXModel::staticType()));
    kxmodelchecks::expectAttributeTable(*section, {boolRow("Init Section", false), boolRow("Muted", false),
                                        boolRow("Solo", false), floatRow("Start Distance", 0.0f),
                                        floatRow("End Distance", -1.0f), floatRow("Width", 0.0f),
                                        floatRow("Play Cooldown", 0.0f)});

    // "Play Cooldown" truncates toward zero and saturates.
    const struct {
        float stored;
        int expected;
    } cooldowns[] = {{2.9f, 2}, {-2.9f, -2}, {0.5f, 0}, {1e30f, INT_MAX}, {-1e30f, INT_MIN},
                     {std::numeric_limits<float>::infinity(), INT_MAX}};
    for (const auto& row : cooldowns) {
        // The attribute is a float but the getter returns int. 2.9 gives 2 and -2.9 gives -2, so
        // this is not rounding down; 1e30 and infinity lie outside the int range and end at
        // INT_MAX.
        setFloat(*section, "Play Cooldown", row.stored);
        EXPECT_EQ(section->playCooldown(), row.expected) << row.stored;
    }

    setFloat(*section, "Start Distance", 120.0f);
    setFloat(*section, "Width", 480.0f);
    typed<KXAttributeBool>(*section, "Init Section")->setValue(true, true);
    section->setName("Hills");
    auto object = KXModelObject::create("Rock");
    // The child must be registered before the round trip: the copy is expected to list this same
    // pointer, which it can only get by looking the object up in the store.
    store()->addModel(object);
    section->addChild(object, true);
    // Each packRoundTrip in these tests follows an installKeysOf call for the model being packed;
    // keep the two together when adding a round trip.
    kxmodelchecks::installKeysOf({section.get()});
    auto copy = std::static_pointer_cast<KXModelLevelSection>(kxmodelchecks::packRoundTrip(*section));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->startDistance(), 120.0f);
    EXPECT_EQ(copy->width(), 480.0f);
    EXPECT_TRUE(copy->initSection());
    EXPECT_EQ(copy->objects(), (std::vector<std::shared_ptr<KXModelObject>>{object}));
}

TEST_F(ScreenModels, LevelSectionEligibility)
{
    // The cases fix the order of the checks. Init, muted and a running cooldown each rule a
    // section out even when it is solo; solo then skips the distance window; only after that does
    // the window decide.
    const struct {
        bool init, muted, solo;
        // The window is half open: with 100..200, 99.9 is out, 100 is in and 200 is out. A
        // negative end means no upper limit, so 100..-5 accepts 5000 but still rejects 50. An end
        // of 0 is a real limit, which makes 0..0 empty.
        float start, end;
        // Only a positive counter blocks the section: 1 makes even a solo section ineligible,
        // while -3 behaves like 0.
        int counter;
        float distance;
        bool eligible;
    } cases[] = {
        {false, false, false, 0, -1, 0, 0, true},         // a fresh section: eligible from 0 on
        {false, false, false, 0, -1, 0, 1e9f, true},
        {false, false, false, 0, 0, 0, 0, false},         // empty window
        {false, false, true, 0, 0, 0, 0, true},           // solo ignores the window
        {false, false, false, 100, 200, 0, 99.9f, false},
        {false, false, false, 100, 200, 0, 100, true},    // start inclusive
        {false, false, false, 100, 200, 0, 200, false},   // end exclusive
        {false, false, false, 100, -5, 0, 5000, true},
        {false, false, false, 100, -5, 0, 50, false},
        {true, false, true, 0, -1, 0, 0, false},          // init sections are never drawn
        {false, true, true, 0, -1, 0, 0, false},          // nor muted ones
        {false, false, true, 0, -1, 1, 0, false},         // cooling down
        {false, false, false, 0, -1, -3, 0, true},
    };
    for (const auto& c : cases) {
        // A new section for each case keeps the flags and the counter of one row from leaking into
        // the next.
        auto section = KXModelLevelSection::create();
        typed<KXAttributeBool>(*section, "Init Section")->setValue(c.init, true);
        section->setMuted(c.muted);
        section->setSolo(c.solo);
        setFloat(*section, "Start Distance", c.start);
        setFloat(*section, "End Distance", c.end);
        section->setCooldownCounter(c.counter);
        EXPECT_EQ(section->isEligible(c.distance), c.eligible)
            << c.init << c.muted << c.solo << " " << c.start << ".." << c.end << " counter " << c.counter
            << " at " << c.distance;
    }
}

TEST_F(ScreenModels, LevelSectionSettersObjectListAndPlainValues)
{
    auto first = KXModelLevelSection::create();
    auto second = KXModelLevelSection::create();
    kxmodelchecks::ModelEvents listener;
    first->addListener(&listener);
    first->setSolo(true);
    // Setting the value it already has must not notify, so the listener still counts one change
    // after two calls.
    first->setSolo(true);
    EXPECT_EQ(listener.attributeChanges, 1);
    EXPECT_TRUE(first->solo());
    // Solo belongs to the single section; setting it on one does not alter another.
    EXPECT_FALSE(second->solo());
    first->setMuted(true);
    EXPECT_EQ(listener.attributeChanges, 2);
    // The listener is a local declared after the section and so is destroyed before it. Removing
    // it here keeps the section from holding a pointer to a dead object.
    first->removeListener(&listener);

    auto a = KXModelObject::create("A");
    auto b = KXModelObject::create("B");
    first->addChild(a, true);
    first->addChild(KXModelLinker::create(), true);
    // Inserting at child index 0 does not put b first in objects(): the list still reads a, b,
    // following the order of addition. The linker added in between does not appear in it at all.
    first->insertChild(b, 0, true);
    EXPECT_EQ(first->objects(), (std::vector<std::shared_ptr<KXModelObject>>{a, b}));
    EXPECT_EQ(first->objectAt(1), b);
    // An index past the end gives a null pointer rather than failing, as index 2 does with two
    // objects.
    EXPECT_FALSE(first->objectAt(2));
    first->removeChild(a, true);
    // Removing a child closes the gap, so b moves from index 1 to index 0.
    EXPECT_EQ(first->objectAt(0), b);
    first->removeAllChildren(true);
    EXPECT_TRUE(first->objects().empty());

    // The counter and the offset are plain fields, not attributes, so clone() has to copy them
    // separately. The copy gets attribute objects of its own, with equal values.
    first->setCooldownCounter(3);
    first->setPlacementOffset(250.5f);
    auto copy = std::static_pointer_cast<KXModelLevelSection>(first->clone(true, false));
    EXPECT_EQ(copy->cooldownCounter(), 3);
    EXPECT_EQ(copy->placementOffset(), 250.5f);
    EXPECT_TRUE(copy->solo());
    EXPECT_NE(copy->attribute("Solo"), first->attribute("Solo"));
}

TEST_F(ScreenModels, LevelSectionCopiesKeepLinkersBetweenTheirOwnObjects)
{
    auto section = KXModelLevelSection::create("Span");
    auto a = KXModelObject::create("A");
    auto b = KXModelObject::create("B");
    auto outside = KXModelObject::create("Outside");
    auto member = KXModelObject::create("Member only");
    auto group = KXModelObjectGroup::create();
    group->addChild(a, true);
    group->addChild(member, true);
    // Three linkers cover the possible outcomes: both ends are children of the section, one end
    // lies outside it, and one end is null. Only the first can be rebuilt between copied objects.
    auto inner = joining(a, b);
    auto outward = joining(a, outside);
    auto halfSet = joining(b, nullptr);
    // The inner linker goes in before the objects it joins, so a copy that handled children
    // strictly in order would meet it before its ends had been cloned.
    for (const KXModel::Pointer& child : KXModel::List{inner, a, b, group, outward, halfSet}) {
        section->addChild(child, true);
    }
    // Registering the section registers its children as well, which the next check confirms
    // through a.
    store()->addModel(section);
    ASSERT_TRUE(store()->getModel(a->id()));

    // The first argument of clone() asks for a deep copy, the second for registration. A shallow
    // clone lists the very same child pointers as the source.
    const KXModel::Pointer shallow = section->clone(false, true);
    EXPECT_EQ(shallow->children(), section->children());
    EXPECT_TRUE(store()->getModel(shallow->id()));

    for (bool registerCopy : {false, true}) {
        auto deep = std::static_pointer_cast<KXModelLevelSection>(section->clone(true, registerCopy));
        EXPECT_EQ(static_cast<bool>(store()->getModel(deep->id())), registerCopy);
        // Non-linker clones in source order, then the one linker whose ends were both copied.
        ASSERT_EQ(deep->children().size(), 4u);
        // Of the six source children, a, b, the group and the inner linker make it into the copy.
        // The linker moves from first to last, and the two linkers without both ends copied are
        // dropped.
        const KXModel::Pointer copyA = deep->children()[0];
        const KXModel::Pointer copyB = deep->children()[1];
        const KXModel::Pointer copyGroup = deep->children()[2];
        const KXModel::Pointer copyLinker = deep->children()[3];
        EXPECT_EQ(copyA->name(), "A");
        EXPECT_NE(copyA, a);
        EXPECT_EQ(copyB->name(), "B");
        EXPECT_EQ(copyGroup->typeId(), KXModelObjectGroup::staticType());
        ASSERT_EQ(copyLinker->typeId(), KXModelLinker::staticType());
        EXPECT_NE(copyLinker, inner);
        EXPECT_EQ(endOf(*copyLinker, "Object A"), copyA);
        EXPECT_EQ(endOf(*copyLinker, "Object B"), copyB);
        // The source linker must still point at the source objects; only the copied linker is
        // redirected to the clones.
        EXPECT_EQ(endOf(*inner, "Object A"), a);
        // The group's copy holds the copy of a direct child and shares the member that was not one.
        EXPECT_EQ(copyGroup->children(), (KXModel::List{copyA, member}));
        // Two objects and the group count as objects; the linker does not.
        EXPECT_EQ(deep->objects().size(), 3u);
        // Registration reaches the cloned children too, not only the cloned section.
        EXPECT_EQ(static_cast<bool>(store()->getModel(copyA->id())), registerCopy);
    }

    // A copy may leave the placed characters out; it replaces whatever the target held before.
    auto hero = character("Hero", 1);
    section->addChild(hero, true);
    auto target = KXModelLevelSection::create();
    target->addChild(KXModelObject::create("Old"), true);
    // The last argument leaves characters out: Hero is skipped, which leaves A, B, the group and
    // the inner linker, four in all. The object "Old" that the target held is gone.
    target->copyObjectsWithLinkers(*section, true, false, true);
    ASSERT_EQ(target->children().size(), 4u);
    for (const KXModel::Pointer& child : target->children()) {
        EXPECT_NE(child->typeId(), KXModelObjectAssetCharacter::staticType());
        EXPECT_NE(child->name(), "Old");
    }
    target->copyObjectsWithLinkers(*section, true, false, false);
    // With characters let in, Hero makes it five. Had the second call appended to the first
    // result, there would be nine.
    EXPECT_EQ(target->children().size(), 5u);
}

// ---- Screen ----

TEST_F(ScreenModels, ScreenAttributesCountersAndPackRoundTrip)
{
    auto screen = KXModelScreen::create();
    EXPECT_EQ(screen->name(), "");
    EXPECT_TRUE(screen->isKindOf(KXModelCompound::staticType()));
    EXPECT_FALSE(screen->isKindOf(KXModelScreenScene::staticType()));
    kxmodelchecks::expectAttributeTable(*screen, screenRows());
    EXPECT_EQ(screen->adBannerFreq(), 1);
    EXPECT_EQ(screen->openAnimationFrames(), 40);
    EXPECT_TRUE(screen->loopMusic());

    const struct {
        float stored;
        int expected;
    } frequencies[] = {{2.7f, 2}, {0.0f, 0}, {-3.5f, -3}, {3e9f, INT_MAX}};
    for (const auto& row : frequencies) {
        // The frequency is stored as a float and read as an int: -3.5 gives -3, and 3e9, which is
        // above INT_MAX, is held at INT_MAX.
        setFloat(*screen, "Ad Interstitials Freq.", row.stored);
        EXPECT_EQ(screen->adInterstitialsFreq(), row.expected) << row.stored;
    }

    auto music = KXModelSound::create("Theme");
    // Music is a link to another model. It must be registered so that the loaded screen can
    // resolve it to the same pointer.
    store()->addModel(music);
    kxmodelchecks::ModelEvents listener;
    screen->addListener(&listener);
    screen->setMusic(music);
    EXPECT_EQ(listener.attributeChanges, 1);
    screen->removeListener(&listener);
    EXPECT_EQ(screen->music(), music);
    typed<KXAttributeString>(*screen, "Key")->setValue("Shop", true);
    typed<KXAttributeInt>(*screen, "Close Animation Frames")->setValue(45, true);
    auto label = KXModelObjectLabel::create("Title");
    store()->addModel(label);
    screen->addChild(label, true);
    screen->setBannerCounter(4);
    screen->setInterstitialCounter(2);

    kxmodelchecks::installKeysOf({screen.get()});
    auto loaded = std::static_pointer_cast<KXModelScreen>(kxmodelchecks::packRoundTrip(*screen));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->key(), "Shop");
    EXPECT_EQ(loaded->music(), music);
    EXPECT_EQ(loaded->closeAnimationFrames(), 45);
    EXPECT_EQ(loaded->bannerCounter(), 0) << "counters are never stored";

    // A clone differs from a loaded screen in keeping both counters. It shares the sound with the
    // source but gets its own clone of the label, and contains() goes by identity, so the source
    // label is not in the copy.
    auto copy = std::static_pointer_cast<KXModelScreen>(screen->clone(true, false));
    EXPECT_EQ(copy->bannerCounter(), 4);
    EXPECT_EQ(copy->interstitialCounter(), 2);
    EXPECT_EQ(copy->key(), "Shop");
    EXPECT_EQ(copy->music(), music);
    ASSERT_EQ(copy->objects().size(), 1u);
    EXPECT_NE(copy->objects()[0], label);
    EXPECT_TRUE(copy->contains(copy->objects()[0]));
    EXPECT_FALSE(copy->contains(label));
}

// Read by the query each time a banner decision is made, so a case changes the answer by assigning
// this flag, without installing the query again.
bool g_adsRemoved = false;

TEST_F(ScreenModels, BannerRule)
{
    KXBaseModelScreen::setRemoveAdsQuery([] { return g_adsRemoved; });
    // The counter goes up before it is compared with the truncated frequency. With 2.7, taken as
    // 2, a counter of 0 becomes 1 and no banner shows, while 1 becomes 2 and it does. Frequencies
    // of 0 and below show at once, and INT_MAX stays where it is instead of overflowing.
    const struct {
        bool removed;
        const char* banner;
        float frequency;
        int counterBefore;
        bool shows;
        int counterAfter;
    } cases[] = {
        {false, "kAdMob", 1, 0, true, 1},
        {false, "kAdMob", 1, 7, true, 8},     // never reset by the rule
        {false, "kAdMob", 0, 0, true, 1},
        {false, "kAdMob", -4, 0, true, 1},
        {false, "kAdMob", 2.7f, 0, false, 1}, // 2.7 counts as 2
        {false, "kAdMob", 2.7f, 1, true, 2},
        {false, "kNoAds", 1, 0, false, 1},    // counted, but no banner
        {true, "kAdMob", 1, 0, false, 0},     // ads removed: not counted
        {false, "kAdMob", 1, INT_MAX, true, INT_MAX},
    };
    for (const auto& c : cases) {
        g_adsRemoved = c.removed;
        auto screen = KXModelScreen::create();
        typed<KXAttributeStringList>(*screen, "Ad Banner")->setValue(c.banner, true);
        setFloat(*screen, "Ad Banner Freq.", c.frequency);
        screen->setBannerCounter(c.counterBefore);
        // This call changes the counter as well as answering, so it must run exactly once per
        // case, before the counter is checked.
        EXPECT_EQ(screen->shouldShowBanner(), c.shows) << c.banner << " " << c.frequency << " " << c.counterBefore;
        EXPECT_EQ(screen->bannerCounter(), c.counterAfter);
    }

    // The key is logged as data, never read as a format.
    g_adsRemoved = false;
    auto screen = KXModelScreen::create();
    typed<KXAttributeString>(*screen, "Key")->setValue("Menu %s %n%d", true);
    // Capturing begins only after the screen is set up, so the comparison covers just the output
    // of the one call. The format markers in the key must come out unchanged.
    kxtest::StdoutCapture capture;
    EXPECT_TRUE(screen->shouldShowBanner());
    EXPECT_EQ(capture.finish(), "[DARidevi] - [KXBaseModelScreen] banner will show for: Menu %s %n%d\n");
}

TEST_F(ScreenModels, ScreensAndWorldsByKeyAndByChild)
{
    auto world = store()->createModel<KXModelScreenScene>();
    typed<KXAttributeString>(*world, "Key")->setValue("Level", true);
    auto inWorld = KXModelObject::create();
    world->addChild(inWorld, true);
    auto start = store()->createModel<KXModelScreen>();
    typed<KXAttributeString>(*start, "Key")->setValue("Start", true);
    auto button = KXModelObject::create();
    start->addChild(button, true);
    // A second screen with the same key: the lookup has to return the one registered first, not
    // this one.
    auto twin = store()->createModel<KXModelScreen>();
    typed<KXAttributeString>(*twin, "Key")->setValue("Start", true);

    EXPECT_EQ(KXBaseModelScreen::screenWithKey("Start"), start);
    EXPECT_EQ(KXBaseModelScreen::screenWithChild(button), start);
    EXPECT_FALSE(KXBaseModelScreen::screenWithChild(inWorld)) << "worlds are not interface screens";

    // A miss registers a new model with that key; the next lookup finds it.
    auto made = KXBaseModelScreen::screenWithKey("Level");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->typeId(), KXModelScreen::staticType());
    EXPECT_EQ(made->key(), "Level");
    EXPECT_EQ(store()->getModel(made->id()), made);
    EXPECT_EQ(KXBaseModelScreen::screenWithKey("Level"), made);
    // The three are start, twin and the newly made "Level". The world is not counted although its
    // class derives from the screen class, which is also why the lookup for "Level" missed and
    // made a new screen.
    EXPECT_EQ(store()->getModels<KXModelScreen>().size(), 3u);
    EXPECT_EQ(KXBaseModelScreen::screenWithKey("start")->key(), "start") << "keys compare exactly";

    EXPECT_EQ(KXBaseModelScreenScene::sceneWithKey("Level"), world);
    // Screens and worlds have separate key spaces. Two screens are already called "Start", yet no
    // world is, so this lookup creates one.
    auto newWorld = KXBaseModelScreenScene::sceneWithKey("Start");
    EXPECT_NE(newWorld, nullptr);
    // The two pointers have different static types, so both are cast to the common base class
    // before comparing.
    EXPECT_NE(std::static_pointer_cast<KXModel>(newWorld), std::static_pointer_cast<KXModel>(start));
    EXPECT_EQ(newWorld->key(), "Start");
    EXPECT_EQ(KXBaseModelScreenScene::sceneWithKey("Start"), newWorld);
    // Only "Level" and the new "Start" exist as worlds; the repeated lookup of "Start" added
    // nothing.
    EXPECT_EQ(store()->getModels<KXModelScreenScene>().size(), 2u);
}

// ---- World ----

TEST_F(ScreenModels, WorldAttributesAndPackRoundTrip)
{
    auto world = KXModelScreenScene::create();
    EXPECT_STREQ(world->className(), "KXModelScreenScene");
    EXPECT_TRUE(world->isKindOf(KXModelScreen::staticType()));
    EXPECT_TRUE(world->isKindOf(KXModelCompound::staticType()));
    kxmodelchecks::expectAttributeTable(*world, worldRows());
    // Only four states exist as attributes. Indices 4 and 5 go past them on purpose and must read
    // as 0.
    for (std::size_t side = 0; side < 6; ++side) {
        EXPECT_EQ(world->objectFrameState(side), 0);
    }
    // Attribute names count from 1 and the getter from 0, so "Object Frame State 3" is read back
    // with index 2.
    typed<KXAttributeFrameEdgeState>(*world, "Object Frame State 3")->setValue(KXObjectFrameEdgeState(2), true);
    EXPECT_EQ(world->objectFrameState(2), 2);
    EXPECT_EQ(world->objectFrameState(4), 0);
    typed<KXAttributePoint>(*world, "Gravity")->setValue(sg::SGPoint(1, -9), true);
    setFloat(*world, "Camera Smooth", 0.5f);
    typed<KXAttributeRect>(*world, "Object Frame Rect")->setValue(sg::SGRect(0.1f, 0.2f, 0.5f, 0.6f), true);

    auto section = KXModelLevelSection::create();
    auto forced = KXModelComponentForcedMovement::create();
    for (const KXModel::Pointer& child : KXModel::List{section, forced}) {
        // The children must be in the store before loading, since the loaded world is expected to
        // find the same section and component there.
        store()->addModel(child);
        world->addChild(child, true);
    }
    kxmodelchecks::installKeysOf({world.get()});
    auto loaded = std::static_pointer_cast<KXModelScreenScene>(kxmodelchecks::packRoundTrip(*world));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->gravity().y, -9.0f);
    EXPECT_EQ(loaded->cameraSmooth(), 0.5f);
    EXPECT_EQ(loaded->objectFrameState(2), 2);
    EXPECT_TRUE(loaded->objectFrameRect().equals(sg::SGRect(0.1f, 0.2f, 0.5f, 0.6f)));
    EXPECT_EQ(loaded->levelSections(), (std::vector<std::shared_ptr<KXModelLevelSection>>{section}));
    EXPECT_EQ(loaded->forcedMovementComponent(), forced);
}

TEST_F(ScreenModels, WorldComponentsTakeThePlaceOfItsOwnValues)
{
    // The world's own values are set and read first, so the later checks show that an added
    // component overrides them rather than filling in something empty.
    auto world = KXModelScreenScene::create();
    setFloat(*world, "Game Speed Min", 1.0f);
    setFloat(*world, "Game Speed Max", 2.0f);
    setFloat(*world, "Speed Increase", 0.5f);
    EXPECT_EQ(world->gameSpeedMin(), 1.0f);
    EXPECT_EQ(world->backDeletionThreshold(), 300.0f);
    EXPECT_EQ(world->sidesDeletionThreshold(), 550.0f);

    auto forced = KXModelComponentForcedMovement::create();
    // These three component values replace Game Speed Min, Game Speed Max and Speed Increase, so
    // the getters go from 1, 2 and 0.5 to 3, 10 and 0.1.
    setComponentFloat(*forced, "Froce Min", 3.0f);
    setComponentFloat(*forced, "Force Max", 10.0f);
    setComponentFloat(*forced, "Force Increase", 0.1f);
    auto threshold = KXModelComponentDeletionThreshold::create();
    setComponentFloat(*threshold, "Back Deletion Threshold", 42.0f);
    setComponentFloat(*threshold, "Sides Deletion Threshold", 43.0f);
    world->addChild(forced, true);
    world->addChild(threshold, true);
    EXPECT_EQ(world->gameSpeedMin(), 3.0f);
    EXPECT_EQ(world->gameSpeedMax(), 10.0f);
    EXPECT_EQ(world->speedIncrease(), 0.1f);
    EXPECT_EQ(world->backDeletionThreshold(), 42.0f);
    EXPECT_EQ(world->sidesDeletionThreshold(), 43.0f);

    // Loading uses the first of two; a later addition wins; removing the one in use leaves none.
    auto second = KXModelComponentForcedMovement::create();
    auto loaded = KXModelScreenScene::create();
    for (const KXModel::Pointer& child : KXModel::List{forced, second}) {
        store()->addModel(child);
    }
    loaded->addChild(forced, true);
    loaded->addChild(second, true);
    // Both components remain children, but adding one at runtime always makes it the one in use.
    EXPECT_EQ(loaded->forcedMovementComponent(), second);
    kxmodelchecks::installKeysOf({loaded.get()});
    auto reread = KXModelScreenScene::create();
    kxmodelchecks::ReadMap links = kxmodelchecks::readMap(kxmodelchecks::connectionsBytes(*loaded));
    // Loading walks the same two children and settles on the first, so the re-read world uses
    // forced where the source used second.
    reread->unpackConnections(links.map);
    EXPECT_EQ(reread->forcedMovementComponent(), forced);
    auto third = KXModelComponentForcedMovement::create();
    reread->addChild(third, true);
    EXPECT_EQ(reread->forcedMovementComponent(), third);
    reread->removeChild(third, true);
    EXPECT_FALSE(reread->forcedMovementComponent());
    // Removing the component in use does not fall back to an earlier one. The first is still a
    // child, yet the speed comes from the world's own attribute again, which has its default of 0
    // here.
    EXPECT_TRUE(reread->hasChild(forced));
    EXPECT_EQ(reread->gameSpeedMin(), 0.0f);
    reread->addChild(threshold, true);
    reread->removeAllChildren(true);
    EXPECT_FALSE(reread->deletionThresholdComponent());
}

TEST_F(ScreenModels, WorldObjectsAndContainment)
{
    auto world = KXModelScreenScene::create();
    auto own = KXModelObject::create("Own");
    auto s1 = KXModelLevelSection::create();
    auto s2 = KXModelLevelSection::create();
    auto a = KXModelObject::create("a");
    auto b = KXModelObject::create("b");
    auto group = KXModelObjectGroup::create();
    auto grouped = KXModelObject::create("grouped");
    group->addChild(grouped, true);
    s1->addChild(a, true);
    s2->addChild(b, true);
    s2->addChild(group, true);
    world->addChild(s1, true);
    world->addChild(own, true);
    world->addChild(s2, true);
    // The world's own objects come first even though s1 was added before own; after them follow
    // the objects of each section in section order. A group counts as one object and its members
    // are not listed, so grouped is absent here and from contains().
    EXPECT_EQ(world->objects(), (std::vector<std::shared_ptr<KXModelObject>>{own, a, b, group}));
    EXPECT_TRUE(world->contains(own));
    EXPECT_TRUE(world->contains(b));
    EXPECT_TRUE(world->contains(s1));
    EXPECT_FALSE(world->contains(grouped));
    world->removeChild(s1, true);
    EXPECT_EQ(world->levelSections(), (std::vector<std::shared_ptr<KXModelLevelSection>>{s2}));
}

TEST_F(ScreenModels, WorldDeepCopyGivesGroupsTheInitSectionCharacters)
{
    auto world = KXModelScreenScene::create("World");
    auto before = KXModelLevelSection::create("Plain");
    auto init = KXModelLevelSection::create("Init");
    auto later = KXModelLevelSection::create("Later");
    typed<KXAttributeBool>(*init, "Init Section")->setValue(true, true);
    auto hero = character("Hero", 3);
    auto sidekick = character("Sidekick", 5);
    init->addChild(hero, true);
    init->addChild(sidekick, true);
    auto group = KXModelObjectGroup::create();
    // Has the same depth as Hero, 3, and so is due to be replaced in the copy. Stranger, with 9,
    // matches neither 3 nor 5.
    auto heroStandIn = character("Hero stand-in", 3);
    auto stranger = character("Stranger", 9);
    auto prop = KXModelObject::create("Prop");
    // The members are also direct children of the section. A section copy clones only direct
    // children, so without this the copied group would share the source members instead of holding
    // clones.
    for (const KXModel::Pointer& member : KXModel::List{prop, heroStandIn, stranger}) {
        group->addChild(member, true);
        later->addChild(member, true);
    }
    // The group goes in last, which lets the checks below fetch its copy with back().
    later->addChild(group, true);
    world->addChild(before, true);
    world->addChild(init, true);
    world->addChild(later, true);

    auto copy = std::static_pointer_cast<KXModelScreenScene>(world->clone(true, false));
    ASSERT_EQ(copy->levelSections().size(), 3u);
    const auto& copyInit = copy->levelSections()[1];
    const auto& copyLater = copy->levelSections()[2];
    ASSERT_EQ(copyInit->children().size(), 2u);
    const KXModel::Pointer copiedHero = copyInit->children()[0];
    EXPECT_NE(copiedHero, hero);
    const KXModel::Pointer copyGroup = copyLater->children().back();
    ASSERT_EQ(copyGroup->typeId(), KXModelObjectGroup::staticType());
    ASSERT_EQ(copyGroup->children().size(), 3u);
    EXPECT_EQ(copyGroup->children()[0]->name(), "Prop");
    // The match depends on "Z Depth" actually being set, and character() skips it when the
    // attribute is not declared, so the expectation applies only if it exists.
    if (typed<KXAttributeInt>(*hero, "Z Depth") != nullptr) {
        EXPECT_EQ(copyGroup->children()[1], copiedHero) << "the init section's character, matched by Z depth";
    }
    EXPECT_EQ(copyGroup->children()[2]->name(), "Stranger") << "no match keeps the group's own copy";
    EXPECT_NE(copyGroup->children()[2], stranger);
    // The source is untouched, and a shallow copy swaps nothing.
    EXPECT_EQ(group->children(), (KXModel::List{prop, heroStandIn, stranger}));
    auto shallow = world->clone(false, false);
    EXPECT_EQ(shallow->children(), world->children());

    // Without an init section nothing is substituted.
    typed<KXAttributeBool>(*init, "Init Section")->setValue(false, true);
    // With no init section to take characters from, the group keeps the clone of its own member.
    auto plainCopy = std::static_pointer_cast<KXModelScreenScene>(world->clone(true, false));
    const KXModel::Pointer plainGroup = plainCopy->levelSections()[2]->children().back();
    EXPECT_EQ(plainGroup->children()[1]->name(), "Hero stand-in");
}

// ---- Graph nodes ----

TEST_F(ScreenModels, NodeAttributesNamesAndBuiltInPorts)
{
    auto scene = KXNodeScene::create();
    const Row position = {"Position", KXAttributePoint::staticType(), [](KXBaseAttribute& a) {
                              EXPECT_EQ(static_cast<KXAttributePoint&>(a).value().x, 0.0f);
                          }};
    // "UI" is an output although it is built in, which matters for the port checks below:
    // direction alone does not tell built-in ports from added ones.
    kxmodelchecks::expectAttributeTable(*scene, {position, port("Load", KXAttributeConnectionInput),
                                      port("UI", KXAttributeConnectionOutput)});
    auto ui = KXNodeUI::create();
    kxmodelchecks::expectAttributeTable(*ui, {position, port("Load", KXAttributeConnectionInput)});
    auto start = KXNodeUIStart::create();
    kxmodelchecks::expectAttributeTable(*start, {position, port("---", KXAttributeConnectionNone),
                                      port("Load", KXAttributeConnectionOutput)});
    EXPECT_STREQ(start->className(), "KXNodeUIStart");
    EXPECT_TRUE(start->isKindOf(KXNodeUI::staticType()));
    EXPECT_TRUE(start->isKindOf(KXNode::staticType()));
    EXPECT_FALSE(scene->isKindOf(KXNodeUI::staticType()));

    // Nothing links to the start node.
    scene->attribute("UI")->connect(start->attribute("---"), true);
    // "---" has connection kind none, so the connect call is ignored and leaves no link behind on
    // the output side.
    EXPECT_TRUE(scene->attribute("UI")->links().empty());
    start->attribute("Load")->connect(scene->attribute("Load"), true);
    // target() goes from a port to the model that owns the attribute at the other end. An unknown
    // port name and a port without links both give null.
    EXPECT_EQ(start->target("Load"), scene);
    EXPECT_FALSE(start->target("Missing"));
    EXPECT_FALSE(scene->target("UI"));

    // The node becomes the owner of the attribute through the constructor, which puts it within
    // reach of attribute("Play").
    auto button = new KXAttribute("Play", scene.get());
    button->setConnectionKind(KXAttributeConnectionOutput, true);
    const struct {
        KXBaseNode* node;
        const char* name;
        bool builtIn;
    } ports[] = {{scene.get(), "Name", true},  {scene.get(), "Position", true}, {scene.get(), "Load", true},
                 {scene.get(), "UI", true},    {scene.get(), "Play", false},    {start.get(), "Load", false},
                 {start.get(), "---", true},   {ui.get(), "Load", true}};
    for (const auto& p : ports) {
        // The same name can be judged differently by node type: "Load" is built in on a world or
        // interface node, but not on the start node, where it is an output.
        EXPECT_EQ(p.node->isBuiltInAttribute(p.node->attribute(p.name)), p.builtIn) << p.node->className() << " " << p.name;
    }
}

TEST_F(ScreenModels, DefaultNodeNamesTakeTheFirstFreeNumber)
{
    const struct {
        std::vector<std::string> worlds;
        std::string expected;
    } cases[] = {
        {{}, "New World 1"},
        {{"New World 1", "New World 2"}, "New World 3"},
        {{"New World 2"}, "New World 1"},
        {{"New World 1", "New World 3"}, "New World 2"},
        {{"New World 1", "new world 2", "New World 2 "}, "New World 2"},
    };
    for (const auto& c : cases) {
        // Free numbers are worked out from the registered nodes, so each case has to begin with an
        // empty store.
        store()->clear();
        for (const std::string& name : c.worlds) {
            store()->createModel<KXNodeScene>(name);
        }
        // The lowest gap is used: with 1 and 3 taken the result is 2. Names are compared exactly,
        // so neither a lower-case spelling nor one with a trailing space occupies number 2.
        EXPECT_EQ(KXNodeScene::create()->name(), c.expected);
    }
    store()->clear();
    auto taken = store()->createModel<KXNodeScene>("New World 1");
    EXPECT_EQ(KXNodeScene::create("New World 1")->name(), "New World 1") << "a given name is kept";
    // Start nodes and world nodes do not count for interface nodes.
    store()->createModel<KXNodeUIStart>();
    store()->createModel<KXNodeScene>("New UI 2");
    EXPECT_EQ(KXNodeUI::create()->name(), "New UI 1");
    store()->createModel<KXNodeUI>();
    // The start node shares the "New UI" series and looks at the registered interface nodes. The
    // one created just above holds number 1, so the start node gets 2.
    EXPECT_EQ(KXNodeUIStart::create()->name(), "New UI 2");
}

TEST_F(ScreenModels, NodeReCreatesStoredOutputPorts)
{
    auto world = store()->createModel<KXNodeScene>("World");
    auto menu = store()->createModel<KXNodeUI>("Menu");
    auto pause = store()->createModel<KXNodeUI>("Pause");
    auto ending = store()->createModel<KXNodeUI>("End");
    for (const char* name : {"Pause", "Quit"}) {
        auto port = new KXAttribute(name, world.get());
        port->setConnectionKind(KXAttributeConnectionOutput, true);
    }
    // An output without a partner. It is included in the stored attribute count but must not be
    // created again on loading.
    auto unlinked = new KXAttribute("Unlinked", world.get());
    unlinked->setConnectionKind(KXAttributeConnectionOutput, true);
    world->attribute("UI")->connect(menu->attribute("Load"), true);
    world->attribute("Pause")->connect(pause->attribute("Load"), true);
    world->attribute("Quit")->connect(ending->attribute("Load"), true);
    auto screen = KXModelScreenScene::create();
    store()->addModel(screen);
    world->addChild(screen, true);
    kxmodelchecks::installKeysOf({world.get()});
    const std::string stored = kxmodelchecks::connectionsBytes(*world);
    kxmodelchecks::ReadMap read = kxmodelchecks::readMap(stored);
    std::uint32_t count = 0;
    ASSERT_TRUE(read.map.get("attributesCount", count));
    // Name, Position, Load and UI make four, and the three added outputs bring it to seven.
    EXPECT_EQ(count, 7u);

    auto fresh = KXNodeScene::create("Fresh");
    ASSERT_EQ(fresh->attributes().size(), 4u);
    // A fresh node has 4 attributes against 7 stored, so the missing ports are created. Only Pause
    // and Quit have links, which gives 6. As 6 still differs from 7, the second pass goes through
    // the same step and must find the ports already there instead of doubling ports or links.
    for (int pass = 0; pass < 2; ++pass) {
        fresh->unpackConnections(read.map);
        ASSERT_EQ(fresh->attributes().size(), 6u) << "pass " << pass;
        EXPECT_FALSE(fresh->attribute("Unlinked"));
        for (const auto& expected : {std::make_pair("UI", menu), std::make_pair("Pause", pause),
                                     std::make_pair("Quit", ending)}) {
            KXBaseAttribute* output = fresh->attribute(expected.first);
            ASSERT_NE(output, nullptr) << expected.first;
            EXPECT_EQ(output->connectionKind(), KXAttributeConnectionOutput);
            EXPECT_EQ(output->links().size(), 1u);
            EXPECT_EQ(fresh->target(expected.first), expected.second);
        }
        EXPECT_EQ(fresh->children(), (KXModel::List{screen}));
        EXPECT_EQ(fresh->scene(), screen);
    }
    EXPECT_EQ(menu->attribute("Load")->links().size(), 2u) << "the source's link and the fresh node's";

    // A copy carries the re-created ports, linked to the same partners.
    auto copy = std::static_pointer_cast<KXNodeScene>(fresh->clone(false, false));
    EXPECT_EQ(copy->target("Quit"), ending);
    EXPECT_FALSE(copy->isBuiltInAttribute(copy->attribute("Quit")));

    // Equal counts re-create nothing; a port stored with id 0 is never made.
    auto full = KXNodeScene::create("Full");
    // Three spare attributes bring this node to seven, equal to the stored count. No port is
    // created, although none of the spares is called Quit, but the existing UI port is still
    // linked.
    for (int i = 0; i < 3; ++i) {
        new KXAttribute("Spare " + std::to_string(i), full.get());
    }
    full->unpackConnections(read.map);
    EXPECT_FALSE(full->attribute("Quit"));
    EXPECT_EQ(full->target("UI"), menu);

    // The zone provides the memory for the maps built below, so it is declared first and outlives
    // them.
    msgpack::zone zone;
    KXMessagePackMap zero(zone);
    KXMessagePackMap link(zone);
    link.put("connectedModelId", std::uint32_t(0));
    link.put("attributeName", "Load");
    zero.put("Quit", link);
    // A count of 9 differs from the node's 4, so the creation step does run and it is the model id
    // of 0 that prevents the port.
    zero.put("attributesCount", std::uint32_t(9));
    kxmodelchecks::ReadMap zeroRead = kxmodelchecks::readMap(kxmodelchecks::bytesOf(zero));
    auto none = KXNodeScene::create("None");
    none->unpackConnections(zeroRead.map);
    EXPECT_FALSE(none->attribute("Quit"));

    // Wrong types raise msgpack's type error.
    KXMessagePackMap wrong(zone);
    wrong.put("Quit", "not a map");
    // The differing count is needed here as well, so that loading gets as far as reading the
    // "Quit" entry as a map.
    wrong.put("attributesCount", std::uint32_t(9));
    kxmodelchecks::ReadMap wrongRead = kxmodelchecks::readMap(kxmodelchecks::bytesOf(wrong));
    EXPECT_THROW(KXNodeScene::create("W")->unpackConnections(wrongRead.map), msgpack::type_error);
    KXMessagePackMap negative(zone);
    // The count is read as an unsigned number, so a negative value cannot be converted and throws.
    negative.put("attributesCount", std::int32_t(-2));
    kxmodelchecks::ReadMap negativeRead = kxmodelchecks::readMap(kxmodelchecks::bytesOf(negative));
    EXPECT_THROW(KXNodeScene::create("N")->unpackConnections(negativeRead.map), msgpack::type_error);
}

TEST_F(ScreenModels, NodeDictionaryFormAndScreen)
{
    auto world = store()->createModel<KXNodeScene>("World");
    auto menu = store()->createModel<KXNodeUI>("Menu");
    auto play = new KXAttribute("Play", world.get());
    play->setConnectionKind(KXAttributeConnectionOutput, true);
    play->connect(menu->attribute("Load"), true);
    sg::SGDictionary* dictionary = world->connectionDictionary();
    // The dictionary form keeps the count as text: four built-in attributes plus Play.
    EXPECT_EQ(dictionary->valueForKey("attributesCount")->getString(), "5");

    auto fresh = KXNodeScene::create("Fresh");
    fresh->initConnectionWithDictionary(dictionary);
    EXPECT_EQ(fresh->target("Play"), menu);
    EXPECT_EQ(fresh->attributes().size(), 5u);
    // After the first pass the node has five attributes, equal to the stored count, so nothing is
    // created, and connecting again must not add a second link to Play.
    fresh->initConnectionWithDictionary(dictionary);
    EXPECT_EQ(fresh->attributes().size(), 5u);
    EXPECT_EQ(fresh->attribute("Play")->links().size(), 1u);

    // The screen is the first child that is a screen of any kind.
    auto node = KXNodeUI::create();
    EXPECT_FALSE(node->screen());
    auto screen = KXModelScreen::create();
    // The label comes first to show that children of other kinds are skipped, and a second screen
    // follows to show that the earlier one wins.
    node->addChild(KXModelObjectLabel::create(), true);
    node->addChild(screen, true);
    node->addChild(KXModelScreen::create(), true);
    EXPECT_EQ(node->screen(), screen);
    auto worldNode = KXNodeScene::create();
    worldNode->addChild(screen, true);
    EXPECT_EQ(worldNode->screen(), screen);
    // screen() accepts a plain screen on a world node, whereas scene() needs an actual world and
    // gives null.
    EXPECT_FALSE(worldNode->scene());
}
