#pragma once

#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "description/models/KXModelChoices.h"
#include "engine/math/SGRect.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPPathCarried.h"

class KXBaseModelObjectPath;

// An invisible guide of a level (a path model): while active it picks up the objects of its world
// layer that come within "Search Radius" of its position (all, characters or units of one asset) and
// steers their bodies from point to point of its polyline (points relative to its position), once,
// in a loop or back and forth. A carried object has no gravity, is inactive and carries type bit
// 0x200; it is restored (active, gravity 1, bit cleared) when released. It has no body, draws nothing
// and is created inactive (the game scene activates what it creates). Carried objects are not
// retained: the path listens for their removal. Main thread; it changes bodies in its update, after
// the world step.
class KXPObjectAssetPath : public KXPObjectAsset {
public:
    // Arrival distance to a point, in points.
    static constexpr float kArrivalDistance = 20.0f;
    // Trigger asset (type 0x80); inactive.
    explicit KXPObjectAssetPath(const std::shared_ptr<KXBaseModelObject>& model);
    // Releases every carried object.
    ~KXPObjectAssetPath() override;

    // An autoreleased path of the model.
    static KXPObjectAssetPath* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Makes KXPObjectAsset::createAsset build paths for path models.
    static void registerAssetClass();

    // With a world layer and while active: pick-up over the layer's children, then steering (the
    // asset's update does not run).
    void update(float dt) override;
    // Releases every carried object, then the node's clean-up.
    void cleanup() override;
    // Draws nothing.
    void draw() override;
    // 4 releases every carried object.
    void setState(int state) override;
    // 40 x 40 around the position, united with 10 x 10 boxes near every point.
    sg::SGRect boundingBox() override;
    // No body.
    void createPhysicsBody(b2World* world, bool mayOmit) override;

    // Point i plus the path's position: the path's position for a negative i or a path without
    // points; the last point for an i at or past the number of points.
    sg::SGPoint pointAt(int i) const;
    // Takes the qualifying children of the world layer.
    void pickUp();
    // Carries the object: nothing when it is carried already or has no body.
    void capture(KXPObjectAsset* object);
    // One steering pass over the carried objects, releasing those that strayed or finished.
    void steer();
    // Stops carrying the object and restores it.
    void release(KXPObjectAsset* object);
    // Releases every carried object.
    void releaseAll();
    // A carried object was removed: its record goes.
    void onCarriedRemoved(KXPObjectAsset* asset, KXPObjectAsset* other);

    const std::vector<KXPPathCarried>& carried() const { return m_carried; }
    KXPathPlayMode playMode() const { return m_playMode; }
    KXPathAffectedAsset affected() const { return m_affected; }
    bool releaseStraying() const { return m_releaseStraying; }
    int objectAssetId() const { return m_objectAssetId; }
    std::shared_ptr<KXBaseModelObjectPath> pathModel() const;

private:
    // Whether pick-up takes this child.
    bool qualifies(KXPObjectAsset* object) const;

    std::vector<KXPPathCarried> m_carried;
    KXPathPlayMode m_playMode = KXPathPlayMode::kPlayModeSingle;
    KXPathAffectedAsset m_affected = KXPathAffectedAsset::kAll;
    bool m_releaseStraying = true;
    int m_objectAssetId = 0;
};
