#pragma once

#include <functional>
#include <string>
#include <vector>

#include <AL/alc.h>

namespace sg {
namespace experimental {

// How the audio engine gets its OpenAL device: the default output unless a caller installed an
// opener (tests render through a loopback device) with the context attributes it needs.
class AudioOutputDevice {
public:
    using Opener = std::function<ALCdevice*()>;

    // An empty opener restores the default output; attributes end with 0 (empty = none).
    static void install(Opener opener, std::vector<int> contextAttributes);
    static ALCdevice* open();
    // Makes the default output OpenAL Soft's null device (ALSOFT_DRIVERS=null: sound plays, nothing
    // is heard, no sound card is asked) unless the user asked for a device: the environment already
    // gives ALSOFT_DRIVERS a value, such as "wave" to write the sound to a file, or ALSOFT_CONF names a
    // configuration file that exists and reads as a regular file (its drivers line, or the library's
    // default drivers, then choose). A relative ALSOFT_CONF means the current folder, as the library
    // reads it. A name of no such file chooses nothing: the library would try every driver it has,
    // sound cards included, so the null device stays the default, and the returned sentence says so
    // for the log; otherwise the text is empty. Called while the program has one thread, before
    // OpenAL's first use: the library reads the variables then.
    static std::string preferNullOutput();
    // Null when there are no attributes.
    static const int* contextAttributes();
};

} // namespace experimental
} // namespace sg
