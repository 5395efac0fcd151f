/*
 * Shows one character as locked, unlocked or selected, and lets a press select or unlock it.
 * update derives the display state from the saved progress, and the show methods turn that state
 * into visible images and icons, so progress changed elsewhere appears on the next update.
 * activate acts on the current state: it selects at once, or starts unlockCharacter, whose video
 * and web-link routes end in finishUnlock. The progress is addressed by the character's position
 * in the store's list, not by its id, so initWithModel has to translate one into the other.
 */
#include "player/screens/KXPObjectButtonUnlockCharacter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponentCharacterIcon.h"
#include "description/models/objects/KXModelObjectButtonCharacterUnlock.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPColorSprite.h"
#include "player/screens/KXPObjectCharacterSelector.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPUnlockWallet.h"
#include "player/services/KXAdController.h"
#include "player/services/KXServices.h"

namespace {

// Frames between opening a web link and the unlock it pays for.
constexpr int kWebUnlockFrames = 10;
// Grey of the highlighted look, as the standard pressed image.
constexpr std::uint8_t kPressedGrey = 128;

std::vector<std::shared_ptr<KXModelAssetCharacter>> characterModels()
{
    return KXModelController::shared()->getModels<KXModelAssetCharacter>();
}

// Gives null for an index outside the list. The negative check must precede the cast to an
// unsigned type, which would turn -1 into a huge number.
std::shared_ptr<KXModelAssetCharacter> characterAt(int index)
{
    const auto characters = characterModels();
    if (index < 0 || static_cast<std::size_t>(index) >= characters.size()) {
        return nullptr;
    }
    return characters[static_cast<std::size_t>(index)];
}

std::shared_ptr<KXModelComponentCharacterIcon> unlockIconOf(const std::shared_ptr<KXModelAssetCharacter>& asset)
{
    if (!asset) {
        return nullptr;
    }
    const auto icons = asset->children<KXModelComponentCharacterIcon>();
    // With several icon components the first one counts.
    return icons.empty() ? nullptr : icons.front();
}

bool hasPieces(const std::shared_ptr<KXModelAnimation>& animation)
{
    // An animation without objects is treated as missing, so that the fallbacks in initWithModel
    // take over instead of an empty icon.
    return animation && !animation->objects().empty();
}

void setUnlockShown(sg::SGNode* node, bool visible)
{
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

} // namespace

KXPObjectButtonUnlockCharacter::KXPObjectButtonUnlockCharacter() = default;

KXPObjectButtonUnlockCharacter::~KXPObjectButtonUnlockCharacter() = default;

KXPObjectButtonUnlockCharacter* KXPObjectButtonUnlockCharacter::create()
{
    auto* button = new KXPObjectButtonUnlockCharacter();
    button->initWithNormalSprite(nullptr, nullptr, nullptr, nullptr, nullptr);
    button->autorelease();
    return button;
}

KXPAnimationObject* KXPObjectButtonUnlockCharacter::addIcon(const std::shared_ptr<KXModelAnimation>& animation)
{
    // Created hidden; the show methods decide later which icon appears.
    auto* icon = new KXPAnimationObject(animation, true);
    icon->setVisible(false);
    const sg::SGSize size = getNormalImage() != nullptr ? getNormalImage()->getContentSize() : sg::SGSize();
    // Centred on the normal image, for example at (50, 50) on a 100 by 100 square, so the normal
    // image must be set before icons are added.
    icon->setPosition(sg::SGPoint(size.width * 0.5f, size.height * 0.5f));
    icon->setWorldLayer(nullptr);
    addChild(icon);
    // Gives up the creator's hold and leaves the icon to its parent. The returned pointer is valid
    // as long as the icon stays a child of this button.
    icon->release();
    return icon;
}

void KXPObjectButtonUnlockCharacter::initWithModel(const std::shared_ptr<KXModelObjectButton>& model)
{
    KXPObjectButton::initWithModel(model);
    const auto unlockModel = std::dynamic_pointer_cast<KXModelObjectButtonCharacterUnlock>(model);
    if (!unlockModel) {
        return;
    }
    const auto asset = KXModelController::shared()->getModel<KXModelAssetCharacter>(
        static_cast<std::uint32_t>(unlockModel->characterId()));
    // The type must match exactly, so an asset of a derived type is refused as well. On this
    // return the index keeps its default of 0 and no icons exist.
    if (!asset || asset->typeId() != KXModelAssetCharacter::staticType()) {
        return;
    }

    sg::SGSprite* sprite = nullptr;
    if (const std::shared_ptr<KXModelSpriteContainer> image = unlockModel->mainAnimation()) {
        sprite = image->getSprite(true, 1.0f);
        if (sprite != nullptr) {
            sprite->release();
        }
    }
    // Null when the model yields no sprite, even though a black square becomes the normal image.
    // Later code tests m_image to tell a real picture from that square.
    m_image = sprite;
    setNormalImage(sprite != nullptr ? static_cast<sg::SGNode*>(sprite)
                                     : createColorSprite(sg::SGSize(100.0f, 100.0f), 0, 0, 0, 255));
    // The highlighted look (keys or a finger resting on it): "Image" in the pressed grey, or a grey
    // square for the black one.
    sg::SGNode* highlighted = nullptr;
    if (sprite != nullptr) {
        // A second sprite is made for the tint, so the grey does not touch the one shown as the
        // normal image.
        highlighted = tinted(spriteOf(unlockModel->mainAnimation(), 1.0f), kPressedGrey);
    }
    if (highlighted == nullptr) {
        highlighted = createColorSprite(sg::SGSize(100.0f, 100.0f), kPressedGrey, kPressedGrey, kPressedGrey, 255);
    }
    setSelectedImage(highlighted);
    setDisabledImage(nullptr);
    // No target is needed, since activate does the selecting and unlocking itself.
    setTarget(nullptr, nullptr);

    const std::shared_ptr<KXModelComponentCharacterIcon> icon = unlockIconOf(asset);
    std::shared_ptr<KXModelAnimation> regular = icon ? icon->regularIcon() : nullptr;
    if (!hasPieces(regular)) {
        regular = asset->defaultAnimation();
    }
    if (hasPieces(regular)) {
        m_regularIcon = addIcon(regular);
    }
    // A locked icon is built just when there is no image, because the image already serves as the
    // locked look.
    if (m_image == nullptr && icon && hasPieces(icon->lockedIcon())) {
        m_lockedIcon = addIcon(icon->lockedIcon());
    }
    if (icon && hasPieces(icon->selectedIcon())) {
        m_selectedIcon = addIcon(icon->selectedIcon());
    }

    const auto characters = characterModels();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // Turns the id into a list position: if the asset is the third model in the store, the
        // index becomes 2.
        if (characters[i]->id() == asset->id()) {
            m_characterIndex = static_cast<int>(i);
            break;
        }
    }
}

