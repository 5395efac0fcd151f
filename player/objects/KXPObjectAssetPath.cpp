/*
 * Leads other objects' physics bodies along a polyline. Each active update first scans the world
 * layer, where children that pass the filter get a record in the carried list, and then makes one
 * steering pass that blends every carried body's velocity towards its record's target and moves
 * the target on at arrival. Objects that strayed or finished are gathered during the pass and
 * released after it. The list holds bare pointers, so capture and release must stay paired: one
 * adds the removal listener and type bit, the other takes both away.
 */
#include "player/objects/KXPObjectAssetPath.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "description/models/assets/KXModelAsset.h"
#include "description/models/objects/KXBaseModelObjectPath.h"
#include "description/models/objects/KXModelObjectPath.h"
#include "engine/base/SGArray.h"

namespace {

// Vectors shorter than this count as having no direction, which avoids dividing by a length of
// about zero.
constexpr float kEpsilon = 1.1920929e-7f;
// Release lies a tenth beyond the pick-up radius: with 100, objects are taken up to 100 and let go
// past 110, so one at the edge is not taken and dropped in turn.
constexpr float kStrayFactor = 1.1f;
constexpr float kTurnRate = 10.0f;

bool isFinite(const b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

KXPObjectAssetPath::KXPObjectAssetPath(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeTriggerAsset);
    // These three settings are read once, here; speed, attraction, radius and points are read from
    // the model on every pass.
    if (const std::shared_ptr<KXBaseModelObjectPath> path = pathModel()) {
        m_playMode = pathPlayModeFromText(path->playMode());
        m_affected = pathAffectedAssetFromText(path->affectedAsset());
        m_objectAssetId = path->objectAssetId();
    }
    setActive(false);
}

KXPObjectAssetPath::~KXPObjectAssetPath()
{
    // Carried objects hold a listener that points to this path, so it must be taken off before the
    // path is gone.
    releaseAll();
}

KXPObjectAssetPath* KXPObjectAssetPath::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* path = new KXPObjectAssetPath(model);
    path->autorelease();
    return path;
}

void KXPObjectAssetPath::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectPath::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

std::shared_ptr<KXBaseModelObjectPath> KXPObjectAssetPath::pathModel() const
{
    return std::dynamic_pointer_cast<KXBaseModelObjectPath>(m_model);
}

// --- engine operations ---

void KXPObjectAssetPath::update(float dt)
{
    (void)dt;
    if (m_worldLayer == nullptr || !isActive()) {
        return;
    }
    pickUp();
    steer();
}

void KXPObjectAssetPath::cleanup()
{
    releaseAll();
    KXPObjectAsset::cleanup();
}

void KXPObjectAssetPath::draw() {}

void KXPObjectAssetPath::setState(int state)
{
    KXPObjectAsset::setState(state);
    if (state == KXPObjectStateDying) {
        releaseAll();
    }
}

sg::SGRect KXPObjectAssetPath::boundingBox()
{
    const sg::SGPoint at = getPosition();
    sg::SGRect box(at.x - 20.0f, at.y - 20.0f, 40.0f, 40.0f);
    if (const std::shared_ptr<KXBaseModelObjectPath> path = pathModel()) {
        for (const sg::SGPoint& p : path->points()) {
            box = box.unionWithRect(sg::SGRect(p.x + 5.0f + at.x, p.y + 5.0f + at.y, 10.0f, 10.0f));
        }
    }
    return box;
}

void KXPObjectAssetPath::createPhysicsBody(b2World* world, bool mayOmit)
{
    (void)world;
    (void)mayOmit;
}

sg::SGPoint KXPObjectAssetPath::pointAt(int i) const
{
    const sg::SGPoint at = getPosition();
    const std::shared_ptr<KXBaseModelObjectPath> path = pathModel();
    // A negative index is normal: on the way back in ping-pong play it reaches -1, which leads to
    // the path's own position. It must be caught before the cast below, which would turn it into a
    // huge number and so into the last point.
    if (!path || i < 0 || path->points().empty()) {
        return at;
    }
    const std::vector<sg::SGPoint>& points = path->points();
    // An index past the end stands for the last point.
    const std::size_t index = std::min(static_cast<std::size_t>(i), points.size() - 1);
    return sg::SGPoint(points[index].x + at.x, points[index].y + at.y);
}

// --- pick-up ---

