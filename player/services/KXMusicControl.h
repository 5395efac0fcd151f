#pragma once

// Pauses and resumes the background music around a full-screen ad.
class KXMusicControl {
public:
    virtual ~KXMusicControl() = default;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
};
