/*
 * Gives a character asset its named attributes and reads them back as plain values. One table
 * pairs each member pointer with an attribute name, and both constructors go through it: a new
 * asset creates its attributes, while a copy looks its own up again after the base class has been
 * copied. The getters then read through those pointers and put up with a null one, since a copy
 * may lack an attribute. The charged price builds on the plain price getter, so it shares that
 * fallback.
 */
#include "description/models/assets/KXBaseModelAssetCharacter.h"

#include <algorithm>

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"

using Character = KXBaseModelAssetCharacter;

namespace {

// Used both as the table's starting value and as the getter's fallback, so a copy without the
// attribute answers the same as a freshly made asset. Change it here only, or the two would drift
// apart.
constexpr bool kCastShadow = true;

} // namespace

const KXAttributeTable<Character>& KXBaseModelAssetCharacter::attributeTable()
{
    // Built on the first call and shared by all character assets afterwards. It holds pointers to
    // members, not to one object's attributes, which is why one table can serve each instance.
    static const KXAttributeTable<Character> table = {
        kxAttribute(&Character::m_defaultAnimation, "Default Animation"),
        kxAttribute(&Character::m_shootingAnimation, "Shooting Animation"),
        kxAttribute(&Character::m_bulletAnimation, "Bullet Animation"),
        kxAttribute(&Character::m_jumpAnimation, "Jump Animation"),
        kxAttribute(&Character::m_moveAnimation, "Move Animation"),
        kxAttribute(&Character::m_defeatedAnimation, "Defeated Animation"),
        kxAttribute(&Character::m_jumpSound, "Jump Sound"),
        kxAttribute(&Character::m_shootSound, "Shoot Sound"),
        kxAttribute(&Character::m_defeatedSound, "Defeated Sound"),
        kxAttribute(&Character::m_groundCollision, "Ground Collision"),
        kxAttribute(&Character::m_castShadow, "Cast Shadow").value(kCastShadow),
        kxAttribute(&Character::m_autoTilt, "Auto Tilt"),
        kxAttribute(&Character::m_gameOverDelay, "Game Over Delay"),
        kxAttribute(&Character::m_cameraShake, "Camera Shake"),
        kxAttribute(&Character::m_cameraFlash, "Camera Flash"),
        kxAttribute(&Character::m_fallAttribute, "Fall Attribute"),
        kxAttribute(&Character::m_purchaseMethod, "Purchase Method"),
        kxAttribute(&Character::m_adNetwork, "Ad Network"),
        kxAttribute(&Character::m_webLink, "Web Link"),
        kxAttribute(&Character::m_price, "Price"),
    };
    return table;
}

KXBaseModelAssetCharacter::KXBaseModelAssetCharacter(const std::string& name)
    : KXModelAsset(name)
{
    attributeTable().create(*this);
}

KXBaseModelAssetCharacter::KXBaseModelAssetCharacter(const KXBaseModelAssetCharacter& source)
    : KXModelAsset(source)
{
    // The member pointers start null here, by their initialisers in the class, and are not taken
    // from the source. Without this step the getters would answer only fallbacks; copying the
    // source's pointers instead would tie this asset to attributes of another one.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelAssetCharacter::mainAnimation() const
{
    // Asks the attribute for its sprite container rather than its animation, so it needs its own
    // null test instead of kxModelOf.
    return m_defaultAnimation != nullptr ? m_defaultAnimation->spriteContainer() : nullptr;
}

std::shared_ptr<KXModelAnimation> Character::defaultAnimation() const { return kxModelOf(m_defaultAnimation); }
std::shared_ptr<KXModelAnimation> Character::shootingAnimation() const { return kxModelOf(m_shootingAnimation); }
std::shared_ptr<KXModelAnimation> Character::bulletAnimation() const { return kxModelOf(m_bulletAnimation); }
std::shared_ptr<KXModelAnimation> Character::jumpAnimation() const { return kxModelOf(m_jumpAnimation); }
std::shared_ptr<KXModelAnimation> Character::moveAnimation() const { return kxModelOf(m_moveAnimation); }
std::shared_ptr<KXModelAnimation> Character::defeatedAnimation() const { return kxModelOf(m_defeatedAnimation); }
std::shared_ptr<KXModelSound> Character::jumpSound() const { return kxModelOf(m_jumpSound); }
std::shared_ptr<KXModelSound> Character::shootSound() const { return kxModelOf(m_shootSound); }
std::shared_ptr<KXModelSound> Character::defeatedSound() const { return kxModelOf(m_defeatedSound); }
std::shared_ptr<KXModelSound> Character::groundCollision() const { return kxModelOf(m_groundCollision); }
bool Character::castShadow() const { return kxValueOr(m_castShadow, kCastShadow); }
bool Character::autoTilt() const { return kxValueOr(m_autoTilt, false); }
float Character::gameOverDelay() const { return kxValueOr(m_gameOverDelay, 0.0f); }
float Character::cameraShake() const { return kxValueOr(m_cameraShake, 0.0f); }
float Character::cameraFlash() const { return kxValueOr(m_cameraFlash, 0.0f); }
float Character::fallAttribute() const { return kxValueOr(m_fallAttribute, 0.0f); }
// The text getters return references: to the attribute's own text, or to one static empty string
// when the member is null, so the fallback never dangles.
const std::string& Character::purchaseMethod() const { return kxTextOf(m_purchaseMethod); }
const std::string& Character::adNetwork() const { return kxTextOf(m_adNetwork); }
const std::string& Character::webLink() const { return kxTextOf(m_webLink); }
float Character::price() const { return kxValueOr(m_price, 0.0f); }

int KXBaseModelAssetCharacter::chargedPrice() const
{
    // The cast comes first and the lower bound second: 99.9 becomes 99, while -5.5 becomes -5 and
    // then 0. A missing "Price" reads as 0.
    return std::max(kxSaturatingCast<int>(price()), 0);
}
