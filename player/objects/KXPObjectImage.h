#pragma once

#include <memory>

#include "engine/nodes/SGNode.h"

namespace sg {
class SGAction;
class SGSprite;
}

class KXBaseModelObjectImage;

// A picture of an interface screen or an animation piece: the image model's sprite (with its frame
// animation, action tag 76) as its child, placed, turned, scaled and faded by the model's curves at
// (animation state, clock). Keeps the model and the sprite's frame animation (retained) until it is
// destroyed. Without a sprite container it shows nothing but still moves. Main thread only.
class KXPObjectImage : public sg::SGNode {
public:
    // Tag of the sprite's frame animation.
    static constexpr int kSpriteActionTag = 76;

    // An autoreleased image placed at state 0, time 0; null without a model. loop and speed pick
    // the sprite's frame animation.
    static KXPObjectImage* create(const std::shared_ptr<KXBaseModelObjectImage>& model, bool loop, float speed);
    ~KXPObjectImage() override;

    // Advances the clock and follows the model's curves; starts the fade-out once "Autohide" passed.
    void update(float dt) override;
    // Clock back to 0; every sprite shows again (unless faded out) and restarts its frame animation.
    virtual void restartAnimation();
    virtual void setAnimationState(int state);

    // Every sprite child shows frame n of the container (taken modulo the frame count).
    void setFrame(int n);
    // Every sprite child running the frame animation stops all its actions.
    void stopAnimation();
    // Pause / resume the actions of every sprite child.
    void pauseAnimation();
    void resumeAnimation();

    const std::shared_ptr<KXBaseModelObjectImage>& model() const { return m_model; }
    bool isAutohidden() const { return m_autohidden; }
    float clock() const { return m_clock; }
    int animationState() const { return m_animationState; }
    float opacityFactor() const { return m_opacityFactor; }
    // Multiplies the model's opacity; given by the animation object that holds the image.
    void setOpacityFactor(float factor) { m_opacityFactor = factor; }
    sg::SGAction* spriteAction() const { return m_spriteAction; }

private:
    explicit KXPObjectImage(const std::shared_ptr<KXBaseModelObjectImage>& model);

    std::shared_ptr<KXBaseModelObjectImage> m_model;
    bool m_autohidden = false;
    float m_clock = 0.0f;
    sg::SGAction* m_spriteAction = nullptr;
    int m_animationState = 0;
    float m_opacityFactor = 1.0f;
};
