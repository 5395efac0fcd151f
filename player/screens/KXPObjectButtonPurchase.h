#pragma once

#include <memory>
#include <string>

#include "player/screens/KXPObjectButton.h"
#include "player/services/KXServiceTargetGuard.h"

class KXModelAssetPowerup;
class KXModelObjectButtonPurchase;
class KXPScreen;
class KXSound;

// A shop button that buys a quantity of a powerup or the removal of advertising, paid with coins from
// the wallet (the global score entry's coins total) or earned by a rewarded video. A purchase is
// repeatable ("kDefault"), once per game ("kPerGamePurchase", buyable again after a restart that
// re-locks them) or once for good; its state lives in KXLockStates under the model's "Name" (true =
// still to be bought). Its target is the screen's purchase callback (KXPScreen::purchaseButtonAction).
// It listens to lock-state reloads and, as a reward target, is forgotten by the ad controller when it
// goes. Main thread only.
class KXPObjectButtonPurchase : public KXPObjectButton {
public:
    // An autoreleased button of the three images (any but the normal one may be null), no target.
    static KXPObjectButtonPurchase* create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                           sg::SGNode* disabledImage);
    // The factory's maker: the standard images of the model, the screen's purchase callback as target.
    static KXPObjectButton* make(const std::shared_ptr<KXModelObjectButton>& model, KXPScreen* screen);
    // Every "kPerGamePurchase" item of the store buyable again (its lock state true).
    static void relockPerGamePurchases();

    // Listens to the lock states.
    KXPObjectButtonPurchase();
    // Stops listening, deletes the completion sound.
    ~KXPObjectButtonPurchase() override;

    // The base set-up, the bought powerup, the purchase state (an item bought for good or for this
    // game is hidden and disabled) and the completion sound.
    void initWithModel(const std::shared_ptr<KXModelObjectButton>& model) override;
    // Rewarded-video buttons show only while a video is available and the interval rule is due; a
    // "Visibility Threshold" hides the button once the run has gone that far.
    void update(float dt) override;

    // Carries the purchase out: coins checked and taken (a price above the balance, or one that is not
    // a number, does nothing; a negative one costs nothing), the powerup used or its whole "Quantity"
    // added to the inventory (held at the int limit; a negative one adds nothing, one that is not a
    // finite number refuses the purchase before anything changes) or ads removed, the state recorded,
    // the progress saved, the completion sound played. The reward of a rewarded video.
    void completePurchase();
    // Ads removed: the flag set, the button and every screen's ad-removal buttons hidden, saved.
    void purchaseDidComplete(const std::string& productId);
    // Takes the state reference again (the lock-state listener); null without a model.
    void refreshLockState();

    std::shared_ptr<KXModelObjectButtonPurchase> buttonModel() const;
    const std::shared_ptr<KXModelAssetPowerup>& powerupAsset() const { return m_powerupAsset; }
    bool isRewardedVideoPurchase() const { return m_rewardedVideoPurchase; }
    // The lock state of the model's "Name" (false = bought), or null when none is taken.
    const bool* purchaseState() const { return m_purchaseState; }

private:
    bool isOneTimePurchase() const;
    // The bought powerup goes to the inventory: bought to keep, or bought to use with no game running.
    bool keepsInInventory() const;
    // Records the purchase in the lock state and takes the button away.
    void markBought();

    std::shared_ptr<KXModelAssetPowerup> m_powerupAsset;
    bool m_rewardedVideoPurchase = false;
    bool* m_purchaseState = nullptr;
    KXSound* m_completeSound = nullptr;
    // A reward that arrives after the button is gone reaches nobody.
    KXServiceTargetGuard m_rewardGuard{this};
};
