/*
 * Sells a powerup or the removal of ads, paid with coins or a rewarded video. initWithModel reads
 * the terms of the sale from the model, update decides whether the button shows, and
 * completePurchase pays, delivers, records and saves in that order. The bought state of a one-time
 * item is a flag inside KXLockStates that m_purchaseState points at directly, so the button and
 * the store share one value. The lock-state listener takes that pointer again on a reload. Ad
 * removal runs through purchaseDidComplete, which is public and can also be called by itself.
 */
#include "player/screens/KXPObjectButtonPurchase.h"

#include <cmath>

#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPChoices.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPWholeCount.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPUnlockWallet.h"
#include "player/services/KXAdController.h"

KXPObjectButtonPurchase* KXPObjectButtonPurchase::create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                                         sg::SGNode* disabledImage)
{
    auto* button = new KXPObjectButtonPurchase();
    button->initWithNormalSprite(normalImage, selectedImage, disabledImage, nullptr, nullptr);
    button->autorelease();
    return button;
}

KXPObjectButton* KXPObjectButtonPurchase::make(const std::shared_ptr<KXModelObjectButton>& model, KXPScreen* screen)
{
    // The model supplies just the images at this point; the powerup, the lock state and the
    // completion sound come from initWithModel.
    auto* button = new KXPObjectButtonPurchase();
    button->initWithStandardImages(model);
    button->autorelease();
    if (screen != nullptr) {
        button->setTarget(screen, SG_MENU_SELECTOR(KXPScreen::purchaseButtonAction));
    }
    return button;
}

void KXPObjectButtonPurchase::relockPerGamePurchases()
{
    // Writes the flags alone. A button already disabled by markBought is not shown or enabled
    // again from here, because its update returns early while it is disabled.
    for (const auto& purchase : KXModelController::shared()->getModels<KXModelObjectButtonPurchase>()) {
        if (purchase->oneTimePurchase() == "kPerGamePurchase") {
            KXLockStates::state(purchase->name()) = true;
        }
    }
}

KXPObjectButtonPurchase::KXPObjectButtonPurchase()
{
    KXLockStates::addListener(this, [this] { refreshLockState(); });
}

KXPObjectButtonPurchase::~KXPObjectButtonPurchase()
{
    // The listener lambda captures this, so it must be gone before the object is; a later reload
    // would otherwise call into a destroyed button.
    KXLockStates::removeListeners(this);
    delete m_completeSound;
    m_completeSound = nullptr;
    m_powerupAsset.reset();
}

std::shared_ptr<KXModelObjectButtonPurchase> KXPObjectButtonPurchase::buttonModel() const
{
    return std::dynamic_pointer_cast<KXModelObjectButtonPurchase>(m_model);
}

bool KXPObjectButtonPurchase::isOneTimePurchase() const
{
    const std::shared_ptr<KXModelObjectButtonPurchase> model = buttonModel();
    // Every value other than "kDefault" counts as one-time, so "kPerGamePurchase" does too.
    // Without a model of the purchase kind the answer is false.
    return model && model->oneTimePurchase() != "kDefault";
}

void KXPObjectButtonPurchase::refreshLockState()
{
    const std::shared_ptr<KXModelObjectButtonPurchase> model = buttonModel();
    // Keeps the address of the store's own flag, not a copy, so that markBought can write the
    // result straight into KXLockStates.
    m_purchaseState = model ? &KXLockStates::state(model->name()) : nullptr;
}

void KXPObjectButtonPurchase::initWithModel(const std::shared_ptr<KXModelObjectButton>& model)
{
    // The base runs first because buttonModel reads m_model, which is expected to be set by then.
    // A model of another kind leaves a plain button with no purchase data.
    KXPObjectButton::initWithModel(model);
    const std::shared_ptr<KXModelObjectButtonPurchase> purchase = buttonModel();
    if (!purchase) {
        return;
    }
    if (purchase->type() == "kPurchasePowerup") {
        m_powerupAsset = KXModelController::shared()->getModel<KXModelAssetPowerup>(purchase->powerupId());
    } else if (purchase->type() == "kPurchaseRemoveAds" && KXPSettingsController::shared()->isRemoveAds()) {
        setVisible(false);
        setEnabled(false);
    }
    m_rewardedVideoPurchase = purchase->purchaseMethod() == "kRewardedVideos";
    // The flag reads true while the item is still for sale, so false here means bought. With an
    // interval above 1 no flag is taken at this point, and markBought then just hides the button
    // unless a reload has supplied the pointer.
    if (isOneTimePurchase() && purchase->interval() <= 1.0f) {
        refreshLockState();
        if (m_purchaseState != nullptr && !*m_purchaseState) {
            setVisible(false);
            setEnabled(false);
        }
    }
    if (purchase->purchaseComplete()) {
        // Owned by the button through a raw pointer and deleted in the destructor.
        m_completeSound = new KXSound(purchase->purchaseComplete(), kKXSoundChannelInterface);
    }
}

