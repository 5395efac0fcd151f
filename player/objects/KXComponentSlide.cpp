/*
 * Swaps the owner's look and collision fixture for those of a slide while the action button is
 * held. startSlide and stopSlide are mirror images: each flips this component's active flag and
 * the owner's the opposite way, then exchanges the fixture. m_buttonHeld outlives a refused start
 * so that update can try again, and m_slideFixture remembers which fixture the slide may remove.
 * setObject takes the animation from the model, so the model has to be set before the owner.
 */
#include "player/objects/KXComponentSlide.h"

#include <box2d/box2d.h>

#include "audio/sound/KXSound.h"
#include "description/models/components/KXModelComponentSlide.h"
#include "description/models/resources/KXModelSound.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPPhysicsGuard.h"

namespace {

// Game-world sounds.
constexpr int kSlideSoundChannel = 1;

} // namespace

KXComponentSlide::KXComponentSlide() = default;

KXComponentSlide::~KXComponentSlide()
{
    unsubscribeFromInput();
    if (m_animation) {
        m_animation->release();
        m_animation = nullptr;
    }
    delete m_sound;
}

std::shared_ptr<KXModelComponentSlide> KXComponentSlide::slideModel() const
{
    return std::dynamic_pointer_cast<KXModelComponentSlide>(model());
}

void KXComponentSlide::setModel(const std::shared_ptr<KXModelComponent>& model)
{
    KXComponent::setModel(model);
    unsubscribeFromInput();
    delete m_sound;
    m_sound = nullptr;
    const std::shared_ptr<KXModelComponentSlide> slide = slideModel();
    if (!slide) {
        return;
    }
    // The press starts the slide and the release ends it; with another event nothing is
    // subscribed.
    if (slide->event() == "kEventButton") {
        subscribeToInput(11, [this](sg::SGObject* sender) { startSlide(sender); }, 0);
        subscribeToInput(12, [this](sg::SGObject* sender) { stopSlide(sender); }, 0);
    }
    if (std::shared_ptr<KXModelSound> sound = slide->slideSound()) {
        m_sound = new KXSound(sound, kSlideSoundChannel);
    }
}

void KXComponentSlide::setObject(KXPObjectAsset* owner)
{
    KXComponent::setObject(owner);
    if (m_animation) {
        m_animation->release();
        m_animation = nullptr;
    }
    const std::shared_ptr<KXModelComponentSlide> slide = slideModel();
    const std::shared_ptr<KXModelAnimation> animation = slide ? slide->animation() : nullptr;
    if (!animation || !owner) {
        return;
    }
    m_animation = new KXPAnimationObject(animation, true);
    m_animation->setZOrder(owner->getZOrder());
    // A child of the owner from the start, but hidden; update ties its visibility to the active
    // flag.
    owner->addChild(m_animation, m_animation->getZOrder());
    m_animation->setVisible(false);
}

// Only compares addresses along the body's list and never reads through the given pointer, so it
// can be asked about a fixture that has since been destroyed. A null fixture or a missing body
// gives false.
bool KXComponentSlide::ownsFixture(const b2Fixture* fixture) const
{
    const KXPObjectAsset* owner = object();
    const b2Body* body = owner ? owner->getBody() : nullptr;
    for (const b2Fixture* it = body ? body->GetFixtureList() : nullptr; fixture && it; it = it->GetNext()) {
        if (it == fixture) {
            return true;
        }
    }
    return false;
}

