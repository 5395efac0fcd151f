/*
 * Checks the base particle system without drawing: spawning, emission, ageing, motion, capacity
 * and removal from the parent. RecordingSystem replaces the quad writer with a list, so after an
 * update a test can see which particles were written, in which order and where. The spawn tests
 * rely on the process-wide std::rand sequence: they compute the expected values from a seed, seed
 * again with the same number, spawn, and compare each field with the draw it should have used.
 * Systems are reference counted, and the tests drop their own reference with release.
 */
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "engine/particles/SGParticleSystem.h"
#include "engine/base/SGPoolManager.h"

using sg::Particle;
using sg::SGParticleSystem;
using sg::SGPoint;
using sg::sgColor4F;

namespace {

// The generator's next n values as the system draws them.
std::vector<float> draws(unsigned int seed, int n) {
    // Seeding here also uses up the sequence, so a caller must seed again with the same number
    // before it spawns, or the system would continue after these values.
    std::srand(seed);
    std::vector<float> r;
    for (int i = 0; i < n; ++i) {
        // Maps 0 to -1 and 1073741824, half of 2^31, to 0. The arithmetic stays in double to keep
        // all 31 bits; only the finished value is narrowed to float, as an exact comparison with
        // the system's values needs.
        r.push_back(static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0 * 2.0 - 1.0));
    }
    return r;
}

// A base system that records each quad it is asked to write and opens its state to the tests.
class RecordingSystem : public SGParticleSystem {
public:
    // Holds copies, not a pointer to the particle, because a slot may be aged again or taken over
    // by another particle after the write.
    struct Write {
        unsigned int index;
        SGPoint position;
        float size;
        float timeToLive;
    };

    explicit RecordingSystem(unsigned int capacity = 10) { initWithCapacity(capacity); }
    // Lets a test see the moment of destruction without touching the object afterwards. The bool
    // pointed to must outlive the system.
    ~RecordingSystem() override {
        if (destroyed) {
            *destroyed = true;
        }
    }

    void writeParticleQuad(Particle* particle, const SGPoint& drawPosition) override {
        // The index is read during the pass, when it is the slot of the quad being written; after
        // the pass it equals the number of quads written.
        writes.push_back({m_particleIdx, drawPosition, particle->size, particle->timeToLive});
    }

    // Refers to a slot rather than to one particle: when a particle dies, the last live one is
    // copied into its place, and the same reference then shows that one.
    Particle& particle(unsigned int i) { return m_particles[i]; }
    float elapsed() const { return m_elapsed; }
    unsigned int particleIndex() const { return m_particleIdx; }
    unsigned int allocated() const { return m_allocatedParticles; }
    // Places a live particle directly into the next slot.
    void place(float timeToLive, float size) {
        // Bypasses emission, so no random draw is used, and the fresh Particle starts without
        // motion or colour change. The caller stays within the allocated slots.
        Particle& p = m_particles[m_particleCount++];
        p = Particle{};
        p.timeToLive = timeToLive;
        p.size = size;
    }

    std::vector<Write> writes;
    bool* destroyed = nullptr;
};

TEST(ParticleSystem, InitialState) {
    auto* system = new RecordingSystem(7);
    EXPECT_EQ(system->getTotalParticles(), 7u);
    EXPECT_EQ(system->allocated(), 7u);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(system->isBlendAdditive());
    EXPECT_EQ(system->getPositionType(), sg::kParticlePositionTypeFree);
    EXPECT_EQ(system->getEmitterMode(), sg::kParticleModeGravity);
    EXPECT_EQ(system->getBatchNode(), nullptr);
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc().src, static_cast<unsigned int>(GL_ONE)) << "no texture: premultiplied blending";
    system->release();
}

// Four vertices for each particle and 16-bit indices allow 65536 / 4 = 16384 particles, so a
// larger request is cut to that both in the total and in the allocation.
TEST(ParticleSystem, CapacityFromDataIsCappedForSixteenBitIndices) {
    auto* system = new RecordingSystem(1000000);
    EXPECT_EQ(system->getTotalParticles(), SGParticleSystem::kSGParticleMaxCount);
    EXPECT_EQ(system->allocated(), 16384u);
    system->setTotalParticles(20000);
    EXPECT_EQ(system->getTotalParticles(), 16384u) << "the base setter never passes the allocation";
    system->release();
}