bool KXPObjectAssetPath::qualifies(KXPObjectAsset* object) const
{
    if (object == nullptr || object == this) {
        return false;
    }
    const int state = object->getState();
    if (state == KXPObjectStateDying || state == KXPObjectStateRemoved) {
        return false;
    }
    const std::shared_ptr<KXBaseModelObjectPath> path = pathModel();
    if (!path) {
        return false;
    }
    const sg::SGPoint here = getPosition();
    const sg::SGPoint there = object->getPosition();
    // An object exactly at the radius still qualifies.
    if (std::hypot(there.x - here.x, there.y - here.y) > path->searchRadius()) {
        return false;
    }
    switch (m_affected) {
    case KXPathAffectedAsset::kCharacter:
        return (object->getType() & KXPObjectTypeCharacter) != 0;
    case KXPathAffectedAsset::kAssets: {
        if ((object->getType() & KXPObjectTypeUnit) == 0) {
            return false;
        }
        // A negative id accepts units of every asset; otherwise a unit without an asset model
        // never matches.
        if (m_objectAssetId < 0) {
            return true;
        }
        const std::shared_ptr<KXModelAsset> asset = object->assetModel();
        return asset && static_cast<int>(asset->id()) == m_objectAssetId;
    }
    default:
        return true;
    }
}

void KXPObjectAssetPath::pickUp()
{
    // The layer and its child count are read afresh at each step, so the loop stays in range if a
    // capture changes them. Objects already carried can pass the filter again; capture turns them
    // down.
    for (unsigned int i = 0; m_worldLayer != nullptr && i < m_worldLayer->getChildrenCount(); ++i) {
        auto* object = dynamic_cast<KXPObjectAsset*>(
            static_cast<sg::SGObject*>(m_worldLayer->getChildren()->objectAtIndex(i)));
        if (qualifies(object)) {
            capture(object);
        }
    }
}

void KXPObjectAssetPath::capture(KXPObjectAsset* object)
{
    // The type bit sits on the object, not in this path's list, so an object carried by one path
    // is not taken by another.
    if (object == nullptr || (object->getType() & KXPObjectTypeOnPath) != 0 || object->getBody() == nullptr) {
        return;
    }
    // With gravity left on, the body would sag below the line between the points.
    object->getBody()->SetGravityScale(0.0f);
    object->addListener(KXPAssetListenerOnRemoved, this, &KXPObjectAssetPath::onCarriedRemoved);
    object->setType(object->getType() | KXPObjectTypeOnPath);
    object->setActive(false);
    KXPPathCarried record;
    record.object = object;
    record.index = 0;
    // The first target is the path's own position, so an object joins there before it heads for
    // point 0.
    record.target = getPosition();
    record.direction = 1;
    m_carried.push_back(record);
}

// --- steering ---

