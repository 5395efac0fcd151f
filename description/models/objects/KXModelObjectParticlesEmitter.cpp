/*
 * Declares the settings of a particle emitter as a table of attribute rows and reads them back
 * through getters. A new emitter runs the table's create step, which fills the member pointers,
 * and then works out its emission rate from the total and the life. A copied emitter takes its
 * attributes from the base copy and just points its own members at them again. A member can stay
 * null after that, so the getters test for null and return a fixed fallback.
 */
#include "description/models/objects/KXModelObjectParticlesEmitter.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeGradient.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSpriteContainer.h"

namespace {

using Emitter = KXModelObjectParticlesEmitter;

// Reads the second number of an attribute, the variable part that goes with its main value. Null
// gives 0, meaning no variation.
float variableOf(const KXAttributeFloat* attribute)
{
    return attribute != nullptr ? attribute->variableValue() : 0.0f;
}

// Looks a stop up by its exact float key. With the default "Color" stops, 0 gives white and 1
// gives opaque black, while 0.5 has no entry and gets the fallback. Nothing is interpolated, so
// callers should pass the positions the stops were stored at.
sg::sgColor4F stopOf(const KXAttributeGradient* gradient, float position)
{
    if (gradient != nullptr) {
        const auto it = gradient->colors().find(position);
        if (it != gradient->colors().end()) {
            return it->second;
        }
    }
    // The fallback has alpha 1 for both gradients, although the default "Color Variation" stops
    // have alpha 0.
    return sg::sgColor4F{0.0f, 0.0f, 0.0f, 1.0f};
}

// A gradient with the flag set and its two end stops, set silently.
KXAttributeRow<Emitter, KXAttributeGradient> withStops(KXAttributeRow<Emitter, KXAttributeGradient> row,
                                                        sg::sgColor4F start, sg::sgColor4F end)
{
    // The two colours are captured by value because the step is kept in the row and runs later,
    // when an emitter is created, long after these parameters are gone.
    row.then([start, end](KXAttributeGradient& gradient) {
        gradient.setFlag(true);
        gradient.setColor(start, true, 0.0f);
        gradient.setColor(end, true, 1.0f);
    });
    return row;
}

} // namespace

// Rows in creation order; the defaults sit in their rows (they are independent and silent), the
// derived emission rate follows in the constructor once every row has run.
const KXAttributeTable<KXModelObjectParticlesEmitter>& KXModelObjectParticlesEmitter::attributeTable()
{
    // Built once, on the first call, and shared by all emitters. That works because the rows hold
    // pointers to members, not to one object's attributes. The rows with a trailing 1 are exactly
    // those whose variable part has a getter below, so keep the two in step when adding a setting.
    static const KXAttributeTable<Emitter> table = {
        kxAttribute(&Emitter::m_texture, "Texture").then([](KXAttributeSprite& texture) {
            texture.setExcludedFromAtlas(true);
        }),
        kxAttribute(&Emitter::m_totalParticles, "Total Particles").value(150.0f),
        kxAttribute(&Emitter::m_emissionRate, "Emission Rate"),
        kxAttribute(&Emitter::m_blendAdditive, "Blend Additive"),
        kxAttribute(&Emitter::m_startSize, "Start Size", 1).value(50.0f),
        kxAttribute(&Emitter::m_endSize, "End Size", 1).value(50.0f),
        kxAttribute(&Emitter::m_startSpin, "Start Spin", 1),
        kxAttribute(&Emitter::m_endSpin, "End Spin", 1),
        kxAttribute(&Emitter::m_gravity, "Gravity"),
        kxAttribute(&Emitter::m_radialAcceleration, "Radial Acceleration", 1),
        kxAttribute(&Emitter::m_speed, "Speed", 1).value(60.0f).variableValue(20.0f),
        kxAttribute(&Emitter::m_angle, "Angle", 1).value(90.0f).variableValue(10.0f),
        kxAttribute(&Emitter::m_life, "Life", 1).value(3.0f).variableValue(0.25f),
        withStops(kxAttribute(&Emitter::m_color, "Color"), sg::sgColor4F{1.0f, 1.0f, 1.0f, 1.0f},
                  sg::sgColor4F{0.0f, 0.0f, 0.0f, 1.0f}),
        withStops(kxAttribute(&Emitter::m_colorVariation, "Color Variation"), sg::sgColor4F{0.0f, 0.0f, 0.0f, 0.0f},
                  sg::sgColor4F{0.0f, 0.0f, 0.0f, 0.0f}),
        kxAttribute(&Emitter::m_positionType, "Position Type"),
    };
    return table;
}

KXModelObjectParticlesEmitter::KXModelObjectParticlesEmitter(const std::string& name)
    : KXModelObjectAsset(name)
{
    // Must come first: the members are null until the rows have run, and the rate calculation
    // below uses two of them without a null check.
    attributeTable().create(*this);
    // The runtime spreads the birth place by the "Position" variance.
    if (KXBaseAttribute* position = attribute("Position")) {
        // "Position" is not a row of this class's table, so it is looked up by name, and a miss is
        // tolerated.
        position->setFlags(1);
    }
    // Whole particles over the whole life, whole particles per second: 150 and 3 give 50.
    const float total = static_cast<float>(kxSaturatingCast<unsigned>(m_totalParticles->value()));
    // The quotient is cut to a whole number as well: a total of 100 over a life of 3 would give
    // 33, not 33.33. The true argument stores the rate without notifying. Later edits of the total
    // or the life do not come back here, so the stored rate stays as it is.
    m_emissionRate->setValue(static_cast<float>(kxSaturatingCast<unsigned>(total / m_life->value())), true);
}

