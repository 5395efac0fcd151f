/*
 * Keeps a powerup button in step with the inventory and the current run. initWithModel creates the
 * labels, finds the asset and may start a refill; from then on update reads the count, distance
 * and refill time afresh at each call, so the button keeps no count of its own. The action fires
 * either from pressStarted or from activate, depending on the model, and both go through the base
 * activation.
 */
#include "player/screens/KXPObjectButtonPowerup.h"

#include <cstdio>

#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/resources/KXModelFont.h"
#include "description/store/KXModelController.h"
#include "engine/labels/SGLabelBMFont.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPWholeCount.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"

namespace {

// Points the refill label sits above the count label.
constexpr float kRefillLabelRise = 30.0f;

} // namespace

KXPObjectButtonPowerup* KXPObjectButtonPowerup::create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                                       sg::SGNode* disabledImage)
{
    auto* button = new KXPObjectButtonPowerup();
    button->initWithNormalSprite(normalImage, selectedImage, disabledImage, nullptr, nullptr);
    button->autorelease();
    return button;
}

// Leaves the model unset: initWithModel has to follow before labels, count or visibility work.
// Without a screen the button has no target.
KXPObjectButton* KXPObjectButtonPowerup::make(const std::shared_ptr<KXModelObjectButton>& model, KXPScreen* screen)
{
    auto* button = new KXPObjectButtonPowerup();
    button->initWithStandardImages(model);
    button->autorelease();
    if (screen != nullptr) {
        button->setTarget(screen, SG_MENU_SELECTOR(KXPScreen::powerupButtonAction));
    }
    return button;
}

KXPObjectButtonPowerup::~KXPObjectButtonPowerup()
{
    m_powerupAsset.reset();
}

std::shared_ptr<KXModelObjectButtonPowerup> KXPObjectButtonPowerup::buttonModel() const
{
    return std::dynamic_pointer_cast<KXModelObjectButtonPowerup>(m_model);
}

bool KXPObjectButtonPowerup::forcesActionOnPress() const
{
    // False without a powerup model, so such a button acts on activation like a plain one.
    const std::shared_ptr<KXModelObjectButtonPowerup> model = buttonModel();
    return model && model->forceActionOnPress();
}

sg::SGLabelBMFont* KXPObjectButtonPowerup::addLabel(float extraY)
{
    const std::shared_ptr<KXModelObjectButtonPowerup> model = buttonModel();
    const std::shared_ptr<KXModelFont> font = KXModelController::shared()->getFirstModel<KXModelFont>();
    if (!model || !font) {
        return nullptr;
    }
    sg::SGLabelBMFont* label = font->createLabel();
    if (label == nullptr) {
        return nullptr;
    }
    // The anchor is the middle of the bottom edge, so the position below sets where the text
    // stands and a larger scale grows it upwards.
    label->setAnchorPoint(sg::SGPoint(0.5f, 0.0f));
    label->setAlignment(sg::kTextAlignmentCenter);
    label->setScale(model->labelScale());
    // For a 100 x 80 button with offset (0, 10), extraY 30 and spacing 5 the label stands at (50,
    // 40 + 10 + 30 - 5) = (50, 75).
    const sg::SGSize size = getContentSize();
    const sg::SGPoint offset = model->labelOffset();
    label->setPosition(sg::SGPoint(size.width / 2.0f + offset.x,
                                   size.height / 2.0f + offset.y + extraY - model->labelVerticalSpacing()));
    addChild(label);
    // Gives up the reference from createLabel; the parent's own one keeps the label alive, so the
    // plain pointers stay good while it remains a child.
    label->release();
    return label;
}

