#include "audio/engine/AudioOutputDevice.h"

#include <AL/alc.h>

#include <cstdlib>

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

void AudioOutputDevice::preferNullOutput()
{
    // An empty value counts as none (the library then tries every driver it has, or the
    // configuration's); a configuration file the user names chooses its own device.
    const auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    if (!given("ALSOFT_DRIVERS") && !given("ALSOFT_CONF")) {
        ::setenv("ALSOFT_DRIVERS", "null", 1);
    }
}

const int* AudioOutputDevice::contextAttributes()
{
    return attributes().empty() ? nullptr : attributes().data();
}

} // namespace experimental
} // namespace sg
