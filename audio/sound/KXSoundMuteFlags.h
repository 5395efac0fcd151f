#pragma once

#include <functional>

// Where the sound objects read the player's two mute flags. The settings controller installs its
// own query; until then (and after an empty query is installed) nothing is muted. Main thread only.
class KXSoundMuteFlags {
public:
    using Query = std::function<bool()>;

    static void install(Query muteEffects, Query muteBackground);
    static bool muteEffects();
    static bool muteBackground();
    static bool isInstalled();
};
