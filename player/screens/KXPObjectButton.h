#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "description/attributes/KXTypeIdentity.h"
#include "engine/menus/SGMenuItemSprite.h"

class KXModelObjectButton;
class KXModelSound;
class KXModelSpriteContainer;
class KXPScreen;

namespace sg {
class SGSprite;
}

// A button of a screen: a menu item with a normal, a selected and a disabled image built from a
// button model. It plays the model's click and release sounds (channel 0), calls a press and a
// release callback on its target (how control buttons drive the input controller), animates its
// position, rotation, scale and opacity from the model's curves for its animation state (the screen's
// transition state), fades out after its auto-hide time, is pressed by the animated "Touch
// Emulation" value, and takes part in the model's "Interval" rule. It activates at once; the pause
// before the screen acts belongs to the screen (KXPScreen::buttonAction). Its user object is a
// KXObjectModelHolder of its model. Main thread only.
class KXPObjectButton : public sg::SGMenuItemSprite {
public:
    KXPObjectButton();
    // Unregisters the keyboard key it registered; releases the model.
    ~KXPObjectButton() override;

    // The button of the model's exact class with the standard images, set up from the model (position,
    // rotation, scale at state 0, time 0; auto-hide from "Autohide"); autoreleased. Null for no model
    // or when the model's interval rule says the button is not shown at this showing. The screen binds
    // the target afterwards.
    static KXPObjectButton* createButton(const std::shared_ptr<KXModelObjectButton>& model, KXPScreen* screen);
    // Makes the button of one exact model class (autoreleased, its images set, no model yet), or null
    // for a plain button. Buttons with behaviour of their own (purchase, powerup, lock, switch,
    // unlock-character, link) register here.
    using KindMaker = std::function<KXPObjectButton*(const std::shared_ptr<KXModelObjectButton>& model, KXPScreen* screen)>;
    // Replaces the maker of an exact button-model class; an empty function removes it.
    static void registerButtonKind(KXTypeId type, KindMaker maker);
    // A sprite of the container at that animation speed, or null for no container; the reference
    // getSprite hands over is given up, so the sprite lives on its autorelease until a parent takes it.
    static sg::SGSprite* spriteOf(const std::shared_ptr<KXModelSpriteContainer>& container, float speedFactor = 1.0f);
    // The sprite (may be null) in a grey shade: 128 for a pressed look, 60 for a disabled one.
    static sg::SGSprite* tinted(sg::SGSprite* sprite, std::uint8_t grey);
    // Position (screen position when the model sticks to an edge), rotation, scale and auto-hide
    // time from the model at state 0, time 0.
    void placeAsModel(const std::shared_ptr<KXModelObjectButton>& model);
    // An autoreleased plain button of the three images (any but the normal one may be null), no target.
    static KXPObjectButton* create(sg::SGNode* normalImage, sg::SGNode* selectedImage, sg::SGNode* disabledImage);

    // Target and activation callback; clears the press and release callbacks.
    void setTarget(sg::SGObject* target, sg::SEL_MenuHandler callback);
    // The target with a press and a release callback; clears the activation callback. A target that is
    // an input controller stands for the current input controller at every press and release, so a
    // button never calls a controller that was replaced or purged.
    void setPressReleaseCallbacks(sg::SGObject* target, sg::SEL_MenuHandler pressCallback,
                                  sg::SEL_MenuHandler releaseCallback);

    // Per-frame animation, auto-hide and touch emulation; nothing without a model.
    void update(float dt) override;
    // The release sound, the interval rule (marked used and hidden), then the activation callback.
    void activate() override;
    // The press record calls these as the button's first holder comes and its last one goes.
    // Nothing when disabled; else the selected image, the click sound and the press callback.
    void selected() override;
    // Nothing unless selected (also when disabled meanwhile); else the normal image (the selected
    // one while still highlighted) and the release callback.
    void unselected() override;
    // The key highlight: a frame around the button while highlighted. A button whose selected state
    // shows a state of its own gets nothing else: no sound, no callback, its selected state
    // untouched. Any other button is held by the highlight in the press record while highlighted,
    // so a highlighted control counts as held; the highlight leaving takes away its hold alone, and
    // the button is released only when no key or finger holds it either.
    void setHighlighted(bool highlighted) override;
    // The enabled state the game gives the button. While the button is held it is what the hold
    // ends in; the button acts (and isEnabled answers) as disabled until then.
    void setEnabled(bool enabled) override;
    // A hold of the button by its screen (KXPScreenUi::setControlsEnabled): while held the button
    // takes no press and shows its disabled image, whatever its own enabled state; that state stays
    // the game's, and releasing the hold shows it again.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    // The button's own enabled state, apart from a hold.
    bool isOwnEnabled() const { return m_held ? m_ownEnabled : m_enabled; }
    // The selected state stands for a state of the button's own (a mute flag, a switch's toggle), so
    // the highlight is the frame alone and leaves the images to that state.
    void setSelectionShowsState(bool shows);
    bool selectionShowsState() const { return m_selectionShowsState; }
    // The frame child shown while highlighted, or null.
    sg::SGNode* highlightFrame() const;

    // Stores the model, carries a holder of it as the user object and registers a "Keyboard Key"
    // other than -1 with the input controller.
    virtual void initWithModel(const std::shared_ptr<KXModelObjectButton>& model);
    virtual void resetAnimationTime();
    virtual void setAutoHideTime(float seconds);
    virtual void setAnimationState(int state);

    const std::shared_ptr<KXModelObjectButton>& model() const { return m_model; }
    sg::SGObject* target() const { return m_target; }
    sg::SEL_MenuHandler activationCallback() const { return m_callback; }
    sg::SEL_MenuHandler pressCallback() const { return m_pressCallback; }
    sg::SEL_MenuHandler releaseCallback() const { return m_releaseCallback; }
    float autoHideTime() const { return m_autoHideTime; }
    float animationTime() const { return m_animationTime; }
    bool isAutoHidden() const { return m_autoHidden; }
    int animationState() const { return m_animationState; }

protected:
    // The standard image set of the model: "Image" (grey-tinted copies for selected and disabled,
    // "Image Selected" when set), or a transparent 100 x 100 sprite without an "Image".
    bool initWithStandardImages(const std::shared_ptr<KXModelObjectButton>& model);
    // The object that press and release callbacks go to now (null when none).
    sg::SGObject* pressReleaseTarget() const;
    // Selected, or highlighted unless the selected state shows a state of its own.
    bool showsSelectedImage() const override;

    sg::SEL_MenuHandler m_pressCallback = nullptr;
    sg::SEL_MenuHandler m_releaseCallback = nullptr;
    float m_autoHideTime = 0.0f;
    float m_animationTime = 0.0f;
    bool m_autoHidden = false;
    int m_animationState = 0;
    std::shared_ptr<KXModelObjectButton> m_model;
    bool m_touchEmulationPressed = false;

private:
    // The press and release target is the current input controller.
    bool m_inputControllerTarget = false;
    // The keyboard key registered with the input controller, or -1.
    int m_registeredKey = -1;
    bool m_selectionShowsState = false;
    bool m_held = false;
    // The own enabled state while held (the base's flag then says disabled).
    bool m_ownEnabled = true;
    // Shows (built anew at the current content size) or removes the highlight frame.
    void showHighlightFrame(bool shown);
};
