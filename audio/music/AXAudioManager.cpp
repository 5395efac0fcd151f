/*
 * Creates, hands out and destroys the one audio manager, and carries out its work on the audio
 * session and the long audio sources. The static functions share the state below under
 * s_managerMutex; the instance's own members are not covered by that lock. Channel 0 is the
 * background music, and mute, enable and resign handling reach it through the same loop as the
 * other channels. Application events and bad-context notices arrive through observers that capture
 * the manager, so the destructor has to remove them.
 */
#include "audio/music/AXAudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "audio/music/AXAsynchInitialiser.h"
#include "audio/music/AXLongAudioSource.h"
#include "audio/music/AXNotificationCenter.h"
#include "audio/session/AudioSession.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

using sg::experimental::AudioSession;
using sg::experimental::AudioSessionEvent;

namespace {
// Recursive because initAsynchronously calls configure, which locks again, while holding it.
std::recursive_mutex s_managerMutex; // guards the four below
AXAudioManager* s_manager = nullptr;
int s_configuredMode = AXAudioManager::kAMM_FxPlusMusicIfNoOtherAudio;
bool s_exitHookInstalled = false;
std::thread s_initThread;
// Atomic so that sharedManagerState can read it without taking the lock.
std::atomic<int> s_state{AXAudioManager::kAMStateUninitialised};

constexpr int kActivationRetries = 10;
constexpr std::chrono::milliseconds kActivationRetryDelay{500};
} // namespace

AXAudioManager* AXAudioManager::sharedManager()
{
    // With no scheduler, the ready notification is posted at once on the calling thread.
    return sharedManagerPostingTo(nullptr);
}

AXAudioManager* AXAudioManager::sharedManagerPostingTo(sg::SGScheduler* scheduler)
{
    AXAudioManager* manager = nullptr;
    bool made = false;
    {
        // The test and the creation share one lock, so two threads asking together get the same
        // manager and only one of them sees made as true.
        std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
        if (!s_manager) {
            s_manager = new AXAudioManager(s_configuredMode);
            s_state = kAMStateInitialised;
            made = true;
            if (!s_exitHookInstalled) {
                // The session and the notification centre must outlive the exit hook, which uses them.
                AudioSession::shared();
                AXNotificationCenter::shared();
                // Stays set through end, so a manager made again later does not register a second
                // hook.
                s_exitHookInstalled = true;
                // Exit hooks and static destructors run in reverse order, so statics completed
                // before this registration are still alive when the hook runs.
                std::atexit([] { AXAudioManager::end(); });
            }
        }
        manager = s_manager;
    }
    if (made) {
        // Outside the lock: an observer may use the manager.
        if (scheduler) {
            scheduler->postToMainThread(
                [] { AXNotificationCenter::shared().post(AXNotificationCenter::kAudioManagerInitialised); });
        } else {
            AXNotificationCenter::shared().post(AXNotificationCenter::kAudioManagerInitialised);
        }
    }
    return manager;
}

int AXAudioManager::sharedManagerState()
{
    return s_state;
}

// Affects only a manager made later; an existing one changes through setMode.
void AXAudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    s_configuredMode = mode;
}

void AXAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    // With a manager made or on its way, the call is dropped, and its mode is not stored either.
    if (s_state != kAMStateUninitialised) {
        return;
    }
    // The new thread needs s_managerMutex to make the manager, so it waits until this function
    // returns. If a sharedManager call gets the lock before it, that caller makes the manager and
    // posts at once, and the thread finds nothing left to do.
    s_state = kAMStateInitialising;
    configure(mode);
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (s_initThread.joinable()) {
        s_initThread.join();
    }
    // Fetched here, on the caller's thread, so the worker never touches the director.
    sg::SGScheduler* scheduler = sg::SGDirector::sharedDirector()->getScheduler();
    s_initThread = std::thread([initialiser = AXAsynchInitialiser(scheduler)] { initialiser.main(); });
}

void AXAudioManager::end()
{
    // The thread is moved out under the lock but joined without it: the worker takes the same
    // mutex to make the manager, and joining while holding it would deadlock.
    std::thread initThread;
    {
        std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
        initThread = std::move(s_initThread);
    }
    if (initThread.joinable()) {
        initThread.join();
    }
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    // Pointers handed out by sharedManager dangle from here on. Deleting null does nothing, so the
    // exit hook may follow an explicit end.
    delete s_manager;
    s_manager = nullptr;
    s_state = kAMStateUninitialised;
}

