#pragma once

#include <memory>
#include <vector>

#include "engine/input/SGTouchDelegate.h"
#include "engine/math/SGPoint.h"
#include "engine/nodes/SGNode.h"
#include "player/screens/KXPCharacterSelectorItem.h"
#include "player/services/KXServiceTargetGuard.h"

class KXModelAnimation;
class KXModelAssetCharacter;
class KXModelObjectCharacterSelector;
class KXPAnimationObject;
class KXPScreen;
class KXSound;

namespace sg {
class SGLabelBMFont;
class SGMenuItemSprite;
class SGObject;
} // namespace sg

// The strip of character icons with which the player picks a character: dragged or flung sideways,
// it settles on one character (the current index); an unlocked current character becomes the
// selected character of the progress. Shows the current character's name and coin price, an unlock
// button for a locked one (coins, a rewarded video, or a web link opened through the application's
// link service and unlocked 10 updates later whatever became of the link) and a pulsing suggestion
// of a character the wallet can pay. Indexes are places among the store's character models; one past
// the end (a stored selection after characters went) is clamped for showing and ignored for
// unlocking. Takes touches at priority 0 without swallowing while it is on stage; its animation
// state follows the transition state of the screen that built it. Main thread only.
class KXPObjectCharacterSelector : public sg::SGNode, public sg::SGTouchDelegate {
public:
    explicit KXPObjectCharacterSelector(std::shared_ptr<KXModelObjectCharacterSelector> model);
    // Deletes its two sounds.
    ~KXPObjectCharacterSelector() override;

    // An autoreleased selector at the model's randomised position and rotation; null without a model
    // or without character models. The owner screen (may be null) gives the animation state.
    static KXPObjectCharacterSelector* create(const std::shared_ptr<KXModelObjectCharacterSelector>& model,
                                              KXPScreen* owner = nullptr);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    bool touchBegan(sg::SGTouch* touch, sg::SGEvent* event) override;
    void touchEnded(sg::SGTouch* touch, sg::SGEvent* event) override;
    void touchMoved(sg::SGTouch* touch, sg::SGEvent* event) override;
    void touchCancelled(sg::SGTouch* touch, sg::SGEvent* event) override;

    // currentIndex := index, then showCharacter.
    void setCurrentIndex(int index);
    // Price and name labels of the character; an unlocked one becomes the selected character.
    void showCharacter(int index);
    // Unlocks the character by its "Purchase Method"; an index naming no character does nothing.
    void unlock(int index);
    // Unlocks and selects the current character (rewarded videos and web links); plays "Unlock No".
    void completeUnlock();
    void refreshIcons();
    void updateSuggestion(float dt);
    // Menu handlers of the unlock and suggestion buttons.
    void unlockPressed(sg::SGObject* sender);
    void suggestionPressed(sg::SGObject* sender);

    // The owner screen enters a transition state: the model's curves of that state from their start.
    void setAnimationState(int state);

    const std::vector<KXPCharacterSelectorItem>& items() const { return m_items; }
    int currentIndex() const { return m_currentIndex; }
    int confirmedIndex() const { return m_confirmedIndex; }
    int suggestionIndex() const { return m_suggestionIndex; }
    bool isDragging() const { return m_dragging; }
    bool isUnlockPending() const { return m_pendingUnlock; }
    float smoothedOffset() const { return m_smoothedOffset; }
    float targetOffset() const { return m_targetOffset; }
    float velocity() const { return m_velocity; }
    sg::SGLabelBMFont* priceLabel() const { return m_priceLabel; }
    sg::SGLabelBMFont* nameLabel() const { return m_nameLabel; }
    sg::SGMenuItemSprite* unlockButton() const { return m_unlockButton; }
    sg::SGMenuItemSprite* suggestionButton() const { return m_suggestionButton; }
    KXSound* unlockYesSound() const { return m_unlockYesSound; }
    KXSound* unlockNoSound() const { return m_unlockNoSound; }
    const std::shared_ptr<KXModelObjectCharacterSelector>& model() const { return m_model; }

private:
    static std::vector<std::shared_ptr<KXModelAssetCharacter>> characters();
    // The index within the characters, or -1 when there are none.
    int clampedIndex(int index) const;
    KXPAnimationObject* makeIcon(const std::shared_ptr<KXModelAnimation>& animation);
    void buildSuggestionButton();
    void buildUnlockButton();
    // A swallowing menu at the selector's origin with the model's touch priority, holding the item
    // (the screen's arrows reach it too, after the screen's own buttons).
    void addButtonMenu(sg::SGMenuItemSprite* item, const sg::SGPoint& menuPosition);
    bool containsTouch(sg::SGTouch* touch);
    // The owner screen's transition state when it changed or was entered again.
    void followOwnerState();

    std::vector<KXPCharacterSelectorItem> m_items;
    std::shared_ptr<KXModelObjectCharacterSelector> m_model;
    float m_smoothedOffset = 0.0f;
    float m_targetOffset = 0.0f;
    int m_currentIndex = 0;
    int m_confirmedIndex = 0;
    int m_suggestionIndex = -1;
    bool m_dragging = false;
    bool m_pendingUnlock = false;
    int m_pendingFrames = 0;
    sg::SGLabelBMFont* m_priceLabel = nullptr;
    sg::SGLabelBMFont* m_nameLabel = nullptr;
    sg::SGMenuItemSprite* m_unlockButton = nullptr;
    KXPAnimationObject* m_unlockAnimation = nullptr;
    sg::SGMenuItemSprite* m_suggestionButton = nullptr;
    float m_suggestionPhase = 0.0f;
    float m_velocity = 0.0f;
    sg::SGPoint m_suggestionScale;
    float m_elapsed = 0.0f;
    int m_animationState = 0;
    KXSound* m_unlockYesSound = nullptr;
    KXSound* m_unlockNoSound = nullptr;

    // The screen that built the selector (not retained; it owns the selector through its nodes).
    KXPScreen* m_owner = nullptr;
    float m_ownerTime = 0.0f;
    bool m_registered = false;
    // A late reward never reaches a selector that is gone.
    KXServiceTargetGuard m_serviceGuard{this};
};
