/*
 * Reads and writes the placement attributes of a level object, and answers plain defaults for the
 * operations that derived classes override. One static table describes the attributes; the
 * constructor creates them from it and the copy constructor binds the copied ones from it. The
 * animated getters add the curve of an animation state to the stored value, while the random
 * getters spread the stored value by its variable value and leave curves out. Screen placement
 * builds on the animated position and also needs the general settings and the director. Member
 * pointers may be null, so each access to them is guarded.
 */
#include "description/models/objects/KXBaseModelObject.h"

#include <cstdlib>

#include "description/attributes/KXAnimationCurve.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/director/SGDirector.h"

namespace {

// A spread factor from -1 up to (in practice) 1, in single precision.
float spread()
{
    // A draw of 2^30 gives u = 0.5 and so a factor of 0. The largest 31-bit draw rounds up to 2^31
    // as a float, which is how u can reach exactly 1.
    const float u = static_cast<float>(std::rand()) * 4.656612873077393e-10f; // 2^-31
    return (u + u) - 1.0f;
}

// The value plus the state's curve at the time; the value alone without a curve.
float animated(const KXAttributeFloat* attribute, float fallback, std::int32_t state, float time)
{
    if (attribute == nullptr) {
        return fallback;
    }
    // Curves hold offsets, not absolute values: a stored 10 with a curve value of 5 gives 15.
    const KXAnimationCurve* curve = attribute->curve(state);
    return curve != nullptr ? attribute->value() + curve->value(time) : attribute->value();
}

sg::SGPoint animated(const KXAttributePoint* attribute, const sg::SGPoint& fallback, std::int32_t state, float time)
{
    if (attribute == nullptr) {
        return fallback;
    }
    // The animated value is only the curve part, so the stored value has to be added on each axis.
    const sg::SGPoint offset = attribute->animatedValue(state, time);
    return sg::SGPoint(attribute->value().x + offset.x, attribute->value().y + offset.y);
}

// One axis of screenPosition: kept at its distance from the near visible edge when it lies in the
// outer 30 % of the reference length.
float pinToEdge(float p, double reference, float origin, float visible)
{
    const double v = static_cast<double>(p);
    // Keeps the distance to the far edge. With reference 1136, origin 0 and visible 1200, p = 1000
    // lies beyond 795.2 and 136 before the edge, so it becomes 1200 - 136 = 1064.
    if (v > 0.7 * reference) {
        return static_cast<float>((static_cast<double>(origin) + static_cast<double>(visible)) - (reference - v));
    }
    // Near the low edge only the origin is added: p = 100 with origin 40 gives 140.
    if (v < 0.3 * reference) {
        return p + origin;
    }
    // The middle band keeps its design coordinate, without the origin.
    return p;
}

} // namespace

const KXAttributeTable<KXBaseModelObject>& KXBaseModelObject::attributeTable()
{
    using O = KXBaseModelObject;
    // Built once on first use and then shared by all objects. Scale and opacity need explicit
    // start values so that a new object shows at full size and fully opaque.
    static const KXAttributeTable<O> table = {
        kxAttribute(&O::m_position, "Position"),
        kxAttribute(&O::m_rotation, "Rotation"),
        kxAttribute(&O::m_scale, "Scale").value(sg::SGPoint(1.0f, 1.0f)),
        kxAttribute(&O::m_opacity, "Opacity").value(1.0f),
        kxAttribute(&O::m_zDepth, "Z Depth"),
        kxAttribute(&O::m_hidden, "Hidden"),
    };
    return table;
}

KXBaseModelObject::KXBaseModelObject(const std::string& name)
    : KXModelCompound(name)
{
    attributeTable().create(*this);
}

