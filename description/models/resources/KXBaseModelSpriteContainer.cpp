#include "description/models/resources/KXBaseModelSpriteContainer.h"

KXBaseModelSpriteContainer::KXBaseModelSpriteContainer(const std::string& name)
    : KXModel(name)
{
}

KXBaseModelSpriteContainer::KXBaseModelSpriteContainer(const KXBaseModelSpriteContainer& source)
    : KXModel(source)
{
}

void KXBaseModelSpriteContainer::childAdded(const Pointer& child)
{
    KXModel::childAdded(child);
    m_sprites.childAdded(child);
}

void KXBaseModelSpriteContainer::childRemoved(const Pointer& child)
{
    KXModel::childRemoved(child);
    m_sprites.childRemoved(child);
}

void KXBaseModelSpriteContainer::allChildrenRemoved()
{
    KXModel::allChildrenRemoved();
    m_sprites.clear();
}
