#pragma once

#include <string>

namespace sg {

// The user's folders of this program under the XDG base directories. Each is the variable's value
// when it is set to an absolute path, else the default under $HOME (or the password entry's home),
// followed by "/kxplayer"; no trailing "/". Read from the environment at every call.
class SGSystemPaths {
public:
    // Persistent data (Documents): $XDG_DATA_HOME/kxplayer, default ~/.local/share/kxplayer.
    static std::string dataPath();
    // Caches: $XDG_CACHE_HOME/kxplayer, default ~/.cache/kxplayer.
    static std::string cachesPath();
    // Settings: $XDG_CONFIG_HOME/kxplayer, default ~/.config/kxplayer.
    static std::string configPath();

    // Creates the folder and its missing parents (mode 0700 for new ones); true when it exists afterwards.
    static bool makeDirectories(const std::string& path);
};

} // namespace sg
