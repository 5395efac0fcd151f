#pragma once

#include <cstdint>
#include <string>

// Memory figures for the memory log line: the process's resident pages from /proc/self/statm and
// the system's available pages, both in megabytes of 10^6 bytes.
class KXMemoryStats {
public:
    double usedMegabytes = 0.0;
    double freeMegabytes = 0.0;

    // Reads both figures; false (figures left at 0) when /proc/self/statm cannot be read or parsed.
    bool read();
    // The resident page count, the second field of a statm text ("size resident shared text lib
    // data dt"); false unless the first two fields are decimal numbers.
    static bool parseStatm(const std::string& text, std::uint64_t* residentPages);
};
