#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace kxprogresstest {

// Switches LC_NUMERIC to a locale whose decimal mark is a comma for its lifetime (back to "C" after):
// an installed one when there is one, else de_DE compiled with localedef into a private folder found
// through LOCPATH. available() is false only when neither can be had.
class CommaLocale {
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "de_DE"}) {
            if (use(name)) {
                return;
            }
        }
        const std::string target = m_dir.path() + "/de_DE.UTF-8";
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1) {
            return;
        }
        setenv("LOCPATH", m_dir.path().c_str(), 1);
        use("de_DE.UTF-8");
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool available() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }

private:
    bool use(const char* name)
    {
        if (!std::setlocale(LC_NUMERIC, name)) {
            return false;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        if (std::string(text) != "0,5") {
            std::setlocale(LC_NUMERIC, "C");
            return false;
        }
        m_name = name;
        return true;
    }

    kxtest::TempDir m_dir;
    std::string m_name;
};

} // namespace kxprogresstest

// Skips the test, saying why, when no comma locale can be had.
#define KX_REQUIRE_COMMA_LOCALE(locale)                                                                         \
    if (!(locale).available()) {                                                                                \
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef could not build de_DE "     \
                        "(install the 'locales' package: scripts/setup.sh)";                                    \
    }