// Every value drawn for one gravity-mode particle, in the system's order.
TEST(ParticleSystem, GravitySpawnDrawsInOrder) {
    // Each property gets a base and a variance of its own, nearly all different, so a draw used
    // for the wrong property shows up as a wrong value. A field should equal base + variance x
    // draw.
    auto* s = new RecordingSystem();
    s->setLife(2.0f);
    s->setLifeVar(0.5f);
    s->setSourcePosition(SGPoint(10, 20));
    s->setPosVar(SGPoint(3, 4));
    s->setStartColor({0.5f, 0.5f, 0.5f, 0.5f});
    s->setStartColorVar({0.1f, 0.2f, 0.3f, 0.4f});
    s->setEndColor({0.2f, 0.3f, 0.4f, 0.5f});
    s->setEndColorVar({0.1f, 0.1f, 0.1f, 0.1f});
    s->setStartSize(8.0f);
    s->setStartSizeVar(2.0f);
    s->setEndSize(4.0f);
    s->setEndSizeVar(1.0f);
    s->setStartSpin(30.0f);
    s->setStartSpinVar(10.0f);
    s->setEndSpin(90.0f);
    s->setEndSpinVar(20.0f);
    s->setAngle(45.0f);
    s->setAngleVar(15.0f);
    s->setSpeed(100.0f);
    s->setSpeedVar(25.0f);
    s->setRadialAccel(5.0f);
    s->setRadialAccelVar(2.0f);
    s->setTangentialAccel(-7.0f);
    s->setTangentialAccelVar(3.0f);

    const std::vector<float> r = draws(1234u, 20);
    // The same seed again, so the spawn sees exactly the values in r.
    std::srand(1234u);
    ASSERT_TRUE(s->spawnParticle());
    const Particle& p = s->particle(0);

    // Life matters to the other fields too, since the changes per second below are divided by it.
    // A draw of 0.5 would give 2.25 seconds.
    const float life = 2.0f + 0.5f * r[0];
    EXPECT_FLOAT_EQ(p.timeToLive, life);
    EXPECT_FLOAT_EQ(p.position.x, 10.0f + 3.0f * r[1]);
    EXPECT_FLOAT_EQ(p.position.y, 20.0f + 4.0f * r[2]);
    // The start colour uses draws 3 to 6 and the end colour 7 to 10, in the order r, g, b, a. With
    // these variances each channel stays between 0 and 1, so clamping can't hide a wrong draw.
    const float startR = 0.5f + 0.1f * r[3];
    const float startA = 0.5f + 0.4f * r[6];
    const float endR = 0.2f + 0.1f * r[7];
    const float endA = 0.5f + 0.1f * r[10];
    EXPECT_FLOAT_EQ(p.color.r, startR);
    EXPECT_FLOAT_EQ(p.color.g, 0.5f + 0.2f * r[4]);
    EXPECT_FLOAT_EQ(p.color.b, 0.5f + 0.3f * r[5]);
    EXPECT_FLOAT_EQ(p.color.a, startA);
    // Change per second: going from 0.5 to 0.2 over a life of 2 seconds would give -0.15.
    EXPECT_FLOAT_EQ(p.deltaColor.r, (endR - startR) / life);
    EXPECT_FLOAT_EQ(p.deltaColor.g, (0.3f + 0.1f * r[8] - p.color.g) / life);
    EXPECT_FLOAT_EQ(p.deltaColor.a, (endA - startA) / life);
    const float size = 8.0f + 2.0f * r[11];
    EXPECT_FLOAT_EQ(p.size, size);
    EXPECT_FLOAT_EQ(p.deltaSize, (4.0f + 1.0f * r[12] - size) / life);
    const float spin = 30.0f + 10.0f * r[13];
    EXPECT_FLOAT_EQ(p.rotation, spin);
    EXPECT_FLOAT_EQ(p.deltaRotation, (90.0f + 20.0f * r[14] - spin) / life);
    // Converts degrees to radians. One speed draw scales both axes, and with speeds up to 125 the
    // float error of sine and cosine needs the wider tolerance below.
    const float a = (45.0f + 15.0f * r[15]) * 0.017453292f;
    const float speed = 100.0f + 25.0f * r[16];
    EXPECT_NEAR(p.direction.x, std::cos(a) * speed, 1e-3f);
    EXPECT_NEAR(p.direction.y, std::sin(a) * speed, 1e-3f);
    EXPECT_FLOAT_EQ(p.radialAccel, 5.0f + 2.0f * r[17]);
    EXPECT_FLOAT_EQ(p.tangentialAccel, -7.0f + 3.0f * r[18]);
    // Taken before the sequence is seeded again. It must equal the twentieth value of that seed,
    // which fails if the spawn used one draw more or fewer.
    const int next = std::rand();
    std::srand(1234u);
    for (int i = 0; i < 19; ++i) {
        std::rand();
    }
    EXPECT_EQ(next, std::rand()) << "exactly 19 draws";

    // Rotation follows the direction; an end size of -1 skips its draw.
    s->setRotationIsDir(true);
    s->setEndSize(SGParticleSystem::kStartSizeEqualToEndSize);
    // One draw fewer than before: with the end size skipped, each later value moves up by one, so
    // the end spin is now draw 13 and the tangential acceleration draw 17.
    const std::vector<float> q = draws(99u, 18);
    std::srand(99u);
    ASSERT_TRUE(s->spawnParticle());
    EXPECT_FLOAT_EQ(p.deltaSize, 0.0f);
    // The change of rotation still comes from the two spins, even though the starting rotation is
    // taken from the direction.
    EXPECT_FLOAT_EQ(p.deltaRotation, (90.0f + 20.0f * q[13] - (30.0f + 10.0f * q[12])) / p.timeToLive);
    const float a2 = (45.0f + 15.0f * q[14]) * 0.017453292f;
    // The sign flips because the direction angle counts anticlockwise and the node rotation
    // clockwise: a direction of 45 degrees gives a rotation of -45.
    EXPECT_NEAR(p.rotation, -a2 * 57.29578f, 1e-3f);
    EXPECT_FLOAT_EQ(p.tangentialAccel, -7.0f + 3.0f * q[17]);
    s->release();
}