void KXPObjectButtonPurchase::update(float dt)
{
    KXPObjectButton::update(dt);
    const std::shared_ptr<KXModelObjectButtonPurchase> purchase = buttonModel();
    // A bought button is disabled, so it stops here and the setVisible(true) at the end cannot
    // bring it back.
    if (!purchase || !isEnabled()) {
        return;
    }
    // Ads removed through another button meanwhile: this one would only take coins for nothing.
    if (purchase->type() == "kPurchaseRemoveAds" && KXPSettingsController::shared()->isRemoveAds()) {
        setVisible(false);
        setEnabled(false);
        return;
    }
    if (m_rewardedVideoPurchase) {
        if (!KXAdController::shared()->isRewardedVideoAvailable(purchase->adNetwork()) || !purchase->isIntervalDue()) {
            // Hidden but left enabled on purpose: the next update must get past the check above to
            // show the button again once a video is available and the interval is due.
            setVisible(false);
            return;
        }
    }
    if (purchase->visibilityThreshold() > 0.0f && KXPScreensController::shared()->currentSceneLayer() != nullptr) {
        // The comparison is strict: with a threshold of 500 the button shows at a distance of 499
        // and is hidden at 500. Without a scene layer there is no run to measure, and the button
        // simply shows.
        setVisible(KXPScoreStore::current().distance.current < purchase->visibilityThreshold());
        return;
    }
    setVisible(true);
}

void KXPObjectButtonPurchase::markBought()
{
    if (m_purchaseState != nullptr) {
        *m_purchaseState = false;
    }
    setVisible(false);
    setEnabled(false);
}

bool KXPObjectButtonPurchase::keepsInInventory() const
{
    const std::shared_ptr<KXModelObjectButtonPurchase> purchase = buttonModel();
    // Ad removal loads no powerup asset, so it can never be sent to the inventory.
    if (!purchase || !m_powerupAsset) {
        return false;
    }
    if (!purchase->buyAndUse()) {
        return true;
    }
    // Bought to be used, but with no game to use it in: the player keeps what was paid for.
    KXPScreen* current = KXPScreen::currentScreen();
    const bool inPlay = current != nullptr && current->asScreenScene() != nullptr;
    // Coin powerups are the exception: outside play they are still used at once instead of being
    // stored.
    return !inPlay && powerupKindFromText(m_powerupAsset->powerupType()) != KXPPowerupKind::kPowerupCoin;
}

void KXPObjectButtonPurchase::completePurchase()
{
    const std::shared_ptr<KXModelObjectButtonPurchase> purchase = buttonModel();
    if (!purchase) {
        return;
    }
    // Decided once, before any payment, so the quantity check and the delivery below act on the
    // same answer.
    const bool toInventory = keepsInInventory();
    if (toInventory && !std::isfinite(purchase->quantity())) {
        playerLog("[KXPObjectButtonPurchase] - %s: quantity is not a finite number, nothing bought", purchase->name().c_str());
        return;
    }
    // Kept alive to the end: the steps below may rebuild the screen that holds the button.
    retain();
    KXPSettingsController* settings = KXPSettingsController::shared();
    // Other purchase methods skip the wallet. For a rewarded video, having watched it is the
    // payment.
    if (purchase->purchaseMethod() == "kInGameCurrency") {
        // Paid like an unlock: compared exactly with the whole coins held; a price that is not a number
        // is never paid, a negative one costs nothing (it never pays the player).
        if (!KXPUnlockWallet::pay(purchase->price())) {
            // Balances the retain above; a new early return after that point needs the same
            // release.
            release();
            return;
        }
    }

    // Holding 3 of a powerup and buying a quantity of 2 stores 5.
    if (toInventory) {
        // Whole items added to the count, which a purchase never lowers and which stops at the int limit.
        settings->setInventoryCount(m_powerupAsset,
                                    KXPWholeCount::add(settings->inventoryCount(m_powerupAsset),
                                                       KXPWholeCount::wholeAmount(purchase->quantity())));
    } else if (purchase->buyAndUse()) {
        if (purchase->type() == "kPurchasePowerup") {
            if (KXPScreen* current = KXPScreen::currentScreen()) {
                current->usePowerup(m_powerupAsset, true);
            }
        } else if (purchase->type() == "kPurchaseRemoveAds") {
            // This already marks the item bought and saves. The repeated markBought and save below
            // write the same values again, so they do no harm.
            purchaseDidComplete("non IAP purchase");
        }
    }

    if (isOneTimePurchase()) {
        markBought();
    }
    // Saved after payment, delivery and the bought flag, so that one save covers them all.
    settings->save();
    if (m_completeSound != nullptr) {
        m_completeSound->play(false, false);
    }
    if (m_rewardedVideoPurchase) {
        // No interstitial right after the video.
        for (const auto& screen : KXModelController::shared()->getModelsOfKind<KXModelScreen>()) {
            screen->setInterstitialCounter(0);
        }
    }
    if (KXPScreenUi* ui = KXPScreensController::shared()->currentUiScreen()) {
        ui->refreshUnlockButton();
    }
    release();
}

void KXPObjectButtonPurchase::purchaseDidComplete(const std::string& productId)
{
    (void)productId;
    if (isOneTimePurchase()) {
        markBought();
    }
    KXPSettingsController* settings = KXPSettingsController::shared();
    // Set before onAdsRemoved is called, so whatever the screen does there already finds the flag
    // on.
    settings->setRemoveAds(true);
    if (getNormalImage() != nullptr) {
        setVisible(false);
        setEnabled(false);
    }
    if (KXPScreen* current = KXPScreen::currentScreen()) {
        current->onAdsRemoved();
    }
    settings->save();
}
