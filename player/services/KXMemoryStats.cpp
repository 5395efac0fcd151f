/*
 * Works out memory figures from the page counts of /proc/self/statm and sysconf, with parseStatm
 * picking the resident count and read scaling it.
 */
#include "player/services/KXMemoryStats.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The first character must be a digit because strtoull also accepts a sign and would turn "-1"
// into a huge number.
bool readField(std::istringstream& fields, std::uint64_t* value)
{
    std::string field;
    if (!(fields >> field) || field.empty() || field[0] < '0' || field[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(field.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

} // namespace

bool KXMemoryStats::parseStatm(const std::string& text, std::uint64_t* residentPages)
{
    std::istringstream fields(text);
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    // The first field is read only to reach the second: "2500 300 40" gives 300.
    if (!readField(fields, &size) || !readField(fields, &resident)) {
        return false;
    }
    *residentPages = resident;
    return true;
}

bool KXMemoryStats::read()
{
    usedMegabytes = 0.0;
    freeMegabytes = 0.0;
    std::ifstream file("/proc/self/statm");
    std::string text;
    std::uint64_t resident = 0;
    if (!file || !std::getline(file, text) || !parseStatm(text, &resident)) {
        return false;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long available = sysconf(_SC_AVPHYS_PAGES);
    if (pageSize <= 0) {
        return false;
    }
    // With 4096-byte pages, 300 resident pages are 1228800 bytes, or 1.2288 megabytes.
    usedMegabytes = static_cast<double>(resident) * static_cast<double>(pageSize) / 1000000.0;
    // sysconf gives -1 when it has no answer; the free figure then stays 0 and the read still
    // succeeds.
    if (available > 0) {
        freeMegabytes = static_cast<double>(available) * static_cast<double>(pageSize) / 1000000.0;
    }
    return true;
}
