// The shell's own start-up (the one kxplayer runs) installs every connection the runtime objects
// read, with nothing installed by the test, and player/README.md lists exactly those connections.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/KXPAppDelegate.h"
#include "app/Shell.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "player/screens/KXPRuntimeConnections.h"
#include "tests/support/TempDir.h"

#ifndef KX_PLAYER_README
#error "KX_PLAYER_README must name player/README.md"
#endif

namespace {

// The connection names of the README's table (its rows' first cells).
std::set<std::string> readmeConnections()
{
    std::ifstream file(KX_PLAYER_README, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t table = text.find("| connection | what reads it | who installs it in the product |");
    std::set<std::string> names;
    if (table == std::string::npos) {
        return names;
    }
    for (std::size_t at = text.find("\n| `", table); at != std::string::npos; at = text.find("\n| `", at + 1)) {
        const std::size_t begin = at + 4;
        names.insert(text.substr(begin, text.find('`', begin) - begin));
    }
    return names;
}

TEST(StartupConnections, TheShellsStartUpInstallsEveryConnectionTheReadmeLists)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    kxtest::TempDir game;
    setenv("XDG_CONFIG_HOME", game.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", game.file("share").c_str(), 1);
    sg::SGFileUtilsPosix::setResourceRoot(game.path());
    KXPAppDelegate application;
    kx::Shell shell(true);
    ASSERT_TRUE(shell.start()) << shell.startError();

    std::set<std::string> listed;
    for (const KXPRuntimeConnections::Connection& connection : KXPRuntimeConnections::connections()) {
        EXPECT_TRUE(connection.installed) << connection.name << " is not installed by the start-up";
        listed.insert(connection.name);
    }
    EXPECT_EQ(readmeConnections(), listed) << "player/README.md and KXPRuntimeConnections::connections differ";
}

} // namespace
