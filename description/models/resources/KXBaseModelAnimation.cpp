#include "description/models/resources/KXBaseModelAnimation.h"

KXBaseModelAnimation::KXBaseModelAnimation(const std::string& name)
    : KXModel(name)
{
}

KXBaseModelAnimation::KXBaseModelAnimation(const KXBaseModelAnimation& source)
    : KXModel(source)
{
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
