/*
 * Runs an on/off switch that flips as the press goes down rather than on activation. selected
 * leads to toggle, which reads the stored position, flips it, sends the matching action to the
 * input controller and stores the result. KXSwitchStates, keyed by the model's address, holds the
 * position between presses, so buttons sharing a model share it; m_on is a local copy.
 */
#include "player/screens/KXPObjectButtonSwitch.h"

#include "audio/sound/KXSound.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/progress/KXSwitchStates.h"

namespace {

constexpr int kSwitchSoundChannel = 0;

} // namespace

KXPObjectButtonSwitch* KXPObjectButtonSwitch::create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                                     sg::SGNode* disabledImage)
{
    auto* button = new KXPObjectButtonSwitch();
    button->initWithNormalSprite(normalImage, selectedImage, disabledImage, nullptr, nullptr);
    button->setSelectionShowsState(true);
    button->autorelease();
    return button;
}

KXPObjectButtonSwitch* KXPObjectButtonSwitch::createWithImagesOf(const std::shared_ptr<KXModelObjectButton>& model)
{
    auto* button = new KXPObjectButtonSwitch();
    button->initWithStandardImages(model);
    button->setSelectionShowsState(true);
    button->autorelease();
    return button;
}

void KXPObjectButtonSwitch::initWithModel(const std::shared_ptr<KXModelObjectButton>& model)
{
    KXPObjectButton::initWithModel(model);
    readStoredState();
}

void KXPObjectButtonSwitch::readStoredState()
{
    if (!m_model) {
        return;
    }
    // Looked up with find so that a mere read adds no entry to the map.
    const KXSwitchStates::Map& states = KXSwitchStates::entries();
    const auto found = states.find(m_model.get());
    // No stored position: none was toggled yet, or a restart or the game's end emptied the states,
    // after which every switch is on again, as the lamps and platforms it drives are.
    m_on = found == states.end() || found->second;
}

void KXPObjectButtonSwitch::selected()
{
    // Calls the sprite item directly, passing over KXPObjectButton::selected, so the base press
    // handling does not run.
    sg::SGMenuItemSprite::selected();
    toggle();
}

void KXPObjectButtonSwitch::toggle()
{
    // Read again before the flip, since m_on may be out of date after a restart emptied the states
    // or another button with this model was pressed.
    readStoredState();
    // The enabled check covers the click sound alone; the flip below happens either way.
    if (isEnabled() && m_model) {
        KXSound::playDetached(m_model->clickSound(), kSwitchSoundChannel);
    }
    int code = 0;
    if (m_on) {
        m_on = false;
        code = KXPInputActionReleased;
    } else {
        m_on = true;
        code = KXPInputActionPressed;
    }
    if (KXPInputController* controller = KXPInputController::current()) {
        // The receiver of the action may let go of the button, so it is held during the call. The
        // new position is stored after sending: meanwhile isOn gives the new value and
        // KXSwitchStates still the old one.
        retain();
        controller->sendAction(this, code, 0);
        release();
    }
    // Without a model there is no key to store under, and the position lives in m_on alone.
    if (m_model) {
        KXSwitchStates::state(m_model.get()) = m_on;
    }
}

void KXPObjectButtonSwitch::unselected()
{
    sg::SGMenuItemSprite::unselected();
    if (isEnabled() && m_model) {
        KXSound::playDetached(m_model->releaseSound(), kSwitchSoundChannel);
    }
}

void KXPObjectButtonSwitch::activate()
{
}
