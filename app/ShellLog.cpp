/*
 * Passes each message whole, behind a fixed prefix, to the engine's writer.
 */
#include "app/ShellLog.h"

#include <cstdio>

#include "engine/base/SGLog.h"

namespace kx {

void shellLog(const std::string& message) {
    sg::SGLog::line(stdout, "[DARidevi] - ", message);
}

} // namespace kx
