#pragma once

#include "engine/director/SGApplicationProtocol.h"

namespace sg {

// The shared application. The runtime's application object derives from it; constructing one
// registers it (the last one constructed wins), destroying the registered one clears the
// registration.
class SGApplication : public SGApplicationProtocol {
public:
    SGApplication();
    ~SGApplication() override;

    // The registered application, or null.
    static SGApplication* sharedApplication();

    // Runs applicationDidFinishLaunching once and returns 0; no loop, no blocking.
    int run();

    // Nothing: the platform shell fixes the frame rate.
    void setAnimationInterval(double interval) override;
    // From the first non-empty of LC_ALL, LC_MESSAGES and LANG; English when none names a known
    // language.
    LanguageType getCurrentLanguage() override;
    // A desktop reports no tablet idiom: always the phone.
    TargetPlatform getTargetPlatform() override;

private:
    SGApplication(const SGApplication&) = delete;
    SGApplication& operator=(const SGApplication&) = delete;

    static SGApplication* s_sharedApplication;
};

} // namespace sg
