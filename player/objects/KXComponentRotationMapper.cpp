/*
 * Translates the body's angle into a frame of an overlay animation. setObject builds the animation
 * from the model, so the model has to be set before the owner. The first update with a positive
 * step pushes the overlay through setActive, and later ones only choose its frame, while
 * objectTransformChanged undoes any turn of the node that would come on top of the frame's own.
 */
#include "player/objects/KXComponentRotationMapper.h"

#include <cmath>

#include <box2d/box2d.h>

#include "description/models/components/KXModelComponentRotationMapper.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPObjectAsset.h"

KXComponentRotationMapper::KXComponentRotationMapper() = default;

KXComponentRotationMapper::~KXComponentRotationMapper()
{
    if (m_animation) {
        m_animation->release();
        m_animation = nullptr;
    }
}

std::shared_ptr<KXModelComponentRotationMapper> KXComponentRotationMapper::mapperModel() const
{
    return std::dynamic_pointer_cast<KXModelComponentRotationMapper>(model());
}

void KXComponentRotationMapper::setObject(KXPObjectAsset* owner)
{
    KXComponent::setObject(owner);
    if (m_animation) {
        m_animation->release();
        m_animation = nullptr;
    }
    const std::shared_ptr<KXModelComponentRotationMapper> mapper = mapperModel();
    const std::shared_ptr<KXModelAnimation> animation = mapper ? mapper->animation() : nullptr;
    if (!animation || !owner) {
        return;
    }
    m_animation = new KXPAnimationObject(animation, true);
    m_animation->setZOrder(owner->getZOrder());
    m_animation->setVisible(false);
    // Stopped so that update alone decides which frame is shown.
    m_animation->stop();
}

void KXComponentRotationMapper::setActive(bool active)
{
    KXComponent::setActive(active);
    KXPObjectAsset* owner = object();
    if (!owner) {
        return;
    }
    if (active) {
        // Pushed even when there is no animation; the pop below names the same node and null
        // shape.
        owner->pushDisplayState(KXPDisplayPriorityRotationMapper, m_animation, nullptr);
        return;
    }
    owner->popDisplayState(KXPDisplayPriorityRotationMapper, m_animation, nullptr);
    if (m_animation) {
        m_animation->setVisible(false);
    }
}

int KXComponentRotationMapper::frameForAngle(float degrees, int frameCount)
{
    if (frameCount <= 0 || !std::isfinite(degrees)) {
        return 0;
    }
    // With 8 frames, 100 degrees gives 2.22 and so frame 2, 450 gives 10 and wraps to 2, and -100
    // gives 8 - 2 = 6. The wrap is done in double before the cast, so a body that has spun very
    // far does not overflow the int.
    const double turns = std::fabs(static_cast<double>(degrees)) / 360.0 * frameCount;
    const int index = static_cast<int>(std::fmod(std::trunc(turns), static_cast<double>(frameCount)));
    return degrees >= 0.0f ? index : frameCount - index;
}

void KXComponentRotationMapper::update(float dt)
{
    // Happens once: after the mapper has been switched off, update does not switch it on again.
    if (dt > 0.0f && m_firstUpdate) {
        m_firstUpdate = false;
        setActive(true);
    }
    if (!isActive()) {
        return;
    }
    KXPObjectAsset* owner = object();
    if (!owner) {
        return;
    }
    if (owner->isSpawning()) {
        setActive(false);
        return;
    }
    const b2Body* body = owner->getBody();
    // Box2D angles are in radians and keep growing over full turns; an owner without a body shows
    // the frame for 0.
    const float degrees = body ? body->GetAngle() * KXPObjectAsset::kRadiansToDegrees : 0.0f;
    if (m_animation && m_animation->frameCount() > 0) {
        m_animation->setFrame(frameForAngle(degrees, static_cast<int>(m_animation->frameCount())));
    }
}

void KXComponentRotationMapper::objectTransformChanged()
{
    if (KXPObjectAsset* owner = object()) {
        owner->setRotation(0.0f);
    }
}

void KXComponentRotationMapper::stateChanged()
{
    KXPObjectAsset* owner = object();
    if (!owner || owner->getState() != KXPObjectStateDying) {
        return;
    }
    // Goes past this class's own setActive, which would pop unconditionally; here the pop is done
    // only for an animation with child models.
    KXComponent::setActive(false);
    if (m_animation && m_animation->childModelCount() > 0) {
        owner->popDisplayState(KXPDisplayPriorityRotationMapper, m_animation, nullptr);
        m_animation->setVisible(false);
    }
}
