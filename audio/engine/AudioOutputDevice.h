#pragma once

#include <functional>
#include <string>
#include <vector>

#include <AL/alc.h>

#include "audio/engine/SoundOutputProbe.h"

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
    // Chooses the default output before OpenAL's first use, while the program has one thread (the
    // library reads the variables then), and returns the one line to log about it (empty for none).
    // The user's choice always stands: an ALSOFT_DRIVERS with a value (such as "wave", to write the
    // sound to a file), or an ALSOFT_CONF naming a file that exists and reads as a regular file (its
    // drivers line, or the library's default drivers, then choose; a relative name means the current
    // folder, as the library reads it). Otherwise OpenAL Soft's null device is made the default
    // (ALSOFT_DRIVERS=null: sound plays, nothing is heard, no device is asked):
    // - headless, always, without asking the library;
    // - in a window, where the library opens no output device of its own (asked once, here): there
    //   it would print its failed opening at every sound.
    // The line says why, where there is a why: an ALSOFT_CONF that names no readable file, or a
    // window where the library found no output. An ALSOFT_CONF naming no file chooses nothing: the
    // library would try every driver it has, so a window with sound output keeps its sound.
    static std::string chooseDefaultOutput(bool headless, const SoundOutputProbe& library);
    // Keeps OpenAL Soft's own log off standard error (ALSOFT_LOGLEVEL=0), unless the user asked the
    // library for it: ALSOFT_LOGLEVEL or ALSOFT_LOGFILE given. The player says what its user must know
    // in lines of its own. Call it before the library's first use, while the program has one thread.
    static void quietLibraryLog();
    // Whether the library says the audio engine's device is gone (its sound server ended, its card
    // was unplugged): it then plays nothing for the rest of the process. False with no device open, or
    // where the library cannot tell (no ALC_EXT_disconnect). Any thread.
    static bool connectionLost();
    // Null when there are no attributes.
    static const int* contextAttributes();
};

} // namespace experimental
} // namespace sg
