#include "app/ShellLog.h"

#include <cstdio>

#include "description/store/LogText.h"

namespace kx {

void shellLog(const std::string& message) {
    const std::string line = "[DARidevi] - " + LogText::escape(message) + "\n";
    flockfile(stdout);
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

} // namespace kx
