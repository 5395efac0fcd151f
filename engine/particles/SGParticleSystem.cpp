/*
 * Emits, moves and retires particles held in one fixed array whose live entries fill the front
 * without gaps. Each update first spawns what the emission rate has earned, then ages and moves
 * the live particles, passing each one to the writeParticleQuad hook, and at the end calls
 * uploadQuads. The emitter settings are mostly read at birth and turned into per-second rates, so
 * the per-frame work is plain addition. initWithCapacity must come first, because it allocates the
 * array and schedules the update.
 */
#include "engine/particles/SGParticleSystem.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/textures/SGTexture2D.h"

namespace sg {

namespace {

constexpr float kEmitterDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr std::uint32_t kDefaultCapacity = 150;

// Keeps a colour channel in range after its variance is added: 0.9 + 0.3 becomes 1.
float clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

}  // namespace

SGParticleSystem::SGParticleSystem() : m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

SGParticleSystem::~SGParticleSystem() {
    // The array comes from calloc, so it goes back through free, which accepts null.
    std::free(m_particles);
    if (m_texture) {
        m_texture->release();
    }
}

float SGParticleSystem::randomMinus1To1() {
    // A rand() result of 0 gives -1 and 1073741824 gives 0. The full span needs a RAND_MAX of
    // 2147483647; the double then stays below 1, though the cast to float may round it up to 1.
    return static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0 * 2.0 - 1.0);
}

bool SGParticleSystem::init() {
    return initWithCapacity(kDefaultCapacity);
}

bool SGParticleSystem::initWithCapacity(std::uint32_t count) {
    count = std::min(count, kSGParticleMaxCount);
    m_totalParticles = count;
    std::free(m_particles);
    // Cleared at once so that a failed allocation below does not leave a pointer to freed memory
    // for the destructor to free again.
    m_particles = nullptr;
    // The old live particles went with the old array.
    m_particleCount = 0;
    m_particleIdx = 0;
    m_allocatedParticles = 0;
    // A capacity of 0 succeeds without an array; the system then counts as full and spawns
    // nothing.
    if (count > 0) {
        m_particles = static_cast<Particle*>(std::calloc(count, sizeof(Particle)));
        if (!m_particles) {
            m_totalParticles = 0;
            return false;
        }
    }
    // Set after the allocation has succeeded, because spawnParticle uses it as the bound of the
    // array.
    m_allocatedParticles = count;
    m_active = true;
    m_blendFunc = sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_positionType = kParticlePositionTypeFree;
    m_emitterMode = kParticleModeGravity;
    m_isAutoRemoveOnFinish = false;
    m_transformSystemDirty = false;
    scheduleUpdateWithPriority(1);
    return true;
}

bool SGParticleSystem::isFull() const {
    // Compares with the adjustable limit, which may be lower than the allocated size.
    return m_particleCount >= m_totalParticles;
}

SGPoint SGParticleSystem::currentOrigin() {
    // Free particles stay put in the world, so the node's world position is their reference;
    // relative ones use its position within the parent. Other types need no correction and get
    // zero.
    if (m_positionType == kParticlePositionTypeFree) {
        return convertToWorldSpace(SGPoint(0.0f, 0.0f));
    }
    if (m_positionType == kParticlePositionTypeRelative) {
        return m_position;
    }
    return SGPoint(0.0f, 0.0f);
}

