#include "description/models/objects/KXBaseModelObjectAssetUnit.h"

#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/components/KXModelComponentWakeup.h"

KXBaseModelObjectAssetUnit::KXBaseModelObjectAssetUnit(const std::string& name)
    : KXModelObjectAsset(name)
{
}

KXBaseModelObjectAssetUnit::KXBaseModelObjectAssetUnit(const KXBaseModelObjectAssetUnit& source)
    : KXModelObjectAsset(source)
{
}

void KXBaseModelObjectAssetUnit::childAdded(const Pointer& child)
{
    KXModelObjectAsset::childAdded(child);
    if (!child) {
        return;
    }
    if (child->typeId() == KXModelComponentWakeup::staticType()) {
        m_wakeup = std::static_pointer_cast<KXModelComponentWakeup>(child);
    } else if (child->typeId() == KXModelComponentSpawner::staticType()) {
        m_spawner = std::static_pointer_cast<KXModelComponentSpawner>(child);
    }
}

void KXBaseModelObjectAssetUnit::childRemoved(const Pointer& child)
{
    KXModelObjectAsset::childRemoved(child);
    if (child && child == m_wakeup) {
        m_wakeup.reset();
    } else if (child && child == m_spawner) {
        m_spawner.reset();
    }
}

void KXBaseModelObjectAssetUnit::allChildrenRemoved()
{
    KXModelObjectAsset::allChildrenRemoved();
    m_wakeup.reset();
    m_spawner.reset();
}

bool KXBaseModelObjectAssetUnit::hasSpawner() const
{
    return m_spawner != nullptr;
}
