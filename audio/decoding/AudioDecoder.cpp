#include "audio/decoding/AudioDecoder.h"

#include <sndfile.h>

namespace sg {
namespace experimental {

AudioDecoder::~AudioDecoder()
{
    close();
}

bool AudioDecoder::open(const std::string& path)
{
    close();
    SF_INFO info = {};
    m_file = sf_open(path.c_str(), SFM_READ, &info);
    if (!m_file) {
        m_error = sf_error(nullptr);
        return false;
    }
    m_error = 0;
    m_channels = info.channels;
    m_sampleRate = info.samplerate;
    m_frames = info.frames >= 0 && info.frames != SF_COUNT_MAX ? static_cast<std::int64_t>(info.frames) : -1;
    // Floating-point sources are scaled to the full 16-bit range instead of clipping at +-1.
    sf_command(m_file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    return true;
}

void AudioDecoder::close()
{
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
}

std::int64_t AudioDecoder::readFrames(std::int16_t* out, std::int64_t count)
{
    if (!m_file || count <= 0) {
        return 0;
    }
    const sf_count_t got = sf_readf_short(m_file, out, static_cast<sf_count_t>(count));
    return got > 0 ? static_cast<std::int64_t>(got) : 0;
}

bool AudioDecoder::seek(std::int64_t frame)
{
    if (!m_file) {
        return false;
    }
    return sf_seek(m_file, static_cast<sf_count_t>(frame), SEEK_SET) == frame;
}

} // namespace experimental
} // namespace sg
