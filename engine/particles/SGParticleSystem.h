#pragma once

#include <cstdint>
#include <string>

#include "engine/particles/Particle.h"
#include "engine/nodes/SGNode.h"
#include "engine/textures/SGTextureProtocol.h"

namespace sg {

class SGTexture2D;

// How particles follow the system's movement.
enum ParticlePositionType {
    // They stay where they were emitted in the world.
    kParticlePositionTypeFree = 0,
    // They follow the system's position but not its parent's.
    kParticlePositionTypeRelative = 1,
    // They follow the system entirely.
    kParticlePositionTypeGrouped = 2,
};

// How particles move.
enum ParticleEmitterMode {
    // Speed from the source under gravity, radial and tangential acceleration.
    kParticleModeGravity = 0,
    // Circling the source while radius and angle change.
    kParticleModeRadius = 1,
};

// Emits, moves and ages up to a fixed number of particles kept in one preallocated array. Every
// property has a base value and a variance; each new particle draws its own values once from the C
// library generator (rand). Drawing is left to subclasses. Capacities are capped at
// kSGParticleMaxCount so that 16-bit vertex indices never wrap. The texture is retained.
class SGParticleSystem : public SGNode, public SGTextureProtocol {
public:
    // Most particles a system holds: four vertices each must fit 16-bit indices.
    static constexpr std::uint32_t kSGParticleMaxCount = 65536 / 4;
    // Duration of a system that emits until stopped.
    static constexpr float kDurationInfinity = -1.0f;
    // End size that keeps the start size.
    static constexpr float kStartSizeEqualToEndSize = -1.0f;
    // End radius that keeps the start radius.
    static constexpr float kStartRadiusEqualToEndRadius = -1.0f;

    SGParticleSystem();
    // Frees the particles and releases the texture.
    ~SGParticleSystem() override;

    // Emits, then moves and ages the live particles, writing one quad each; see the class comment.
    void update(float dt) override;
    // initWithCapacity(150).
    bool init() override;
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setRotation(float rotation) override;

    // Always null: no batch node exists.
    virtual SGNode* getBatchNode() const;
    virtual void setBatchNode(SGNode* batchNode);
    virtual std::uint32_t getAtlasIndex() const;
    virtual void setAtlasIndex(std::uint32_t index);

    virtual std::uint32_t getParticleCount() const;
    virtual float getDuration() const;
    virtual void setDuration(float duration);
    virtual const SGPoint& getSourcePosition() const;
    virtual void setSourcePosition(const SGPoint& position);
    virtual const SGPoint& getPosVar() const;
    virtual void setPosVar(const SGPoint& variance);
    virtual float getLife() const;
    virtual void setLife(float life);
    virtual float getLifeVar() const;
    virtual void setLifeVar(float variance);
    virtual float getAngle() const;
    virtual void setAngle(float angle);
    virtual float getAngleVar() const;
    virtual void setAngleVar(float variance);
    virtual const SGPoint& getGravity() const;
    virtual void setGravity(const SGPoint& gravity);
    virtual float getSpeed() const;
    virtual void setSpeed(float speed);
    virtual float getSpeedVar() const;
    virtual void setSpeedVar(float variance);
    virtual float getTangentialAccel() const;
    virtual void setTangentialAccel(float accel);
    virtual float getTangentialAccelVar() const;
    virtual void setTangentialAccelVar(float variance);
    virtual float getRadialAccel() const;
    virtual void setRadialAccel(float accel);
    virtual float getRadialAccelVar() const;
    virtual void setRadialAccelVar(float variance);
    virtual bool isRotationIsDir() const;
    virtual void setRotationIsDir(bool rotationIsDir);
    virtual float getStartRadius() const;
    virtual void setStartRadius(float radius);
    virtual float getStartRadiusVar() const;
    virtual void setStartRadiusVar(float variance);
    virtual float getEndRadius() const;
    virtual void setEndRadius(float radius);
    virtual float getEndRadiusVar() const;
    virtual void setEndRadiusVar(float variance);
    virtual float getRotatePerSecond() const;
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar() const;
    virtual void setRotatePerSecondVar(float variance);

    virtual bool isActive() const;
    // True exactly for (SRC_ALPHA, ONE).
    virtual bool isBlendAdditive() const;
    // On: (SRC_ALPHA, ONE). Off: (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) with a texture without
    // premultiplied alpha, else (ONE, ONE_MINUS_SRC_ALPHA).
    virtual void setBlendAdditive(bool additive);

