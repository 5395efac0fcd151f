#include "engine/base/EnvironmentDefault.h"

#include <cstdlib>

namespace sg {

bool EnvironmentDefault::set(const char* name, const char* value) {
    const char* given = std::getenv(name);
    if (given != nullptr && given[0] != '\0') {
        return false;
    }
    return ::setenv(name, value, 1) == 0;
}

} // namespace sg
