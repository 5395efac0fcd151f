#pragma once

#include <memory>

#include "player/screens/KXPObjectButton.h"

class KXModelSpriteContainer;

// A button that stays locked until paid in coins ("Price" against the wallet, "Unlock"
// "kInGameCurrency") or opened by an unlocker; once open it leads on like a plain button, first
// choosing the start section ("Destination": the section of "Scene", or the one after the current
// start section), and closes again after leading on with "Auto Lock". The state is KXLockStates'
// entry for the model's "Name" (a name never stored is locked); the button listens to the store so
// it takes the entry again after every load, and shows the locked images ("Locked Image", "Locked
// Image Selected") while locked. Every activation saves the progress. Main thread only.
class KXPObjectButtonLock : public KXPObjectButton {
public:
    // Listens to the lock-state store.
    KXPObjectButtonLock();
    // Stops listening.
    ~KXPObjectButtonLock() override;

    // An autoreleased empty button (no images until initWithModel), no target.
    static KXPObjectButtonLock* create();

    // The base set-up, then refreshLockState.
    void initWithModel(const std::shared_ptr<KXModelObjectButton>& model) override;
    // Rebuilds the images when the stored state changed since they were built, then the base update.
    void update(float dt) override;
    // Locked: pays and opens, or the not-enough-coins alert. Open: start section, "Auto Lock", the
    // base activation. Then saves.
    void activate() override;

    // Takes the model's entry again (none without a model: locked) and rebuilds the images.
    void refreshLockState();
    // Opens the lock; with "Auto Follow" leads on at once, else saves.
    void unlock();
    // The locked or the open image set by the standard rule; target and callback stay.
    void updateImages();

    bool isLocked() const { return m_lockState != nullptr ? *m_lockState : m_locked; }

private:
    void setImages(const std::shared_ptr<KXModelSpriteContainer>& image,
                   const std::shared_ptr<KXModelSpriteContainer>& imageSelected);

    // KXLockStates' entry for the model's name; valid until the store is replaced (the listener
    // takes it again then).
    bool* m_lockState = nullptr;
    // The state the images show.
    bool m_locked = true;
};