void KXPObjectButtonPowerup::initWithModel(const std::shared_ptr<KXModelObjectButton>& model)
{
    KXPObjectButton::initWithModel(model);
    const std::shared_ptr<KXModelObjectButtonPowerup> powerupModel = buttonModel();
    if (!powerupModel) {
        return;
    }
    // With unlimited use the count label stays null, which the later steps test for.
    if (!powerupModel->unlimitedUse()) {
        m_countLabel = addLabel(0.0f);
    }
    m_powerupAsset = KXModelController::shared()->getModel<KXModelAssetPowerup>(powerupModel->powerupId());
    KXPSettingsController* settings = KXPSettingsController::shared();
    if (m_powerupAsset && m_countLabel != nullptr) {
        char text[16];
        // The longest int takes 11 characters and the ending zero, so 16 bytes are enough.
        std::snprintf(text, sizeof text, "%d", settings->inventoryCount(m_powerupAsset));
        m_countLabel->setString(text);
    }
    if (powerupModel->refillTimeout() > 0.0f) {
        m_refillLabel = addLabel(kRefillLabelRise);
        // The timer starts only while the maximum is above the count; a full inventory begins no
        // refill.
        if (m_powerupAsset && KXPWholeCount::above(powerupModel->maxRefill(), settings->inventoryCount(m_powerupAsset))) {
            startRefill();
        }
    }
    // Sets visibility, enabled state and label texts before the first frame is drawn.
    update(0.0f);
}

void KXPObjectButtonPowerup::startRefill()
{
    // The timeout is tested as "not above 0", which turns away zero, negative values and NaN
    // alike.
    const std::shared_ptr<KXModelObjectButtonPowerup> model = buttonModel();
    // A button naming no powerup has no item to refill.
    if (!model || !m_powerupAsset || !(model->refillTimeout() > 0.0f)) {
        return;
    }
    KXPSettingsController::shared()->startRefill(m_powerupAsset->id(), model->refillTimeoutMinutes(),
                                                 model->maxRefillCount());
}

void KXPObjectButtonPowerup::update(float dt)
{
    KXPObjectButton::update(dt);
    const std::shared_ptr<KXModelObjectButtonPowerup> model = buttonModel();
    if (!model) {
        return;
    }
    KXPScreensController* screens = KXPScreensController::shared();
    // Applies only while a scene layer exists. With a best of 2000 and a threshold of 25 the
    // button hides until the run reaches 500; with a best of 0 it shows from the start.
    if (model->visibilityThreshold() > 0.0f && screens->currentSceneLayer() != nullptr) {
        const KXPScoreEntry& entry = KXPScoreStore::current();
        if (entry.distance.best * model->visibilityThreshold() / 100.0f > entry.distance.current) {
            setVisible(false);
            // A hidden button skips the rest, so its enabled state and labels keep their last
            // values until it shows again.
            return;
        }
    }
    setVisible(true);
    if (!m_powerupAsset) {
        return;
    }
    KXPSettingsController* settings = KXPSettingsController::shared();
    const int count = settings->inventoryCount(m_powerupAsset);
    // Unlimited use enables the button even at a count of 0. Enabling waits while the current
    // screen has its controls disabled, as this runs at each update; disabling for an empty
    // inventory does not wait.
    if (count >= 1 || model->unlimitedUse()) {
        KXPScreenUi* ui = screens->currentUiScreen();
        if (ui == nullptr || ui->controlsEnabled()) {
            setEnabled(true);
        }
    } else {
        setEnabled(false);
    }
    char text[32];
    if (m_countLabel != nullptr) {
        std::snprintf(text, sizeof text, "%d", count);
        m_countLabel->setString(text);
    }
    if (m_refillLabel != nullptr) {
        // At or above the maximum there is nothing to count down to, so the label is hidden and
        // keeps its old text.
        if (KXPWholeCount::above(model->maxRefill(), count)) {
            // A due refill waits for the next tick with a few seconds below zero: shown as 00:00:00.
            int seconds = settings->refillSecondsLeft(m_powerupAsset->id());
            if (seconds < 0) {
                seconds = 0;
            }
            // 3725 seconds give 3725 / 3600 = 1, 125 / 60 = 2 and a rest of 5, shown as 01:02:05.
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60,
                          (seconds % 3600) % 60);
            m_refillLabel->setString(text);
            m_refillLabel->setVisible(true);
        } else {
            m_refillLabel->setVisible(false);
        }
    }
}

void KXPObjectButtonPowerup::pressStarted()
{
    KXPObjectButton::pressStarted();
    if (forcesActionOnPress()) {
        // Calls the base version directly, because this class's own activate returns at once in
        // this mode.
        KXPObjectButton::activate();
    }
}

void KXPObjectButtonPowerup::activate()
{
    // The press has already acted; going on here would run the action a second time for the same
    // press.
    if (forcesActionOnPress()) {
        return;
    }
    KXPObjectButton::activate();
}
