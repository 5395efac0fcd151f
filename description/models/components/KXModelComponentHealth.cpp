/*
 * Combines the stored health settings of an object with one plain run-time counter. The settings
 * are attributes created or rebound through the table and read through null-tolerant getters, with
 * health and lives kept as floats but answered as ints. The counter livesLeft stands outside the
 * table, so attribute handling does not touch it and both constructors set it themselves.
 */
#include "description/models/components/KXModelComponentHealth.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"

using Health = KXModelComponentHealth;

namespace {

constexpr float kHealth = 1.0f;
constexpr float kLives = 1.0f;

} // namespace

const KXAttributeTable<Health>& KXModelComponentHealth::attributeTable()
{
    static const KXAttributeTable<Health> table = {
        kxAttribute(&Health::m_takingDamageAnimation, "Taking Damage Anim."),
        kxAttribute(&Health::m_takingDamageSound, "Taking Damage Sound"),
        kxAttribute(&Health::m_deathDelay, "Death Delay"),
        kxAttribute(&Health::m_health, "Health").value(kHealth),
        kxAttribute(&Health::m_lives, "Lives").value(kLives),
    };
    return table;
}

KXModelComponentHealth::KXModelComponentHealth(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
    // Not taken from the "Lives" attribute: even where lives() answers 3 the counter begins at 1,
    // until the code that starts a run sets it.
    livesLeft = 1;
}

KXModelComponentHealth::KXModelComponentHealth(const KXModelComponentHealth& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
    // The source may be in the middle of a run, so its counter must not carry over to the copy.
    livesLeft = 1;
}

std::shared_ptr<KXModelAnimation> Health::takingDamageAnimation() const { return kxModelOf(m_takingDamageAnimation); }
std::shared_ptr<KXModelSound> Health::takingDamageSound() const { return kxModelOf(m_takingDamageSound); }
float Health::deathDelay() const { return kxValueOr(m_deathDelay, 0.0f); }
// Fallback first, cast second: a stored 3.7 gives 3, and a missing attribute gives 1.
int Health::health() const { return kxSaturatingCast<int>(kxValueOr(m_health, kHealth)); }
int Health::lives() const { return kxSaturatingCast<int>(kxValueOr(m_lives, kLives)); }
