#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

class KXAttributeAnimation;
class KXAttributeFloat;
class KXAttributeSound;
class KXModelAnimation;
class KXModelSound;

// Hit points, hurt image and sound, death delay and, for the player's character, the lives of a run.
class KXModelComponentHealth : public KXModelComponent {
    KX_MODEL_FAMILY(KXModelComponentHealth, KXModelComponent, "Health")

public:
    explicit KXModelComponentHealth(const std::string& name);
    // The attributes' copies; livesLeft starts at 1 (it is never copied).
    KXModelComponentHealth(const KXModelComponentHealth& source);

    // Each getter answers the attribute's default when a copy left its member empty.
    std::shared_ptr<KXModelAnimation> takingDamageAnimation() const;
    std::shared_ptr<KXModelSound> takingDamageSound() const;
    float deathDelay() const;
    // "Health" and "Lives" cut toward zero, saturating at the int limits (NaN gives 0).
    int health() const;
    int lives() const;

    // Lives left in the current run of the player's character; reset and counted by the runtime,
    // never stored.
    int livesLeft = 1;

private:
    static const KXAttributeTable<KXModelComponentHealth>& attributeTable();

    KXAttributeAnimation* m_takingDamageAnimation = nullptr;
    KXAttributeSound* m_takingDamageSound = nullptr;
    KXAttributeFloat* m_deathDelay = nullptr;
    KXAttributeFloat* m_health = nullptr;
    KXAttributeFloat* m_lives = nullptr;
};
