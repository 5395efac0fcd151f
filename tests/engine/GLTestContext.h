#pragma once

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/platform/SGGLContext.h"

namespace kxtest {

// A headless GL context for one test: SDL's offscreen driver unless SDL_VIDEODRIVER names one.
class GLTestContext : public ::testing::Test {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(kWidth, kHeight, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
    }

    std::unique_ptr<sg::SGGLContext> context;
};

}  // namespace kxtest
