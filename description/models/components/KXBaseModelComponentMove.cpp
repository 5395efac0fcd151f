/*
 * Stores the settings of a timed velocity change and tells apart a velocity of zero from one that
 * was left empty. Construction fills the members from one table and gives a new model its own
 * empty polygon; loading connections unregisters that polygon if another outline, or none, takes
 * its place. A caller should ask the has... methods before using the velocity getters, because the
 * getters return a number in either case.
 */
#include "description/models/components/KXBaseModelComponentMove.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeShape.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/components/KXComponentShapeDefaults.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"

namespace {

using Move = KXBaseModelComponentMove;

const sg::SGPoint kStill;

} // namespace

const KXAttributeTable<Move>& KXBaseModelComponentMove::attributeTable()
{
    // The two velocities are allowed to be empty and begin that way. Both calls matter: the has...
    // methods ignore the empty mark on an attribute that may not be empty.
    static const KXAttributeTable<Move> table = {
        kxAttribute(&Move::m_collisionShape, "Collision Shape"),
        kxAttribute(&Move::m_animation, "Animation"),
        kxAttribute(&Move::m_sound, "Sound"),
        kxAttribute(&Move::m_activateOnRelease, "Activate On Release"),
        kxAttribute(&Move::m_forcedSwitchButton, "Forced Switch Button"),
        kxAttribute(&Move::m_linearVelocity, "Linear Velocity").emptiable().empty(true),
        kxAttribute(&Move::m_angularVelocity, "Angular Velocity").emptiable().empty(true),
        kxAttribute(&Move::m_mathematicalOperation, "Mathematical Operation"),
        kxAttribute(&Move::m_event, "Event"),
        kxAttribute(&Move::m_affectedAsset, "Affected asset"),
        kxAttribute(&Move::m_timeout, "Timeout"),
    };
    return table;
}

KXBaseModelComponentMove::KXBaseModelComponentMove(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
    // Works only after create has set the member, as the helper skips a null attribute.
    kxGiveDefaultPolygon(m_collisionShape);
}

KXBaseModelComponentMove::KXBaseModelComponentMove(const KXBaseModelComponentMove& source)
    : KXModelComponent(source)
{
    // The copy keeps the outline that its rebound attribute refers to, so no default polygon is
    // made here.
    attributeTable().rebind(*this);
}

void KXBaseModelComponentMove::unpackConnections(const KXMessagePackMap& map)
{
    // Remembers the outline before the base class can relink the attribute; afterwards there would
    // be no way to tell which polygon to unregister.
    const std::shared_ptr<KXModelPolygon> before = collisionShape();
    KXModelComponent::unpackConnections(map);
    kxDropReplacedPolygon(m_collisionShape, before);
}

void KXBaseModelComponentMove::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    const std::shared_ptr<KXModelPolygon> before = collisionShape();
    KXModelComponent::initConnectionWithDictionary(dictionary);
    // Removes the remembered polygon only if the attribute now shows a different object or none,
    // so a link back to the same one keeps it registered.
    kxDropReplacedPolygon(m_collisionShape, before);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelComponentMove::mainAnimation() const
{
    return m_animation != nullptr ? m_animation->spriteContainer() : nullptr;
}

std::shared_ptr<KXModelPolygon> Move::collisionShape() const { return kxModelOf(m_collisionShape); }
std::shared_ptr<KXModelAnimation> Move::animation() const { return kxModelOf(m_animation); }
std::shared_ptr<KXModelSound> Move::sound() const { return kxModelOf(m_sound); }
bool Move::activateOnRelease() const { return kxValueOr(m_activateOnRelease, false); }
bool Move::forcedSwitchButton() const { return kxValueOr(m_forcedSwitchButton, false); }
const sg::SGPoint& Move::linearVelocity() const { return kxReferenceOr(m_linearVelocity, kStill); }
// Gives 0 for a null member, which alone does not mean "stop turning"; hasAngularVelocity() makes
// that distinction.
float Move::angularVelocity() const { return kxValueOr(m_angularVelocity, 0.0f); }
const std::string& Move::mathematicalOperation() const { return kxTextOf(m_mathematicalOperation); }
const std::string& Move::event() const { return kxTextOf(m_event); }
float Move::timeout() const { return kxValueOr(m_timeout, 0.0f); }

bool KXBaseModelComponentMove::hasLinearVelocityX() const
{
    // Each axis is judged alone. In a new move both marks are set, so this is false; once x is no
    // longer marked empty it is true, even for a value of 0, while y can stay empty. The null test
    // must come first, as the other calls go through the pointer.
    return m_linearVelocity != nullptr && !(m_linearVelocity->mayBeEmpty() && m_linearVelocity->isXEmpty());
}

bool KXBaseModelComponentMove::hasLinearVelocityY() const
{
    return m_linearVelocity != nullptr && !(m_linearVelocity->mayBeEmpty() && m_linearVelocity->isYEmpty());
}

bool KXBaseModelComponentMove::hasAngularVelocity() const
{
    // Same rule with a single mark: an attribute that may not be empty counts as present whatever
    // its mark says.
    return m_angularVelocity != nullptr && !(m_angularVelocity->mayBeEmpty() && m_angularVelocity->isEmpty());
}

int KXBaseModelComponentMove::affectedAssetId() const
{
    // Negative numbers pass through as they are, so "-2" gives -2 and selects characters, while
    // unreadable text gives 0, which is none of the special values.
    return kxIntFromText(kxTextOf(m_affectedAsset));
}
