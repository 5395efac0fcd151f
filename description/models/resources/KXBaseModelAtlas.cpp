/*
 * Describes a texture atlas by its sheet size and padding, keeps a typed list of its sprite
 * children, and names its two files on disk. Child callbacks go to the base first and then to the
 * list. The files themselves are neither read nor written here.
 */
#include "description/models/resources/KXBaseModelAtlas.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/models/KXModelHelpers.h"
#include "description/store/KXModelController.h"

namespace {

// Used both as the rows' defaults and as the getters' null fallbacks, so the two cannot drift
// apart.
constexpr float kDefaultSide = 2048.0f;
constexpr float kDefaultPadding = 4.0f;

} // namespace

// Each default goes in before its range (minimum, then maximum, each re-clamping the value).
const KXAttributeTable<KXBaseModelAtlas>& KXBaseModelAtlas::attributeTable()
{
    using A = KXBaseModelAtlas;
    static const KXAttributeTable<A> table = {
        kxAttribute(&A::m_width, "width").value(kDefaultSide).range(128.0f, 4096.0f),
        kxAttribute(&A::m_height, "height").value(kDefaultSide).range(128.0f, 4096.0f),
        kxAttribute(&A::m_padding, "padding").value(kDefaultPadding),
    };
    return table;
}

KXBaseModelAtlas::KXBaseModelAtlas(const std::string& name)
    : KXModel(name)
{
    attributeTable().create(*this);
}

KXBaseModelAtlas::KXBaseModelAtlas(const KXBaseModelAtlas& source)
    : KXModel(source)
{
    attributeTable().rebind(*this);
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
    // Emptied in one go, to match a callback that names no single child.
    m_sprites.clear();
}

std::string KXBaseModelAtlas::imagePath() const
{
    // Built anew on each call from the current data path and id; id 7 ends in
    // "/atlases/atlas_ID7.png". Keep the stem equal to the one in plistPath(), as the two files
    // form a pair.
    return KXModelController::shared()->dataPath() + "/atlases/atlas_ID" + std::to_string(id()) + ".png";
}

std::string KXBaseModelAtlas::plistPath() const
{
    return KXModelController::shared()->dataPath() + "/atlases/atlas_ID" + std::to_string(id()) + ".plist";
}

float KXBaseModelAtlas::width() const
{
    // The 128 to 4096 range belongs to the attribute, so no clamping is done here.
    return kxValueOr(m_width, kDefaultSide);
}

float KXBaseModelAtlas::height() const
{
    return kxValueOr(m_height, kDefaultSide);
}

float KXBaseModelAtlas::padding() const
{
    return kxValueOr(m_padding, kDefaultPadding);
}