void KXComponentSlide::startSlide(sg::SGObject* sender)
{
    (void)sender;
    KXPObjectAsset* owner = object();
    if (!owner || owner->getState() == KXPObjectStateDying || owner->getState() == KXPObjectStateRemoved) {
        return;
    }
    // Noted before the check below, so a press during a move, which keeps the owner inactive, is
    // not lost.
    m_buttonHeld = true;
    if (!owner->isActive() || isActive()) {
        // Started by the update once the owner is active again, while the button is still held.
        return;
    }
    setActive(true);
    owner->setActive(false);
    owner->setVisible(true);
    // Made with the owner's components, before the owner's own look: brought in front of that look
    // (same depth, last arrival), or the slide would show behind what it stands for.
    if (m_animation && m_animation->getParent() == owner) {
        owner->reorderChild(m_animation, m_animation->getZOrder());
    }
    b2Body* body = owner->getBody();
    // Without a body the slide is still active and shown, but has neither fixture nor sound.
    if (!body) {
        return;
    }
    const std::shared_ptr<KXModelComponentSlide> slide = slideModel();
    const std::shared_ptr<KXModelPolygon> shape = slide ? slide->collisionShape() : nullptr;
    b2FixtureDef definition = owner->createFixtureDef(shape);
    // A slide without a usable shape takes the body's first fixture away. m_slideFixture stays
    // null, and stopSlide then builds the model's fixture again.
    if (!definition.shape) {
        if (b2Fixture* first = body->GetFixtureList()) {
            KXPPhysicsGuard::destroyFixture(first);
        }
        return;
    }
    // Characters get their collision filter; for other owners a kind of no collision makes the
    // slide fixture a sensor, which reports contacts but does not push.
    if (owner->getType() & KXPObjectTypeCharacter) {
        KXPObjectAsset::applyCharacterFilter(definition);
    } else {
        definition.isSensor = owner->collisionKind() == kNoCollision;
    }
    if (owner->replaceFirstFixture(definition)) {
        // Box2D puts a new fixture at the head of the body's list, so the first one is the fixture
        // just made.
        m_slideFixture = body->GetFixtureList();
        if (m_sound) {
            m_sound->play(false, false);
        }
    }
    // Released whether or not the swap worked; Box2D clones the shape when it creates a fixture,
    // so the body does not depend on this one.
    KXPObjectAsset::releaseFixtureDef(definition);
}

void KXComponentSlide::stopSlide(sg::SGObject* sender)
{
    (void)sender;
    // Cleared before the active check, so a release also cancels a press still waiting in update.
    m_buttonHeld = false;
    if (!isActive()) {
        return;
    }
    setActive(false);
    KXPObjectAsset* owner = object();
    if (!owner) {
        m_slideFixture = nullptr;
        return;
    }
    owner->setActive(true);
    owner->setVisible(false);
    b2Body* body = owner->getBody();
    // A fixture replaced meanwhile (overlay, move or flip) already belongs to someone else.
    const bool replaced = m_slideFixture && !ownsFixture(m_slideFixture);
    if (m_slideFixture && !replaced) {
        KXPPhysicsGuard::destroyFixture(m_slideFixture);
    }
    m_slideFixture = nullptr;
    if (body && !replaced) {
        b2FixtureDef definition = owner->createModelFixtureDef();
        if (definition.shape) {
            KXPPhysicsGuard::createFixture(body, definition);
        }
        KXPObjectAsset::releaseFixtureDef(definition);
    }
    if (m_sound) {
        m_sound->stop();
    }
}

void KXComponentSlide::update(float dt)
{
    (void)dt;
    if (m_animation) {
        m_animation->setVisible(isActive());
    }
    KXPObjectAsset* owner = object();
    // Catches up a press that came while the owner was inactive, for example one made during a
    // move and still held when it ends.
    if (!isActive() && owner && owner->isActive() && m_buttonHeld) {
        startSlide(nullptr);
    }
}

void KXComponentSlide::stateChanged()
{
    KXPObjectAsset* owner = object();
    if (!owner || (owner->getState() != KXPObjectStateDying && owner->getState() != KXPObjectStateRemoved)) {
        return;
    }
    // stopSlide is not used here, because it would rebuild the fixture and set the owner active
    // again.
    if (isActive()) {
        m_buttonHeld = false;
        setActive(false);
        // The fixtures stay as they are; the pointer is forgotten with the slide.
        m_slideFixture = nullptr;
        if (m_animation) {
            m_animation->setVisible(false);
        }
    }
    // Outside the active check, so the sound is silenced even if no slide is running.
    if (m_sound) {
        m_sound->stop();
    }
}
