/*
 * Checks the process-wide registration of the application object, what running it returns, and the
 * language it derives from the locale environment. A minimal subclass supplies the platform
 * callbacks and counts launches. The registration test builds and destroys applications in a
 * chosen order, and the language cases rewrite three environment variables before constructing
 * one, so both work on state that belongs to the process and not to a fixture.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/director/SGApplication.h"

namespace {

using sg::SGApplication;

class CountingApplication : public SGApplication {
public:
    // run() is expected to call this exactly once; the counter is what shows it.
    bool applicationDidFinishLaunching() override {
        ++launches;
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    int launches = 0;
};

TEST(Application, TheLastConstructedIsSharedUntilItIsDestroyed) {
    EXPECT_EQ(SGApplication::sharedApplication(), nullptr);
    auto* first = new CountingApplication();
    EXPECT_EQ(SGApplication::sharedApplication(), first);
    {
        // The second application takes over the registration while the first still exists, so the
        // delete below destroys one that is not registered.
        CountingApplication second;
        EXPECT_EQ(SGApplication::sharedApplication(), &second);
        // Destroying an application that is no longer registered leaves the registration alone.
        delete first;
        EXPECT_EQ(SGApplication::sharedApplication(), &second);
    }
    // Leaving the block destroyed the registered application, which resets the pointer to null and
    // does not bring back an earlier one.
    EXPECT_EQ(SGApplication::sharedApplication(), nullptr);
}

TEST(Application, RunLaunchesOnceAndReturnsZero) {
    CountingApplication application;
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(application.launches, 1);
    application.setAnimationInterval(1.0 / 30.0);
    EXPECT_EQ(application.getTargetPlatform(), sg::kTargetPhone);
}

// A null value means the variable is unset, "" that it is set but empty; both let the next
// variable decide. A non-empty value decides even when it names no language: LC_ALL "C" with LANG
// "fr_FR.UTF-8" gives English.
struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    sg::LanguageType expected;
};

class CurrentLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CurrentLanguage, ComesFromTheFirstNonEmptyLocaleVariable) {
    const LocaleCase& c = GetParam();
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const char* values[] = {c.lcAll, c.lcMessages, c.lang};
    // Each variable is either set or removed, because the environment outlives a case and a
    // leftover LC_ALL would override the LANG being tested.
    for (int i = 0; i < 3; ++i) {
        if (values[i] != nullptr) {
            setenv(names[i], values[i], 1);
        } else {
            unsetenv(names[i]);
        }
    }
    CountingApplication application;
    EXPECT_EQ(application.getCurrentLanguage(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CurrentLanguage,
    ::testing::Values(
        LocaleCase{nullptr, nullptr, "pt_BR.UTF-8", sg::kLanguagePortuguese},
        LocaleCase{nullptr, nullptr, "sv_SE.UTF-8", sg::kLanguageEnglish},
        LocaleCase{nullptr, nullptr, "zh_CN.UTF-8", sg::kLanguageChinese},
        LocaleCase{nullptr, nullptr, "en_GB.UTF-8", sg::kLanguageEnglish},
        LocaleCase{nullptr, nullptr, "fr", sg::kLanguageFrench},
        LocaleCase{nullptr, nullptr, "it_IT@euro", sg::kLanguageItalian},
        LocaleCase{nullptr, nullptr, "de-AT", sg::kLanguageGerman},
        LocaleCase{nullptr, nullptr, "es_MX", sg::kLanguageSpanish},
        LocaleCase{nullptr, nullptr, "ru_RU.KOI8-R", sg::kLanguageRussian},
        LocaleCase{nullptr, nullptr, "ko_KR.UTF-8", sg::kLanguageKorean},
        LocaleCase{nullptr, nullptr, "ja_JP.eucJP", sg::kLanguageJapanese},
        LocaleCase{nullptr, nullptr, "hu_HU", sg::kLanguageHungarian},
        LocaleCase{nullptr, nullptr, "ar_EG.UTF-8", sg::kLanguageArabic},
        LocaleCase{nullptr, nullptr, "C", sg::kLanguageEnglish},
        LocaleCase{nullptr, nullptr, "POSIX", sg::kLanguageEnglish},
        LocaleCase{nullptr, nullptr, nullptr, sg::kLanguageEnglish},
        LocaleCase{"", "", "", sg::kLanguageEnglish},
        // "pt" is not "ptx", nor is a bare "p" anything.
        LocaleCase{nullptr, nullptr, "ptx_XX", sg::kLanguageEnglish},
        // Precedence: LC_ALL, then LC_MESSAGES, then LANG; empty values do not count.
        LocaleCase{"ja_JP.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", sg::kLanguageJapanese},
        LocaleCase{nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", sg::kLanguageGerman},
        LocaleCase{"", "", "fr_FR.UTF-8", sg::kLanguageFrench},
        LocaleCase{"C", nullptr, "fr_FR.UTF-8", sg::kLanguageEnglish}));

} // namespace
