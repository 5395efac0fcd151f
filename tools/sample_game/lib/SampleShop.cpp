#include <stdexcept>
#include <string>

#include "description/models/objects/KXBaseModelObject.h"
#include "engine/math/SGPoint.h"
#include "tools/sample_game/lib/SampleAdditions.h"
#include "tools/sample_game/lib/SamplePictures.h"

namespace kxsample {

namespace {

// A powerup button spending the magnet: at most 2 in the inventory, one back every minute.
void magnetButton(const Model& button, const SampleParts& parts)
{
    Builder::set(button, "Powerup Selection", std::to_string(parts.magnetAsset->id()));
    Builder::set(button, "Max Refill", 2.0);
    Builder::set(button, "Refill Timeout", 1.0);
    Builder::set(button, "Layering", "kAboveCharacter");
    // The count and the countdown on the button's right half.
    Builder::setPoint(button, "Label Offset", 50, -26);
    Builder::set(button, "Label Vertical Spacing", 0.0);
    Builder::set(button, "Label Scale", 0.6);
}

// The texts' scale: a little smaller than the menu's button names, so "MAGNET 3" keeps a margin
// inside its button.
constexpr double kTextScale = 0.85;

// The button's text, centred on it above its image (the count of a powerup button sits lower right).
// At the button's own place it keeps to the same window edge as the button at every window shape.
Model buttonText(const Model& button, const SampleParts& parts, const std::string& text)
{
    const sg::SGPoint at = std::static_pointer_cast<KXBaseModelObject>(button)->position(0, 0.0f);
    Model label = parts.label(parts.shop, button->name() + " Text", at.x, at.y, "kCustomVector", text);
    Builder::set(label, "Z Depth", "31");
    Builder::setPoint(label, "Scale", kTextScale, kTextScale);
    return label;
}

// A label stays when its button hides: the text of a button that can hide is drawn in its picture
// (addShopTexts), and its label is kept hidden so that no model's id moves.
void textInPicture(const Model& label)
{
    Builder::set(label, "Hidden", "1");
}

} // namespace

// The shop: "Buy Magnet" (3 coins for one magnet, as often as the wallet allows), "Magnet Video" (two
// magnets for a rewarded video), "No Ads" (ad removal for 5 coins, once for good) and "Use Magnet",
// which refills but is used only in play; the HUD gets its own "HUD Magnet" button beside the Pause
// button. The menu's "Effects" and "Music" buttons switch the sound.
void addShop(Builder& b, SampleParts& parts)
{
    Model buy = Builder::childNamed(parts.shop, "Buy Magnet");
    Builder::set(buy, "Type", "kPurchasePowerup");
    Builder::set(buy, "Powerup Selection", std::to_string(parts.magnetAsset->id()));
    Builder::set(buy, "Quantity", 1.0);
    Builder::set(buy, "One Time Purchase", "kDefault");
    Builder::refer(buy, "Purchase Complete", parts.coinSound);
    buttonText(buy, parts, "MAGNET 3");

    Model use = Builder::childNamed(parts.shop, "Use Magnet");
    magnetButton(use, parts);
    buttonText(use, parts, "USE");

    Model video = b.place(parts.shop, "KXModelObjectButtonPurchase", "Magnet Video", 300, 200, 30);
    Builder::refer(video, "Image", parts.greenButton);
    Builder::set(video, "Type", "kPurchasePowerup");
    Builder::set(video, "Powerup Selection", std::to_string(parts.magnetAsset->id()));
    Builder::set(video, "Quantity", 2.0);
    Builder::set(video, "Purchase Method", "kRewardedVideos");
    Builder::set(video, "Ad Network", "kHeyzap");
    Builder::set(video, "One Time Purchase", "kDefault");
    // Hidden while its network has no video to show.
    textInPicture(buttonText(video, parts, "VIDEO"));

    Model noAds = b.place(parts.shop, "KXModelObjectButtonPurchase", "No Ads", 300, 500, 30);
    Builder::refer(noAds, "Image", parts.blueButton);
    Builder::set(noAds, "Type", "kPurchaseRemoveAds");
    Builder::set(noAds, "Purchase Method", "kInGameCurrency");
    Builder::set(noAds, "Price", 5.0);
    Builder::set(noAds, "Buy And Use", "1");
    Builder::set(noAds, "One Time Purchase", "kOneTimePurchase");
    // Hidden once bought, also in later runs.
    textInPicture(buttonText(noAds, parts, "NO ADS 5"));

    Model hudMagnet = b.place(parts.hud, "KXModelObjectButtonPowerup", "HUD Magnet", kWidth - 140.0, 330, 30);
    Builder::refer(hudMagnet, "Image", parts.smallButton);
    magnetButton(hudMagnet, parts);
    Builder::setPoint(hudMagnet, "Label Offset", 0, -26);
}

void addShopTexts(Builder& b, SampleParts& parts)
{
    // The plates of the blue and green button pictures, the texts at their labels' size.
    const struct {
        const char* name;
        const char* text;
        SampleCanvas::Colour fill;
    } items[] = {{"No Ads", "NO ADS 5", {60, 110, 200, 255}}, {"Magnet Video", "VIDEO", {60, 170, 80, 255}}};
    const int pixels = static_cast<int>(kFontPixels * kTextScale + 0.5);
    for (const auto& item : items) {
        Builder::refer(Builder::childNamed(parts.shop, item.name), "Image",
                       b.picture(std::string("Button ") + item.name + " Text", button(item.fill, item.text, pixels)));
    }
}

} // namespace kxsample
