#pragma once

#include <string>

// Paying for unlocks and coin purchases: the balance is the coins total of the global score entry. A
// price above the balance (compared exactly with the whole coins) or one that is not a number is
// refused; otherwise the total loses the price cut toward zero (never below 0, so a negative price
// costs nothing and credits nothing), current is capped at the new total and the saved copy takes
// current. Main thread only.
class KXPUnlockWallet {
public:
    static float balance();
    static bool canPay(float price);
    // False, and nothing debited, when the price is above the balance.
    static bool pay(float price);
    // The general settings' "Not Enough Currency Text" in an alert without an answer callback.
    static void showNotEnoughCoins();
    // Buys the character at the index with coins: unlocked, selected and saved. False when the
    // balance is short: nothing debited, "not enought coins to unlock" logged, the alert shown.
    static bool buyCharacter(int index, float price);
};
