#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeFloat;
class KXAttributeStringList;

// Makes a unit spawn copies of itself at a rate, permanently or on an input action.
class KXModelComponentSpawner : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentSpawner, KXModelComponent, "Spawner")

public:
    explicit KXModelComponentSpawner(const std::string& name);
    KXModelComponentSpawner(const KXModelComponentSpawner& source);

    // "Spawn Rate" (1 when a copy left the member empty).
    float spawnRate() const;
    // A fresh sample: value + (rand() / 2^31 x 2 - 1) x variable value, in single precision.
    float randomSpawnRate() const;
    const std::string& spawnAction() const;
    // Clamp into the attribute's range; store and notify only when the value changes.
    void setSpawnRate(float seconds);
    void setSpawnAction(const std::string& action);

private:
    static const KXAttributeTable<KXModelComponentSpawner>& attributeTable();

    KXAttributeFloat* m_spawnRate = nullptr;
    KXAttributeStringList* m_spawnAction = nullptr;
};
