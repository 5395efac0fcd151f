#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/platform/sdl/SGSDLGLContext.h"

#ifndef KX_TEST_XDG_DIR
#error "KX_TEST_XDG_DIR must name the build tree's folder for the tests' XDG folders"
#endif
#ifndef KX_TEST_SKIP_CODE
#error "KX_TEST_SKIP_CODE must be the exit status ctest counts as skipped (SKIP_RETURN_CODE)"
#endif

namespace {

// Sets the variable unless the user gave it a value (an empty one counts as none).
void setUnlessGiven(const char* name, const char* value) {
    const char* given = std::getenv(name);
    if (given == nullptr || given[0] == '\0') {
        setenv(name, value, 1);
    }
}

} // namespace

// Every test program's entry. It runs the same from ctest, by hand from the build folder and from a
// plain shell on a machine without a display or a sound card: the environment the tests need is set
// here, before anything reads it. The tests' GL contexts are headless: the GL driver is prepared for
// them here, while the program has one thread, before any test starts the audio or font threads.
int main(int argc, char** argv) {
    // OpenAL Soft's null device, also for the players the tests start, unless the user chose
    // drivers: a machine without a sound card opens no other. (The video needs nothing: headless
    // contexts pick SDL's "offscreen" driver themselves.)
    setUnlessGiven("ALSOFT_DRIVERS", "null");
    // No test touches the user's own settings, data or cache: their folders are the build tree's,
    // always, whatever the shell sets (unlike the sound drivers above). A user's own XDG_CONFIG_HOME
    // names the folder of their real progress, which the tests write, damage and delete.
    setenv("XDG_CONFIG_HOME", KX_TEST_XDG_DIR "/config", 1);
    setenv("XDG_DATA_HOME", KX_TEST_XDG_DIR "/data", 1);
    setenv("XDG_CACHE_HOME", KX_TEST_XDG_DIR "/cache", 1);
    // The video is let go again: each test starts it as it needs.
    sg::SGSDLGLContext::prepareDriver(true);
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // A run whose cases passed but for some skipped is not a pass: ctest counts the program as
    // skipped, and gtest's output above names each skipped case and why. A failure still fails.
    if (failed == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) {
        return KX_TEST_SKIP_CODE;
    }
    return failed;
}