// Fills the slot just behind the live particles but leaves the count alone; the caller must raise
// it on success, or the next spawn overwrites the same slot. False means the array is full.
bool SGParticleSystem::spawnParticle() {
    if (m_particleCount >= m_allocatedParticles) {
        return false;
    }
    Particle* particle = &m_particles[m_particleCount];

    // A life of 0 makes the divisions below yield infinities or NaN. The update does not apply
    // them, because it drops a particle with no time left before it uses the rates.
    particle->timeToLive = std::max(0.0f, m_life + m_lifeVar * randomMinus1To1());
    const float life = particle->timeToLive;

    particle->position.x = m_sourcePosition.x + m_posVar.x * randomMinus1To1();
    particle->position.y = m_sourcePosition.y + m_posVar.y * randomMinus1To1();

    sgColor4F start;
    start.r = clamp01(m_startColor.r + m_startColorVar.r * randomMinus1To1());
    start.g = clamp01(m_startColor.g + m_startColorVar.g * randomMinus1To1());
    start.b = clamp01(m_startColor.b + m_startColorVar.b * randomMinus1To1());
    start.a = clamp01(m_startColor.a + m_startColorVar.a * randomMinus1To1());
    sgColor4F end;
    end.r = clamp01(m_endColor.r + m_endColorVar.r * randomMinus1To1());
    end.g = clamp01(m_endColor.g + m_endColorVar.g * randomMinus1To1());
    end.b = clamp01(m_endColor.b + m_endColorVar.b * randomMinus1To1());
    end.a = clamp01(m_endColor.a + m_endColorVar.a * randomMinus1To1());
    particle->color = start;
    // Going from red 1 to 0 over a life of 2 seconds gives -0.5 per second. With both ends
    // clamped, the update can add the rate without clamping again.
    particle->deltaColor.r = (end.r - start.r) / life;
    particle->deltaColor.g = (end.g - start.g) / life;
    particle->deltaColor.b = (end.b - start.b) / life;
    particle->deltaColor.a = (end.a - start.a) / life;

    const float startSize = std::max(0.0f, m_startSize + m_startSizeVar * randomMinus1To1());
    particle->size = startSize;
    // The special end size means constant size, so the particle keeps its own random start size.
    if (m_endSize == kStartSizeEqualToEndSize) {
        particle->deltaSize = 0.0f;
    } else {
        const float endSize = std::max(0.0f, m_endSize + m_endSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = m_startSpin + m_startSpinVar * randomMinus1To1();
    const float endSpin = m_endSpin + m_endSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;

    // For other position types the slot keeps its old startPosition, which the update does not
    // read in that case.
    if (m_positionType == kParticlePositionTypeFree) {
        particle->startPosition = convertToWorldSpace(SGPoint(0.0f, 0.0f));
    } else if (m_positionType == kParticlePositionTypeRelative) {
        particle->startPosition = m_position;
    }

    const float a = (m_angle + m_angleVar * randomMinus1To1()) * kEmitterDegreesToRadians;

    if (m_emitterMode == kParticleModeRadius) {
        const float startRadius = m_startRadius + m_startRadiusVar * randomMinus1To1();
        const float endRadius = m_endRadius + m_endRadiusVar * randomMinus1To1();
        particle->radius = startRadius;
        particle->deltaRadius =
            m_endRadius == kStartRadiusEqualToEndRadius ? 0.0f : (endRadius - startRadius) / life;
        particle->angle = a;
        particle->deltaAngle = (m_rotatePerSecond + m_rotatePerSecondVar * randomMinus1To1()) * kEmitterDegreesToRadians;
    } else {
        const float speed = m_speed + m_speedVar * randomMinus1To1();
        // The angle runs counter-clockwise from the x axis: 90 degrees at speed 100 gives about
        // (0, 100).
        particle->direction = SGPoint(std::cos(a), std::sin(a)) * speed;
        particle->radialAccel = m_radialAccel + m_radialAccelVar * randomMinus1To1();
        particle->tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * randomMinus1To1();
        if (m_rotationIsDir) {
            // atan2 measures counter-clockwise while rotation is clockwise, hence the minus: a
            // particle flying straight up gets -90. This replaces the start spin, but
            // deltaRotation still turns the particle afterwards.
            particle->rotation = -std::atan2(particle->direction.y, particle->direction.x) * kRadiansToDegrees;
        }
    }
    return true;
}

// Ends emission only; live particles go on moving and dying in update. Clearing the counter keeps
// saved-up time from causing a burst after a restart.
void SGParticleSystem::stopSystem() {
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0.0f;
}

void SGParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0.0f;
    // Live particles are marked dead here and leave the array in the next visible update, which
    // also sets the shared index back to 0.
    for (m_particleIdx = 0; m_particleIdx < m_particleCount; ++m_particleIdx) {
        m_particles[m_particleIdx].timeToLive = 0.0f;
    }
}

void SGParticleSystem::update(float dt) {
    // A rate of 0 skips the whole block, so elapsed time stands still too and a finite duration
    // does not run out.
    if (m_active && m_emissionRate != 0.0f) {
        const float rate = 1.0f / m_emissionRate;
        // Time is not saved up while the system is full, so freed slots are not refilled in one
        // burst.
        if (m_particleCount < m_totalParticles) {
            m_emitCounter += dt;
        }
        // At 50 particles per second one is due every 0.02 s. A dt of 0.05 from an empty counter
        // spawns two and carries about 0.01 over.
        while (m_particleCount < m_totalParticles && m_emitCounter > rate) {
            if (!spawnParticle()) {
                // Without this exit a refused spawn would loop forever, as neither the count nor
                // the counter would change.
                break;
            }
            ++m_particleCount;
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        if (m_duration != kDurationInfinity && m_duration < m_elapsed) {
            stopSystem();
        }
    }

    m_particleIdx = 0;
    const SGPoint origin = currentOrigin();

    // While hidden, particles neither age nor move, though emission above goes on until the limit
    // is reached.
    if (m_visible) {
        while (m_particleIdx < m_particleCount) {
            Particle* p = &m_particles[m_particleIdx];
            p->timeToLive -= dt;
            if (p->timeToLive > 0.0f) {
                if (m_emitterMode == kParticleModeRadius) {
                    p->angle += p->deltaAngle * dt;
                    p->radius += p->deltaRadius * dt;
                    // Position is rebuilt from angle and radius in each step, so the source
                    // position has no effect in this mode. The minus signs put angle 0 at
                    // (-radius, 0).
                    p->position.x = -std::cos(p->angle) * p->radius;
                    p->position.y = -std::sin(p->angle) * p->radius;
                } else {
                    SGPoint radial;
                    // At the origin there is no outward direction; leaving radial at zero avoids a
                    // division by zero.
                    if (p->position.x != 0.0f || p->position.y != 0.0f) {
                        const float length = std::sqrt(p->position.x * p->position.x + p->position.y * p->position.y);
                        radial = p->position / length;
                    }
                    // The outward direction turned 90 degrees counter-clockwise: (1, 0) becomes
                    // (0, 1).
                    SGPoint tangential(-radial.y, radial.x);
                    radial = radial * p->radialAccel;
                    tangential = tangential * p->tangentialAccel;
                    const SGPoint acceleration = radial + tangential + m_gravity;
                    // Velocity changes first, and the move below already uses the new one.
                    p->direction = p->direction + acceleration * dt;
                    p->position = p->position + p->direction * dt;
                }
                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                p->size = std::max(0.0f, p->size + p->deltaSize * dt);
                p->rotation += p->deltaRotation * dt;

                SGPoint drawPosition = p->position;
                if (m_positionType == kParticlePositionTypeFree || m_positionType == kParticlePositionTypeRelative) {
                    // Takes back the emitter's movement since birth. Born at origin (100, 0) and
                    // now at (130, 0), a particle at (5, 0) is drawn at (-25, 0), which is still
                    // 105 in the world if the node is neither scaled nor rotated.
                    drawPosition = p->position - (origin - p->startPosition);
                }
                // m_particleIdx still names this particle's slot during the call, so it is raised
                // afterwards.
                writeParticleQuad(p, drawPosition);
                ++m_particleIdx;
            } else {
                // The last live particle fills the gap, so order is not kept. With 5 live and slot
                // 1 dead, slot 4 is copied to 1 and the count drops to 4. The index stays, because
                // the moved particle has not been updated yet.
                const std::uint32_t last = m_particleCount - 1;
                if (m_particleIdx != last) {
                    m_particles[m_particleIdx] = m_particles[last];
                }
                --m_particleCount;
                // Tested when a death empties the array, so a system that has no particles to
                // begin with is not removed here.
                if (m_particleCount == 0 && m_isAutoRemoveOnFinish) {
                    finish();
                    // The system has left its parent by now, so the upload is skipped.
                    return;
                }
            }
        }
        m_transformSystemDirty = false;
    }

    uploadQuads();
}

void SGParticleSystem::finish() {
    // Leaving the parent may drop the last reference; the pool keeps the system alive until the
    // running update (and any override around it) has returned.
    retain();
    autorelease();
    // Done explicitly so that a system without a parent stops updating too.
    unscheduleUpdate();
    if (m_parent) {
        m_parent->removeChild(this, true);
    }
}

void SGParticleSystem::refreshWithoutTime() {
    // A dt of 0 ages and moves nothing, but a visible system has its quads written again with the
    // current origin and settings.
    update(0.0f);
}

// Empty hook, called once per live particle in each visible update; a subclass overrides it to
// build the geometry.
void SGParticleSystem::writeParticleQuad(Particle* /*particle*/, const SGPoint& /*drawPosition*/) {}

// Empty hook that ends an update, also while hidden, unless the system has just finished.
void SGParticleSystem::uploadQuads() {}

void SGParticleSystem::setScale(float scale) {
    // The flag stays set until a visible update has gone through the particles.
    m_transformSystemDirty = true;
    SGNode::setScale(scale);
}

void SGParticleSystem::setScaleX(float scaleX) {
    m_transformSystemDirty = true;
    SGNode::setScaleX(scaleX);
}

void SGParticleSystem::setScaleY(float scaleY) {
    m_transformSystemDirty = true;
    SGNode::setScaleY(scaleY);
}

void SGParticleSystem::setRotation(float rotation) {
    m_transformSystemDirty = true;
    SGNode::setRotation(rotation);
}

void SGParticleSystem::adjustBlendForTexture() {
    if (!m_texture) {
        return;
    }
    m_opacityModifyRGB = false;
    // Only the default pair is adapted to the texture; a pair chosen by the caller is left as it
    // is. Premultiplied colours already contain alpha, so opacity has to scale RGB as well;
    // otherwise the source factor must apply alpha.
    if (m_blendFunc.src == GL_ONE && m_blendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        if (m_texture->hasPremultipliedAlpha()) {
            m_opacityModifyRGB = true;
        } else {
            m_blendFunc = sgBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        }
    }
}

bool SGParticleSystem::isBlendAdditive() const {
    // Recognises just the pair that setBlendAdditive sets; GL_ONE with GL_ONE also adds but
    // returns false.
    return m_blendFunc.src == GL_SRC_ALPHA && m_blendFunc.dst == GL_ONE;
}

void SGParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        m_blendFunc = sgBlendFunc{GL_SRC_ALPHA, GL_ONE};
    } else if (m_texture && !m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = sgBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    } else {
        m_blendFunc = sgBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    }
}

