/*
 * Keeps how often and on which action a unit spawns copies; the spawning itself happens elsewhere.
 * The rate attribute carries a value and a variable part: spawnRate() answers the value alone,
 * while randomSpawnRate() spreads it by the variable part.
 */
#include "description/models/components/KXModelComponentSpawner.h"

#include <cstdlib>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"

using Spawner = KXModelComponentSpawner;

namespace {

constexpr float kSpawnRate = 1.0f;
// 2^-31: rand() scaled into [0, 1).
constexpr float kRandScale = 4.656612873077393e-10f;

} // namespace

const KXAttributeTable<Spawner>& KXModelComponentSpawner::attributeTable()
{
    static const KXAttributeTable<Spawner> table = {
        kxAttribute(&Spawner::m_spawnRate, "Spawn Rate", 1).value(kSpawnRate),
        kxAttribute(&Spawner::m_spawnAction, "Spawn Action"),
    };
    return table;
}

KXModelComponentSpawner::KXModelComponentSpawner(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentSpawner::KXModelComponentSpawner(const KXModelComponentSpawner& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

float KXModelComponentSpawner::spawnRate() const
{
    return kxValueOr(m_spawnRate, kSpawnRate);
}

float KXModelComponentSpawner::randomSpawnRate() const
{
    // A missing attribute gives no spread, so the sample is then exactly the default rate of 1.
    const float spread = m_spawnRate != nullptr ? m_spawnRate->variableValue() : 0.0f;
    // Draws from the process-wide rand() sequence, so each call gives a new sample; a caller that
    // needs one interval for several steps must keep the result.
    const float u = static_cast<float>(std::rand()) * kRandScale;
    // Maps u to a factor from -1 upward. With rate 1, spread 0.5 and u 0.25 the factor is -0.5 and
    // the result 0.75. The sum is not clamped, so a spread larger than the rate can give a
    // negative interval.
    return spawnRate() + (u * 2.0f - 1.0f) * spread;
}

const std::string& KXModelComponentSpawner::spawnAction() const
{
    return kxTextOf(m_spawnAction);
}

void KXModelComponentSpawner::setSpawnRate(float seconds)
{
    if (m_spawnRate != nullptr) {
        m_spawnRate->setValue(seconds, false);
    }
}

void KXModelComponentSpawner::setSpawnAction(const std::string& action)
{
    if (m_spawnAction != nullptr) {
        m_spawnAction->setValue(action, false);
    }
}