// The mode is only stored; setMode is what turns it into a session category.
AXAudioManager::AXAudioManager(int mode) : m_mode(mode)
{
    std::unique_ptr<AXLongAudioSource> music(new AXLongAudioSource());
    music->setBackgroundMusic(true);
    music->setDelegate(this);
    m_backgroundMusic = music.get();
    // Pushed first, which makes it channel 0. The raw pointer stays good as the vector grows,
    // since only the owning pointers move.
    m_channels.push_back(std::move(music));
    m_badAlContextToken =
        AXNotificationCenter::shared().addObserver(AXNotificationCenter::kBadAlContext, [this] { badAlContextHandler(); });
}

AXAudioManager::~AXAudioManager()
{
    AXNotificationCenter::shared().removeObserver(m_badAlContextToken);
    // A delegate set by someone else in the meantime is left alone.
    if (AudioSession::shared().delegate() == this) {
        AudioSession::shared().setDelegate(nullptr);
    }
    // Zero means setResignBehavior never registered an observer.
    if (m_sessionToken != 0) {
        AudioSession::shared().removeObserver(m_sessionToken);
    }
}

// Can be null, which is why the methods here test m_soundEngine before using it.
AXSoundEngine* AXAudioManager::soundEngine()
{
    return m_soundEngine.get();
}

void AXAudioManager::audioSessionInterrupted()
{
    if (m_interrupted) {
        return;
    }
    m_interrupted = true;
    audioSessionSetActive(false);
    // No context stays current during the interruption; audioSessionResumed puts the sound
    // engine's back.
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void AXAudioManager::audioSessionResumed()
{
    if (!m_interrupted) {
        return;
    }
    // Cleared before the attempts, so the manager counts as resumed even if they all fail.
    m_interrupted = false;
    // One attempt plus up to ten retries with 500 ms before each: a session that keeps refusing
    // blocks the calling thread for about five seconds.
    for (int retry = 0; !audioSessionSetActive(true) && retry < kActivationRetries; ++retry) {
        std::this_thread::sleep_for(kActivationRetryDelay);
    }
    // A context someone has already made current is not replaced.
    if (!alcGetCurrentContext() && m_soundEngine && m_soundEngine->context()) {
        alcMakeContextCurrent(m_soundEngine->context());
        alGetError();
    }
}

void AXAudioManager::badAlContextHandler()
{
    // audioSessionResumed clears m_interrupted, so one pass ends the loop; outside an interruption
    // nothing happens.
    while (m_interrupted && !alcGetCurrentContext()) {
        audioSessionResumed();
    }
}

AXLongAudioSource* AXAudioManager::audioSourceForChannel(int channel)
{
    if (channel < 0) {
        return nullptr;
    }
    // Fills every gap: asking for channel 3 when only 0 exists makes 1, 2 and 3. The manager keeps
    // ownership of what it returns.
    while (static_cast<int>(m_channels.size()) <= channel) {
        m_channels.emplace_back(new AXLongAudioSource());
        m_channels.back()->setDelegate(this);
    }
    return m_channels[static_cast<std::size_t>(channel)].get();
}

// Loads without playing; a negative channel gives null and loads nothing.
AXLongAudioSource* AXAudioManager::audioSourceLoad(const std::string& path, int channel)
{
    AXLongAudioSource* source = audioSourceForChannel(channel);
    if (source) {
        source->load(path);
    }
    return source;
}

void AXAudioManager::preloadBackgroundMusic(const std::string& path)
{
    m_backgroundMusic->load(path);
}

void AXAudioManager::playBackgroundMusic(const std::string& path, bool loop)
{
    // The count first: load hands it to a new player before that player's thread starts (the previous
    // music's count read there would fill buffers with passes a once-only music never plays).
    m_backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    m_backgroundMusic->load(path);
    m_backgroundMusic->play();
}

void AXAudioManager::stopBackgroundMusic()
{
    m_backgroundMusic->stop();
}

void AXAudioManager::pauseBackgroundMusic()
{
    m_backgroundMusic->pause();
}

void AXAudioManager::resumeBackgroundMusic()
{
    if (m_backgroundMusic->paused()) {
        m_backgroundMusic->resume();
    }
}

void AXAudioManager::rewindBackgroundMusic()
{
    m_backgroundMusic->rewind();
}

bool AXAudioManager::isBackgroundMusicPlaying() const
{
    return m_backgroundMusic->isPlaying();
}

// Replaces the previous listener; an empty function removes it.
void AXAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener)
{
    m_completionListener = std::move(listener);
}

void AXAudioManager::cdAudioSourceDidFinishPlaying(AXLongAudioSource* source)
{
    // The manager is the delegate of every channel, so the others' endings are filtered out here.
    if (source == m_backgroundMusic && m_completionListener) {
        m_completionListener();
    }
}