SGTexture2D* SGParticleSystem::getTexture() {
    return m_texture;
}

void SGParticleSystem::setTexture(SGTexture2D* texture) {
    // Retaining the new texture before releasing the old one keeps it alive when the same texture
    // is set again.
    if (texture) {
        texture->retain();
    }
    if (m_texture) {
        m_texture->release();
    }
    m_texture = texture;
    adjustBlendForTexture();
}

sgBlendFunc SGParticleSystem::getBlendFunc() {
    return m_blendFunc;
}

void SGParticleSystem::setBlendFunc(const sgBlendFunc& blendFunc) {
    if (m_blendFunc.src != blendFunc.src || m_blendFunc.dst != blendFunc.dst) {
        m_blendFunc = blendFunc;
        // The pair just stored may be replaced here: GL_ONE with GL_ONE_MINUS_SRC_ALPHA does not
        // survive on a texture without premultiplied alpha.
        adjustBlendForTexture();
    }
}

std::uint32_t SGParticleSystem::getTotalParticles() const {
    return m_totalParticles;
}

void SGParticleSystem::setTotalParticles(std::uint32_t total) {
    // The array is not resized, so the limit cannot exceed the allocated size. Lowering it below
    // the live count kills nothing; emission pauses until enough particles have died.
    m_totalParticles = std::min(total, m_allocatedParticles);
}

