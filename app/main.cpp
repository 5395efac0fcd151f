#include <csignal>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/KXPAppDelegate.h"
#include "app/Shell.h"
#include "app/StandardStreams.h"
#include "app/StopSignals.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGLog.h"

#ifndef KX_VERSION
#define KX_VERSION "0.0.0"
#endif

namespace {

// The runtime's application object, made before main and registered as the shared application.
KXPAppDelegate g_application;

// The process's first instructions of its own, run once the system has loaded the libraries and
// before any of their initialisers or the program's own: a standard stream the launcher closed is
// opened on /dev/null before anything opens a file (SDL, the display connection, the game's archive,
// fontconfig), so no file takes its number; and a stop asked for from here on ends the run as
// StopSignals says.
void startFirst(int, char**, char**) {
    kx::StandardStreams::openClosedOnNullDevice();
    kx::StopSignals::catchSignals();
}

__attribute__((used, section(".preinit_array"))) void (*g_startFirst)(int, char**, char**) = startFirst;

} // namespace

int main(int argc, char** argv) {
    // Every line of output leaves as it is written, also into a file or a pipe: a crash loses none
    // and a reader following the output sees each line at once.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // An output whose reader is gone (a pipe into tee, closed with its terminal) makes its writes fail
    // instead of ending the player: a hang-up's way out logs its save before it writes it.
    std::signal(SIGPIPE, SIG_IGN);
    const kx::CommandLine options = kx::CommandLine::parse(argc, argv);
    switch (options.action) {
    case kx::CommandLine::Action::Help:
        std::printf("%s", kx::CommandLine::usage().c_str());
        return 0;
    case kx::CommandLine::Action::Version:
        std::printf("kxplayer %s\n", KX_VERSION);
        return 0;
    case kx::CommandLine::Action::Fail:
        sg::SGLog::line(stderr, "kxplayer: ", options.error);
        return 2;
    case kx::CommandLine::Action::Run:
        break;
    }
    playerLog("[kxplayer] starting %s", KX_VERSION);
    return kx::Shell::run(options);
}
