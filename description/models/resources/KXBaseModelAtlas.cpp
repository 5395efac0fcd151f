#include "description/models/resources/KXBaseModelAtlas.h"

KXBaseModelAtlas::KXBaseModelAtlas(const std::string& name)
    : KXModel(name)
{
}

KXBaseModelAtlas::KXBaseModelAtlas(const KXBaseModelAtlas& source)
    : KXModel(source)
{
}

void KXBaseModelAtlas::childAdded(const Pointer& child)
{
    KXModel::childAdded(child);
    m_sprites.childAdded(child);
}

void KXBaseModelAtlas::childRemoved(const Pointer& child)
{
    KXModel::childRemoved(child);
    m_sprites.childRemoved(child);
}

void KXBaseModelAtlas::allChildrenRemoved()
{
    KXModel::allChildrenRemoved();
    m_sprites.clear();
}
