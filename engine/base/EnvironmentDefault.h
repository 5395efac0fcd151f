#pragma once

#include <string>
#include <vector>

namespace sg {

// A default this program gives a variable of its own environment, for a library that reads it later.
// The default is this program's alone: a program it starts with forChildren() gets the variable as
// the user gave it.
// setenv is not safe while another thread may read the environment: call set() while the program has
// one thread.
class EnvironmentDefault {
public:
    EnvironmentDefault() = delete;

    // True where the environment gives the variable a value other than an empty one.
    static bool given(const char* name);
    // Sets name=value unless the environment already gives the variable a value (an empty value
    // counts as none: libraries read it as their default). True when it set the value.
    static bool set(const char* name, const char* value);
    // The environment for a program this one starts, as NAME=value entries: this program's, with each
    // variable that set() gave a value put back as it was before (unset, or empty), unless something
    // else has changed it since.
    static std::vector<std::string> forChildren();
};

} // namespace sg
