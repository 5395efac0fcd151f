/*
 * Checks the visual-effect models: particles and their emitters, flag, trail, mirror and path.
 * Each test first pins the attribute table and defaults, then changes attributes through the same
 * setters other code uses and reads the effect from typed getters, listeners or copies.
 * Serialisation is covered by packing a model and reading it into a second one, or by hand-written
 * msgpack maps for input that a model would not write itself. Key ids have to be installed before
 * anything is looked up or packed by hand. The tests share one global model store, which only the
 * first of them clears.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectParticlesEmitter.h"
#include "description/models/objects/KXModelObjectPath.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/store/KXModelController.h"
#include "description/store/KXModelListener.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

KXModelController* store()
{
    return KXModelController::shared();
}

// The cast relies on clone returning the same class as its source. With deep left false the copy
// shares its children with the original; with true it gets children of its own.
template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& model, bool deep = false)
{
    return std::static_pointer_cast<T>(model->clone(deep, false));
}

// Records the name of the attribute for each report, in order and with repeats, so a test can
// count how many times one assignment was announced.
class ValueChanges : public KXModelListener {
public:
    void modelChanged(const std::shared_ptr<KXModel>&) override {}
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind) override { names.push_back(attribute->name()); }
    void childAdded(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override {}
    void childRemoved(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override {}
    void allChildrenRemoved(const std::shared_ptr<KXModel>&) override {}
    std::vector<std::string> names;
};

// A read-side map of a msgpack map written by hand: {key id: value}.
struct HandMap {
    msgpack::sbuffer buffer;
    // Owns the memory zone that holds the unpacked arrays and nested maps, so it has to stay alive
    // for as long as objects taken from it are read.
    msgpack::object_handle handle;
    KXMessagePackMap map;
};

// The writer must pack exactly one complete top-level map, because unpack reads a single object.
// Use a new HandMap for each call: the buffer only grows, so a second call would append its bytes
// and the first map would be read again.
template <class Write>
void handMap(HandMap& result, Write write)
{
    msgpack::packer<msgpack::sbuffer> packer(result.buffer);
    write(packer);
    result.handle = msgpack::unpack(result.buffer.data(), result.buffer.size());
    result.map = KXMessagePackMap::fromObject(result.handle.get());
}

// Compares exactly, without a tolerance, which works here because the expected components are
// whole numbers that a float holds exactly.
bool sameColor(const sg::sgColor4F& a, const sg::sgColor4F& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

TEST(ParticlesModel, EmitterListFollowsTheEmitterChildren)
{
    store()->clear();
    const std::shared_ptr<KXModelObjectParticles> particles = KXModelObjectParticles::create();
    EXPECT_EQ(particles->name(), "Particle");
    expectTrailingAttributes(*particles, {{"Asset", "KXAttributeAsset", 0}, {"Emitters", "KXAttributeParticlesEmitters", 0}});
    EXPECT_EQ(particles->defaultSize(0.0f).width, 60.0f);

    std::vector<std::shared_ptr<KXModelObjectParticlesEmitter>> emitters;
    for (int i = 0; i < 3; ++i) {
        emitters.push_back(store()->createModel<KXModelObjectParticlesEmitter>());
    }
    // The emitter list follows the order in which emitters were added, not their position among
    // the children: emitter 1 is added first, emitter 0 is then inserted in front of it, and the
    // list still reads 1, 0, 2. The sprite is skipped because it is no emitter, and adding emitter
    // 2 twice lists it once.
    particles->addChild(emitters[1], true);
    particles->insertChild(emitters[0], 0, true);
    particles->addChild(KXModelSprite::create(), true);
    particles->addChild(emitters[2], true);
    particles->addChild(emitters[2], true);
    EXPECT_EQ(particles->emitterList(), (std::vector<std::shared_ptr<KXModelObjectParticlesEmitter>>{
                                            emitters[1], emitters[0], emitters[2]}));
    particles->removeChild(emitters[0], true);
    EXPECT_EQ(particles->emitterList().size(), 2u);

    // Copies rebuild the list from their children; the placeholder writes nothing.
    const std::shared_ptr<KXModelObjectParticles> deep = copyOf(particles, true);
    ASSERT_EQ(deep->emitterList().size(), 2u);
    // A deep copy must list its own cloned emitters; if it kept the old pointers, edits to the
    // copy would reach the original. The shallow copy on the next line is expected to list the
    // very same emitter.
    EXPECT_NE(deep->emitterList()[0], emitters[1]);
    EXPECT_EQ(copyOf(particles)->emitterList()[0], emitters[1]);
    EXPECT_NE(deep->collisionShape(), particles->collisionShape());
    // Packing writes attribute names as key ids, so the ids for this model are set up before its
    // packed form is examined.
    installKeysOf({particles.get()});
    EXPECT_EQ(packedForm(*particles).count("Emitters"), 0u);
    particles->removeAllChildren(true);
    EXPECT_TRUE(particles->emitterList().empty());
}

TEST(ParticlesModel, EmitterTableAndDefaults)
{
    const std::shared_ptr<KXModelObjectParticlesEmitter> emitter = KXModelObjectParticlesEmitter::create();
    EXPECT_EQ(emitter->name(), "");
    // The rows marked 1 are the eight attributes that carry a second, variable value next to the
    // main one; their Variable getters are read further down.
    expectTrailingAttributes(*emitter, {
                                           {"Asset", "KXAttributeAsset", 0},
                                           {"Texture", "KXAttributeSprite", 0},
                                           {"Total Particles", "KXAttributeFloat", 0},
                                           {"Emission Rate", "KXAttributeFloat", 0},
                                           {"Blend Additive", "KXAttributeBool", 0},
                                           {"Start Size", "KXAttributeFloat", 1},
                                           {"End Size", "KXAttributeFloat", 1},
                                           {"Start Spin", "KXAttributeFloat", 1},
                                           {"End Spin", "KXAttributeFloat", 1},
                                           {"Gravity", "KXAttributePoint", 0},
                                           {"Radial Acceleration", "KXAttributeFloat", 1},
                                           {"Speed", "KXAttributeFloat", 1},
                                           {"Angle", "KXAttributeFloat", 1},
                                           {"Life", "KXAttributeFloat", 1},
                                           {"Color", "KXAttributeGradient", 0},
                                           {"Color Variation", "KXAttributeGradient", 0},
                                           {"Position Type", "KXAttributeStringList", 0},
                                       });
    EXPECT_EQ(emitter->attribute("Position")->flags(), 1);
    EXPECT_TRUE(static_cast<KXAttributeSprite*>(emitter->attribute("Texture"))->excludedFromAtlas());
    EXPECT_TRUE(static_cast<KXAttributeGradient*>(emitter->attribute("Color"))->flag());
    EXPECT_TRUE(static_cast<KXAttributeGradient*>(emitter->attribute("Color Variation"))->flag());
    EXPECT_FALSE(emitter->texture());

    // Rows here and in the array below are paired by index, so both must keep the same order and
    // length. The loop takes its bound from this table alone, and an extra row here would read
    // past the end of the other.
    const struct {
        const char* name;
        float value;
        float variable;
    } defaults[] = {
        {"total", 150.0f, 0.0f}, {"emission", 50.0f, 0.0f}, {"start size", 50.0f, 0.0f}, {"end size", 50.0f, 0.0f},
        {"start spin", 0.0f, 0.0f}, {"end spin", 0.0f, 0.0f}, {"radial", 0.0f, 0.0f}, {"speed", 60.0f, 20.0f},
        {"angle", 90.0f, 10.0f}, {"life", 3.0f, 0.25f},
    };
    const float read[][2] = {
        {static_cast<float>(emitter->totalParticles()), 0.0f},
        {emitter->emissionRate(), 0.0f},
        {emitter->startSize(), emitter->startSizeVariable()},
        {emitter->endSize(), emitter->endSizeVariable()},
        {emitter->startSpin(), emitter->startSpinVariable()},
        {emitter->endSpin(), emitter->endSpinVariable()},
        {emitter->radialAcceleration(), emitter->radialAccelerationVariable()},
        {emitter->speed(), emitter->speedVariable()},
        {emitter->angle(), emitter->angleVariable()},
        {emitter->life(), emitter->lifeVariable()},
    };
    for (std::size_t i = 0; i < sizeof(defaults) / sizeof(defaults[0]); ++i) {
        EXPECT_EQ(read[i][0], defaults[i].value) << defaults[i].name;
        EXPECT_EQ(read[i][1], defaults[i].variable) << defaults[i].name;
    }
    EXPECT_FALSE(emitter->blendAdditive());
    EXPECT_EQ(emitter->gravity().x, 0.0f);
    EXPECT_EQ(emitter->defaultSize(0.0f).width, 30.0f);

    // Stops are exact positions; no blending in between.
    EXPECT_TRUE(sameColor(emitter->colorAt(0.0f), sg::sgColor4F{1, 1, 1, 1}));
    // Negative zero compares equal to zero, so it has to find the same stop even though its bits
    // differ.
    EXPECT_TRUE(sameColor(emitter->colorAt(-0.0f), sg::sgColor4F{1, 1, 1, 1}));
    EXPECT_TRUE(sameColor(emitter->colorAt(1.0f), sg::sgColor4F{0, 0, 0, 1}));
    // Blending white and black halfway would give 0.5 for red, green and blue; a position without
    // a stop gives opaque black instead.
    EXPECT_TRUE(sameColor(emitter->colorAt(0.5f), sg::sgColor4F{0, 0, 0, 1}));
    EXPECT_TRUE(sameColor(emitter->colorVariationAt(1.0f), sg::sgColor4F{0, 0, 0, 0}));

    // The rate is derived once; capacity saturates.
    auto* total = static_cast<KXAttributeFloat*>(emitter->attribute("Total Particles"));
    // Passing false reports the change, so a model that recalculated the rate would do so here.
    // With 10 particles and a life of 5 that would be 10 / 5 = 2, but the rate stays at 50. Code
    // that changes either value has to set the rate itself.
    static_cast<KXAttributeFloat*>(emitter->attribute("Life"))->setValue(5.0f, false);
    total->setValue(10.0f, false);
    EXPECT_EQ(emitter->emissionRate(), 50.0f);
    // Fractions are cut off, so 10.9 gives 10. Negative and NaN values give 0, and 1e12 stops at
    // the largest 32-bit unsigned value. The limits matter because converting an out-of-range
    // float to an unsigned integer is undefined in C++.
    const struct {
        float value;
        unsigned whole;
    } totals[] = {{10.9f, 10u}, {-3.0f, 0u}, {1e12f, 4294967295u}, {std::numeric_limits<float>::quiet_NaN(), 0u}};
    for (const auto& c : totals) {
        total->setValue(c.value, true);
        EXPECT_EQ(emitter->totalParticles(), c.whole) << c.value;
    }

    // Matching is exact and free positioning is the fallback, so empty text and a name with a
    // trailing space both end up there without an error.
    const struct {
        const char* text;
        KXEmitterPositionType type;
    } positions[] = {
        {"", KXEmitterPositionFree},
        {"kSGPositionTypeRelative", KXEmitterPositionRelative},
        {"kSGPositionTypeRelative ", KXEmitterPositionFree},
        {"kSGPositionTypeGrouped", KXEmitterPositionGrouped},
    };
    for (const auto& c : positions) {
        static_cast<KXAttributeStringList*>(emitter->attribute("Position Type"))->setValue(c.text, true);
        EXPECT_EQ(emitter->positionType(), c.type) << '"' << c.text << '"';
    }

    // The source still holds what the steps above left in it, such as a life of 5, grouped
    // positions and a NaN particle total, so more than the defaults has to survive the round trip.
    const std::shared_ptr<KXModelObjectParticlesEmitter> target = KXModelObjectParticlesEmitter::create();
    expectRoundTrip(*emitter, *target);
    expectCopyWritesTheSame(*emitter);
}

TEST(FlagAndTrailModels, SameAttributesOwnDefaults)
{
    // One table serves both models, so they must declare the same attributes in the same order;
    // only the default values below differ.
    const std::vector<AttributeSpec> table = {
        {"Asset", "KXAttributeAsset", 0},      {"Texture", "KXAttributeSprite", 0},
        {"Start Width", "KXAttributeFloat", 0}, {"End Width", "KXAttributeFloat", 0},
        {"Speed", "KXAttributeFloat", 0},       {"Length", "KXAttributeFloat", 0},
        {"Wave Height", "KXAttributeFloat", 0}, {"Wave Length", "KXAttributeFloat", 0},
    };
    const std::shared_ptr<KXModelObjectFlag> flag = KXModelObjectFlag::create();
    const std::shared_ptr<KXModelObjectTrail> trail = KXModelObjectTrail::create();
    EXPECT_EQ(flag->name(), "Flag");
    EXPECT_EQ(trail->name(), "Trail");
    expectTrailingAttributes(*flag, table);
    expectTrailingAttributes(*trail, table);
    // Comparing the six values as one vector makes a failure print all of them together. The order
    // is start width, end width, speed, length, wave height, wave length.
    EXPECT_EQ((std::vector<float>{flag->startWidth(), flag->endWidth(), flag->speed(), flag->length(),
                                  flag->waveHeight(), flag->waveLength()}),
              (std::vector<float>{50, 50, 100, 200, 100, 100}));
    EXPECT_EQ((std::vector<float>{trail->startWidth(), trail->endWidth(), trail->speed(), trail->length(),
                                  trail->waveHeight(), trail->waveLength()}),
              (std::vector<float>{15, 5, 50, 300, 0, 50}));
    EXPECT_TRUE(static_cast<KXAttributeSprite*>(flag->attribute("Texture"))->excludedFromAtlas());
    EXPECT_TRUE(static_cast<KXAttributeSprite*>(trail->attribute("Texture"))->excludedFromAtlas());
    EXPECT_FALSE(flag->texture());
    EXPECT_FALSE(trail->texture());
    // A copy needs a collision shape of its own, because with a shared one a change made through
    // the copy would also alter the original.
    EXPECT_NE(copyOf(flag)->collisionShape(), flag->collisionShape());
    EXPECT_EQ(copyOf(trail)->collisionShape()->pointCount(), 4);

    for (const char* name : {"KXModelObjectFlag", "KXModelObjectTrail", "KXModelObjectMirror",
                             "KXModelObjectParticles", "KXModelObjectPath"}) {
        // Adds the class name to failure messages, since the checks inside the helpers would not
        // show which pass of the loop failed.
        SCOPED_TRACE(name);
        const KXModel::Pointer source = store()->createModel(name);
        const KXModel::Pointer target = store()->createModel(name);
        expectRoundTrip(*source, *target);
        expectCopyWritesTheSame(*source);
    }
}

TEST(MirrorModel, ScaleIsBoundedOnlyWhenChangesAreReported)
{
    const std::shared_ptr<KXModelObjectMirror> mirror = KXModelObjectMirror::create();
    EXPECT_EQ(mirror->name(), "Mirror");
    expectTrailingAttributes(*mirror, {{"Asset", "KXAttributeAsset", 0}, {"Color", "KXAttributeColor", 0}});
    EXPECT_TRUE(sameColor(mirror->color(), sg::sgColor4F{255, 255, 255, 255}));
    EXPECT_EQ(mirror->defaultSize(0.0f).height, 60.0f);

    auto* scale = static_cast<KXAttributePoint*>(mirror->attribute("Scale"));
    ValueChanges changes;
    mirror->addListener(&changes);
    // Each axis is held between 0 and 40.96 on its own. Setting 50, -2 is reported once for the
    // assignment and once for the correction to 40.96, 0. A value exactly on the limit counts as
    // inside, so 40.96, 10 needs no correction and gives one report.
    const struct {
        sg::SGPoint set;
        sg::SGPoint stored;
        std::size_t reports;
    } cases[] = {
        {{50.0f, -2.0f}, {40.96f, 0.0f}, 2},
        {{40.96f, 10.0f}, {40.96f, 10.0f}, 1},
        {{0.5f, 41.0f}, {0.5f, 40.96f}, 2},
    };
    for (const auto& c : cases) {
        changes.names.clear();
        scale->setValue(c.set, false);
        EXPECT_EQ(scale->value().x, c.stored.x);
        EXPECT_EQ(scale->value().y, c.stored.y);
        EXPECT_EQ(changes.names.size(), c.reports);
    }
    // A change to a different attribute must leave the scale as it was.
    static_cast<KXAttributeFloat*>(mirror->attribute("Rotation"))->setValue(30.0f, false);
    EXPECT_EQ(scale->value().y, 40.96f);
    // The listener is a local declared after the mirror, so it is destroyed first and has to be
    // detached while it still exists.
    mirror->removeListener(&changes);

    // Loading writes the scale as stored; a colour of integers reads as floats, a short one fails.
    installKeysOf({mirror.get()});
    const auto id = [](const char* key) { return static_cast<unsigned>(KXMessagePackKeys::keyId(key)); };
    HandMap loaded;
    handMap(loaded, [&](msgpack::packer<msgpack::sbuffer>& p) {
        // pack_map writes only the header, so exactly two key and value pairs must follow. The
        // layout is attribute id to an inner map, which in turn maps the id of "value" to the
        // array.
        p.pack_map(2);
        p.pack(id("Scale"));
        p.pack_map(1);
        p.pack(id("value"));
        p.pack(std::vector<float>{60.0f, 60.0f});
        p.pack(id("Color"));
        p.pack_map(1);
        p.pack(id("value"));
        p.pack(std::vector<int>{255, 0, 128, 255});
    });
    mirror->unpack(loaded.map);
    // 60 is above the 40.96 limit and is still kept, so code that reads the scale after loading
    // cannot rely on the bound.
    EXPECT_EQ(scale->value().x, 60.0f);
    EXPECT_TRUE(sameColor(mirror->color(), sg::sgColor4F{255, 0, 128, 255}));
    // This map goes straight to the attribute, so it starts at the "value" level without the outer
    // attribute id. Three components instead of four raise a type error, which a caller loading
    // such data has to expect.
    HandMap shortColor;
    handMap(shortColor, [&](msgpack::packer<msgpack::sbuffer>& p) {
        p.pack_map(1);
        p.pack(id("value"));
        p.pack(std::vector<int>{1, 2, 3});
    });
    EXPECT_THROW(mirror->attribute("Color")->unpack(shortColor.map), msgpack::type_error);
}

TEST(PathModel, AttributesAndWayPoints)
{
    const std::shared_ptr<KXModelObjectPath> path = KXModelObjectPath::create();
    EXPECT_EQ(path->name(), "Path");
    expectTrailingAttributes(*path, {
                                        {"Asset", "KXAttributeAsset", 0},
                                        {"Search Radius", "KXAttributeFloat", 0},
                                        {"Speed", "KXAttributeFloat", 0},
                                        {"Attraction Force", "KXAttributeFloat", 0},
                                        {"Keep Velocity", "KXAttributeBool", 0},
                                        {"Image Direction", "KXAttributeBool", 0},
                                        {"Play Mode", "KXAttributeStringList", 0},
                                        {"Affected Asset", "KXAttributeStringList", 0},
                                        {"Object Asset", "KXAttributeStringList", 0},
                                        {"Image Transition", "KXAttributeStringList", 0},
                                    });
    EXPECT_EQ(path->searchRadius(), 50.0f);
    EXPECT_EQ(path->speed(), 50.0f);
    EXPECT_EQ(path->attractionForce(), 50.0f);
    EXPECT_TRUE(path->keepVelocity());
    EXPECT_FALSE(path->imageDirection());
    // The joined text is empty only if all three parts are, so one check covers the three
    // defaults.
    EXPECT_EQ(path->playMode() + path->affectedAsset() + path->imageTransition(), "");
    EXPECT_EQ(path->defaultSize(0.0f).width, 30.0f);

    auto* force = static_cast<KXAttributeFloat*>(path->attribute("Attraction Force"));
    // The force reads back between 0 and 100: 150 gives 100 and -1 gives 0.
    force->setValue(150.0f, true);
    EXPECT_EQ(path->attractionForce(), 100.0f);
    force->setValue(-1.0f, true);
    EXPECT_EQ(path->attractionForce(), 0.0f);

    auto* objectAsset = static_cast<KXAttributeStringList*>(path->attribute("Object Asset"));
    // Leading spaces are skipped and reading stops at the first character that is no digit, so "
    // 42ab" gives 42. Text without a leading number gives 0, the same as empty text.
    for (const auto& c : std::vector<std::pair<const char*, int>>{{"  42ab", 42}, {"ab", 0}, {"", 0}}) {
        objectAsset->setValue(c.first, true);
        EXPECT_EQ(path->objectAssetId(), c.second) << c.first;
    }

    // Written and read back with its points; a map without "points" keeps them.
    path->points() = {sg::SGPoint(1.0f, 2.5f), sg::SGPoint(-3.0f, 4.0f), sg::SGPoint(5.0f, -6.0f)};
    const std::shared_ptr<KXModelObjectPath> target = KXModelObjectPath::create();
    expectRoundTrip(*path, *target);
    ASSERT_EQ(target->points().size(), 3u);
    EXPECT_EQ(target->points()[1].x, -3.0f);
    // An empty map stands for data saved without points: the three loaded before must remain, not
    // be cleared.
    target->unpack(KXMessagePackMap());
    EXPECT_EQ(target->points().size(), 3u);

    // Dictionary form: three decimals; reading appends.
    sg::SGDictionary* dictionary = path->attributesDictionary();
    auto* list = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("points"));
    // The cast gives null if the entry is missing or is no array, and the assertion ends the test
    // before the list is used.
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(static_cast<sg::SGString*>(list->objectAtIndex(0))->getCString(), "{1.000,2.500}");
    // The target already holds three points from the round trip and gains three more, so loading a
    // dictionary twice into one path doubles its points.
    target->initWithDictionary(dictionary);
    EXPECT_EQ(target->points().size(), 6u);

    // A copy has its own list.
    const std::shared_ptr<KXModelObjectPath> copy = copyOf(path);
    // Adding a point to the copy alone shows the lists are separate: the copy grows to 4 while the
    // original stays at 3.
    copy->points().push_back(sg::SGPoint());
    EXPECT_EQ(path->points().size(), 3u);
    EXPECT_EQ(copy->points().size(), 4u);
}
