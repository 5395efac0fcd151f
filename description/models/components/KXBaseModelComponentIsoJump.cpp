/*
 * Holds the settings of a jump that moves the image and not the body, along with its outline,
 * animations and sounds. The constructors fill the members from one static table, and a new model
 * also gets an empty polygon of its own. Both ways of loading connections remember that polygon,
 * let the base class read the links, then unregister it if it was replaced. The getters read
 * through the members and tolerate null ones.
 */
#include "description/models/components/KXBaseModelComponentIsoJump.h"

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

using IsoJump = KXBaseModelComponentIsoJump;

// This and the constants below serve both as table defaults and as getter fallbacks, so a change
// here reaches new models and copies with a null member alike.
const sg::SGPoint kJumpVelocity(0.0f, 50.0f);
const sg::SGPoint kJumpGravity(0.0f, 100.0f);
constexpr float kJumpSpeed = 1.0f;
constexpr float kJumpDuration = 0.75f;
constexpr float kIsoJumpTimeout = 0.25f;
constexpr float kJumpCount = 1.0f;

} // namespace

const KXAttributeTable<IsoJump>& KXBaseModelComponentIsoJump::attributeTable()
{
    // Shared by all instances and built once. The rows without value(), such as the flags, links
    // and sounds, start with whatever their attribute type starts with.
    static const KXAttributeTable<IsoJump> table = {
        kxAttribute(&IsoJump::m_jumpVelocity, "Jump Velocity").value(kJumpVelocity),
        kxAttribute(&IsoJump::m_jumpGravity, "Jump Gravity").value(kJumpGravity),
        kxAttribute(&IsoJump::m_jumpSpeed, "Jump Speed").value(kJumpSpeed),
        kxAttribute(&IsoJump::m_jumpDuration, "Jump Duration").value(kJumpDuration),
        kxAttribute(&IsoJump::m_jumpTimeout, "Jump Timeout").value(kIsoJumpTimeout),
        kxAttribute(&IsoJump::m_jumpCount, "Jump Count").value(kJumpCount),
        kxAttribute(&IsoJump::m_continuousJump, "Continuous Jump"),
        kxAttribute(&IsoJump::m_activateOnRelease, "Activate On Release"),
        kxAttribute(&IsoJump::m_event, "Event"),
        kxAttribute(&IsoJump::m_synchronizeAnimation, "Syncronize Animation"),
        kxAttribute(&IsoJump::m_collisionShape, "Collision Shape"),
        kxAttribute(&IsoJump::m_animation, "Animation"),
        kxAttribute(&IsoJump::m_groundAnimation, "Ground"),
        kxAttribute(&IsoJump::m_jumpSound, "Jump Sound"),
        kxAttribute(&IsoJump::m_doubleJumpSound, "Double Jump Sound"),
    };
    return table;
}

KXBaseModelComponentIsoJump::KXBaseModelComponentIsoJump(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
    // Has to follow create: until then m_collisionShape is null and the helper would do nothing,
    // leaving the model without an outline.
    kxGiveDefaultPolygon(m_collisionShape);
}

KXBaseModelComponentIsoJump::KXBaseModelComponentIsoJump(const KXBaseModelComponentIsoJump& source)
    : KXModelComponent(source)
{
    // No default polygon is given here, since it would replace the clone of the source's outline
    // that the copied attribute refers to.
    attributeTable().rebind(*this);
}

void KXBaseModelComponentIsoJump::unpackConnections(const KXMessagePackMap& map)
{
    // Taken before the base call because the read may overwrite the attribute. The shared pointer
    // also keeps the old polygon alive until it has been compared and unregistered.
    const std::shared_ptr<KXModelPolygon> before = collisionShape();
    KXModelComponent::unpackConnections(map);
    // The comparison is by object, not by content. If polygon A was shown and the read links B or
    // nothing, A is removed; if it links A again, or there was no polygon before, the store is
    // left alone.
    kxDropReplacedPolygon(m_collisionShape, before);
}

void KXBaseModelComponentIsoJump::initConnectionWithDictionary(sg::SGDictionary* dictionary)
{
    // The dictionary format needs the same three steps in the same order as the packed one above.
    const std::shared_ptr<KXModelPolygon> before = collisionShape();
    KXModelComponent::initConnectionWithDictionary(dictionary);
    kxDropReplacedPolygon(m_collisionShape, before);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelComponentIsoJump::mainAnimation() const
{
    // The null test covers a copy whose member was left empty; the attribute itself answers for an
    // unset animation.
    return m_animation != nullptr ? m_animation->spriteContainer() : nullptr;
}

const sg::SGPoint& IsoJump::jumpVelocity() const { return kxReferenceOr(m_jumpVelocity, kJumpVelocity); }
const sg::SGPoint& IsoJump::jumpGravity() const { return kxReferenceOr(m_jumpGravity, kJumpGravity); }
float IsoJump::jumpSpeed() const { return kxValueOr(m_jumpSpeed, kJumpSpeed); }
float IsoJump::jumpDuration() const { return kxValueOr(m_jumpDuration, kJumpDuration); }
float IsoJump::jumpTimeout() const { return kxValueOr(m_jumpTimeout, kIsoJumpTimeout); }
float IsoJump::jumpCount() const { return kxValueOr(m_jumpCount, kJumpCount); }
bool IsoJump::continuousJump() const { return kxValueOr(m_continuousJump, false); }
bool IsoJump::activateOnRelease() const { return kxValueOr(m_activateOnRelease, false); }
const std::string& IsoJump::event() const { return kxTextOf(m_event); }
bool IsoJump::synchronizeAnimation() const { return kxValueOr(m_synchronizeAnimation, false); }
std::shared_ptr<KXModelPolygon> IsoJump::collisionShape() const { return kxModelOf(m_collisionShape); }
std::shared_ptr<KXModelAnimation> IsoJump::animation() const { return kxModelOf(m_animation); }
std::shared_ptr<KXModelAnimation> IsoJump::groundAnimation() const { return kxModelOf(m_groundAnimation); }
std::shared_ptr<KXModelSound> IsoJump::jumpSound() const { return kxModelOf(m_jumpSound); }
std::shared_ptr<KXModelSound> IsoJump::doubleJumpSound() const { return kxModelOf(m_doubleJumpSound); }
