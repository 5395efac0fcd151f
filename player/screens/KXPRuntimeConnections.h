#pragma once

#include <string>
#include <vector>

// Every hook, factory and shared source that the runtime objects read and that the screens, the
// game scene, the input controller and the settings controller answer, in one table: what reads
// each, who installs it in the product, what install() runs for it and how to tell that the one
// installed now is the product's own. install() runs the table once at launch (again harmlessly);
// tests may replace any connection afterwards. player/README.md lists the same table. Main thread only.
namespace KXPRuntimeConnections {

// The application's own loading step (one load step per frame of the loading screen).
using LoadingStep = void (*)();

// One connection of the table.
struct Row {
    // The setter, as player/README.md lists it.
    const char* name;
    // What reads it.
    const char* readBy;
    // Who installs it in the product.
    const char* installedBy;
    // What install() runs for it; null when the part named in installedBy installs it on its own.
    void (*install)();
    // Empty when the product's own connection is installed now, else what is wrong. Checks by
    // identity (the product's function) or by behaviour (what the connection builds or answers).
    std::string (*check)();
};

// Every connection, in the order of player/README.md's table.
const std::vector<Row>& table();

// Installs every row that has an installer, the loading screen's step being the application's.
void install(LoadingStep applicationStep);

// One connection's state now: its name and what is wrong with it (empty when the product's own is
// installed).
struct Connection {
    std::string name;
    std::string problem;
    bool installed() const { return problem.empty(); }
};

// Every row's check, in table order.
std::vector<Connection> connections();

// The table as player/README.md shows it: header, separator and one line per row.
std::string readmeTable();

} // namespace KXPRuntimeConnections
