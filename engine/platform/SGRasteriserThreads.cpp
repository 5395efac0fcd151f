/*
 * Switches the rasteriser's threads off through one environment variable, and only when the driver
 * name matches and the variable has no value yet. The check and the write both go through the
 * interface passed in, so a caller can supply a substitute for the process's environment.
 */
#include "engine/platform/SGRasteriserThreads.h"

#include <strings.h>

#include "engine/base/EnvironmentDefault.h"

namespace sg {

namespace {

constexpr const char* kThreadsVariable = "LP_NUM_THREADS";

class ProcessEnvironment : public SGRasteriserThreads::Environment {
public:
    bool given(const char* name) const override { return EnvironmentDefault::given(name); }
    void set(const char* name, const char* value) override { EnvironmentDefault::set(name, value); }
};

}  // namespace

SGRasteriserThreads::Environment& SGRasteriserThreads::processEnvironment() {
    static ProcessEnvironment environment;
    return environment;
}

bool SGRasteriserThreads::prepare(const std::string& videoDriver, Environment& environment) {
    // SDL names its drivers in lower case; a user's SDL_VIDEODRIVER may not.
    if (::strcasecmp(videoDriver.c_str(), "offscreen") != 0 || environment.given(kThreadsVariable)) {
        return false;
    }
    environment.set(kThreadsVariable, "0");
    return true;
}

}  // namespace sg
