/*
 * Forwards the platform's state changes to the engine singletons, keeping no state of its own but
 * the pointer to the live delegate, which the constructor sets and the destructor clears.
 */
#include "app/AppDelegate.h"

#include "engine/director/SGApplication.h"
#include "engine/director/SGDirector.h"
#include "engine/store/SGUserDefault.h"

namespace kx {

AppDelegate* AppDelegate::s_shared = nullptr;

AppDelegate::AppDelegate() {
    s_shared = this;
}

AppDelegate::~AppDelegate() {
    // Only the registered delegate clears the pointer: if B is constructed after A, destroying A
    // leaves shared() returning B.
    if (s_shared == this) {
        s_shared = nullptr;
    }
}

AppDelegate* AppDelegate::shared() {
    return s_shared;
}

bool AppDelegate::applicationDidFinishLaunching() {
    return true;
}

void AppDelegate::applicationWillResignActive() {
    sg::SGDirector::sharedDirector()->pause();
}

void AppDelegate::applicationDidEnterBackground() {
    if (sg::SGApplication* application = sg::SGApplication::sharedApplication()) {
        application->applicationDidEnterBackground();
    }
    // Runs after the application's handler, so defaults changed there are written too, and runs
    // even when no application is registered.
    sg::SGUserDefault::flushUnsavedValues();
}

void AppDelegate::applicationWillEnterForeground() {
    if (sg::SGApplication* application = sg::SGApplication::sharedApplication()) {
        application->applicationWillEnterForeground();
    }
}

void AppDelegate::applicationDidBecomeActive() {
    sg::SGDirector::sharedDirector()->resume();
}

void AppDelegate::applicationWillTerminate() {
    // Does not depend on applicationDidEnterBackground having come first.
    sg::SGUserDefault::flushUnsavedValues();
}

void AppDelegate::loadingDidComplete() {}

void AppDelegate::screenOnEnter(const char* /*nodeName*/) {}

void AppDelegate::screenOnExit(const char* /*nodeName*/) {}

void AppDelegate::showCustomFullscreenAd() {}

} // namespace kx
