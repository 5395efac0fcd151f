#include "audio/engine/AudioOutputDevice.h"

#include <AL/alc.h>

#include "engine/base/EnvironmentDefault.h"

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
    if (!sg::EnvironmentDefault::given("ALSOFT_CONF")) {
        sg::EnvironmentDefault::set("ALSOFT_DRIVERS", "null");
    }
}

const int* AudioOutputDevice::contextAttributes()
{
    return attributes().empty() ? nullptr : attributes().data();
}

} // namespace experimental
} // namespace sg
