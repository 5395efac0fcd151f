/*
 * Keeps track of the registered application object and answers the engine's questions about
 * language and device. The constructor and destructor maintain the registration that
 * sharedApplication returns, and run makes the start-up call, ignoring its result.
 */
#include "engine/director/SGApplication.h"

#include <cctype>
#include <string>

#include "engine/platform/SGDeviceInfo.h"

namespace sg {

SGApplication* SGApplication::s_sharedApplication = nullptr;

SGApplication::SGApplication() {
    s_sharedApplication = this;
}

SGApplication::~SGApplication() {
    // An application destroyed after a newer one has registered must leave the newer registration
    // in place.
    if (s_sharedApplication == this) {
        s_sharedApplication = nullptr;
    }
}

SGApplication* SGApplication::sharedApplication() {
    return s_sharedApplication;
}

int SGApplication::run() {
    applicationDidFinishLaunching();
    return 0;
}

void SGApplication::setAnimationInterval(double /*interval*/) {}

LanguageType SGApplication::getCurrentLanguage() {
    // The language code is the identifier's first component ("pt" of "pt_BR.UTF-8" or "pt-BR").
    const std::string identifier = SGDeviceInfo::preferredLanguage();
    std::string code;
    for (char c : identifier) {
        if (c == '_' || c == '-' || c == '.' || c == '@') {
            break;
        }
        // The cast matters because tolower is undefined for negative char values.
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    struct Entry {
        const char* code;
        LanguageType language;
    };
    static const Entry kLanguages[] = {
        {"zh", kLanguageChinese}, {"en", kLanguageEnglish},  {"fr", kLanguageFrench},
        {"it", kLanguageItalian}, {"de", kLanguageGerman},   {"es", kLanguageSpanish},
        {"ru", kLanguageRussian}, {"ko", kLanguageKorean},   {"ja", kLanguageJapanese},
        {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic},
    };
    // The whole code must match: "PT_br" becomes "pt" and is found, while "C.UTF-8" becomes "c"
    // and falls through to English.
    for (const Entry& entry : kLanguages) {
        if (code == entry.code) {
            return entry.language;
        }
    }
    return kLanguageEnglish;
}

TargetPlatform SGApplication::getTargetPlatform() {
    return kTargetPhone;
}

} // namespace sg
