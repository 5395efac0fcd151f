#pragma once

#include <memory>
#include <vector>

#include "engine/base/SGObject.h"

class KXModelSound;
class KXPObjectButton;
class KXPScreen;

// The sound switches of one screen: its buttons whose "Action" is "kMuteAllSound",
// "kMuteSoundEffects" or "kMuteBackgroundMusic" toggle the settings controller's two mute flags
// (effects, music), show them (selected = muted; the key highlight shows as a frame, apart from it) and stop or restart the sounds a change concerns.
// Muting effects stops every audio-engine sound at once; muting music remembers the music that
// played, and unmuting starts it again (else the screen's music, else the first screen model's). Each
// toggle saves the progress, so the choice outlives the run. Owned by its screen; the buttons are
// not retained (they live in the screen). Main thread only.
class KXSoundController : public sg::SGObject {
public:
    explicit KXSoundController(KXPScreen* screen);
    ~KXSoundController() override;

    // Finds the three kinds of button on the screen, makes this controller their target and shows
    // the flags on them. Called once by the screen's init, after its other buttons are bound.
    void bindButtons();

    // Button actions (the sender is not used).
    void toggleAllSoundAction(sg::SGObject* sender);
    void toggleEffectsSoundAction(sg::SGObject* sender);
    void toggleBackgroundSoundAction(sg::SGObject* sender);

    // Each does nothing when its flag is already as asked.
    void muteEffects();
    void unmuteEffects();
    void muteMusic();
    void unmuteMusic();

    const std::vector<KXPObjectButton*>& allSoundButtons() const { return m_allSoundButtons; }
    const std::vector<KXPObjectButton*>& effectsButtons() const { return m_effectsButtons; }
    const std::vector<KXPObjectButton*>& musicButtons() const { return m_musicButtons; }
    const std::shared_ptr<KXModelSound>& savedMusic() const { return m_savedMusic; }

private:
    static void show(const std::vector<KXPObjectButton*>& buttons, bool muted);
    void refreshAllSoundButtons();
    static void saveProgress();

    KXPScreen* m_screen;
    std::vector<KXPObjectButton*> m_allSoundButtons;
    std::vector<KXPObjectButton*> m_effectsButtons;
    std::vector<KXPObjectButton*> m_musicButtons;
    std::shared_ptr<KXModelSound> m_savedMusic;
    bool m_savedMusicLoop = false;
};
