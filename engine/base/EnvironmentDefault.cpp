/*
 * Sets environment variables as defaults and remembers each one, so that child processes can be
 * given the earlier state. set() records the old and new values in a list, and forChildren()
 * compares the live environment with that list. An entry is undone only while its value still
 * equals the one set.
 */
#include "engine/base/EnvironmentDefault.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

extern char** environ;

namespace sg {

namespace {

struct Given {
    std::string name;
    // The value before set(): none for unset, else the empty one.
    std::optional<std::string> before;
    std::string value;
};

// What set() gave, the latest for each name. Written only while the program has one thread.
std::vector<Given>& givenDefaults() {
    // Built on first call, so set() also works during static initialisation.
    static std::vector<Given> defaults;
    return defaults;
}

} // namespace

bool EnvironmentDefault::given(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool EnvironmentDefault::set(const char* name, const char* value) {
    if (given(name)) {
        return false;
    }
    const char* before = std::getenv(name);
    // Copies the old value before setenv(), which may invalidate the pointer from getenv().
    Given record{name, before != nullptr ? std::optional<std::string>(before) : std::nullopt, value};
    if (::setenv(name, value, 1) != 0) {
        return false;
    }
    std::vector<Given>& defaults = givenDefaults();
    for (Given& earlier : defaults) {
        // Reached when the variable was emptied or unset after an earlier set(); replacing the
        // record keeps one per name.
        if (earlier.name == record.name) {
            earlier = std::move(record);
            return true;
        }
    }
    defaults.push_back(std::move(record));
    return true;
}

std::vector<std::string> EnvironmentDefault::forChildren() {
    std::vector<std::string> entries;
    const std::vector<Given>& defaults = givenDefaults();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const std::string name(*entry, equals != nullptr ? equals - *entry : std::strlen(*entry));
        // An entry without "=" is treated as a name with an empty value.
        const char* value = equals != nullptr ? equals + 1 : "";
        const Given* own = nullptr;
        for (const Given& given : defaults) {
            if (given.name == name && given.value == value) {
                own = &given;
            }
        }
        if (own == nullptr) {
            entries.emplace_back(*entry);
        } else if (own->before) {
            // With "1" set as the default, a variable that was empty goes out as "NAME=", one that
            // was unset is left out, and one since changed to "2" is copied unchanged above.
            entries.push_back(name + "=" + *own->before);
        }
    }
    return entries;
}

} // namespace sg
