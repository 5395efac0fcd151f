#include "description/models/objects/KXModelObjectMirror.h"

#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/objects/KXOwnCollisionShape.h"

namespace {

float bounded(float value)
{
    if (value < 0.0f) {
        return 0.0f;
    }
    if (static_cast<double>(value) > KXModelObjectMirror::kMaximumScale) {
        return static_cast<float>(KXModelObjectMirror::kMaximumScale);
    }
    return value;
}

} // namespace

const KXAttributeTable<KXModelObjectMirror>& KXModelObjectMirror::attributeTable()
{
    static const KXAttributeTable<KXModelObjectMirror> table = {
        kxAttribute(&KXModelObjectMirror::m_color, "Color").value(sg::sgColor4F{255.0f, 255.0f, 255.0f, 255.0f}),
    };
    return table;
}

KXModelObjectMirror::KXModelObjectMirror(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().create(*this);
}

KXModelObjectMirror::KXModelObjectMirror(const KXModelObjectMirror& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().rebind(*this);
}

void KXModelObjectMirror::attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind)
{
    KXModelObjectAsset::attributeChanged(attribute, kind);
    if (attribute == nullptr || attribute != m_scale) {
        return;
    }
    const sg::SGPoint value = m_scale->value();
    // A changed value reports again; the second pass finds it in range and stops.
    m_scale->setValue(sg::SGPoint(bounded(value.x), bounded(value.y)), false);
}

std::shared_ptr<KXModelPolygon> KXModelObjectMirror::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectMirror::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

const sg::sgColor4F& KXModelObjectMirror::color() const
{
    static const sg::sgColor4F none{0.0f, 0.0f, 0.0f, 0.0f};
    return m_color != nullptr ? m_color->value() : none;
}
