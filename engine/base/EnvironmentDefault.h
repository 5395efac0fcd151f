#pragma once

namespace sg {

// A default this program gives a variable of its own environment, for a library that reads it later.
// setenv is not safe while another thread may read the environment: call it while the program has
// one thread.
class EnvironmentDefault {
public:
    EnvironmentDefault() = delete;

    // True where the environment gives the variable a value other than an empty one.
    static bool given(const char* name);
    // Sets name=value unless the environment already gives the variable a value (an empty value
    // counts as none: libraries read it as their default). True when it set the value.
    static bool set(const char* name, const char* value);
};

} // namespace sg
