#pragma once

#include <memory>

#include "player/screens/KXPObjectButton.h"
#include "player/services/KXServiceTargetGuard.h"

class KXModelAnimation;
class KXPAnimationObject;

// How an unlock-character button shows its character.
enum KXPCharacterButtonState : int {
    KXPCharacterButtonUnlocked = 1,
    KXPCharacterButtonLocked = 2,
    KXPCharacterButtonSelected = 3,
};

// A button that stands for one character asset ("Character", by id): its "Image" shows while the
// character is locked, its regular, locked and selected icons (the character's icon component, or
// its "Default Animation") as the character is unlocked, locked or selected. While a locked
// character's button is highlighted by keys or selected (pressed) its selected image, "Image" in the
// pressed grey (a grey square without one), takes the image's place; an unlocked character's button
// keeps its own look then, inside the highlight frame. Pressing it selects an unlocked character, or unlocks a locked one with coins, a rewarded video or a web link opened
// through the application's link service (a refused link is logged there; the unlock completes 10
// frames later all the same). Its character index is the asset's place among the store's
// character models, 0 when the asset is missing; such a button builds no images or icons.
// Main thread only.
class KXPObjectButtonUnlockCharacter : public KXPObjectButton {
public:
    KXPObjectButtonUnlockCharacter();
    ~KXPObjectButtonUnlockCharacter() override;

    // An autoreleased empty button (no images until initWithModel), no target.
    static KXPObjectButtonUnlockCharacter* create();

    // The base set-up, then the image and the icons of the character.
    void initWithModel(const std::shared_ptr<KXModelObjectButton>& model) override;
    // The base update, then the display state from the progress, the web-link countdown, the icons
    // and the "Show When Selected" visibility.
    void update(float dt) override;
    // Selects an unlocked character or unlocks a locked one, then the base activation.
    void activate() override;
    // The base selection, then the look of the display state in its highlighted form.
    void selected() override;
    // The base deselection, then the look of the display state.
    void unselected() override;
    // The base highlight, then the look of the display state in its highlighted form or not.
    void setHighlighted(bool highlighted) override;

    // By the character's "Purchase Method"; an index naming no character does nothing.
    void unlockCharacter(int index);
    // Unlocks and selects the button's character and saves; nothing when no such character.
    void finishUnlock();
    // With "Show When Selected" and an image: visible exactly while locked and the current interface
    // screen's selector shows this character.
    void updateVisibility();

    int displayState() const { return m_displayState; }
    int characterIndex() const { return m_characterIndex; }
    bool isWebUnlockPending() const { return m_webUnlockPending; }
    KXPAnimationObject* regularIcon() const { return m_regularIcon; }
    KXPAnimationObject* lockedIcon() const { return m_lockedIcon; }
    KXPAnimationObject* selectedIcon() const { return m_selectedIcon; }
    sg::SGNode* image() const { return m_image; }

protected:
    // Selected or highlighted while the character is locked: an unlocked one has no pressed look.
    bool showsSelectedImage() const override;

private:
    KXPAnimationObject* addIcon(const std::shared_ptr<KXModelAnimation>& animation);
    void showLocked();
    void showSelected();
    void showUnlocked();
    // The look of the current display state again (after the highlight changed).
    void showDisplayState();
    // The image when there is one, else the locked icon; the highlighted image in their place while
    // a locked character's button is highlighted or selected.
    void setLockedImageVisible(bool visible);

    KXPAnimationObject* m_regularIcon = nullptr;
    KXPAnimationObject* m_lockedIcon = nullptr;
    KXPAnimationObject* m_selectedIcon = nullptr;
    sg::SGNode* m_image = nullptr;
    int m_displayState = KXPCharacterButtonLocked;
    int m_characterIndex = 0;
    bool m_webUnlockPending = false;
    int m_webUnlockFrames = 0;
    // A late reward never reaches a button that is gone.
    KXServiceTargetGuard m_serviceGuard{this};
};
