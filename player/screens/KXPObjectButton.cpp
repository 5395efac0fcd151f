/*
 * Builds buttons from their models, animates them and turns presses into sounds and callbacks.
 * createButton takes a button from the maker registered for the model's type, or makes a plain
 * one, and then binds and places either the same way. After that update reads position, scale,
 * rotation and opacity from the model at the current state and time. Highlight and emulated
 * touches go through the shared press record as separate holders, while selected and unselected
 * deliver the press and release callbacks. A keyboard key stays registered until the model is
 * replaced or the button is destroyed.
 */
#include "player/screens/KXPObjectButton.h"

#include <map>
#include <utility>

#include "audio/sound/KXSound.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "engine/actions/SGFadeOut.h"
#include "engine/actions/SGRepeat.h"
#include "engine/base/SGArray.h"
#include "engine/math/SGRect.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/nodes/SGRGBAProtocol.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPOpacity.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/screens/KXPColorSprite.h"
#include "player/screens/KXPHighlightFrame.h"
#include "player/objects/KXPInputController.h"

namespace {

// Interface sounds.
constexpr int kInterfaceChannel = 0;
// "Keyboard Key" of a button without a key.
constexpr int kNoKey = -1;
// Seconds of the auto-hide fade.
constexpr float kAutoHideFade = 2.0f;

sg::SGPressRecord::Holder holderOf(sg::SGPressRecord::Source source, const KXPObjectButton* button)
{
    // Source and address together identify the holder, so a release finds its press without a
    // stored handle, and one button can be held by its highlight and by emulation independently.
    return sg::SGPressRecord::Holder{source, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(button))};
}

std::map<KXTypeId, KXPObjectButton::KindMaker>& kindMakers()
{
    static std::map<KXTypeId, KXPObjectButton::KindMaker> makers;
    return makers;
}

// The button of a kind with behaviour of its own, or null for a plain button. By the model's exact
// class, so a social-page model is never taken for a URL button.
KXPObjectButton* buttonOfOwnKind(const std::shared_ptr<KXModelObjectButton>& model, KXPScreen* screen)
{
    auto found = kindMakers().find(model->typeId());
    // A maker that returns null has the same effect as no maker: createButton falls back to a
    // plain button.
    return found != kindMakers().end() ? found->second(model, screen) : nullptr;
}

} // namespace

KXPObjectButton::KXPObjectButton() = default;

KXPObjectButton::~KXPObjectButton()
{
    // The registration names this button by address, so it has to go before the object does.
    if (m_registeredKey != kNoKey) {
        KXPInputController::unregisterKeyButton(m_registeredKey, this);
        m_registeredKey = kNoKey;
    }
    m_model.reset();
}

KXPObjectButton* KXPObjectButton::createButton(const std::shared_ptr<KXModelObjectButton>& model,
                                               KXPScreen* screen)
{
    if (!model) {
        return nullptr;
    }
    // Counted before the test, so this showing counts towards its own interval, and a showing that
    // is refused counts too. Callers must expect null although the model is valid.
    model->countIntervalShowing();
    if (!model->isIntervalDue()) {
        return nullptr;
    }
    KXPObjectButton* button = buttonOfOwnKind(model, screen);
    if (!button) {
        button = new KXPObjectButton();
        button->initWithStandardImages(model);
        button->autorelease();
    }
    button->initWithModel(model);
    button->placeAsModel(model);
    return button;
}

void KXPObjectButton::placeAsModel(const std::shared_ptr<KXModelObjectButton>& model)
{
    // The same model calls as in update, at state 0 and time 0, so the button already stands at
    // the start of its animation before the first update.
    setPosition(model->stickToEdge() ? model->screenPosition(0, 0.0f) : model->position(0, 0.0f));
    setRotation(model->rotation(0, 0.0f));
    const sg::SGPoint scale = model->scale(0, 0.0f);
    setScaleX(scale.x);
    setScaleY(scale.y);
    setAutoHideTime(model->autohide());
}