void KXPObjectAssetPath::steer()
{
    const std::shared_ptr<KXBaseModelObjectPath> path = pathModel();
    if (!path) {
        return;
    }
    // The attraction is a percentage: 100 replaces the body's velocity by the pull, 0 leaves it as
    // it is.
    const float h = path->attractionForce() / 100.0f;
    const float s = path->speed();
    const float radius = path->searchRadius();
    const bool flip = pathImageTransitionFromText(path->imageTransition()) == KXPathImageTransition::kFlip;
    const int count = static_cast<int>(path->points().size());
    std::vector<KXPObjectAsset*> noted;

    for (KXPPathCarried& record : m_carried) {
        KXPObjectAsset* object = record.object;
        b2Body* body = object->getBody();
        if (object->getState() == KXPObjectStateDying || body == nullptr) {
            continue;
        }
        const bool isStatic = body->GetType() == b2_staticBody;
        const sg::SGPoint at = object->getPosition();
        sg::SGPoint d(record.target.x - at.x, record.target.y - at.y);
        const float g = std::sqrt(d.x * d.x + d.y * d.y);
        if (g >= kEpsilon) {
            d = sg::SGPoint(d.x / g, d.y / g);
        }
        const sg::SGPoint pull(d.x * s * h, d.y * s * h);

        if (!isStatic) {
            // With attraction 25 and speed 8, a body moving at (4, 0) whose target lies straight
            // along +y gets 0.75 x (4, 0) + (0, 2) = (3, 2). The blend is made once per pass and
            // does not depend on dt.
            const b2Vec2 velocity = (1.0f - h) * body->GetLinearVelocity() + b2Vec2(pull.x, pull.y);
            // A value that is not finite would spread from the velocity into the body's position
            // at the next world step.
            if (isFinite(velocity)) {
                body->SetLinearVelocity(velocity);
                if (velocity.x != 0.0f || velocity.y != 0.0f) {
                    body->SetAwake(true);
                }
            }
        }
        if (path->imageDirection() && !isStatic) {
            const float a = body->GetAngle();
            sg::SGPoint facing(std::cos(a), std::sin(a));
            // On the way back the image is mirrored through its x scale, so its front points
            // opposite to the body's angle.
            if (record.direction < 0 && flip) {
                facing = sg::SGPoint(-facing.x, -facing.y);
            }
            // Without a pull (no speed or no attraction) there is no way to face: no turn.
            const float pullLength = std::sqrt(pull.x * pull.x + pull.y * pull.y);
            // The turn is proportional to the remaining angle: 0.3 gives an angular velocity of 3,
            // and it fades as the body lines up with the pull.
            const float turn = pullLength >= kEpsilon ? kTurnRate * facing.getAngle(pull) : 0.0f;
            if (std::isfinite(turn)) {
                body->SetAngularVelocity(turn);
            }
        }

        // Measured to the current target, which is the path's own position as long as the flag is
        // still set.
        if (g > radius * kStrayFactor && m_releaseStraying) {
            noted.push_back(object);
        }
        if (g >= kArrivalDistance) {
            continue;
        }
        // The flag belongs to the whole path: after the first arrival of any carried object,
        // distance no longer releases any of them.
        m_releaseStraying = false;
        // The index runs one ahead of the target. With 3 points, arrivals set the targets 0, 1, 2
        // and the index 1, 2, 3; the next arrival finds 3 >= 3 and is the end. Requiring index > 0
        // lets a path without points make one step before it ends.
        const bool atEnd = (record.direction >= 1 && record.index >= count && record.index > 0) ||
                           (record.direction < 0 && record.index < 0);
        if (atEnd) {
            if (m_playMode == KXPathPlayMode::kPlayModePingPong) {
                // Only the direction changes here. The target stays, so the next pass arrives
                // again and steps on: from index 3 to 2, the last point, then 1, 0 and -1, where
                // the way back ends.
                record.direction = -record.direction;
                if (path->imageDirection() && flip) {
                    object->setScaleX(-object->getScaleX());
                }
            } else if (m_playMode == KXPathPlayMode::kPlayModeLoop) {
                // The body jumps to the path's position with its angle kept, and heads for point 0
                // from there. Box2D works in metres, hence the conversion from points.
                record.index = 0;
                record.target = pointAt(0);
                const sg::SGPoint start = getPosition();
                body->SetTransform(b2Vec2(start.x * kMetresPerPoint, start.y * kMetresPerPoint), body->GetAngle());
            } else {
                if (!path->keepVelocity() && !isStatic) {
                    body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
                }
                noted.push_back(object);
            }
        } else if (record.direction >= 1) {
            record.target = pointAt(record.index);
            record.index += 1;
        } else {
            record.index -= 1;
            record.target = pointAt(record.index);
        }
    }

    // Release erases from the carried list, which would break the loop above if it were done
    // there.
    for (KXPObjectAsset* object : noted) {
        release(object);
    }
}

// --- release ---

void KXPObjectAssetPath::release(KXPObjectAsset* object)
{
    // An object this path does not carry is left untouched.
    auto it = std::find_if(m_carried.begin(), m_carried.end(),
                           [object](const KXPPathCarried& record) { return record.object == object; });
    if (it == m_carried.end()) {
        return;
    }
    // Erasing the record first is fine because the object is held by its own pointer, not through
    // the record.
    m_carried.erase(it);
    // Clearing the bit makes the object free to be captured again, by this path too if it is still
    // within the radius.
    object->setType(object->getType() & ~KXPObjectTypeOnPath);
    object->setActive(true);
    if (b2Body* body = object->getBody()) {
        // Gravity becomes 1 whatever it was before the capture, as the record keeps no earlier
        // value.
        body->SetGravityScale(1.0f);
    }
    object->removeListener(this);
}

void KXPObjectAssetPath::releaseAll()
{
    // Each release shortens the list by its first record, so the loop ends; a plain iteration
    // would be broken by the erasing.
    while (!m_carried.empty()) {
        release(m_carried.front().object);
    }
}

// The object is leaving, so only the record is dropped and its type, activity and gravity are not
// restored. Without this the next steering pass would use a pointer to an object that may be gone.
void KXPObjectAssetPath::onCarriedRemoved(KXPObjectAsset* asset, KXPObjectAsset* other)
{
    (void)other;
    m_carried.erase(std::remove_if(m_carried.begin(), m_carried.end(),
                                   [asset](const KXPPathCarried& record) { return record.object == asset; }),
                    m_carried.end());
}
