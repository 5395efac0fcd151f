#pragma once

#include <memory>

#include "player/screens/KXPObjectButton.h"

namespace sg {
class SGLabelBMFont;
}

class KXModelAssetPowerup;
class KXModelObjectButtonPowerup;
class KXPScreen;

// A button that spends a powerup from the inventory during play. It shows the count left (unless
// "Unlimited Use") and, with a "Refill Timeout", the countdown to the next item; it is disabled at a
// count of 0 and hides until the run has gone "Visibility Threshold" percent of the best distance.
// Its target is the screen's powerup callback (KXPScreen::powerupButtonAction). The labels need a font
// model; without one (or with an unreadable font) the button has none. Main thread only.
class KXPObjectButtonPowerup : public KXPObjectButton {
public:
    // An autoreleased button of the three images (any but the normal one may be null), no target.
    static KXPObjectButtonPowerup* create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                          sg::SGNode* disabledImage);
    // The factory's maker: the standard images of the model, the screen's powerup callback as target.
    static KXPObjectButton* make(const std::shared_ptr<KXModelObjectButton>& model, KXPScreen* screen);

    ~KXPObjectButtonPowerup() override;

    // The base set-up, the labels, the powerup asset and a refill started below "Max Refill".
    void initWithModel(const std::shared_ptr<KXModelObjectButton>& model) override;
    // Visibility by distance, the enabled state by the count, and the two labels.
    void update(float dt) override;
    // With "Force Action on Press" the button acts here, when a finger or key press starts; the
    // highlight resting on it only shows it pressed.
    void pressStarted() override;
    // Nothing after a forced action on press; else the base activation.
    void activate() override;

    // Starts the refill timer of the item when "Refill Timeout" is above 0; nothing without an item.
    void startRefill();

    std::shared_ptr<KXModelObjectButtonPowerup> buttonModel() const;
    const std::shared_ptr<KXModelAssetPowerup>& powerupAsset() const { return m_powerupAsset; }
    sg::SGLabelBMFont* countLabel() const { return m_countLabel; }
    sg::SGLabelBMFont* refillLabel() const { return m_refillLabel; }

private:
    // A label of the first font model at the offset from the button's centre; null without a font.
    sg::SGLabelBMFont* addLabel(float extraY);
    bool forcesActionOnPress() const;

    std::shared_ptr<KXModelAssetPowerup> m_powerupAsset;
    // Children of the button (kept by it), or null.
    sg::SGLabelBMFont* m_countLabel = nullptr;
    sg::SGLabelBMFont* m_refillLabel = nullptr;
};
