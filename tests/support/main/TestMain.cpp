#include <gtest/gtest.h>

#include "engine/platform/sdl/SGSDLGLContext.h"

// Every test program's entry. The tests' GL contexts are headless: the GL driver is prepared for
// them here, while the program has one thread, before any test starts the audio or font threads.
int main(int argc, char** argv) {
    // The video is let go again: each test starts it as it needs.
    sg::SGSDLGLContext::prepareDriver(true);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