SGNode* SGParticleSystem::getBatchNode() const { return m_batchNode; }
// Stores the pointer without retaining the node.
void SGParticleSystem::setBatchNode(SGNode* batchNode) { m_batchNode = batchNode; }
std::uint32_t SGParticleSystem::getAtlasIndex() const { return m_atlasIndex; }
void SGParticleSystem::setAtlasIndex(std::uint32_t index) { m_atlasIndex = index; }
std::uint32_t SGParticleSystem::getParticleCount() const { return m_particleCount; }
float SGParticleSystem::getDuration() const { return m_duration; }
void SGParticleSystem::setDuration(float duration) { m_duration = duration; }
const SGPoint& SGParticleSystem::getSourcePosition() const { return m_sourcePosition; }
void SGParticleSystem::setSourcePosition(const SGPoint& position) { m_sourcePosition = position; }
const SGPoint& SGParticleSystem::getPosVar() const { return m_posVar; }
void SGParticleSystem::setPosVar(const SGPoint& variance) { m_posVar = variance; }
float SGParticleSystem::getLife() const { return m_life; }
// Read at birth, so live particles keep their time. Life 2 with variance 0.5 gives between 1.5 and
// 2.5 seconds; the other variances spread their values the same way.
void SGParticleSystem::setLife(float life) { m_life = life; }
float SGParticleSystem::getLifeVar() const { return m_lifeVar; }
void SGParticleSystem::setLifeVar(float variance) { m_lifeVar = variance; }
float SGParticleSystem::getAngle() const { return m_angle; }
void SGParticleSystem::setAngle(float angle) { m_angle = angle; }
float SGParticleSystem::getAngleVar() const { return m_angleVar; }
void SGParticleSystem::setAngleVar(float variance) { m_angleVar = variance; }
const SGPoint& SGParticleSystem::getGravity() const { return m_gravity; }
// Read in each update, so in gravity mode a change bends the paths of live particles too.
void SGParticleSystem::setGravity(const SGPoint& gravity) { m_gravity = gravity; }
float SGParticleSystem::getSpeed() const { return m_speed; }
void SGParticleSystem::setSpeed(float speed) { m_speed = speed; }
float SGParticleSystem::getSpeedVar() const { return m_speedVar; }
void SGParticleSystem::setSpeedVar(float variance) { m_speedVar = variance; }
float SGParticleSystem::getTangentialAccel() const { return m_tangentialAccel; }
void SGParticleSystem::setTangentialAccel(float accel) { m_tangentialAccel = accel; }
float SGParticleSystem::getTangentialAccelVar() const { return m_tangentialAccelVar; }
void SGParticleSystem::setTangentialAccelVar(float variance) { m_tangentialAccelVar = variance; }
float SGParticleSystem::getRadialAccel() const { return m_radialAccel; }
void SGParticleSystem::setRadialAccel(float accel) { m_radialAccel = accel; }
float SGParticleSystem::getRadialAccelVar() const { return m_radialAccelVar; }
void SGParticleSystem::setRadialAccelVar(float variance) { m_radialAccelVar = variance; }
bool SGParticleSystem::isRotationIsDir() const { return m_rotationIsDir; }
void SGParticleSystem::setRotationIsDir(bool rotationIsDir) { m_rotationIsDir = rotationIsDir; }
float SGParticleSystem::getStartRadius() const { return m_startRadius; }
void SGParticleSystem::setStartRadius(float radius) { m_startRadius = radius; }
float SGParticleSystem::getStartRadiusVar() const { return m_startRadiusVar; }
void SGParticleSystem::setStartRadiusVar(float variance) { m_startRadiusVar = variance; }
float SGParticleSystem::getEndRadius() const { return m_endRadius; }
void SGParticleSystem::setEndRadius(float radius) { m_endRadius = radius; }
float SGParticleSystem::getEndRadiusVar() const { return m_endRadiusVar; }
void SGParticleSystem::setEndRadiusVar(float variance) { m_endRadiusVar = variance; }
float SGParticleSystem::getRotatePerSecond() const { return m_rotatePerSecond; }
// Given in degrees and converted to radians when a particle is born.
void SGParticleSystem::setRotatePerSecond(float degrees) { m_rotatePerSecond = degrees; }
float SGParticleSystem::getRotatePerSecondVar() const { return m_rotatePerSecondVar; }
void SGParticleSystem::setRotatePerSecondVar(float variance) { m_rotatePerSecondVar = variance; }
bool SGParticleSystem::isActive() const { return m_active; }
float SGParticleSystem::getStartSize() const { return m_startSize; }
void SGParticleSystem::setStartSize(float size) { m_startSize = size; }
float SGParticleSystem::getStartSizeVar() const { return m_startSizeVar; }
void SGParticleSystem::setStartSizeVar(float variance) { m_startSizeVar = variance; }
float SGParticleSystem::getEndSize() const { return m_endSize; }
void SGParticleSystem::setEndSize(float size) { m_endSize = size; }
float SGParticleSystem::getEndSizeVar() const { return m_endSizeVar; }
void SGParticleSystem::setEndSizeVar(float variance) { m_endSizeVar = variance; }
const sgColor4F& SGParticleSystem::getStartColor() const { return m_startColor; }
void SGParticleSystem::setStartColor(const sgColor4F& color) { m_startColor = color; }
const sgColor4F& SGParticleSystem::getStartColorVar() const { return m_startColorVar; }
void SGParticleSystem::setStartColorVar(const sgColor4F& variance) { m_startColorVar = variance; }
const sgColor4F& SGParticleSystem::getEndColor() const { return m_endColor; }
void SGParticleSystem::setEndColor(const sgColor4F& color) { m_endColor = color; }
const sgColor4F& SGParticleSystem::getEndColorVar() const { return m_endColorVar; }
void SGParticleSystem::setEndColorVar(const sgColor4F& variance) { m_endColorVar = variance; }
float SGParticleSystem::getStartSpin() const { return m_startSpin; }
void SGParticleSystem::setStartSpin(float spin) { m_startSpin = spin; }
float SGParticleSystem::getStartSpinVar() const { return m_startSpinVar; }
void SGParticleSystem::setStartSpinVar(float variance) { m_startSpinVar = variance; }
float SGParticleSystem::getEndSpin() const { return m_endSpin; }
void SGParticleSystem::setEndSpin(float spin) { m_endSpin = spin; }
float SGParticleSystem::getEndSpinVar() const { return m_endSpinVar; }
void SGParticleSystem::setEndSpinVar(float variance) { m_endSpinVar = variance; }
float SGParticleSystem::getEmissionRate() const { return m_emissionRate; }
// Takes effect with the next update, as the interval is worked out anew there.
void SGParticleSystem::setEmissionRate(float rate) { m_emissionRate = rate; }
bool SGParticleSystem::isOpacityModifyRGB() const { return m_opacityModifyRGB; }
void SGParticleSystem::setOpacityModifyRGB(bool value) { m_opacityModifyRGB = value; }
int SGParticleSystem::getPositionType() const { return m_positionType; }
// Best set before emission: live particles keep the startPosition of the type they were born
// under.
void SGParticleSystem::setPositionType(int type) { m_positionType = type; }
bool SGParticleSystem::isAutoRemoveOnFinish() const { return m_isAutoRemoveOnFinish; }
void SGParticleSystem::setAutoRemoveOnFinish(bool value) { m_isAutoRemoveOnFinish = value; }
int SGParticleSystem::getEmitterMode() const { return m_emitterMode; }
// Also best set before emission, because a birth fills just the fields of the current mode while
// the update follows whatever mode is set now.
void SGParticleSystem::setEmitterMode(int mode) { m_emitterMode = mode; }

} // namespace sg