    virtual float getStartSize() const;
    virtual void setStartSize(float size);
    virtual float getStartSizeVar() const;
    virtual void setStartSizeVar(float variance);
    virtual float getEndSize() const;
    virtual void setEndSize(float size);
    virtual float getEndSizeVar() const;
    virtual void setEndSizeVar(float variance);
    virtual const sgColor4F& getStartColor() const;
    virtual void setStartColor(const sgColor4F& color);
    virtual const sgColor4F& getStartColorVar() const;
    virtual void setStartColorVar(const sgColor4F& variance);
    virtual const sgColor4F& getEndColor() const;
    virtual void setEndColor(const sgColor4F& color);
    virtual const sgColor4F& getEndColorVar() const;
    virtual void setEndColorVar(const sgColor4F& variance);
    virtual float getStartSpin() const;
    virtual void setStartSpin(float spin);
    virtual float getStartSpinVar() const;
    virtual void setStartSpinVar(float variance);
    virtual float getEndSpin() const;
    virtual void setEndSpin(float spin);
    virtual float getEndSpinVar() const;
    virtual void setEndSpinVar(float variance);
    virtual float getEmissionRate() const;
    virtual void setEmissionRate(float rate);
    virtual std::uint32_t getTotalParticles() const;
    // Stores the total, at most the allocated count.
    virtual void setTotalParticles(std::uint32_t total);
    SGTexture2D* getTexture() override;
    // Retains the new texture, releases the old one, then adjusts the blend function.
    void setTexture(SGTexture2D* texture) override;
    sgBlendFunc getBlendFunc() override;
    // On a change only: stores the function, then adjusts it for the texture.
    void setBlendFunc(const sgBlendFunc& blendFunc) override;
    virtual bool isOpacityModifyRGB() const;
    virtual void setOpacityModifyRGB(bool value);
    virtual int getPositionType() const;
    virtual void setPositionType(int type);
    virtual bool isAutoRemoveOnFinish() const;
    virtual void setAutoRemoveOnFinish(bool value);
    virtual int getEmitterMode() const;
    virtual void setEmitterMode(int mode);

    // Allocates count zeroed particles (capped at kSGParticleMaxCount), restores the default blend
    // function, position type, emitter mode and flags, and schedules the per-frame update with
    // priority 1. False when the allocation fails; the caller owns the object either way.
    virtual bool initWithCapacity(std::uint32_t count);
    // Writes the particle's quad at slot m_particleIdx with its draw position; nothing here.
    virtual void writeParticleQuad(Particle* particle, const SGPoint& drawPosition);
    // Hands the written quads to the GPU; nothing here.
    virtual void uploadQuads();
    // update(0).
    virtual void refreshWithoutTime();
    // With a texture: opacity-modifies-colour off, then while the blend function is the default, a
    // premultiplied texture turns it on and any other texture gets (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    virtual void adjustBlendForTexture();

    // Emission stops; live particles finish their lives.
    void stopSystem();
    // Emission starts again and every live particle dies at the next update.
    void resetSystem();
    // Fills slot m_particleCount (not counted here), drawing its random values in a fixed order;
    // false when no slot is allocated there.
    bool spawnParticle();
    // Whether the live count reached the total.
    bool isFull() const;

protected:
    std::string m_plistFile;
    float m_elapsed = 0.0f;
    SGPoint m_gravity;
    float m_speed = 0.0f;
    float m_speedVar = 0.0f;
    float m_tangentialAccel = 0.0f;
    float m_tangentialAccelVar = 0.0f;
    float m_radialAccel = 0.0f;
    float m_radialAccelVar = 0.0f;
    bool m_rotationIsDir = false;
    float m_startRadius = 0.0f;
    float m_startRadiusVar = 0.0f;
    float m_endRadius = 0.0f;
    float m_endRadiusVar = 0.0f;
    float m_rotatePerSecond = 0.0f;
    float m_rotatePerSecondVar = 0.0f;
    // Owned, m_allocatedParticles long.
    Particle* m_particles = nullptr;
    float m_emitCounter = 0.0f;
    // Live particles updated in the current frame; also the number drawn.
    std::uint32_t m_particleIdx = 0;
    SGNode* m_batchNode = nullptr;
    std::uint32_t m_atlasIndex = 0;
    bool m_transformSystemDirty = false;
    std::uint32_t m_allocatedParticles = 0;
    bool m_active = true;
    std::uint32_t m_particleCount = 0;
    float m_duration = 0.0f;
    SGPoint m_sourcePosition;
    SGPoint m_posVar;
    float m_life = 0.0f;
    float m_lifeVar = 0.0f;
    float m_angle = 0.0f;
    float m_angleVar = 0.0f;
    float m_startSize = 0.0f;
    float m_startSizeVar = 0.0f;
    float m_endSize = 0.0f;
    float m_endSizeVar = 0.0f;
    sgColor4F m_startColor{0.0f, 0.0f, 0.0f, 0.0f};
    sgColor4F m_startColorVar{0.0f, 0.0f, 0.0f, 0.0f};
    sgColor4F m_endColor{0.0f, 0.0f, 0.0f, 0.0f};
    sgColor4F m_endColorVar{0.0f, 0.0f, 0.0f, 0.0f};
    float m_startSpin = 0.0f;
    float m_startSpinVar = 0.0f;
    float m_endSpin = 0.0f;
    float m_endSpinVar = 0.0f;
    float m_emissionRate = 0.0f;
    std::uint32_t m_totalParticles = 0;
    SGTexture2D* m_texture = nullptr;
    sgBlendFunc m_blendFunc;
    bool m_opacityModifyRGB = false;
    int m_positionType = kParticlePositionTypeFree;
    bool m_isAutoRemoveOnFinish = false;
    int m_emitterMode = kParticleModeGravity;

    // A value in [-1, 1) from rand().
    static float randomMinus1To1();
    // The emission origin for the current position type: the origin in world space (free), the
    // position (relative) or none (grouped).
    SGPoint currentOrigin();

private:
    SGParticleSystem(const SGParticleSystem&) = delete;
    SGParticleSystem& operator=(const SGParticleSystem&) = delete;
    // Unschedules the update and leaves the parent (if any) with cleanup once the last particle
    // died; the system stays alive until the current autorelease pool drains.
    void finish();
};

} // namespace sg
