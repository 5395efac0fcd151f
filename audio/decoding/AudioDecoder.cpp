#include "audio/decoding/AudioDecoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sndfile.h>

#include "engine/platform/SGFileUtils.h"
#include "engine/base/SGLog.h"

namespace sg {
namespace experimental {

namespace {

// Why openRegularFile refused a path, as the log line gives it.
std::string openFailure(int error)
{
    switch (error) {
    case EINVAL:
        return "not a regular file";
    case EISDIR:
        return "a folder, not a file";
    case ENOENT:
        return "no such file";
    default:
        return std::strerror(error);
    }
}

} // namespace

AudioDecoder::~AudioDecoder()
{
    close();
}

bool AudioDecoder::open(const std::string& path)
{
    close();
    // Opened without blocking and only as a regular file, so a FIFO or a device in place of a sound
    // never stalls the thread that loads it; libsndfile reads through the descriptor.
    m_fd = sg::SGFileUtils::openRegularFile(sg::SGFileUtils::sharedFileUtils()->pathToOpen(path).c_str());
    if (m_fd < 0) {
        m_error = SF_ERR_SYSTEM;
        m_errorText = openFailure(errno);
        SGLog::print("cannot read %s: %s", path.c_str(), m_errorText.c_str());
        return false;
    }
    SF_INFO info = {};
    m_file = sf_open_fd(m_fd, SFM_READ, &info, SF_FALSE);
    if (!m_file) {
        m_error = sf_error(nullptr);
        m_errorText = std::string("not a sound libsndfile reads (") + sf_error_number(static_cast<int>(m_error)) + ")";
        SGLog::print("cannot read %s: %s", path.c_str(), m_errorText.c_str());
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    if (info.samplerate > kHighestDeviceRate) {
        // No device plays it; refused before anything is sized by it.
        m_error = SF_ERR_UNSUPPORTED_ENCODING;
        m_errorText = "a rate of " + std::to_string(info.samplerate) + " frames a second is beyond any sound device";
        SGLog::print("cannot read %s: %s", path.c_str(), m_errorText.c_str());
        close();
        return false;
    }
    m_error = 0;
    m_errorText.clear();
    m_format = info.format;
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
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::int64_t AudioDecoder::framesFor(double seconds) const
{
    const std::int64_t bound = m_frames >= 0 ? m_frames : static_cast<std::int64_t>(kHighestDeviceRate * seconds);
    const double wanted = static_cast<double>(m_sampleRate) * seconds;
    const std::int64_t frames = wanted < static_cast<double>(bound) ? static_cast<std::int64_t>(wanted) : bound;
    return std::max<std::int64_t>(1, frames);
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
    // An MP3 frame leans on bits of the frames before it: a jump lands on a frame whose bits were
    // never read, and the decoder reports it on standard error. A short step forward in an MP3 is
    // decoded and dropped instead, which is exact and quiet.
    const sf_count_t here = sf_seek(m_file, 0, SEEK_CUR);
    if ((m_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && here >= 0 && frame >= here &&
        frame - here <= kDecodedSeekFrames) {
        std::vector<std::int16_t> dropped(static_cast<std::size_t>(1024 * std::max(m_channels, 1)));
        std::int64_t at = here;
        while (at < frame) {
            const std::int64_t got = readFrames(dropped.data(), std::min<std::int64_t>(1024, frame - at));
            if (got <= 0) {
                return false;
            }
            at += got;
        }
        return true;
    }
    return sf_seek(m_file, static_cast<sf_count_t>(frame), SEEK_SET) == frame;
}

} // namespace experimental
} // namespace sg
