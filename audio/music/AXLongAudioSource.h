#pragma once

#include <memory>
#include <string>

#include "audio/music/AXAudioInterruptTarget.h"
#include "audio/music/MusicPlayer.h"

class AXLongAudioSourceDelegate;

// One long sound (the background music channel) over a music player. A file the player cannot
// open leaves no player: the source still counts as loaded and every operation on the player is
// skipped. The delegate is not owned. While it has a player it follows the audio session's
// interruptions as the platform's file player does: a playing player is paused when one begins
// (audioPlayerBeginInterruption), and audioPlayerEndInterruption runs when it ends. Main thread only.
class AXLongAudioSource : public AXAudioInterruptTarget {
public:
    AXLongAudioSource() = default;
    ~AXLongAudioSource() override;

    // The same path again rewinds (and plays) the current player; another path replaces it. Either
    // player gets the source's volume and loop count (a new one before its thread starts): set the
    // count first to have a music played by it from its first buffer.
    void load(const std::string& path);
    void play();
    void stop();
    void pause();
    void resume();
    void rewind();
    bool isPlaying() const;

    float volume() const { return m_volume; }
    void setVolume(float volume);
    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;
    long numberOfLoops() const { return m_numberOfLoops; }
    void setNumberOfLoops(long loops);
    bool paused() const { return m_paused; }
    bool stopped() const { return m_stopped; }
    bool backgroundMusic() const { return m_backgroundMusic; }
    void setBackgroundMusic(bool flag) { m_backgroundMusic = flag; }
    AXLongAudioSourceDelegate* delegate() const { return m_delegate; }
    void setDelegate(AXLongAudioSourceDelegate* delegate) { m_delegate = delegate; }
    MusicPlayer* audioSourcePlayer() const { return m_player.get(); }
    const std::string& audioSourceFilePath() const { return m_filePath; }
    int state() const { return m_state; }

    // The player's callbacks.
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioPlayerBeginInterruption() {}
    // Plays again, except for the music channel while the manager wants no music.
    void audioPlayerEndInterruption();

private:
    std::unique_ptr<MusicPlayer> m_player;
    std::string m_filePath;
    long m_numberOfLoops = 0;
    float m_volume = 1.0f;
    AXLongAudioSourceDelegate* m_delegate = nullptr;
    bool m_mute = false;
    bool m_enabled = true;
    bool m_backgroundMusic = false;
    bool m_paused = false;
    bool m_stopped = false;
    bool m_systemPaused = false;
    double m_systemPauseLocation = 0.0;
    int m_state = 0;
    int m_sessionToken = 0;
    bool m_playerInterrupted = false;

    friend class AXAudioManager;
};
