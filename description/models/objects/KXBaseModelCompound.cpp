/*
 * Passes each child event first to KXModel and then to the typed component list, so the list stays
 * in step with the children; an override that skips this class would let them drift apart.
 */
#include "description/models/objects/KXBaseModelCompound.h"

KXBaseModelCompound::KXBaseModelCompound(const std::string& name)
    : KXModel(name)
{
}

KXBaseModelCompound::KXBaseModelCompound(const KXBaseModelCompound& source)
    : KXModel(source)
{
}

void KXBaseModelCompound::childAdded(const Pointer& child)
{
    KXModel::childAdded(child);
    m_components.childAdded(child);
}

void KXBaseModelCompound::childRemoved(const Pointer& child)
{
    KXModel::childRemoved(child);
    m_components.childRemoved(child);
}

void KXBaseModelCompound::allChildrenRemoved()
{
    KXModel::allChildrenRemoved();
    m_components.clear();
}
