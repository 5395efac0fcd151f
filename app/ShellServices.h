#pragma once

namespace kx {

// Connects the runtime's services to the shell: the custom ad network to the AdIntegrator, shared
// scores to the GameViewController's share sheet, the loading and screen notices to the
// AppDelegate, and the fullscreen and exit buttons to the GameViewController's window. Each connection looks its shell object up when it is used, so it stays safe when that
// object is gone (the call then does nothing). Main thread only.
class ShellServices {
public:
    ShellServices() = delete;

    // Installs the four connections (KXAdCustom::setBridge, KXServices::setShareSink,
    // KXServices::setShellHooks and KXServices::setWindowHooks); again replaces them.
    static void install();
    // Takes them out again.
    static void uninstall();
};

} // namespace kx