TEST(ParticleSystem, RadiusSpawnDrawsInOrder) {
    auto* s = new RecordingSystem();
    s->setEmitterMode(sg::kParticleModeRadius);
    s->setLife(1.0f);
    s->setStartColor({2.0f, -1.0f, 0.5f, 1.0f});  // clamped into [0, 1]
    s->setAngle(90.0f);
    s->setAngleVar(10.0f);
    s->setStartRadius(50.0f);
    s->setStartRadiusVar(5.0f);
    s->setEndRadius(10.0f);
    s->setEndRadiusVar(2.0f);
    s->setRotatePerSecond(180.0f);
    s->setRotatePerSecondVar(30.0f);

    // The first fifteen draws are the same in both modes: life, two for position, eight for
    // colours, two for sizes and two for spins. The values of the radius mode therefore start at
    // index 15.
    const std::vector<float> r = draws(7u, 19);
    std::srand(7u);
    ASSERT_TRUE(s->spawnParticle());
    const Particle& p = s->particle(0);
    EXPECT_FLOAT_EQ(p.color.r, 1.0f);
    EXPECT_FLOAT_EQ(p.color.g, 0.0f);
    const float a = (90.0f + 10.0f * r[15]) * 0.017453292f;
    const float radius = 50.0f + 5.0f * r[16];
    EXPECT_FLOAT_EQ(p.angle, a);
    EXPECT_FLOAT_EQ(p.radius, radius);
    // There is no division by life here because the life is 1 second; without variance the radius
    // would change by 10 - 50 = -40 per second.
    EXPECT_FLOAT_EQ(p.deltaRadius, 10.0f + 2.0f * r[17] - radius);
    EXPECT_FLOAT_EQ(p.deltaAngle, (180.0f + 30.0f * r[18]) * 0.017453292f);

    // End radius -1: the end value is still drawn, the radius stays.
    s->setEndRadius(SGParticleSystem::kStartRadiusEqualToEndRadius);
    const std::vector<float> q = draws(8u, 19);
    std::srand(8u);
    ASSERT_TRUE(s->spawnParticle());
    EXPECT_FLOAT_EQ(p.deltaRadius, 0.0f);
    // The rotation speed is still draw 18. This differs from the end size, where the special value
    // removes a draw and shifts those after it.
    EXPECT_FLOAT_EQ(p.deltaAngle, (180.0f + 30.0f * q[18]) * 0.017453292f);
    s->release();
}