bool KXPObjectButtonUnlockCharacter::showsSelectedImage() const
{
    // The pressed grey is the locked look's: an unlocked character keeps its icons, under the frame.
    return m_displayState == KXPCharacterButtonLocked && KXPObjectButton::showsSelectedImage();
}

void KXPObjectButtonUnlockCharacter::setLockedImageVisible(bool visible)
{
    sg::SGNode* highlighted = getSelectedImage();
    // Without a selected image nothing is replaced, and the normal look stays visible even under a
    // press.
    const bool showHighlight = showsSelectedImage() && highlighted != nullptr;
    if (m_image != nullptr) {
        // While highlighted or pressed the pressed image stands in for the locked image.
        m_image->setVisible(visible && !showHighlight);
    } else {
        setUnlockShown(m_lockedIcon, visible);
        // The black square shows in every state; the grey one replaces it while a locked character's
        // button is highlighted or pressed.
        setUnlockShown(getNormalImage(), !showHighlight);
    }
    setUnlockShown(highlighted, showHighlight);
}

void KXPObjectButtonUnlockCharacter::showDisplayState()
{
    if (m_displayState == KXPCharacterButtonSelected) {
        showSelected();
    } else if (m_displayState == KXPCharacterButtonUnlocked) {
        showUnlocked();
    } else {
        showLocked();
    }
}

void KXPObjectButtonUnlockCharacter::selected()
{
    // The base goes first because the look below depends on the press state it records.
    KXPObjectButton::selected();
    showDisplayState();
}

void KXPObjectButtonUnlockCharacter::unselected()
{
    KXPObjectButton::unselected();
    showDisplayState();
}

void KXPObjectButtonUnlockCharacter::setHighlighted(bool highlighted)
{
    KXPObjectButton::setHighlighted(highlighted);
    showDisplayState();
}

void KXPObjectButtonUnlockCharacter::showLocked()
{
    m_displayState = KXPCharacterButtonLocked;
    setLockedImageVisible(true);
    // The regular icon stands in for a locked character when there is neither an image nor a
    // locked icon, so the button is not left as a bare square.
    setUnlockShown(m_regularIcon, m_image == nullptr && m_lockedIcon == nullptr);
    setUnlockShown(m_selectedIcon, false);
}

void KXPObjectButtonUnlockCharacter::showSelected()
{
    m_displayState = KXPCharacterButtonSelected;
    setLockedImageVisible(false);
    setUnlockShown(m_selectedIcon, true);
    // A character without a selected icon keeps its regular one while selected.
    setUnlockShown(m_regularIcon, m_selectedIcon == nullptr);
}

void KXPObjectButtonUnlockCharacter::showUnlocked()
{
    m_displayState = KXPCharacterButtonUnlocked;
    setUnlockShown(m_regularIcon, true);
    setLockedImageVisible(false);
    setUnlockShown(m_selectedIcon, false);
}