KXModelObjectParticlesEmitter::KXModelObjectParticlesEmitter(const KXModelObjectParticlesEmitter& source)
    : KXModelObjectAsset(source)
{
    // The members start out null here too, since the base copy knows nothing of them. The rate is
    // not derived again, so a rate edited in the source is not overwritten by this constructor.
    attributeTable().rebind(*this);
}

sg::SGSize KXModelObjectParticlesEmitter::defaultSize(float) const
{
    // Fixed, and independent of the "Start Size" and "End Size" settings, which describe the
    // particles.
    return sg::SGSize(30.0f, 30.0f);
}

std::shared_ptr<KXModelSpriteContainer> KXModelObjectParticlesEmitter::texture() const
{
    return m_texture != nullptr ? m_texture->spriteContainer() : nullptr;
}

unsigned KXModelObjectParticlesEmitter::totalParticles() const
{
    // Uses the same cast as the constructor, so both see the same whole count: a stored 12.9 reads
    // as 12.
    return kxSaturatingCast<unsigned>(kxValueOr(m_totalParticles, 0.0f));
}

float KXModelObjectParticlesEmitter::emissionRate() const
{
    // Returns the stored number without rounding; just the derived default is forced to be whole.
    return kxValueOr(m_emissionRate, 0.0f);
}

bool KXModelObjectParticlesEmitter::blendAdditive() const
{
    return m_blendAdditive != nullptr && m_blendAdditive->value();
}

float KXModelObjectParticlesEmitter::startSize() const
{
    return kxValueOr(m_startSize, 0.0f);
}

float KXModelObjectParticlesEmitter::startSizeVariable() const
{
    // Comes from the same attribute as startSize(), so one setting supplies both the value and its
    // variable part. The other pairs of getters below work the same way.
    return variableOf(m_startSize);
}

float KXModelObjectParticlesEmitter::endSize() const
{
    return kxValueOr(m_endSize, 0.0f);
}

float KXModelObjectParticlesEmitter::endSizeVariable() const
{
    return variableOf(m_endSize);
}

float KXModelObjectParticlesEmitter::startSpin() const
{
    return kxValueOr(m_startSpin, 0.0f);
}

float KXModelObjectParticlesEmitter::startSpinVariable() const
{
    return variableOf(m_startSpin);
}

float KXModelObjectParticlesEmitter::endSpin() const
{
    return kxValueOr(m_endSpin, 0.0f);
}

float KXModelObjectParticlesEmitter::endSpinVariable() const
{
    return variableOf(m_endSpin);
}

const sg::SGPoint& KXModelObjectParticlesEmitter::gravity() const
{
    // A static point, because the method returns a reference that must outlive the call.
    static const sg::SGPoint zero;
    return m_gravity != nullptr ? m_gravity->value() : zero;
}

float KXModelObjectParticlesEmitter::radialAcceleration() const
{
    return kxValueOr(m_radialAcceleration, 0.0f);
}

float KXModelObjectParticlesEmitter::radialAccelerationVariable() const
{
    return variableOf(m_radialAcceleration);
}

float KXModelObjectParticlesEmitter::speed() const
{
    // The fallback 0 applies to a null member; a newly created emitter reads 60 here and 20 from
    // speedVariable().
    return kxValueOr(m_speed, 0.0f);
}

float KXModelObjectParticlesEmitter::speedVariable() const
{
    return variableOf(m_speed);
}

float KXModelObjectParticlesEmitter::angle() const
{
    return kxValueOr(m_angle, 0.0f);
}

float KXModelObjectParticlesEmitter::angleVariable() const
{
    return variableOf(m_angle);
}

float KXModelObjectParticlesEmitter::life() const
{
    // Can be 0 when the member is null, so check it before dividing by it.
    return kxValueOr(m_life, 0.0f);
}

float KXModelObjectParticlesEmitter::lifeVariable() const
{
    return variableOf(m_life);
}

sg::sgColor4F KXModelObjectParticlesEmitter::colorAt(float position) const
{
    return stopOf(m_color, position);
}

sg::sgColor4F KXModelObjectParticlesEmitter::colorVariationAt(float position) const
{
    return stopOf(m_colorVariation, position);
}

KXEmitterPositionType KXModelObjectParticlesEmitter::positionType() const
{
    // A null attribute becomes an empty text, which matches neither name below and so ends as
    // free.
    const std::string type = m_positionType != nullptr ? m_positionType->value() : std::string();
    // The match is exact and case-sensitive, so a misspelt text is silently treated as free.
    if (type == "kSGPositionTypeRelative") {
        return KXEmitterPositionRelative;
    }
    if (type == "kSGPositionTypeGrouped") {
        return KXEmitterPositionGrouped;
    }
    return KXEmitterPositionFree;
}
