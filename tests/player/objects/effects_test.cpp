/*
 * Tests the visual effect objects (gradient noise, flag, trail, mirror, light and particles) and
 * the stacking order of animation pieces, with the geometry checked as plain numbers. A shared
 * fixture seeds rand(), clears the model store and supplies a parent layer, so each test starts
 * from the same state. Tests create models in the store, build player objects on them, then drive
 * these by setting a position, calling update and, for flags and trails, building the strip before
 * reading its vertices. Ownership is by reference count: an object made with new is released once
 * a parent holds it, or at the end of its test.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGPoolManager.h"
#include "engine/nodes/SGNode.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPGradientNoise.h"
#include "player/objects/KXPObjectAssetFlag.h"
#include "player/objects/KXPObjectAssetLight.h"
#include "player/objects/KXPObjectAssetMirror.h"
#include "player/objects/KXPObjectAssetParticles.h"
#include "player/objects/KXPObjectAssetTrail.h"
#include "tests/player/objects/ObjectModels.h"

using objects_test::set;

namespace {

// Seeds both the expected tables and the code under test. The two agree only because they start
// from the same rand() sequence and draw from it in the same order.
constexpr unsigned kSeed = 20261213u;

// The noise tables as the generator builds them from a seed: 256 gradients (the first of six
// draws each) and a permutation shuffled with indices anywhere in 0..255.
struct ExpectedTables {
    // Values run from -1 to 255/256: a draw modulo 512 is 0..511, then 256 is taken off and the
    // result divided by 256.
    double gradients[256];
    int permutation[256];
    // Reseeds the global rand() and uses 1791 draws (256 x 6 for the gradients, 255 for the
    // shuffle), so a caller has to seed again before the generator builds its own tables.
    explicit ExpectedTables(unsigned seed)
    {
        std::srand(seed);
        for (int i = 0; i < 256; ++i) {
            permutation[i] = i;
            gradients[i] = ((std::rand() % 512) - 256) / 256.0;
            // The five unused draws keep the sequence aligned. Without them the second gradient
            // would come from draw 2 instead of draw 7, and the shuffle would differ too.
            for (int k = 0; k < 5; ++k) {
                (void)std::rand();
            }
        }
        // Runs downwards and swaps with an index from the whole table, not just 0..i. Both choices
        // matter, since another direction or range gives a different permutation from the same
        // draws.
        for (int i = 255; i > 0; --i) {
            std::swap(permutation[i], permutation[std::rand() % 256]);
        }
    }
    // The mask repeats the lattice with period 256. Index 4096 lands on 0, so the offset of 4096
    // used in the noise formula leaves the chosen gradients unchanged.
    double at(int lattice) const { return gradients[permutation[lattice & 255]]; }
};

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        // Old tables are dropped before the seeding below, so that the first noise call in a test
        // draws new ones from a known sequence rather than reusing those of an earlier test.
        resetGradientNoiseTables();
        std::srand(kSeed);
        layer = new sg::SGNode();
    }
    // The nodes go first, then the autorelease pool is popped to let go of autoreleased objects,
    // and only then is the model store cleared. Resetting the tables last keeps this test's noise
    // out of the next one.
    void TearDown() override
    {
        layer->removeAllChildrenWithCleanup(true);
        layer->release();
        sg::SGPoolManager::sharedPoolManager()->pop();
        KXModelController::shared()->clear();
        resetGradientNoiseTables();
    }

    // The widths act as half heights: a "Start Width" of 10 gives a pole 20 points tall. "Speed"
    // is left at its default, which the phase drift check expects to be 100.
    static std::shared_ptr<KXModelObjectFlag> flagModel(float startWidth, float endWidth, float length)
    {
        auto model = KXModelController::shared()->createModel<KXModelObjectFlag>();
        set<KXAttributeFloat>(*model, "Start Width", startWidth);
        set<KXAttributeFloat>(*model, "End Width", endWidth);
        set<KXAttributeFloat>(*model, "Length", length);
        set<KXAttributeFloat>(*model, "Wave Height", 30.0f);
        set<KXAttributeFloat>(*model, "Wave Length", 120.0f);
        return model;
    }

    // A trail in the layer at the origin, collapsed there.
    KXPObjectAssetTrail* placeTrail(float length, float speed = 0.0f, float waveHeight = 0.0f)
    {
        auto model = KXModelController::shared()->createModel<KXModelObjectTrail>();
        set<KXAttributeFloat>(*model, "Length", length);
        set<KXAttributeFloat>(*model, "Speed", speed);
        set<KXAttributeFloat>(*model, "Wave Height", waveHeight);
        set<KXAttributeFloat>(*model, "Start Width", 8.0f);
        set<KXAttributeFloat>(*model, "End Width", 2.0f);
        auto* trail = new KXPObjectAssetTrail(model);
        layer->addChild(trail);
        // The layer now holds the reference, so the returned pointer is borrowed and stays valid
        // until the layer drops its children. Callers must not release it.
        trail->release();
        trail->setPosition(sg::SGPoint(0.0f, 0.0f));
        trail->setWorldLayer(layer);
        // Lays the trail's points at the current position, so it has to come after setPosition. A
        // test that moves the trail and wants it collapsed there calls this again.
        trail->createPhysicsBody(nullptr, false);
        return trail;
    }

    // An empty vector passes, so a caller that needs a strip to exist has to check its size as
    // well.
    static bool allFinite(const std::vector<float>& values)
    {
        return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
    }

    // Owned by the fixture: created with one reference in SetUp and released in TearDown. It
    // serves both as the parent node and as the world layer of the objects placed in it.
    sg::SGNode* layer = nullptr;
};

TEST_F(EffectsTest, GradientNoiseFollowsItsSeededTables)
{
    const ExpectedTables expected(kSeed);
    // Building the expected tables has used up draws, so the sequence is restarted here. The first
    // gradientNoise call below then builds its tables from the same start.
    std::srand(kSeed);
    // Zero on the lattice, the documented mid-cell value, and the smooth blend in between.
    for (double x : {-4096.0, -3.0, 0.0, 1.0, 17.0, 4095.0}) {
        // On a lattice point the fraction r0 is 0, so both the blend weight s and the near term u
        // vanish and the result is exactly 0.
        EXPECT_DOUBLE_EQ(gradientNoise(x), 0.0) << x;
    }
    // With r0 = 0.5 the weight s is 0.25 x (3 - 1) = 0.5, u is half of gradient 0 and v is minus
    // half of gradient 1. Their mean is a quarter of the difference.
    EXPECT_DOUBLE_EQ(gradientNoise(0.5), 0.25 * (expected.at(0) - expected.at(1)));
    for (double x : {0.25, 3.7, 200.125, -12.6}) {
        // The offset makes these inputs positive, so the cast to int rounds down even for negative
        // x. For -12.6, t is 4083.4, the cell is 4083 and its table index is 243.
        const double t = x + 4096.0;
        const int i = static_cast<int>(t);
        const double r0 = t - i;
        const double s = r0 * r0 * (3.0 - 2.0 * r0);
        const double u = r0 * expected.at(i);
        const double v = (r0 - 1.0) * expected.at(i + 1);
        EXPECT_NEAR(gradientNoise(x), u + s * (v - u), 1e-12) << x;
    }
    // Bounded and continuous over a sweep.
    double previous = gradientNoise(-50.0);
    for (double x = -50.0; x < 50.0; x += 0.001) {
        const double n = gradientNoise(x);
        // The bound holds because |u| is at most r0, |v| at most 1 - r0, and the result is a blend
        // of the two with a weight between 0 and 1.
        ASSERT_LE(std::fabs(n), 1.0) << x;
        ASSERT_LT(std::fabs(n - previous), 0.01) << x;
        previous = n;
    }
    // Inputs whose lattice index no int can hold answer 0 instead of an undefined conversion.
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        EXPECT_EQ(gradientNoise(x), 0.0);
    }
}

TEST_F(EffectsTest, FlagStripNarrowsAndWavesDeterministically)
{
    auto model = flagModel(10.0f, 0.0f, 200.0f);
    auto* flag = new KXPObjectAssetFlag(model);
    EXPECT_EQ(flag->getType(), KXPObjectTypeVisualAsset);
    EXPECT_EQ(flag->collisionKind(), kNoCollision);
    EXPECT_TRUE(flag->hasLinearMovement());
    EXPECT_GE(flag->phase(), -1.0f);
    EXPECT_LT(flag->phase(), 1.0f);

    // The constructor leaves a phase somewhere in -1..1, so a fixed one is set to make the strip
    // predictable.
    flag->setPhase(0.3f);
    flag->buildStrip();
    // Each column takes four floats: top x, top y, bottom x, bottom y. Index 3 is therefore the
    // bottom y of the pole.
    const auto& v = flag->stripVertices();
    // The pole: 20 points tall, unmoved by the wave.
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], 10.0f);
    EXPECT_FLOAT_EQ(v[3], -10.0f);
    // The last column at 0.95 of the length, 1 point tall, displaced by 0.95 x noise x "Wave Height".
    const std::size_t last = 4 * 19;
    EXPECT_FLOAT_EQ(v[last], 190.0f);
    EXPECT_NEAR(v[last + 1] - v[last + 3], 1.0f, 1e-4);
    // The noise is sampled at 2.4 x 3.95 = 9.48. The expected value calls the same gradientNoise,
    // so this checks how the flag uses the noise, not what the tables hold.
    const double noise = gradientNoise(120.0 / 50.0 * (0.95 + 0.3 * 10.0));
    EXPECT_NEAR((v[last + 1] + v[last + 3]) / 2.0, 0.95 * static_cast<float>(noise * 30.0), 1e-4);
    EXPECT_FLOAT_EQ(flag->stripTexCoords()[last], 0.95f);
    EXPECT_FLOAT_EQ(flag->stripTexCoords()[last + 3], 1.0f);

    // The same seed and phase give the same strip; the phase drifts by dt x 0.001 x "Speed".
    auto* twin = new KXPObjectAssetFlag(model);
    twin->setPhase(0.3f);
    twin->buildStrip();
    EXPECT_EQ(twin->stripVertices(), flag->stripVertices());
    twin->update(0.5f);
    // Half a second at the default speed of 100 takes 0.05 off the phase: 0.3 becomes 0.25.
    EXPECT_NEAR(twin->phase(), 0.3f - 0.5f * 0.001f * 100.0f, 1e-6);
    flag->release();
    twin->release();
}

TEST_F(EffectsTest, TrailLaysPointsBehindAMovingHeadWithinItsBounds)
{
    // The step is the length divided by 40, so 400 gives 10.
    KXPObjectAssetTrail* trail = placeTrail(400.0f);   // a step of 10 points
    EXPECT_TRUE(trail->stripVertices().empty());
    trail->buildStrip();
    EXPECT_TRUE(trail->stripVertices().empty()) << "no strip before the first update";

    trail->update(1.0f / 60);
    ASSERT_EQ(trail->pointCount(), 2);
    // A jump of 50 steps: at most 31 points in one update, about one step apart behind the head.
    trail->setPosition(sg::SGPoint(500.0f, 0.0f));
    trail->update(1.0f / 60);
    // The gap is not filled in the update that first sees the jump. The points appear in the next
    // one, so the count stays at 2 here.
    EXPECT_EQ(trail->pointCount(), 2);
    trail->update(1.0f / 60);
    EXPECT_EQ(trail->pointCount(), 2 + 31);
    EXPECT_FLOAT_EQ(trail->point(0).x, 500.0f);
    // The 31 new points cut the gap into 32 equal parts of 15.625, so the first one behind the
    // head is at 484.375.
    EXPECT_NEAR(trail->point(1).x, 500.0f * 31.0f / 32.0f, 1e-3);
    // Keeps moving: never more than 39 points.
    for (int i = 2; i < 12; ++i) {
        trail->setPosition(sg::SGPoint(500.0f + 25.0f * i, 0.0f));
        trail->update(1.0f / 60);
        EXPECT_LE(trail->pointCount(), 39);
    }
    EXPECT_EQ(trail->pointCount(), 39);
    trail->buildStrip();
    // A strip of n points has 2n - 2 vertices of two floats each: 39 points give 76 vertices, or
    // 152 floats.
    EXPECT_EQ(trail->stripVertices().size(), static_cast<std::size_t>(2 * (2 * 39 - 2)));
    EXPECT_TRUE(allFinite(trail->stripVertices()));
}

TEST_F(EffectsTest, TrailPlacedAfterItsPointsStartsCollapsedAtItsHead)
{
    // As a piece of an animation: the points are laid at the origin, then the piece is placed.
    KXPObjectAssetTrail* trail = placeTrail(240.0f);
    // Only the position changes and the points are not laid again by the test, so the first
    // updates have to bring them from the origin to the new head.
    trail->setPosition(sg::SGPoint(700.0f, 500.0f));
    for (int i = 0; i < 3; ++i) {
        trail->update(1.0f / 60);
    }
    EXPECT_EQ(trail->pointCount(), 2) << "no streak laid from where the points were";
    // A move of 9 is more than one step of 240 / 40 = 6, enough to lay a point. A vertex left near
    // the origin would fail the bounds below.
    trail->setPosition(sg::SGPoint(709.0f, 500.0f));
    trail->update(1.0f / 60);
    trail->buildStrip();
    const auto& v = trail->stripVertices();
    ASSERT_FALSE(v.empty());
    for (std::size_t i = 0; i < v.size(); i += 2) {
        EXPECT_GT(v[i], 650.0f) << "vertex " << i / 2;
        EXPECT_GT(v[i + 1], 450.0f) << "vertex " << i / 2;
    }
}

TEST_F(EffectsTest, StillTrailKeepsTwoPointsThatDrift)
{
    KXPObjectAssetTrail* trail = placeTrail(400.0f, 60.0f);
    trail->setPosition(sg::SGPoint(30.0f, 40.0f));
    // Collapses the trail at its new place, so that the drift measured below starts from (30, 40).
    trail->createPhysicsBody(nullptr, false);
    for (int i = 0; i < 3; ++i) {
        trail->update(1.0f / 60);
    }
    EXPECT_EQ(trail->pointCount(), 2);
    // Unrotated: the drift runs along x, "Speed" x 0.0166 per update, whatever dt is.
    EXPECT_NEAR(trail->point(1).x, 30.0f + 3 * 60.0f * 0.0166f, 1e-3);
    EXPECT_NEAR(trail->point(1).y, 40.0f, 1e-4);
    // Turned by 90 degrees it runs along -y.
    trail->setRotation(90.0f);
    trail->update(1.0f / 60);
    // The x drift of the earlier updates is kept. Rotation only steers the new shift, which takes
    // y from 40 to 39.004.
    EXPECT_NEAR(trail->point(1).x, 30.0f + 3 * 60.0f * 0.0166f, 1e-3);
    EXPECT_NEAR(trail->point(1).y, 40.0f - 60.0f * 0.0166f, 1e-3);
    trail->buildStrip();
    EXPECT_EQ(trail->stripVertices().size(), 4u) << "a strip of 2 vertices";
}

TEST_F(EffectsTest, TrailWithoutPositiveLengthNeverDividesByZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is in the list because it fails every ordered comparison, and infinity because it passes
    // a test for being positive; neither gives a usable step.
    for (float length : {0.0f, -40.0f, nan, std::numeric_limits<float>::infinity()}) {
        // The wave height is nonzero so that the wave is in play when the strip is checked for
        // finite values.
        KXPObjectAssetTrail* trail = placeTrail(length, 0.0f, 20.0f);
        for (int i = 0; i < 10; ++i) {
            trail->setPosition(sg::SGPoint(100.0f * i, 10.0f * i));
            trail->update(1.0f / 60);
            ASSERT_LE(trail->pointCount(), 39) << length;
        }
        EXPECT_EQ(trail->pointCount(), 2) << "no points laid for length " << length;
        trail->buildStrip();
        EXPECT_EQ(trail->stripVertices().size(), 4u);
        EXPECT_TRUE(allFinite(trail->stripVertices())) << length;
        EXPECT_TRUE(allFinite(trail->stripTexCoords())) << length;
    }
    // A tiny positive length: the step count of one update is capped, not an infinite integer.
    KXPObjectAssetTrail* tiny = placeTrail(1e-30f, 0.0f, 20.0f);
    for (int i = 0; i < 4; ++i) {
        tiny->setPosition(sg::SGPoint(1e6f * i, 0.0f));
        tiny->update(1.0f / 60);
        ASSERT_LE(tiny->pointCount(), 39);
    }
    EXPECT_EQ(tiny->pointCount(), 39);
    tiny->buildStrip();
    EXPECT_TRUE(allFinite(tiny->stripVertices()));
}

TEST_F(EffectsTest, TrailTakesItsParentsStateWhenAttached)
{
    auto owner = KXModelController::shared()->createModel<KXModelObjectFlag>();
    auto* parent = new KXPObjectAssetFlag(owner);
    layer->addChild(parent);
    parent->release();
    auto model = KXModelController::shared()->createModel<KXModelObjectTrail>();
    auto* trail = new KXPObjectAssetTrail(model);
    parent->addChild(trail);
    trail->release();
    trail->setWorldLayer(layer);
    trail->setAttachedToParent(true);
    // The new state is set on the parent alone; the trail takes it over in its own next update.
    parent->setState(KXPObjectStateDying);
    trail->update(1.0f / 60);
    EXPECT_EQ(trail->getState(), KXPObjectStateDying);
}

TEST_F(EffectsTest, FactoryMakesEveryEffectAsAVisualAsset)
{
    // The registered classes are shared by the whole process, so the hooks are reset before the
    // test and again at its end to keep tests independent.
    KXPObjectAsset::resetHooks();
    KXPObjectAssetMirror::registerAssetClass();
    KXPObjectAssetLight::registerAssetClass();
    KXPObjectAssetFlag::registerAssetClass();
    KXPObjectAssetTrail::registerAssetClass();
    KXPObjectAssetParticles::registerAssetClass();
    KXModelController* store = KXModelController::shared();
    KXPObjectAsset* light = KXPObjectAsset::createAsset(store->createModel<KXModelObjectLight>());
    KXPObjectAsset* flag = KXPObjectAsset::createAsset(store->createModel<KXModelObjectFlag>());
    KXPObjectAsset* trail = KXPObjectAsset::createAsset(store->createModel<KXModelObjectTrail>());
    KXPObjectAsset* particles = KXPObjectAsset::createAsset(store->createModel<KXModelObjectParticles>());
    EXPECT_NE(dynamic_cast<KXPObjectAssetLight*>(light), nullptr);
    EXPECT_NE(dynamic_cast<KXPObjectAssetFlag*>(flag), nullptr);
    EXPECT_NE(dynamic_cast<KXPObjectAssetTrail*>(trail), nullptr);
    EXPECT_NE(dynamic_cast<KXPObjectAssetParticles*>(particles), nullptr);
    for (KXPObjectAsset* made : {light, flag, trail, particles}) {
        // The cast checks above do not stop the test on failure, so this assertion keeps a null
        // object from being dereferenced below.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getType(), KXPObjectTypeVisualAsset);
        EXPECT_EQ(made->collisionKind(), kNoCollision);
        EXPECT_TRUE(made->hasLinearMovement());
        layer->addChild(made);
    }
    KXPObjectAsset* mirror = KXPObjectAsset::createAsset(store->createModel<KXModelObjectMirror>());
    ASSERT_NE(dynamic_cast<KXPObjectAssetMirror*>(mirror), nullptr);
    EXPECT_EQ(mirror->getType(), KXPObjectTypeMirror);
    EXPECT_EQ(mirror->collisionKind(), kNoCollision);
    EXPECT_TRUE(mirror->hasLinearMovement());
    KXPObjectAsset::resetHooks();
}

// The mirror's texture size and capture steps, without GL.
TEST_F(EffectsTest, MirrorCapturePlanAndTextureBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float scale;
        int side;
    } sides[] = {{2.0f, 200}, {0.5f, 50}, {0.001f, 1}, {0.009f, 1}, {40.96f, 4096}, {100.0f, 4096},
                 {1e30f, 4096}, {0.0f, 0}, {-1.0f, 0}, {nan, 0}, {inf, 0}};
    // A side is 100 pixels per unit of scale, at least 1 and at most 4096: 0.009 gives 0.9 and is
    // raised to 1. Zero, negative and non-finite scales give 0, so infinity yields no texture
    // although 1e30 yields the largest.
    for (const auto& c : sides) {
        EXPECT_EQ(KXPObjectAssetMirror::textureSide(c.scale), c.side) << c.scale;
    }

    // Unrotated: the last step is (S.x x 50 - px - W.x, -S.y x 50 - py - W.y); the capture looks
    // S.y x 50 points above the mirror's centre.
    const sg::SGPoint position(300.0f, 120.0f);
    const sg::SGPoint layerAt(-40.0f, 10.0f);
    KXPObjectAssetMirror::CapturePlan plan =
        KXPObjectAssetMirror::planFor(sg::SGPoint(2.0f, 0.5f), 0.0f, position, layerAt);
    EXPECT_TRUE(plan.enabled);
    EXPECT_EQ(plan.width, 200);
    EXPECT_EQ(plan.height, 50);
    EXPECT_FLOAT_EQ(plan.centre.x, 100.0f);
    EXPECT_FLOAT_EQ(plan.centre.y, 25.0f);
    // The layer offset is subtracted, so its x of -40 adds 40: the shift is -160 in x and -155 in
    // y.
    EXPECT_NEAR(plan.shift.x, 100.0f - 300.0f + 40.0f, 1e-4);
    EXPECT_NEAR(plan.shift.y, -25.0f - 120.0f - 10.0f, 1e-4);

    // Turned by 90 degrees the capture looks sideways: c = 1, s = 0.
    plan = KXPObjectAssetMirror::planFor(sg::SGPoint(2.0f, 0.5f), 90.0f, position, layerAt);
    EXPECT_FLOAT_EQ(plan.rotation, 90.0f);
    // Against the unrotated plan the shift moves from -160 to -210 in x and from -155 to -105 in
    // y, while the size of the mirror stays the same.
    EXPECT_NEAR(plan.shift.x, 100.0f - 50.0f - 300.0f + 40.0f, 1e-4);
    EXPECT_NEAR(plan.shift.y, 25.0f - 120.0f - 10.0f, 1e-4);

    // A zero axis: no capture at all.
    for (const sg::SGPoint& scale : {sg::SGPoint(0.0f, 1.0f), sg::SGPoint(1.0f, 0.0f), sg::SGPoint(-2.0f, 1.0f)}) {
        plan = KXPObjectAssetMirror::planFor(scale, 0.0f, position, layerAt);
        EXPECT_FALSE(plan.enabled);
        EXPECT_EQ(plan.width * plan.height, 0);
    }

    // A loaded scale past the model's bound: the texture and the steps use the bound.
    plan = KXPObjectAssetMirror::planFor(sg::SGPoint(50.0f, 1.0f), 0.0f, sg::SGPoint(), sg::SGPoint());
    EXPECT_EQ(plan.width, 4096);
    // Half of 4096. With the raw scale it would be 50 x 50 = 2500, and the steps would no longer
    // fit the texture.
    EXPECT_FLOAT_EQ(plan.centre.x, 2048.0f);

    // Read from the model (state 0, time 0) and the node; without GL no texture is made.
    auto model = KXModelController::shared()->createModel<KXModelObjectMirror>();
    set<KXAttributePoint>(*model, "Scale", sg::SGPoint(2.0f, 0.5f));
    auto* mirror = new KXPObjectAssetMirror(model);
    layer->addChild(mirror);
    mirror->release();
    mirror->setWorldLayer(layer);
    mirror->setPosition(position);
    plan = mirror->capturePlan();
    EXPECT_EQ(plan.width, 200);
    // The layer is at the origin here, so no offset enters the shift and y is -145 rather than
    // -155.
    EXPECT_NEAR(plan.shift.y, -25.0f - 120.0f, 1e-4);
    mirror->update(1.0f);
    EXPECT_EQ(mirror->getPosition().x, 300.0f) << "the update does nothing";
}

// Pieces of equal z depth stack in the model's list order, whatever their addresses.
TEST_F(EffectsTest, AnimationPiecesOfEqualDepthStackByListIndex)
{
    // Makes plain objects in place of real assets, since only the order matters here. They are
    // autoreleased, so the test does not release them itself.
    KXPAnimationObject::setAssetFactory([](const std::shared_ptr<KXModelObject>& piece) -> KXPObject* {
        auto* object = new KXPObject(piece);
        object->autorelease();
        return object;
    });
    std::vector<std::shared_ptr<KXModelObjectFlag>> pieces;
    for (int i = 0; i < 12; ++i) {
        pieces.push_back(KXModelController::shared()->createModel<KXModelObjectFlag>());
    }
    // Listed from the highest address down: the opposite of pointer order.
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.get() > b.get(); });
    auto animation = KXModelAnimation::create();
    for (const auto& piece : pieces) {
        animation->addChild(piece, true);
    }
    ASSERT_EQ(animation->objects().size(), pieces.size());
    auto* node = new KXPAnimationObject(animation, false);
    ASSERT_EQ(node->getChildrenCount(), pieces.size());
    // Sorting is asked for explicitly, because the loop below reads the child array by index and
    // compares it with the model's list.
    node->sortAllChildren();
    for (unsigned int i = 0; i < node->getChildrenCount(); ++i) {
        auto* child = static_cast<KXPObject*>(node->getChildren()->objectAtIndex(i));
        EXPECT_EQ(child->model(), std::static_pointer_cast<KXBaseModelObject>(animation->objects()[i])) << i;
    }
    node->release();
    // The factory is a static setting, so it is cleared here to keep the lambda from serving later
    // tests.
    KXPAnimationObject::setAssetFactory(nullptr);
}

} // namespace