// Live counts and elapsed time after each update of 0.5 s, emission rate 4.
struct EmissionCase {
    // Becomes part of the test name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    float life;
    float duration;
    unsigned int total;
    std::vector<unsigned int> counts;
    std::vector<bool> active;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const EmissionCase& c, std::ostream* os) {
    *os << c.name;
}

class ParticleEmission : public ::testing::TestWithParam<EmissionCase> {};

TEST_P(ParticleEmission, CountsPerUpdate) {
    const EmissionCase& c = GetParam();
    auto* s = new RecordingSystem();
    s->setEmissionRate(4.0f);
    s->setLife(c.life);
    s->setDuration(c.duration);
    s->setTotalParticles(c.total);
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
        // Cleared each round, so that the size counts the quads of this one update. Live count,
        // index and writes must agree because each live particle is written once in a pass.
        s->writes.clear();
        s->update(0.5f);
        EXPECT_EQ(s->getParticleCount(), c.counts[i]) << "update " << i + 1;
        EXPECT_EQ(s->particleIndex(), c.counts[i]) << "update " << i + 1;
        EXPECT_EQ(s->writes.size(), c.counts[i]) << "update " << i + 1;
        EXPECT_EQ(s->isActive(), c.active[i]) << "update " << i + 1;
    }
    s->release();
}

