#pragma once

namespace sg {

// Language of the user's preferred locale; every language not listed is English.
enum LanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese = 1,
    kLanguageFrench = 2,
    kLanguageItalian = 3,
    kLanguageGerman = 4,
    kLanguageSpanish = 5,
    kLanguageRussian = 6,
    kLanguageKorean = 7,
    kLanguageJapanese = 8,
    kLanguageHungarian = 9,
    kLanguagePortuguese = 10,
    kLanguageArabic = 11
};

// Kind of device the player runs on.
enum TargetPlatform { kTargetPhone = 5, kTargetTablet = 6 };

// What the platform shell and the engine ask of the application object.
class SGApplicationProtocol {
public:
    virtual ~SGApplicationProtocol() = default;

    // The start-up sequence; called once by SGApplication::run.
    virtual bool applicationDidFinishLaunching() = 0;
    // Called by the platform shell when the application leaves or returns to the foreground.
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Frame interval in seconds.
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

} // namespace sg