void AXAudioManager::setMode(int mode)
{
    m_mode = mode;
    switch (mode) {
    case kAMM_FxOnly:
        m_audioSessionCategory = "AVAudioSessionCategoryAmbient";
        m_willPlayBackgroundMusic = false;
        break;
    case kAMM_FxPlusMusic:
        m_audioSessionCategory = "AVAudioSessionCategorySoloAmbient";
        m_willPlayBackgroundMusic = true;
        break;
    case kAMM_MediaPlayback:
        m_audioSessionCategory = "AVAudioSessionCategoryPlayback";
        m_willPlayBackgroundMusic = true;
        break;
    case kAMM_PlayAndRecord:
        m_audioSessionCategory = "AVAudioSessionCategoryPlayAndRecord";
        m_willPlayBackgroundMusic = true;
        break;
    default:
        // Reached by kAMM_FxPlusMusicIfNoOtherAudio and by unknown modes. The answer is taken anew
        // at each call, so the same mode can allow music once and refuse it the next time.
        if (isOtherAudioPlaying()) {
            m_audioSessionCategory = "AVAudioSessionCategoryAmbient";
            m_willPlayBackgroundMusic = false;
        } else {
            m_audioSessionCategory = "AVAudioSessionCategorySoloAmbient";
            m_willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(m_audioSessionCategory);
}

bool AXAudioManager::isOtherAudioPlaying() const
{
    return AudioSession::shared().isOtherAudioPlaying();
}

bool AXAudioManager::isDeviceMuted() const
{
    // An empty route is taken to mean muted.
    return AudioSession::shared().route().empty();
}

void AXAudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

bool AXAudioManager::audioSessionSetActive(bool active)
{
    // m_audioSessionActive changes only on success, so it holds the last state the session
    // accepted.
    if (AudioSession::shared().setActive(active, nullptr)) {
        m_audioSessionActive = active;
        return true;
    }
    return false;
}

void AXAudioManager::audioSessionSetCategory(const std::string& category)
{
    AudioSession::shared().setCategory(category, nullptr);
}

void AXAudioManager::setMute(bool mute)
{
    // Repeating the current value stops here, so it does not override a channel that was muted or
    // unmuted on its own.
    if (mute == m_mute) {
        return;
    }
    m_mute = mute;
    if (m_soundEngine) {
        m_soundEngine->setMute(mute);
    }
    for (auto& channel : m_channels) {
        channel->setMute(mute);
    }
}

void AXAudioManager::setEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (m_soundEngine) {
        m_soundEngine->setEnabled(enabled);
    }
    for (auto& channel : m_channels) {
        channel->setEnabled(enabled);
    }
}

void AXAudioManager::setResignBehavior(int behavior, bool autoHandle)
{
    // Registers at most once. A later call with autoHandle false still changes the behaviour but
    // leaves the observer in place.
    if (autoHandle && !m_isObservingAppEvents) {
        m_isObservingAppEvents = true;
        m_sessionToken = AudioSession::shared().addObserver([this](const AudioSessionEvent& event) {
            if (event.kind == AudioSessionEvent::WillResignActive) {
                applicationWillResignActive();
            } else if (event.kind == AudioSessionEvent::DidBecomeActive) {
                applicationDidBecomeActive();
            } else if (event.kind == AudioSessionEvent::WillTerminate) {
                applicationWillTerminate();
            }
        });
    }
    m_resignBehavior = behavior;
}

void AXAudioManager::applicationWillResignActive()
{
    m_resigned = true;
    // Goes straight to the session, leaving m_mode and m_audioSessionCategory alone, so that
    // applicationDidBecomeActive can restore from m_mode.
    audioSessionSetCategory("AVAudioSessionCategoryAmbient");
    for (auto& channel : m_channels) {
        if (m_resignBehavior == kAMRBStop) {
            channel->stop();
        } else if (m_resignBehavior == kAMRBStopPlay) {
            // Playing state and position are read before stop, which would disturb them; a channel
            // without a player records 0.
            channel->m_systemPaused = channel->isPlaying();
            channel->m_systemPauseLocation = channel->m_player ? channel->m_player->currentTime() : 0.0;
            channel->stop();
        }
    }
}

void AXAudioManager::applicationDidBecomeActive()
{
    // An activation with no resign before it leaves the session as it is.
    if (!m_resigned) {
        return;
    }
    m_resigned = false;
    // Must come before the test below, because it recomputes m_willPlayBackgroundMusic: in the
    // default mode, if other audio is now playing, the channels stay stopped.
    setMode(m_mode);
    if (m_resignBehavior == kAMRBStopPlay && m_willPlayBackgroundMusic) {
        for (auto& channel : m_channels) {
            // Only channels that were playing at the resign are started again.
            if (channel->m_systemPaused) {
                channel->resume();
                channel->m_systemPaused = false;
            }
        }
    }
}