void KXPObjectButtonUnlockCharacter::update(float dt)
{
    KXPObjectButton::update(dt);
    KXPSettingsController* settings = KXPSettingsController::shared();
    // Asked afresh on every update, so an unlock or selection made by another button or the wallet
    // needs no notification.
    const bool unlocked = settings->isCharacterUnlocked(static_cast<std::uint32_t>(m_characterIndex));
    if (!unlocked) {
        showLocked();
    } else if (m_characterIndex == settings->selectedCharacter()) {
        showSelected();
    } else {
        showUnlocked();
    }
    if (m_webUnlockPending) {
        // Counts updates, not seconds: starting from 10, the tenth update reaches 0 and unlocks.
        // The pending flag is cleared first so that this happens once for each request.
        if (--m_webUnlockFrames <= 0) {
            m_webUnlockPending = false;
            finishUnlock();
        }
    }
    if (m_model) {
        // The icons follow the opacity of the button's own animation, so they fade together with
        // it.
        const float opacity = m_model->opacity(m_animationState, m_animationTime);
        for (KXPAnimationObject* icon : {m_regularIcon, m_lockedIcon, m_selectedIcon}) {
            if (icon != nullptr) {
                icon->setOpacityFactor(opacity);
                icon->update(dt);
            }
        }
    }
    // Comes last because it relies on the display state settled above, including a web unlock that
    // finished in this update.
    updateVisibility();
}

void KXPObjectButtonUnlockCharacter::updateVisibility()
{
    const auto unlockModel = std::dynamic_pointer_cast<KXModelObjectButtonCharacterUnlock>(m_model);
    // Returning here leaves the visibility as it was; buttons without this option are not forced
    // to show.
    if (!unlockModel || !unlockModel->showWhenSelected() || m_image == nullptr) {
        return;
    }
    bool shown = false;
    if (m_displayState == KXPCharacterButtonLocked) {
        KXPScreenUi* screen = KXPScreensController::shared()->currentUiScreen();
        auto* selector = screen != nullptr ? dynamic_cast<KXPObjectCharacterSelector*>(screen->findCharacterSelector())
                                           : nullptr;
        // A missing interface screen or selector counts as not shown, so the button stays hidden
        // until a selector points at its character.
        shown = selector != nullptr && selector->currentIndex() == m_characterIndex;
    }
    setVisible(shown);
}

void KXPObjectButtonUnlockCharacter::activate()
{
    // Selecting, unlocking or the base activation may lead to the button being dropped, so it is
    // held until the end.
    retain();
    if (m_displayState == KXPCharacterButtonUnlocked) {
        // A game without characters has none to select.
        if (characterAt(m_characterIndex)) {
            KXPSettingsController::shared()->setSelectedCharacter(m_characterIndex);
            // Shown at once rather than on the next update. An already selected character matches
            // neither branch and goes straight to the base activation.
            showSelected();
        }
    } else if (m_displayState == KXPCharacterButtonLocked) {
        unlockCharacter(m_characterIndex);
    }
    KXPObjectButton::activate();
    release();
}

void KXPObjectButtonUnlockCharacter::unlockCharacter(int index)
{
    // The index chooses the price and method, but the video and web routes finish on
    // m_characterIndex. For those the caller must pass the button's own index, as activate does.
    const std::shared_ptr<KXModelAssetCharacter> character = characterAt(index);
    if (!character) {
        return;
    }
    const std::string& method = character->purchaseMethod();
    if (method == "kInGameCurrency") {
        // The outcome is not examined here; the next update reads the progress and shows whether
        // the character was unlocked.
        KXPUnlockWallet::buyCharacter(index, character->price());
    } else if (method == "kRewardedVideos") {
        KXAdController* ads = KXAdController::shared();
        // Registered before the video starts, so the callback is in place whenever the reward
        // arrives.
        ads->setRewardCallback(this, KX_REWARD_CALLBACK(KXPObjectButtonUnlockCharacter::finishUnlock));
        ads->showRewardedVideo(character->adNetwork());
    } else if (method == "kWebLink") {
        if (!character->webLink().empty()) {
            // A refused link is logged by the service; the unlock follows all the same.
            KXServices::shared()->openUrl(character->webLink().c_str());
        }
        // Set even when the link is empty. Another press during the wait starts the count again at
        // 10.
        m_webUnlockPending = true;
        m_webUnlockFrames = kWebUnlockFrames;
    }
}

void KXPObjectButtonUnlockCharacter::finishUnlock()
{
    // Covers a store without characters, where the default index of 0 names nobody.
    if (!characterAt(m_characterIndex)) {
        return;
    }
    KXPSettingsController* settings = KXPSettingsController::shared();
    settings->unlockCharacter(static_cast<std::uint32_t>(m_characterIndex));
    settings->setSelectedCharacter(m_characterIndex);
    // Saved after both changes, so the unlock and the selection are stored together.
    settings->save();
    showSelected();
}
