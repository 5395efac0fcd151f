#pragma once

#include <string>
#include <vector>

// Every hook, factory and shared source that the runtime objects read and that the screens, the
// game scene and the input controller answer: installed once by the application's start-up (and
// again harmlessly by later calls). Tests may replace any of them afterwards. Main thread only.
namespace KXPRuntimeConnections {

// One connection: its name (as player/README.md lists it) and whether it is installed now.
struct Connection {
    std::string name;
    bool installed = false;
};

// Installs every connection: the asset classes with their scene links, the units' and characters'
// hooks, the animation object's asset factory and scene sources, the controller's hooks, the key
// target, the start section of the interface values and the screens' object kinds.
void install();

// The state of every connection the runtime reads, in the order of the README's table.
std::vector<Connection> connections();

} // namespace KXPRuntimeConnections
