/*
 * Shows an image model as a node whose sprite child plays a frame animation while the node itself
 * follows the model's curves. create() builds the sprite, keeps its tagged action and applies the
 * curves once; after that update() advances the clock and reapplies them. Position, rotation and
 * scale go to the node, opacity to its children. The frame animation runs as an action on the
 * sprite, apart from that clock, so stopping or pausing it does not stop the curves.
 */
#include "player/objects/KXPObjectImage.h"

#include "description/models/objects/KXBaseModelObjectImage.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "engine/actions/SGAction.h"
#include "engine/actions/SGActionManager.h"
#include "engine/actions/SGFadeOut.h"
#include "engine/base/SGArray.h"
#include "engine/math/SGGeometry.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPOpacity.h"

namespace {

// Calls f on every child that is a sprite.
template <class F>
void forEachSprite(sg::SGNode* node, F f)
{
    for (unsigned int i = 0; i < node->getChildrenCount(); ++i) {
        if (auto* sprite = dynamic_cast<sg::SGSprite*>(node->getChildren()->objectAtIndex(i))) {
            f(sprite);
        }
    }
}

} // namespace

KXPObjectImage::KXPObjectImage(const std::shared_ptr<KXBaseModelObjectImage>& model)
    : m_model(model)
{
}

KXPObjectImage::~KXPObjectImage()
{
    // Gives back the reference that create() took on the frame animation.
    if (m_spriteAction) {
        m_spriteAction->release();
        m_spriteAction = nullptr;
    }
    m_model.reset();
}

KXPObjectImage* KXPObjectImage::create(const std::shared_ptr<KXBaseModelObjectImage>& model, bool loop, float speed)
{
    if (!model) {
        return nullptr;
    }
    auto* image = new KXPObjectImage(model);
    image->autorelease();
    if (std::shared_ptr<KXModelSpriteContainer> container = model->mainAnimation()) {
        if (sg::SGSprite* sprite = container->getSprite(loop, speed)) {
            image->addChild(sprite);
            // getSprite hands over one reference of its own on top of the autorelease.
            sprite->release();
            if (sg::SGAction* action = sprite->getActionByTag(kSpriteActionTag)) {
                // The extra reference keeps the action alive after the sprite has stopped and
                // dropped it, so restartAnimation() can run it again.
                action->retain();
                image->m_spriteAction = action;
            }
        }
    }
    image->setPosition(model->stickToEdge() ? model->screenPosition(0, 0.0f) : model->position(0, 0.0f));
    image->setRotation(model->rotation(0, 0.0f));
    const sg::SGPoint scale = model->scale(0, 0.0f);
    image->setScaleX(scale.x);
    image->setScaleY(scale.y);
    // A raw pointer without ownership; it stays valid because m_model holds the model as long as
    // the image lives.
    image->setUserData(model.get());
    image->setContentSize(model->defaultSize(0.0f));
    // A step of 0 leaves the clock at 0 but also applies the opacity curve, which the lines above
    // do not set.
    image->update(0.0f);
    return image;
}

void KXPObjectImage::update(float dt)
{
    if (!m_model) {
        return;
    }
    m_clock += dt;
    const float autohide = m_model->autohide();
    // The flag lets the fade start only once. With an autohide of 3, the two-second fade starts in
    // the first update whose clock has reached 3; zero or a negative value turns hiding off.
    if (autohide > 0.0f && isVisible() && !m_autohidden && m_clock >= autohide) {
        for (unsigned int i = 0; i < getChildrenCount(); ++i) {
            static_cast<sg::SGNode*>(m_children->objectAtIndex(i))->runAction(sg::SGFadeOut::create(2.0f));
        }
        m_autohidden = true;
    }
    setRotation(m_model->rotation(m_animationState, m_clock));
    const sg::SGPoint scale = m_model->scale(m_animationState, m_clock);
    setScaleX(scale.x);
    setScaleY(scale.y);
    setPosition(m_model->stickToEdge() ? m_model->screenPosition(m_animationState, m_clock)
                                       : m_model->position(m_animationState, m_clock));
    // Once the fade has begun, the curve must no longer write the opacity, or each update would
    // overwrite the fade's progress.
    if (!m_autohidden) {
        const std::uint8_t opacity = kxpOpacityByte(m_model->opacity(m_animationState, m_clock) * m_opacityFactor);
        for (unsigned int i = 0; i < getChildrenCount(); ++i) {
            if (auto* rgba = dynamic_cast<sg::SGRGBAProtocol*>(m_children->objectAtIndex(i))) {
                rgba->setOpacity(opacity);
            }
        }
    }
}

void KXPObjectImage::restartAnimation()
{
    // Only the clock is reset: m_autohidden stays set, so an image that has faded out is not shown
    // again by a restart.
    m_clock = 0.0f;
    forEachSprite(this, [this](sg::SGSprite* sprite) {
        if (!m_autohidden) {
            sprite->setOpacity(255);
        }
        sg::SGAction* running = sprite->getActionByTag(kSpriteActionTag);
        // A running action is preferred; the kept one steps in after stopAnimation() has removed
        // it from the sprite.
        sg::SGAction* action = running ? running : m_spriteAction;
        if (!action) {
            return;
        }
        // Held across the stop, which drops the sprite's own reference and could otherwise free
        // the action before it is run again.
        action->retain();
        if (running) {
            sprite->stopAllActions();
        }
        sprite->runAction(action);
        action->release();
    });
}

void KXPObjectImage::setAnimationState(int state)
{
    // Takes effect at the next update. The clock runs on, so the new state's curves are read at
    // the current time unless restartAnimation() is called too.
    m_animationState = state;
}

void KXPObjectImage::setFrame(int n)
{
    std::shared_ptr<KXModelSpriteContainer> container = m_model ? m_model->mainAnimation() : nullptr;
    if (!container) {
        return;
    }
    sg::SGSpriteFrame* frame = container->getSpriteFrame(static_cast<std::uint32_t>(n));
    if (!frame) {
        return;
    }
    forEachSprite(this, [frame](sg::SGSprite* sprite) { sprite->setDisplayFrame(frame); });
}

void KXPObjectImage::stopAnimation()
{
    forEachSprite(this, [](sg::SGSprite* sprite) {
        // Sprites without the tagged action are skipped and keep whatever other actions they run.
        if (sprite->getActionByTag(kSpriteActionTag)) {
            sprite->stopAllActions();
        }
    });
}

void KXPObjectImage::pauseAnimation()
{
    // Holds all actions of the sprite, a running fade-out included, while update() goes on moving
    // the clock.
    forEachSprite(this, [](sg::SGSprite* sprite) { sprite->getActionManager()->pauseTarget(sprite); });
}

void KXPObjectImage::resumeAnimation()
{
    forEachSprite(this, [](sg::SGSprite* sprite) { sprite->getActionManager()->resumeTarget(sprite); });
}