sg::SGSprite* KXPObjectButton::spriteOf(const std::shared_ptr<KXModelSpriteContainer>& container, float speedFactor)
{
    if (!container) {
        return nullptr;
    }
    sg::SGSprite* sprite = container->getSprite(true, speedFactor);
    if (sprite) {
        sprite->release();
    }
    return sprite;
}

sg::SGSprite* KXPObjectButton::tinted(sg::SGSprite* sprite, std::uint8_t grey)
{
    // Null passes through, so a missing picture needs no test between spriteOf and here.
    if (sprite) {
        sprite->setColor(sg::sgColor3B{grey, grey, grey});
    }
    return sprite;
}

void KXPObjectButton::registerButtonKind(KXTypeId type, KindMaker maker)
{
    // An empty maker removes the kind, and its models get plain buttons again.
    if (maker) {
        kindMakers()[type] = std::move(maker);
    } else {
        kindMakers().erase(type);
    }
}

KXPObjectButton* KXPObjectButton::create(sg::SGNode* normalImage, sg::SGNode* selectedImage, sg::SGNode* disabledImage)
{
    auto* button = new KXPObjectButton();
    button->initWithNormalSprite(normalImage, selectedImage, disabledImage, nullptr, nullptr);
    button->autorelease();
    return button;
}

bool KXPObjectButton::initWithStandardImages(const std::shared_ptr<KXModelObjectButton>& model)
{
    const std::shared_ptr<KXModelSpriteContainer> image = model ? model->mainAnimation() : nullptr;
    sg::SGSprite* normal = spriteOf(image, 1.0f);
    if (!normal) {
        // Without a picture the button gets a fully transparent square, which still gives it an
        // area of 100 by 100 points.
        return initWithNormalSprite(createColorSprite(sg::SGSize(100.0f, 100.0f), 0, 0, 0, 0), nullptr, nullptr,
                                    nullptr, nullptr);
    }
    sg::SGSprite* selected = nullptr;
    if (const std::shared_ptr<KXModelSpriteContainer> pressed = model->imageSelected()) {
        selected = spriteOf(pressed, 0.2f);
    }
    // Reached both when the model has no pressed picture and when that picture yields no sprite;
    // the normal picture at about half brightness stands in.
    if (!selected) {
        selected = tinted(spriteOf(image, 1.0f), 128);
    }
    sg::SGSprite* disabled = tinted(spriteOf(image, 1.0f), 60);
    return initWithNormalSprite(normal, selected, disabled, nullptr, nullptr);
}

void KXPObjectButton::setTarget(sg::SGObject* target, sg::SEL_MenuHandler callback)
{
    // The single callback and the press and release pair exclude each other: setting one kind
    // clears the other, so a button reused with a new target keeps no old callback.
    sg::SGMenuItem::setTarget(target, callback);
    m_pressCallback = nullptr;
    m_releaseCallback = nullptr;
    m_inputControllerTarget = false;
}

void KXPObjectButton::setPressReleaseCallbacks(sg::SGObject* target, sg::SEL_MenuHandler pressCallback,
                                               sg::SEL_MenuHandler releaseCallback)
{
    sg::SGMenuItem::setTarget(target, nullptr);
    m_pressCallback = pressCallback;
    m_releaseCallback = releaseCallback;
    // Only the fact that the target is an input controller is remembered, because
    // pressReleaseTarget asks for the current one at each press and release. A controller replaced
    // in the meantime is therefore not called through the old pointer.
    m_inputControllerTarget = dynamic_cast<KXPInputController*>(target) != nullptr;
}

sg::SGObject* KXPObjectButton::pressReleaseTarget() const
{
    if (m_inputControllerTarget) {
        return KXPInputController::current();
    }
    return m_target;
}

