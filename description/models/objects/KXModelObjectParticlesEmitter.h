#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "engine/base/SGTypes.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeGradient;
class KXAttributePoint;
class KXAttributeSprite;
class KXAttributeStringList;
class KXModelSpriteContainer;

// How emitted particles follow their emitter; the numbers are the engine's particle position types.
enum KXEmitterPositionType {
    KXEmitterPositionFree = 0,
    KXEmitterPositionRelative = 1,
    KXEmitterPositionGrouped = 2,
};

// One emitter of a particle system (a child of it): the settings of one engine particle system. The
// emission rate is derived from the default capacity and life once, at construction.
class KXModelObjectParticlesEmitter : public KXModelObjectAsset {
    KX_MODEL_FAMILY(KXModelObjectParticlesEmitter, KXModelObjectAsset, "")

public:
    explicit KXModelObjectParticlesEmitter(const std::string& name);
    // The asset-object copy with the sixteen attributes re-bound.
    KXModelObjectParticlesEmitter(const KXModelObjectParticlesEmitter& source);

    // 30 x 30 at any time.
    sg::SGSize defaultSize(float time) const override;

    // The particle image's container; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> texture() const;
    // "Total Particles" truncated to unsigned (saturating; negative and NaN give 0).
    unsigned totalParticles() const;
    float emissionRate() const;
    bool blendAdditive() const;
    float startSize() const;
    float startSizeVariable() const;
    float endSize() const;
    float endSizeVariable() const;
    float startSpin() const;
    float startSpinVariable() const;
    float endSpin() const;
    float endSpinVariable() const;
    const sg::SGPoint& gravity() const;
    float radialAcceleration() const;
    float radialAccelerationVariable() const;
    float speed() const;
    float speedVariable() const;
    float angle() const;
    float angleVariable() const;
    float life() const;
    float lifeVariable() const;
    // The colour stored at exactly that position (no blending); (0, 0, 0, 1) without one.
    sg::sgColor4F colorAt(float position) const;
    sg::sgColor4F colorVariationAt(float position) const;
    // Relative and grouped for their exact texts; free for any other text.
    KXEmitterPositionType positionType() const;

protected:
    KXAttributeSprite* m_texture = nullptr;
    KXAttributeFloat* m_totalParticles = nullptr;
    KXAttributeFloat* m_emissionRate = nullptr;
    KXAttributeBool* m_blendAdditive = nullptr;
    KXAttributeFloat* m_startSize = nullptr;
    KXAttributeFloat* m_endSize = nullptr;
    KXAttributeFloat* m_startSpin = nullptr;
    KXAttributeFloat* m_endSpin = nullptr;
    KXAttributePoint* m_gravity = nullptr;
    KXAttributeFloat* m_radialAcceleration = nullptr;
    KXAttributeFloat* m_speed = nullptr;
    KXAttributeFloat* m_angle = nullptr;
    KXAttributeFloat* m_life = nullptr;
    KXAttributeGradient* m_color = nullptr;
    KXAttributeGradient* m_colorVariation = nullptr;
    KXAttributeStringList* m_positionType = nullptr;

private:
    static const KXAttributeTable<KXModelObjectParticlesEmitter>& attributeTable();
};
