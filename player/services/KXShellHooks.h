#pragma once

#include <string>

// What the shell's application delegate hears from the runtime: loading ended, an interface screen
// was entered or left (by its graph-node name). None is installed by default.
class KXShellHooks {
public:
    virtual ~KXShellHooks() = default;
    virtual void loadingDidComplete() = 0;
    virtual void screenOnEnter(const std::string& name) = 0;
    virtual void screenOnExit(const std::string& name) = 0;
};