void KXPObjectButton::initWithModel(const std::shared_ptr<KXModelObjectButton>& model)
{
    // The old key goes first, so a button bound again holds at most one registration. A null model
    // thus only unregisters the key and drops the old model.
    if (m_registeredKey != kNoKey) {
        KXPInputController::unregisterKeyButton(m_registeredKey, this);
        m_registeredKey = kNoKey;
    }
    m_model = model;
    if (!model) {
        return;
    }
    setUserObject(KXObjectModelHolder::create(model));
    // Subscribers filtering by model find it through the holder.
    KXPInputController::setSenderModelIdHook(&KXObjectModelHolder::modelIdOf);
    const int key = model->keyboardKey();
    if (key != kNoKey) {
        KXPInputController::registerKeyButton(key, this);
        // Kept apart from the model, so the key can still be unregistered after the model has been
        // replaced.
        m_registeredKey = key;
    }
}

void KXPObjectButton::resetAnimationTime()
{
    m_animationTime = 0.0f;
}

void KXPObjectButton::setAutoHideTime(float seconds)
{
    m_autoHideTime = seconds;
}

void KXPObjectButton::setAnimationState(int state)
{
    // The animation time runs on across a change of state; a state that should start from its
    // beginning also needs resetAnimationTime.
    m_animationState = state;
}

void KXPObjectButton::selected()
{
    if (!isEnabled()) {
        return;
    }
    sg::SGMenuItemSprite::selected();
    if (m_model) {
        KXSound::playDetached(m_model->clickSound(), kInterfaceChannel);
    }
    sg::SGObject* target = pressReleaseTarget();
    if (target && m_pressCallback) {
        // The callback may take the button out of its menu.
        retain();
        (target->*m_pressCallback)(this);
        release();
    }
}

void KXPObjectButton::unselected()
{
    // Only a press that happened is released, also by a button disabled meanwhile, so that no
    // control stays held for whoever catches up with it later.
    if (!m_selected) {
        return;
    }
    sg::SGMenuItemSprite::unselected();
    sg::SGObject* target = pressReleaseTarget();
    if (target && m_releaseCallback) {
        retain();
        (target->*m_releaseCallback)(this);
        release();
    }
}

void KXPObjectButton::setHighlighted(bool highlighted)
{
    // Read before the base class changes it. A repeated call with the same value still rebuilds
    // the frame but adds no second press and no second release.
    const bool was = m_highlighted;
    sg::SGMenuItemSprite::setHighlighted(highlighted);
    showHighlightFrame(highlighted);
    if (m_selectionShowsState || highlighted == was) {
        return;
    }
    // Any other button counts as pressed while highlighted (a control held by the keys): the
    // highlight is one holder of the press beside keys and fingers, and takes away only its own.
    const sg::SGPressRecord::Holder holder = holderOf(sg::SGPressRecord::Source::Highlight, this);
    if (highlighted) {
        sg::SGPressRecord::shared().press(holder, nullptr, this);
    } else {
        sg::SGPressRecord::shared().release(holder);
    }
}

void KXPObjectButton::setEnabled(bool enabled)
{
    // While the button is held, requests are only noted; setHeld(false) applies the last one.
    if (m_held) {
        m_ownEnabled = enabled;
        return;
    }
    sg::SGMenuItemSprite::setEnabled(enabled);
}

void KXPObjectButton::setHeld(bool held)
{
    // A second hold must stop here, or it would save the forced disabled state as the button's own
    // and leave the button disabled for good.
    if (held == m_held) {
        return;
    }
    if (held) {
        // The own state is saved before the button is forced off. If an enabled button is held and
        // setEnabled(false) arrives meanwhile, ending the hold leaves it disabled; without such a
        // call it is enabled again.
        m_ownEnabled = m_enabled;
        sg::SGMenuItemSprite::setEnabled(false);
        m_held = true;
        return;
    }
    m_held = false;
    sg::SGMenuItemSprite::setEnabled(m_ownEnabled);
}

