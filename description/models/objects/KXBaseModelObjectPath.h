#pragma once

#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

namespace sg {
class SGDictionary;
}

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeStringList;

// Attributes of a path along which picked-up objects are steered, and its way points: offsets from
// the path's position, stored under "points" beside the attributes. Reading the msgpack form replaces
// the points; the dictionary form appends to them.
class KXBaseModelObjectPath : public KXModelObjectAsset {
public:
    explicit KXBaseModelObjectPath(const std::string& name);
    // The asset-object copy and a copy of the points.
    KXBaseModelObjectPath(const KXBaseModelObjectPath& source);

    // The model's keys, then "points".
    void registerKeys() override;
    // The model's map, then "points" (an empty array for a path without points).
    void pack(KXMessagePackMap& map) override;
    // The model's values, then "points" when present; a malformed list throws and keeps the points.
    void unpack(const KXMessagePackMap& map) override;
    // The model's entries, then one point per "points" text, appended.
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    // The model's entries plus "points" as "{%.3f,%.3f}" texts.
    sg::SGDictionary* attributesDictionary() const override;

    // 30 x 30 at any time.
    sg::SGSize defaultSize(float time) const override;

    float searchRadius() const;
    float speed() const;
    float attractionForce() const;
    bool keepVelocity() const;
    bool imageDirection() const;
    const std::string& playMode() const;
    const std::string& affectedAsset() const;
    const std::string& imageTransition() const;
    // "Object Asset" read as a decimal id; 0 when it holds no number.
    int objectAssetId() const;

    const std::vector<sg::SGPoint>& points() const { return m_points; }
    std::vector<sg::SGPoint>& points() { return m_points; }

protected:
    KXAttributeFloat* m_searchRadius = nullptr;
    KXAttributeFloat* m_speed = nullptr;
    KXAttributeFloat* m_attractionForce = nullptr;
    KXAttributeBool* m_keepVelocity = nullptr;
    KXAttributeBool* m_imageDirection = nullptr;
    KXAttributeStringList* m_playMode = nullptr;
    KXAttributeStringList* m_affectedAsset = nullptr;
    KXAttributeStringList* m_objectAsset = nullptr;
    KXAttributeStringList* m_imageTransition = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectPath>& attributeTable();

    std::vector<sg::SGPoint> m_points;
};
