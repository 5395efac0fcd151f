#include "engine/base/EnvironmentDefault.h"

#include <cstdlib>

namespace sg {

bool EnvironmentDefault::given(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool EnvironmentDefault::set(const char* name, const char* value) {
    return !given(name) && ::setenv(name, value, 1) == 0;
}

} // namespace sg
