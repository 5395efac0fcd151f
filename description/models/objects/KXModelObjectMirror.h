#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/base/SGTypes.h"
#include "engine/math/SGSize.h"

class KXAttributeColor;

// Mirror model: a water reflection shaded by "Color" (0 to 255 per channel). A reported change of its
// "Scale" is bounded to 0 .. 40.96 per axis; a loaded "Scale" stays as read until then. It owns a
// 10 x 10 collision polygon and is 60 x 60 by default.
class KXModelObjectMirror : public KXModelObjectAsset {
    KX_MODEL_FAMILY(KXModelObjectMirror, KXModelObjectAsset, "Mirror")

public:
    explicit KXModelObjectMirror(const std::string& name);
    // The asset-object copy, "Color" re-bound and a new polygon of the same square.
    KXModelObjectMirror(const KXModelObjectMirror& source);

    // The model's report, then the "Scale" bound when that attribute changed.
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) override;

    // The object's own polygon, the same on every call.
    std::shared_ptr<KXModelPolygon> collisionShape() const override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    const sg::sgColor4F& color() const;

    // The largest scale per axis: the render texture is "Scale" x 100 points, at most 4096.
    static constexpr double kMaximumScale = 40.96;

protected:
    KXAttributeColor* m_color = nullptr;

private:
    static const KXAttributeTable<KXModelObjectMirror>& attributeTable();

    std::shared_ptr<KXModelPolygon> m_ownCollisionShape;
};
