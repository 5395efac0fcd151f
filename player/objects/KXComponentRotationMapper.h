#pragma once

#include <memory>

#include "player/objects/KXComponent.h"

class KXModelComponentRotationMapper;
class KXPAnimationObject;

// Shows its owner turned by frames instead of by rotation: the owner's node never turns, and an
// animation whose frames show the object at different angles is the owner's display state 3, its frame
// following the body's angle. It switches itself on in its first update with a positive time step;
// a spawner owner switches it off again.
class KXComponentRotationMapper : public KXComponent {
public:
    KXComponentRotationMapper();
    // Releases the animation.
    ~KXComponentRotationMapper() override;

    void update(float dt) override;
    // Builds the animation (hidden, stopped, not added: the display stack shows it).
    void setObject(KXPObjectAsset* owner) override;
    // A dying owner drops the overlay.
    void stateChanged() override;
    // The owner's node keeps rotation 0.
    void objectTransformChanged() override;
    // Pushes or pops display state 3.
    void setActive(bool active) override;

    // The frame shown for a body angle in degrees with n frames; n - i for negative angles, so that
    // a small negative angle gives n (shown as frame 0 by a container of n sprites). 0 for n <= 0.
    static int frameForAngle(float degrees, int frameCount);

    KXPAnimationObject* animation() const { return m_animation; }

private:
    std::shared_ptr<KXModelComponentRotationMapper> mapperModel() const;

    KXPAnimationObject* m_animation = nullptr;
    bool m_firstUpdate = true;
};