void KXPObjectButton::setSelectionShowsState(bool shows)
{
    m_selectionShowsState = shows;
    // The flag takes part in showsSelectedImage, so the pictures are refreshed at once instead of
    // at the next press.
    updateImagesVisibility();
}

bool KXPObjectButton::showsSelectedImage() const
{
    // A press counts in either mode; a highlight counts only where the selected picture does not
    // stand for a state of its own.
    return m_selected || (m_highlighted && !m_selectionShowsState);
}

sg::SGNode* KXPObjectButton::highlightFrame() const
{
    return KXPHighlightFrame::of(this);
}

void KXPObjectButton::showHighlightFrame(bool shown)
{
    KXPHighlightFrame::show(this, shown);
}

void KXPObjectButton::activate()
{
    if (isEnabled() && m_model) {
        KXSound::playDetached(m_model->releaseSound(), kInterfaceChannel);
    }
    if (m_model && m_model->interval() != 0.0f) {
        // Marked and hidden before the callback runs, so a callback that builds a screen finds
        // this use already recorded.
        m_model->markIntervalUsed();
        setVisible(false);
    }
    // The callback may drop the last other reference to the button, which must survive until the
    // base call returns.
    retain();
    sg::SGMenuItemSprite::activate();
    release();
}

void KXPObjectButton::update(float dt)
{
    if (!m_model) {
        return;
    }
    m_animationTime += dt;
    // Zero or a negative time switches hiding off. The wait is measured on the animation time, so
    // resetAnimationTime restarts it as well: with 3 seconds the fade runs from 3 to 5. The flag
    // keeps later updates from starting the fade again.
    if (m_autoHideTime > 0.0f && isVisible() && !m_autoHidden && m_animationTime >= m_autoHideTime) {
        for (unsigned int i = 0; i < getChildrenCount(); ++i) {
            auto* child = static_cast<sg::SGNode*>(m_children->objectAtIndex(i));
            child->runAction(sg::SGRepeat::create(sg::SGFadeOut::create(kAutoHideFade), 1));
        }
        m_autoHidden = true;
    }
    setRotation(m_model->rotation(m_animationState, m_animationTime));
    const sg::SGPoint scale = m_model->scale(m_animationState, m_animationTime);
    setScaleX(scale.x);
    setScaleY(scale.y);
    setPosition(m_model->stickToEdge() ? m_model->screenPosition(m_animationState, m_animationTime)
                                       : m_model->position(m_animationState, m_animationTime));
    // Once the fade has started the model's opacity is left alone, as writing it every update
    // would undo the fade.
    if (!m_autoHidden) {
        const std::uint8_t opacity = kxpOpacityByte(m_model->opacity(m_animationState, m_animationTime));
        for (unsigned int i = 0; i < getChildrenCount(); ++i) {
            if (auto* rgba = dynamic_cast<sg::SGRGBAProtocol*>(m_children->objectAtIndex(i))) {
                rgba->setOpacity(opacity);
            }
        }
    }
    const bool pressed = m_model->isTouchEmulationPressed(m_animationState, m_animationTime);
    const bool wasPressed = m_touchEmulationPressed;
    // Stored before the press record and callbacks run, so an update made from inside them does
    // not see the same change again.
    m_touchEmulationPressed = pressed;
    const sg::SGPressRecord::Holder emulation = holderOf(sg::SGPressRecord::Source::Emulation, this);
    // Only the change to pressed counts: a button disabled at that moment gets no press, even if
    // it is enabled while the emulated touch lasts.
    if (pressed && !wasPressed && isEnabled()) {
        sg::SGPressRecord::shared().press(emulation, nullptr, this);
    } else if (!pressed && wasPressed) {
        const sg::SGPressRecord::Released released = sg::SGPressRecord::shared().release(emulation);
        // Activation needs a press that the record really ended, with items in it, and a button
        // that is still enabled. It stays the last step, because the callback may cause the button
        // to be destroyed.
        if (released.pressed && !released.items.empty() && isEnabled()) {
            activate();
        }
    }
}