const EmissionCase kEmissionCases[] = {
    // Counter 0.5 passes 0.25 once; then 0.75 passes it twice.
    {"RateFourHalfSecondSteps", 10.0f, -1.0f, 10, {1, 3, 5, 7}, {true, true, true, true}},
    {"TotalCapsLiveCount", 10.0f, -1.0f, 2, {1, 2, 2, 2}, {true, true, true, true}},
    // Life 1: the first particle dies in its second update, the copied one is aged in the same pass.
    {"LifeAndDuration", 1.0f, 0.75f, 10, {1, 2, 0, 0}, {true, false, false, false}},
    {"ZeroLifeDiesAtOnce", 0.0f, -1.0f, 10, {0, 0, 0}, {true, true, true}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParticleEmission, ::testing::ValuesIn(kEmissionCases),
                         [](const ::testing::TestParamInfo<EmissionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ParticleSystem, DurationStopsOnceElapsedExceedsIt) {
    auto* s = new RecordingSystem();
    s->setEmissionRate(1.0f);
    // Far longer than the time simulated, so the live count can't fall through ageing and only
    // emission or a reset changes it.
    s->setLife(100.0f);
    s->setDuration(2.0f);
    for (int i = 0; i < 4; ++i) {
        s->update(0.5f);
    }
    EXPECT_TRUE(s->isActive()) << "elapsed 2 does not exceed 2";
    s->update(0.5f);
    EXPECT_FALSE(s->isActive());
    // The fifth update brings the time to 2.5, but stopping sets elapsed back to the duration.
    EXPECT_FLOAT_EQ(s->elapsed(), 2.0f);
    const unsigned int count = s->getParticleCount();
    s->update(5.0f);
    EXPECT_EQ(s->getParticleCount(), count) << "stopped: no more emission";
    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    EXPECT_FLOAT_EQ(s->elapsed(), 0.0f);
    // The reset only marks the particles as ended; index and array are left alone until the next
    // pass removes them.
    EXPECT_EQ(s->particleIndex(), count);
    // A reset system emits again, so a rate of 0 makes sure that a count of 0 means the old
    // particles went and no new ones came.
    s->setEmissionRate(0.0f);
    s->update(0.0f);
    EXPECT_EQ(s->getParticleCount(), 0u) << "reset kills every live particle at the next update";
    s->release();
}

TEST(ParticleSystem, DeadParticleReplacedByLastWhichIsUpdatedInTheSamePass) {
    auto* s = new RecordingSystem();
    s->setPositionType(sg::kParticlePositionTypeGrouped);
    s->place(1.0f, 1.0f);
    // The only one whose time runs out within 0.5 seconds. The sizes 1, 2 and 3 serve as labels
    // that show which particle ended up in which slot.
    s->place(0.1f, 2.0f);
    s->place(1.0f, 3.0f);
    s->update(0.5f);
    ASSERT_EQ(s->getParticleCount(), 2u);
    ASSERT_EQ(s->writes.size(), 2u);
    EXPECT_EQ(s->writes[1].index, 1u);
    EXPECT_FLOAT_EQ(s->writes[1].size, 3.0f) << "the last particle took the dead one's slot";
    EXPECT_FLOAT_EQ(s->particle(1).timeToLive, 0.5f) << "aged once";
    s->release();
}

TEST(ParticleSystem, InvisibleSystemNeitherMovesNorAges) {
    auto* s = new RecordingSystem();
    s->setGravity(SGPoint(0, -10));
    s->place(1.0f, 1.0f);
    s->setVisible(false);
    s->update(0.5f);
    EXPECT_TRUE(s->writes.empty());
    EXPECT_FLOAT_EQ(s->particle(0).timeToLive, 1.0f);
    EXPECT_EQ(s->particleIndex(), 0u);
    s->setVisible(true);
    s->update(0.5f);
    ASSERT_EQ(s->writes.size(), 1u);
    // Velocity changes first, -10 x 0.5 = -5, and the new velocity then moves the particle, -5 x
    // 0.5 = -2.5. Moving with the old velocity would leave it at 0. The values also show that the
    // hidden half second had no effect.
    EXPECT_FLOAT_EQ(s->particle(0).direction.y, -5.0f);
    EXPECT_FLOAT_EQ(s->particle(0).position.y, -2.5f);
    s->release();
}

TEST(ParticleSystem, GravityAndRadiusMotion) {
    auto* s = new RecordingSystem();
    s->setPositionType(sg::kParticlePositionTypeGrouped);
    s->place(10.0f, 4.0f);
    Particle& p = s->particle(0);
    // A distance of 5 from the origin gives the clean unit vector (0.6, 0.8) for the radial
    // direction.
    p.position = SGPoint(3, 4);
    p.radialAccel = 10.0f;
    p.tangentialAccel = 5.0f;
    p.deltaSize = -100.0f;
    s->update(1.0f);
    // radial (0.6, 0.8) x 10, tangential (-0.8, 0.6) x 5.
    EXPECT_NEAR(p.direction.x, 6.0f - 4.0f, 1e-5f);
    EXPECT_NEAR(p.direction.y, 8.0f + 3.0f, 1e-5f);
    // The new velocity (2, 11) is applied for the whole second: 3 + 2 = 5 and 4 + 11 = 15.
    EXPECT_NEAR(p.position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.position.y, 15.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.size, 0.0f) << "size never drops below 0";

    // In this mode the position comes from angle and radius, so the one left by the gravity step
    // doesn't matter. The angle reaches a quarter turn and the radius 10 - 2 = 8; the position is
    // the negated cosine and sine times the radius, hence (0, -8).
    s->setEmitterMode(sg::kParticleModeRadius);
    p.angle = 0.0f;
    p.deltaAngle = 3.14159265f / 2.0f;
    p.radius = 10.0f;
    p.deltaRadius = -2.0f;
    s->update(1.0f);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, -8.0f, 1e-4f);
    s->release();
}

TEST(ParticleSystem, PositionTypesShiftTheDrawPosition) {
    struct Case {
        int type;
        float expectedX;
    };
    // Born with the system at x = 0, drawn after it moved to x = 30.
    for (const Case& c : {Case{sg::kParticlePositionTypeFree, -30.0f}, Case{sg::kParticlePositionTypeRelative, -30.0f},
                          Case{sg::kParticlePositionTypeGrouped, 0.0f}}) {
        auto* s = new RecordingSystem();
        s->setPositionType(c.type);
        s->setLife(10.0f);
        s->setEmissionRate(1.0f);
        // At one particle per second, 1.5 seconds spawn exactly one and leave half a second on the
        // counter, too little for another in the step of 0 below.
        s->update(1.5f);
        ASSERT_EQ(s->getParticleCount(), 1u);
        s->setPosition(SGPoint(30, 0));
        s->writes.clear();
        // Writes the quad again for the new position without ageing the particle or moving it.
        s->update(0.0f);
        ASSERT_EQ(s->writes.size(), 1u);
        EXPECT_FLOAT_EQ(s->writes[0].position.x, c.expectedX) << "type " << c.type;
        s->release();
    }
}

// Reads a member after the base update returned, as an override would.
class ReadingSystem : public RecordingSystem {
public:
    void update(float dt) override {
        RecordingSystem::update(dt);
        // Reading the count is valid only if removal inside the base update hasn't destroyed the
        // object yet, which is the promise the test below checks.
        countAfterUpdate = static_cast<int>(getParticleCount());
    }
    int countAfterUpdate = -1;
};

TEST(ParticleSystem, RemoveWhenFinishedLeavesParentAndLivesUntilUpdateReturns) {
    auto* parent = new sg::SGNode();
    auto* s = new ReadingSystem();
    bool destroyed = false;
    s->destroyed = &destroyed;
    s->setAutoRemoveOnFinish(true);
    s->setEmissionRate(4.0f);
    s->setDuration(-1.0f);
    s->setLife(1.0f);
    // Room for one particle: the first update spawns it and leaves it 0.5 seconds, the second
    // finds the system full, ages it to 0 and brings the live count to 0.
    s->setTotalParticles(1);
    parent->addChild(s);
    s->release();  // the parent and the scheduler hold it now

    s->update(0.5f);
    EXPECT_EQ(s->getParent(), parent) << "one live particle";
    s->update(0.5f);
    EXPECT_EQ(parent->getChildrenCount(), 0u) << "left as soon as the live count fell to 0, while still emitting";
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(s->countAfterUpdate, 0);
    // Draining the pool drops the last reference, so destruction comes here and not inside update.
    sg::SGPoolManager::sharedPoolManager()->finalize();
    EXPECT_TRUE(destroyed);

    // Without a parent the system only stops updating.
    auto* orphan = new RecordingSystem();
    orphan->setAutoRemoveOnFinish(true);
    orphan->place(0.1f, 1.0f);
    orphan->update(1.0f);
    EXPECT_EQ(orphan->getParticleCount(), 0u);
    // The orphan must survive this, because the test's own reference is released only on the next
    // line.
    sg::SGPoolManager::sharedPoolManager()->finalize();
    orphan->release();
    parent->release();
}

TEST(ParticleSystem, ReinitialisingDropsLiveParticles) {
    auto* s = new RecordingSystem(10);
    for (int i = 0; i < 8; ++i) {
        s->place(5.0f, 1.0f);
    }
    // The new array has four slots while eight particles were live, so the live count has to go
    // back to 0; otherwise the next update would walk past the end of the array.
    ASSERT_TRUE(s->initWithCapacity(4));
    EXPECT_EQ(s->getParticleCount(), 0u);
    s->update(0.1f);  // nothing beyond the four new slots is touched
    EXPECT_TRUE(s->writes.empty());
    s->release();
}

}  // namespace
