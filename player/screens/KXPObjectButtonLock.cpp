/*
 * Shows one of two image sets and chooses between paying and leading on, according to a lock flag
 * that lives in the shared store. The button keeps a pointer to that flag and a copy of the value
 * its images were built for; update compares the two and rebuilds on a difference. A paid
 * activation goes through unlock, which may call activate again to lead on at once.
 */
#include "player/screens/KXPObjectButtonLock.h"

#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "engine/sprites/SGSprite.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPColorSprite.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPUnlockWallet.h"

namespace {

std::shared_ptr<KXModelObjectLockButton> lockModelOf(const std::shared_ptr<KXModelObjectButton>& model)
{
    return std::dynamic_pointer_cast<KXModelObjectLockButton>(model);
}

} // namespace

KXPObjectButtonLock::KXPObjectButtonLock()
{
    // The listener captures this button, so the destructor has to remove it before the object
    // goes.
    KXLockStates::addListener(this, [this] { refreshLockState(); });
}

KXPObjectButtonLock::~KXPObjectButtonLock()
{
    KXLockStates::removeListeners(this);
}

KXPObjectButtonLock* KXPObjectButtonLock::create()
{
    auto* button = new KXPObjectButtonLock();
    button->initWithNormalSprite(nullptr, nullptr, nullptr, nullptr, nullptr);
    button->autorelease();
    return button;
}

void KXPObjectButtonLock::initWithModel(const std::shared_ptr<KXModelObjectButton>& model)
{
    KXPObjectButton::initWithModel(model);
    // Has to follow the base step, because the store entry is looked up by the name of the stored
    // model.
    refreshLockState();
}

void KXPObjectButtonLock::refreshLockState()
{
    if (m_model) {
        // Points into the store instead of copying, so buttons whose models share a name share one
        // lock: opening one changes the images of the others at their next update.
        m_lockState = &KXLockStates::state(m_model->name());
        m_locked = *m_lockState;
    } else {
        m_lockState = nullptr;
        m_locked = true;
    }
    updateImages();
}

void KXPObjectButtonLock::setImages(const std::shared_ptr<KXModelSpriteContainer>& image,
                                    const std::shared_ptr<KXModelSpriteContainer>& imageSelected)
{
    sg::SGSprite* normal = spriteOf(image, 1.0f);
    sg::SGSprite* selected = nullptr;
    sg::SGSprite* disabled = nullptr;
    // Each image gets a sprite of its own, since a node has one parent and the grey shades must
    // not touch the normal image. Without a normal image the selected container is ignored too,
    // and a transparent 100 x 100 sprite keeps the button's size.
    if (normal) {
        selected = spriteOf(imageSelected, 0.2f);
        if (!selected) {
            selected = tinted(spriteOf(image, 1.0f), 128);
        }
        disabled = tinted(spriteOf(image, 1.0f), 60);
    } else {
        normal = createColorSprite(sg::SGSize(100.0f, 100.0f), 0, 0, 0, 0);
    }
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
}

void KXPObjectButtonLock::updateImages()
{
    const std::shared_ptr<KXModelObjectLockButton> model = lockModelOf(m_model);
    if (!model) {
        setImages(nullptr, nullptr);
    } else if (m_locked) {
        setImages(model->lockedImage(), model->lockedImageSelected());
    } else {
        setImages(model->mainAnimation(), model->imageSelected());
    }
}

void KXPObjectButtonLock::update(float dt)
{
    if (m_lockState != nullptr && *m_lockState != m_locked) {
        m_locked = *m_lockState;
        updateImages();
    }
    KXPObjectButton::update(dt);
}

void KXPObjectButtonLock::unlock()
{
    if (m_lockState != nullptr) {
        *m_lockState = false;
    }
    // Swaps the images now instead of at the next frame; a step of 0 adds no time.
    update(0.0f);
    const std::shared_ptr<KXModelObjectLockButton> model = lockModelOf(m_model);
    if (model && model->autoFollow()) {
        // The flag is already false here, so activate takes its open branch, and it saves by
        // itself.
        activate();
    } else {
        KXPSettingsController::shared()->save();
    }
}

void KXPObjectButtonLock::activate()
{
    const std::shared_ptr<KXModelObjectLockButton> model = lockModelOf(m_model);
    // The activation may take the button out of its screen.
    retain();
    if (isLocked()) {
        // With another "Unlock" value a press on the locked button changes nothing and only
        // reaches the save below.
        if (model && model->unlock() == "kInGameCurrency") {
            if (KXPUnlockWallet::pay(model->price())) {
                unlock();
            } else {
                KXPUnlockWallet::showNotEnoughCoins();
            }
        }
    } else {
        if (model) {
            KXPScreensController* screens = KXPScreensController::shared();
            // The start section is chosen before the base activation, whose callback may already
            // lead to it. Other destination values leave it as it is.
            if (model->destination() == "kSceneDestination") {
                screens->setStartSectionId(static_cast<int>(model->sceneId()));
            } else if (model->destination() == "kNextSceneDestination") {
                screens->setStartSectionId(screens->nextSectionId(screens->startSectionId()));
            }
            // Only the store entry closes here; the images follow at the next update. The base
            // activation below still runs, since the lock was tested earlier.
            if (model->autoLock() && m_lockState != nullptr) {
                *m_lockState = true;
            }
        }
        KXPObjectButton::activate();
    }
    KXPSettingsController::shared()->save();
    release();
}
