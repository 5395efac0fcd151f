#pragma once

#include <memory>
#include <string>

#include "description/models/objects/KXModelObjectAsset.h"

class KXModelComponentSpawner;
class KXModelComponentWakeup;

// Attributes of a placed unit. Links the unit's spawner and wake-up component children (exact
// classes; a later child of the same class takes the link).
class KXBaseModelObjectAssetUnit : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectAssetUnit(const std::string& name);
    // The asset-object copy; the links start empty and are set as the copied children are appended.
    KXBaseModelObjectAssetUnit(const KXBaseModelObjectAssetUnit& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    // True while the spawner link is set.
    bool hasSpawner() const override;
    const std::shared_ptr<KXModelComponentSpawner>& spawner() const { return m_spawner; }
    const std::shared_ptr<KXModelComponentWakeup>& wakeup() const { return m_wakeup; }

private:
    std::shared_ptr<KXModelComponentWakeup> m_wakeup;
    std::shared_ptr<KXModelComponentSpawner> m_spawner;
};
