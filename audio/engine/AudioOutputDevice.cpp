/*
 * Supplies the engine's OpenAL device and context attributes, and steers the library's choice of
 * driver through environment variables. Those variables must be set before the library is first
 * used, while an installed opener replaces only the default alcOpenDevice call. Opener and
 * attributes are shared by the whole process without a lock, so an install must not overlap a use
 * of them.
 */
#include "audio/engine/AudioOutputDevice.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "audio/engine/AudioEngineImpl.h"
#include "engine/base/EnvironmentDefault.h"
#include "engine/platform/SGFileUtils.h"

namespace sg {
namespace experimental {

namespace {
AudioOutputDevice::Opener& opener()
{
    static AudioOutputDevice::Opener s_opener;
    return s_opener;
}
std::vector<int>& attributes()
{
    static std::vector<int> s_attributes;
    return s_attributes;
}
} // namespace

void AudioOutputDevice::install(Opener open, std::vector<int> contextAttributes)
{
    opener() = std::move(open);
    attributes() = std::move(contextAttributes);
}

ALCdevice* AudioOutputDevice::open()
{
    return opener() ? opener()() : alcOpenDevice(nullptr);
}

std::string AudioOutputDevice::chooseDefaultOutput(bool headless, const SoundOutputProbe& library)
{
    // An empty value counts as none (the library then tries every driver it has, or the
    // configuration's).
    if (sg::EnvironmentDefault::given("ALSOFT_DRIVERS")) {
        return std::string();
    }
    std::string note;
    if (sg::EnvironmentDefault::given("ALSOFT_CONF")) {
        const char* conf = std::getenv("ALSOFT_CONF");
        // Opened without blocking, so a FIFO of that name never stalls the start.
        const int fd = sg::SGFileUtils::openRegularFile(conf);
        if (fd >= 0) {
            ::close(fd);
            return std::string();
        }
        // errno still holds the failed open's reason here, so no other call may come between that
        // open and this line.
        const char* reason = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        note = std::string("ALSOFT_CONF=") + conf + " is no file the player can read (" + reason +
               "): sound plays on the null device";
    }
    // Returning here also drops a note built above: in a window with working output, an unreadable
    // ALSOFT_CONF is not logged and the null device is not chosen.
    if (!headless && library.defaultOutput()) {
        return std::string();
    }
    sg::EnvironmentDefault::set("ALSOFT_DRIVERS", "null");
    if (note.empty() && !headless) {
        note = "no sound card or sound server found: sound plays on OpenAL Soft's null device";
    }
    return note;
}

void AudioOutputDevice::quietLibraryLog()
{
    if (!sg::EnvironmentDefault::given("ALSOFT_LOGFILE")) {
        sg::EnvironmentDefault::set("ALSOFT_LOGLEVEL", "0");
    }
}

bool AudioOutputDevice::connectionLost()
{
    ALCdevice* device = AudioEngineImpl::device();
    if (device == nullptr || alcIsExtensionPresent(device, "ALC_EXT_disconnect") != ALC_TRUE) {
        return false;
    }
    // Starts at 1 so that a query which writes nothing reads as still connected.
    ALCint connected = 1;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return alcGetError(device) == ALC_NO_ERROR && connected == 0;
}

const int* AudioOutputDevice::contextAttributes()
{
    // Points into the stored vector, so it is valid only until the next install.
    return attributes().empty() ? nullptr : attributes().data();
}

} // namespace experimental
} // namespace sg
