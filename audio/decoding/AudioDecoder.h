#pragma once

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace sg {
namespace experimental {

// One sound file read through libsndfile as interleaved signed 16-bit PCM at the file's own rate and
// channel count. Owns its file handle; one thread at a time. Reads and seeks may be overridden by a
// decoder that wraps them (with waits or counts of its own) on the same file.
class AudioDecoder {
public:
    AudioDecoder() = default;
    virtual ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the file as a regular file only (a FIFO or a device is refused at once, never waited on),
    // a relative path among the game's resources (SGFileUtils::pathToOpen), never the current folder;
    // false when it cannot be opened, is no audio file or claims a rate above kHighestDeviceRate,
    // with the library's error code in error(), the reason in errorText() and one line
    // "cannot read PATH: REASON" on standard output.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    long error() const { return m_error; }
    const std::string& errorText() const { return m_errorText; }
    // The library's format word (container, sample encoding and byte order) of the open file.
    int format() const { return m_format; }

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    // Length in frames; -1 when the file does not tell it.
    std::int64_t frames() const { return m_frames; }
    // Frames in that many seconds at the file's rate (truncated, at least 1), never more than the file
    // holds: a header may claim any rate, and no buffer it sizes needs more than the file's frames.
    // A file that does not tell its length is bounded by that span at kHighestDeviceRate.
    std::int64_t framesFor(double seconds) const;

    // Reads up to count frames into out (count x channels samples); returns the frames read, 0 at the
    // end of the file or on an error.
    virtual std::int64_t readFrames(std::int16_t* out, std::int64_t count);
    // Moves to a frame counted from the start; false when the file cannot seek there. In an MP3 a
    // step of at most kDecodedSeekFrames forward is read through instead of jumped.
    virtual bool seek(std::int64_t frame);

    static constexpr std::int64_t kDecodedSeekFrames = 1 << 16;
    // Frames a second of the fastest sound devices; a file claiming more is refused.
    static constexpr int kHighestDeviceRate = 768000;

private:
    SNDFILE* m_file = nullptr;
    // The descriptor libsndfile reads through; owned, closed after the library lets go of it.
    int m_fd = -1;
    long m_error = 0;
    std::string m_errorText;
    int m_format = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    std::int64_t m_frames = -1;
};

} // namespace experimental
} // namespace sg
