/*
 * Keeps a screen's mute buttons in step with two settings flags, one for effects and one for
 * background music. bindButtons finds the buttons, points them at the toggle actions and shows the
 * flags; a toggle then goes through the mute and unmute methods and saves once at the end. Those
 * methods return early when the flag already has the wanted value. The state of the "all" buttons
 * is not stored but worked out as both flags being set. Music stopped by a mute is remembered here
 * for the unmute.
 */
#include "player/screens/KXSoundController.h"

#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"

namespace {

bool musicPlaying()
{
    return sgaudio::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying();
}

} // namespace

KXSoundController::KXSoundController(KXPScreen* screen) : m_screen(screen) {}

KXSoundController::~KXSoundController()
{
    m_savedMusic.reset();
    // The lists hold plain pointers, so clearing them deletes no button.
    m_allSoundButtons.clear();
    m_effectsButtons.clear();
    m_musicButtons.clear();
}

void KXSoundController::show(const std::vector<KXPObjectButton*>& buttons, bool muted)
{
    for (KXPObjectButton* button : buttons) {
        // Selected stands for muted, in all three groups of buttons.
        if (muted) {
            button->selected();
        } else {
            button->unselected();
        }
    }
}

void KXSoundController::bindButtons()
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    const bool effects = settings->isMuteEffects();
    const bool music = settings->isMuteBackground();
    if (m_screen == nullptr) {
        return;
    }
    // The lists are replaced, not added to, so binding again does not leave a button listed twice.
    m_allSoundButtons = m_screen->findButtons("kMuteAllSound");
    m_effectsButtons = m_screen->findButtons("kMuteSoundEffects");
    m_musicButtons = m_screen->findButtons("kMuteBackgroundMusic");
    // Their selected state shows the mute flags; the key highlight frames them instead.
    for (const auto* buttons : {&m_allSoundButtons, &m_effectsButtons, &m_musicButtons}) {
        for (KXPObjectButton* button : *buttons) {
            button->setSelectionShowsState(true);
        }
    }
    for (KXPObjectButton* button : m_allSoundButtons) {
        button->setTarget(this, SG_MENU_SELECTOR(KXSoundController::toggleAllSoundAction));
    }
    for (KXPObjectButton* button : m_effectsButtons) {
        button->setTarget(this, SG_MENU_SELECTOR(KXSoundController::toggleEffectsSoundAction));
    }
    for (KXPObjectButton* button : m_musicButtons) {
        button->setTarget(this, SG_MENU_SELECTOR(KXSoundController::toggleBackgroundSoundAction));
    }
    // With effects muted and music on, the effects buttons are selected while the "all" and music
    // buttons are not.
    show(m_allSoundButtons, effects && music);
    show(m_effectsButtons, effects);
    show(m_musicButtons, music);
}

void KXSoundController::refreshAllSoundButtons()
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    show(m_allSoundButtons, settings->isMuteEffects() && settings->isMuteBackground());
}

void KXSoundController::saveProgress()
{
    KXPSettingsController::shared()->save();
}

void KXSoundController::toggleAllSoundAction(sg::SGObject* sender)
{
    (void)sender;
    KXPSettingsController* settings = KXPSettingsController::shared();
    // It takes both flags to unmute. With only one set, a press mutes the other, and the early
    // return in the mute method skips the one already muted.
    if (settings->isMuteEffects() && settings->isMuteBackground()) {
        unmuteEffects();
        unmuteMusic();
    } else {
        muteEffects();
        muteMusic();
    }
    saveProgress();
}

void KXSoundController::toggleEffectsSoundAction(sg::SGObject* sender)
{
    (void)sender;
    if (KXPSettingsController::shared()->isMuteEffects()) {
        unmuteEffects();
    } else {
        muteEffects();
    }
    saveProgress();
}

void KXSoundController::toggleBackgroundSoundAction(sg::SGObject* sender)
{
    (void)sender;
    if (KXPSettingsController::shared()->isMuteBackground()) {
        unmuteMusic();
    } else {
        muteMusic();
    }
    saveProgress();
}

void KXSoundController::muteEffects()
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    if (settings->isMuteEffects()) {
        return;
    }
    settings->setMuteEffects(true);
    show(m_effectsButtons, true);
    refreshAllSoundButtons();
    // Looping effects too; their sound objects are not told and keep their ids.
    sg::experimental::AudioEngine::stopAll();
}

void KXSoundController::unmuteEffects()
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    if (!settings->isMuteEffects()) {
        return;
    }
    // Effects stopped by the mute are not started again; only the flag and the buttons change.
    settings->setMuteEffects(false);
    show(m_effectsButtons, false);
    refreshAllSoundButtons();
}

void KXSoundController::muteMusic()
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    if (settings->isMuteBackground()) {
        return;
    }
    // The track and its loop flag have to be noted before the stop below, while there is still a
    // current music to ask.
    if (KXSound* current = KXSound::currentMusic()) {
        m_savedMusic = current->model();
        m_savedMusicLoop = current->isLoop();
    }
    settings->setMuteBackground(true);
    show(m_musicButtons, true);
    refreshAllSoundButtons();
    if (m_screen != nullptr) {
        m_screen->stopBackgroundMusic();
    }
}

void KXSoundController::unmuteMusic()
{
    KXPSettingsController* settings = KXPSettingsController::shared();
    if (!settings->isMuteBackground()) {
        return;
    }
    settings->setMuteBackground(false);
    show(m_musicButtons, false);
    refreshAllSoundButtons();
    if (m_savedMusic) {
        KXSound::playDetached(m_savedMusic, kKXSoundChannelInterface, m_savedMusicLoop, true);
    }
    // Each fallback asks the engine whether music is really playing, so a saved track that did not
    // start, or a missing one, leads on to the screen's own music.
    if (!musicPlaying() && m_screen != nullptr) {
        m_screen->playScreenMusic();
    }
    if (!musicPlaying()) {
        // The last resort is the first screen model in the controller's order that has music. The
        // loop ends after that one attempt, whether or not it starts.
        for (const std::shared_ptr<KXModelScreen>& screen : KXModelController::shared()->getModels<KXModelScreen>()) {
            if (screen->music()) {
                KXSound::playDetached(screen->music(), kKXSoundChannelInterface, screen->loopMusic(), true);
                break;
            }
        }
    }
    // The track is forgotten even if something else played, so a later mute with no current music
    // leaves nothing old to bring back.
    m_savedMusic.reset();
    m_savedMusicLoop = false;
}
