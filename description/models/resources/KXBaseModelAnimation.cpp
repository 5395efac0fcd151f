/*
 * Holds an animation's speed, duration and loop flag, and keeps a typed list of its object
 * children. The child callbacks call the base first and then update that list, so it follows the
 * real children. The getters fall back to the table's defaults where it sets them.
 */
#include "description/models/resources/KXBaseModelAnimation.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"

const KXAttributeTable<KXBaseModelAnimation>& KXBaseModelAnimation::attributeTable()
{
    using A = KXBaseModelAnimation;
    static const KXAttributeTable<A> table = {
        kxAttribute(&A::m_speed, "Speed").value(1.0f),
        kxAttribute(&A::m_duration, "Duration"),
        kxAttribute(&A::m_loop, "Loop").value(true),
    };
    return table;
}

KXBaseModelAnimation::KXBaseModelAnimation(const std::string& name)
    : KXModel(name)
{
    attributeTable().create(*this);
}

KXBaseModelAnimation::KXBaseModelAnimation(const KXBaseModelAnimation& source)
    : KXModel(source)
{
    attributeTable().rebind(*this);
}

void KXBaseModelAnimation::childAdded(const Pointer& child)
{
    KXModel::childAdded(child);
    m_objects.childAdded(child);
}

void KXBaseModelAnimation::childRemoved(const Pointer& child)
{
    KXModel::childRemoved(child);
    m_objects.childRemoved(child);
}

void KXBaseModelAnimation::allChildrenRemoved()
{
    KXModel::allChildrenRemoved();
    m_objects.clear();
}

std::shared_ptr<KXModelObject> KXBaseModelAnimation::object(std::size_t index) const
{
    const std::vector<std::shared_ptr<KXModelObject>>& list = objects();
    // The index is unsigned, so this one test covers an empty list too.
    return index < list.size() ? list[index] : std::shared_ptr<KXModelObject>();
}

void KXBaseModelAnimation::removeAllObjects()
{
    // A copy is needed because each removal calls back into childRemoved(), which edits the live
    // list; looping over that list would be unsafe. The copy also keeps the objects alive until
    // the loop ends.
    const std::vector<std::shared_ptr<KXModelObject>> taken = objects();
    m_objects.clear();
    for (const std::shared_ptr<KXModelObject>& object : taken) {
        removeChild(object, false);
    }
}

float KXBaseModelAnimation::speed() const
{
    return kxValueOr(m_speed, 1.0f);
}

float KXBaseModelAnimation::duration() const
{
    return kxValueOr(m_duration, 0.0f);
}

bool KXBaseModelAnimation::loop() const
{
    return kxValueOr(m_loop, true);
}

std::uint32_t KXBaseModelAnimation::frameCount() const
{
    // Thirty frames per second, cut down: 1.25 s gives 37.5 and so 37. "Speed" plays no part.
    return kxSaturatingCast<std::uint32_t>(duration() * 30.0f);
}

void KXBaseModelAnimation::setDuration(float seconds)
{
    if (m_duration != nullptr) {
        // The false argument lets the change notify, unlike the silent defaults.
        m_duration->setValue(seconds, false);
    }
}

void KXBaseModelAnimation::setLoop(bool loop)
{
    if (m_loop != nullptr) {
        m_loop->setValue(loop, false);
    }
}
