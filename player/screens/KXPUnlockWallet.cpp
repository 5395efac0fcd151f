/*
 * Pays out of the global score entry's coins, reading the store afresh on each call. buyCharacter
 * rests on pay and pay on canPay, so a refusal at the bottom leaves both the coins and the
 * settings untouched.
 */
#include "player/screens/KXPUnlockWallet.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "description/models/KXModelGeneralSettings.h"
#include "description/store/PlayerLog.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPWholeCount.h"
#include "player/services/KXServices.h"

float KXPUnlockWallet::balance()
{
    // A float holds every whole number only up to 16777216, so a larger total may come back
    // rounded; canPay compares with the stored total instead.
    return static_cast<float>(KXPScoreStore::global().coins.total);
}

bool KXPUnlockWallet::canPay(float price)
{
    // A price that is not a number buys nothing.
    return !std::isnan(price) && !KXPWholeCount::above(price, KXPScoreStore::global().coins.total);
}

bool KXPUnlockWallet::pay(float price)
{
    if (!canPay(price)) {
        return false;
    }
    // The cut to whole coins comes after the comparison: with 100 coins a price of 99.5 takes 99
    // and leaves 1, but with 99 coins it is refused.
    KXPScoreStore::global().coins.debit(KXPWholeCount::wholeAmount(price));
    return true;
}

void KXPUnlockWallet::showNotEnoughCoins()
{
    const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
    // Without general settings the alert is still shown, with an empty text.
    const std::string text = settings ? settings->notEnoughCurrencyText() : std::string();
    KXServices::shared()->showAlert(text.c_str(), nullptr, nullptr);
}

bool KXPUnlockWallet::buyCharacter(int index, float price)
{
    if (!pay(price)) {
        playerLog("not enought coins to unlock");
        showNotEnoughCoins();
        return false;
    }
    KXPSettingsController* settings = KXPSettingsController::shared();
    settings->unlockCharacter(static_cast<std::uint32_t>(index));
    settings->setSelectedCharacter(index);
    settings->save();
    return true;
}