KXBaseModelObject::KXBaseModelObject(const KXBaseModelObject& source)
    : KXModelCompound(source)
{
    // The members start as null in a copy, since this constructor does not copy the pointers; they
    // must refer to the copy's own attributes, not to those of the source.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelObject::mainAnimation() const
{
    return nullptr;
}

std::shared_ptr<KXModelPolygon> KXBaseModelObject::collisionShape() const
{
    return nullptr;
}

sg::SGSize KXBaseModelObject::defaultSize(float time) const
{
    // This is a virtual call, so a class that overrides only mainAnimation also changes its
    // default size.
    const std::shared_ptr<KXModelSpriteContainer> container = mainAnimation();
    if (container) {
        return container->sourceSizeAt(time);
    }
    return sg::SGSize(100.0f, 100.0f);
}

bool KXBaseModelObject::hasSpawner() const
{
    return false;
}

float KXBaseModelObject::spawnRate() const
{
    return 0.0f;
}

sg::SGPoint KXBaseModelObject::position(std::int32_t state, float time) const
{
    return animated(m_position, sg::SGPoint(), state, time);
}

sg::SGPoint KXBaseModelObject::screenPosition(std::int32_t state, float time) const
{
    const sg::SGPoint p = position(state, time);
    // Any orientation other than landscape is measured against the portrait reference.
    const bool landscape =
        KXModelGeneralSettings::shared()->orientation() == KXBaseModelGeneralSettings::OrientationLandscape;
    const double referenceWidth = landscape ? 1136.0 : 640.0;
    const double referenceHeight = landscape ? 640.0 : 1136.0;
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGSize visible = director->getVisibleSize();
    const sg::SGPoint origin = director->getVisibleOrigin();
    return sg::SGPoint(pinToEdge(p.x, referenceWidth, origin.x, visible.width),
                       pinToEdge(p.y, referenceHeight, origin.y, visible.height));
}

sg::SGPoint KXBaseModelObject::randomPosition() const
{
    // Both factors are drawn before the null check, so a call uses up two random numbers even
    // without a position. Separate statements fix the order x, then y, which function arguments
    // would not.
    const float fx = spread();
    const float fy = spread();
    if (m_position == nullptr) {
        return sg::SGPoint();
    }
    const sg::SGPoint& value = m_position->value();
    const sg::SGPoint& variance = m_position->variableValue();
    // With value 100, variance 20 and a factor of -0.5 the axis becomes 90.
    return sg::SGPoint(value.x + variance.x * fx, value.y + variance.y * fy);
}

sg::SGPoint KXBaseModelObject::positionVariance() const
{
    return m_position != nullptr ? m_position->variableValue() : sg::SGPoint();
}

void KXBaseModelObject::setPosition(const sg::SGPoint& position)
{
    if (m_position != nullptr) {
        m_position->setValue(position, false);
    }
}

float KXBaseModelObject::rotation(std::int32_t state, float time) const
{
    return animated(m_rotation, 0.0f, state, time);
}

float KXBaseModelObject::randomRotation() const
{
    // Drawn before the null check, so each call takes one number from the random sequence either
    // way.
    const float f = spread();
    if (m_rotation == nullptr) {
        return 0.0f;
    }
    return m_rotation->value() + f * m_rotation->variableValue();
}

sg::SGPoint KXBaseModelObject::scale(std::int32_t state, float time) const
{
    return animated(m_scale, sg::SGPoint(1.0f, 1.0f), state, time);
}

void KXBaseModelObject::setScale(const sg::SGPoint& scale)
{
    if (m_scale != nullptr) {
        m_scale->setValue(scale, false);
    }
}

float KXBaseModelObject::opacity(std::int32_t state, float time) const
{
    return animated(m_opacity, 1.0f, state, time);
}

std::int32_t KXBaseModelObject::zDepth() const
{
    return kxValueOr(m_zDepth, 0);
}

void KXBaseModelObject::setZDepth(std::int32_t depth)
{
    if (m_zDepth != nullptr) {
        m_zDepth->setValue(depth, false);
    }
}

bool KXBaseModelObject::hidden() const
{
    return m_hidden != nullptr && m_hidden->value();
}
