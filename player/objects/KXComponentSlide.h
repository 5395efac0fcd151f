#pragma once

#include <memory>

#include "player/objects/KXComponent.h"

namespace sg {
class SGObject;
}

class b2Fixture;
class KXModelComponentSlide;
class KXPAnimationObject;
class KXSound;

// Lets its owner slide while the action button is held: the body's first fixture is swapped for the
// slide shape (with the owner's filter and sensor rules, so characters still never meet each other),
// a slide animation shows and a slide sound plays; the release restores the owner's own shape. The
// callbacks run from the input controller outside the world step. A slide fixture that something else
// replaced meanwhile (an overlay, a move or a flip) is never destroyed twice; an owner without a body
// slides without fixtures. The active flag means sliding.
class KXComponentSlide : public KXComponent {
public:
    KXComponentSlide();
    // Drops the subscriptions (base), releases the animation and deletes the sound.
    ~KXComponentSlide() override;

    // Shows the animation exactly while sliding; starts a slide held while the owner was inactive.
    void update(float dt) override;
    // "kEventButton" subscribes codes 11 and 12; makes the sound.
    void setModel(const std::shared_ptr<KXModelComponent>& model) override;
    // Builds the animation as a hidden child of the owner.
    void setObject(KXPObjectAsset* owner) override;
    // Dying or removal ends a slide without restoring the fixture.
    void stateChanged() override;

    // Control callbacks (the sender is not looked at).
    void startSlide(sg::SGObject* sender);
    void stopSlide(sg::SGObject* sender);

    bool isButtonHeld() const { return m_buttonHeld; }
    b2Fixture* slideFixture() const { return m_slideFixture; }
    KXPAnimationObject* animation() const { return m_animation; }

private:
    std::shared_ptr<KXModelComponentSlide> slideModel() const;
    // Whether the fixture is still one of the owner body's fixtures.
    bool ownsFixture(const b2Fixture* fixture) const;

    b2Fixture* m_slideFixture = nullptr;
    KXPAnimationObject* m_animation = nullptr;
    bool m_buttonHeld = false;
    KXSound* m_sound = nullptr;
};
