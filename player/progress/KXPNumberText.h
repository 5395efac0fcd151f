#pragma once

#include <string>

// Numbers in stored and saved texts, always written and read in the C locale whatever locale the
// process runs under, so a decimal comma never enters or breaks a stored text.
class KXPNumberText {
public:
    // printf rules under the C locale; never cut.
    static std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A float in general notation with up to 8 significant digits and no trailing zeros ("%.8g").
    static std::string general8(double value);
    // general8 of a finite float; "0" in place of one that is not (never stored).
    static std::string finiteGeneral8(float value);

    // Each reads one number at cursor after white space and moves cursor past it; false (cursor and out
    // untouched) when no number starts there or an integer does not fit.
    // readFloat: a number that is not finite as a float ("inf", "nan", 1e39) counts as missing: true
    // with cursor past it, out untouched and finite false.
    static bool readFloat(const char*& cursor, float& out, bool& finite);
    static bool readDouble(const char*& cursor, double& out);
    static bool readInt(const char*& cursor, int& out);
    static bool readInt64(const char*& cursor, long long& out);
};
