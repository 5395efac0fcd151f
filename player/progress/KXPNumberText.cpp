/*
 * Formats and parses numbers independently of the process locale. Writing switches the calling
 * thread to a C locale for the duration of format(), while reading passes that locale to the
 * strto*_l calls directly. The readers build on each other: readFloat() narrows readDouble(), and
 * readInt() narrows readInt64().
 */
#include "player/progress/KXPNumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace {

locale_t cLocale()
{
    // Created on the first call and kept for the life of the process, so no caller frees it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches this thread to the C locale for its lifetime.
class CLocaleScope {
public:
    // uselocale affects the calling thread alone and returns the locale it replaces, which the
    // destructor puts back on each way out of format().
    CLocaleScope() : m_previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

} // namespace

std::string KXPNumberText::format(const char* format, ...)
{
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass over the same arguments needs its own
    // copy, taken beforehand.
    va_copy(again, args);
    char small[128];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length < 0) {
        va_end(again);
        return text;
    }
    // The length leaves out the terminating zero: 127 characters fit the 128-byte buffer, while
    // 128 need the second pass.
    if (static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else {
        std::vector<char> large(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text.assign(large.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

std::string KXPNumberText::general8(double value)
{
    return format("%.8g", value);
}

std::string KXPNumberText::finiteGeneral8(float value)
{
    return std::isfinite(value) ? general8(static_cast<double>(value)) : std::string("0");
}

bool KXPNumberText::readFloat(const char*& cursor, float& out, bool& finite)
{
    double value = 0.0;
    if (!readDouble(cursor, value)) {
        return false;
    }
    // From half a step above the largest float on, a value rounds to an infinite float: missing as well.
    const double roundsToInfinity = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    // The largest float is 2^128 - 2^104, which puts the limit at 2^128 - 2^103, exact in a
    // double. A value right on it is a tie that rounds up to infinity, hence the strict
    // comparison.
    finite = std::isfinite(value) && std::fabs(value) < roundsToInfinity;
    if (finite) {
        out = static_cast<float>(value);
    }
    return true;
}

bool KXPNumberText::readDouble(const char*& cursor, double& out)
{
    char* end = nullptr;
    // Overflow is not an error here: "1e400" returns infinity, which readFloat() then reports as
    // not finite.
    const double value = strtod_l(cursor, &end, cLocale());
    if (end == cursor) {
        return false;
    }
    cursor = end;
    out = value;
    return true;
}

bool KXPNumberText::readInt(const char*& cursor, int& out)
{
    // Parsing moves a local cursor, so "3000000000", which fits long long but not int, fails
    // without moving the caller's.
    const char* at = cursor;
    long long value = 0;
    if (!readInt64(at, value) || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    cursor = at;
    out = static_cast<int>(value);
    return true;
}

bool KXPNumberText::readInt64(const char*& cursor, long long& out)
{
    char* end = nullptr;
    // strtoll_l sets errno on overflow but does not reset it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long value = strtoll_l(cursor, &end, 10, cLocale());
    if (end == cursor || errno == ERANGE) {
        return false;
    }
    cursor = end;
    out = value;
    return true;
}
