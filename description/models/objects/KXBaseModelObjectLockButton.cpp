/*
 * Adds the locked state's pictures, price and destination to an ordinary button. The table both
 * binds the attributes and fixes where they sit among those of the button base, so the base
 * constructor has to run first. The getters then read the bound pointers with neutral fallbacks,
 * and two of them convert what is stored: the price into whole coins and the scene text into an
 * id.
 */
#include "description/models/objects/KXBaseModelObjectLockButton.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSpriteContainer.h"

using Lock = KXBaseModelObjectLockButton;

const KXAttributeTable<KXBaseModelObjectLockButton>& KXBaseModelObjectLockButton::attributeTable()
{
    // Row order matters, because each row is placed after an attribute that the button base or an
    // earlier row supplies. The chain from "Action" gives Action, Unlock, Price, Destination,
    // World, Scene, Auto Follow, Auto Lock. If these rows all named "Action" as their anchor, each
    // would push the previous one back and the order would come out reversed. A new row in the
    // middle needs the following row's anchor changed as well.
    static const KXAttributeTable<KXBaseModelObjectLockButton> table = {
        kxAttribute(&Lock::m_lockedImage, "Locked Image").then(kxInsertAfter("Image Selected")),
        kxAttribute(&Lock::m_lockedImageSelected, "Locked Image Selected").then(kxInsertAfter("Locked Image")),
        kxAttribute(&Lock::m_unlock, "Unlock").then(kxInsertAfter("Action")),
        kxAttribute(&Lock::m_price, "Price").then(kxInsertAfter("Unlock")),
        kxAttribute(&Lock::m_destination, "Destination").then(kxInsertAfter("Price")),
        kxAttribute(&Lock::m_world, "World").then(kxInsertAfter("Destination")),
        kxAttribute(&Lock::m_scene, "Scene").then(kxInsertAfter("World")),
        kxAttribute(&Lock::m_autoFollow, "Auto Follow").then(kxInsertAfter("Scene")),
        kxAttribute(&Lock::m_autoLock, "Auto Lock").then(kxInsertAfter("Auto Follow")),
    };
    return table;
}

KXBaseModelObjectLockButton::KXBaseModelObjectLockButton(const std::string& name)
    : KXModelObjectButton(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectLockButton::KXBaseModelObjectLockButton(const KXBaseModelObjectLockButton& source)
    : KXModelObjectButton(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelObjectLockButton::lockedImage() const
{
    // A null attribute and an attribute without a container both lead to an empty pointer, so
    // callers need a single test.
    return m_lockedImage != nullptr ? m_lockedImage->spriteContainer() : std::shared_ptr<KXModelSpriteContainer>();
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelObjectLockButton::lockedImageSelected() const
{
    return m_lockedImageSelected != nullptr ? m_lockedImageSelected->spriteContainer()
                                            : std::shared_ptr<KXModelSpriteContainer>();
}

const std::string& KXBaseModelObjectLockButton::unlock() const
{
    return kxTextOf(m_unlock);
}

float KXBaseModelObjectLockButton::price() const
{
    return kxValueOr(m_price, 0.0f);
}

int KXBaseModelObjectLockButton::priceCoins() const
{
    // Rounds down for positive prices: 99.9 becomes 99 coins, and 0.5 becomes 0. Use this rather
    // than a cast of the price, which is undefined for values beyond the int range.
    return kxSaturatingCast<int>(price());
}

const std::string& KXBaseModelObjectLockButton::destination() const
{
    return kxTextOf(m_destination);
}

const std::string& KXBaseModelObjectLockButton::world() const
{
    return kxTextOf(m_world);
}

const std::string& KXBaseModelObjectLockButton::scene() const
{
    return kxTextOf(m_scene);
}

std::uint32_t KXBaseModelObjectLockButton::sceneId() const
{
    // Text such as "42" gives 42. Since 0 also stands for text that is no number, a caller can
    // treat it as no chosen scene.
    return kxIdFromText(scene());
}

bool KXBaseModelObjectLockButton::autoFollow() const
{
    return kxValueOr(m_autoFollow, false);
}

bool KXBaseModelObjectLockButton::autoLock() const
{
    return kxValueOr(m_autoLock, false);
}
