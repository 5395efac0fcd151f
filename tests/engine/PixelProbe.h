#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGGLContext.h"

namespace kxtest {

// Reads pixels of the bound framebuffer (x, y from the bottom left) or of a texture, and compares
// colours with a tolerance of 2 per channel, so line and fill tests survive rounding of half intensities.
class PixelProbe {
public:
    struct Rgba {
        int r;
        int g;
        int b;
        int a;
    };

    static Rgba at(int x, int y) {
        const std::vector<std::uint8_t> p = sg::SGGLContext::readPixels(x, y, 1, 1);
        if (p.size() < 4) {
            return {-1, -1, -1, -1};
        }
        return {p[0], p[1], p[2], p[3]};
    }

    // Level 0 of an RGBA-renderable texture read back through a framebuffer, rows bottom-up as GL
    // returns them; empty when the texture cannot be attached.
    static std::vector<std::uint8_t> readTexture(GLuint texture, int width, int height) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<std::uint8_t> pixels;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            pixels = sg::SGGLContext::readPixels(0, 0, width, height);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    static bool same(const Rgba& a, int r, int g, int b) {
        return std::abs(a.r - r) <= 2 && std::abs(a.g - g) <= 2 && std::abs(a.b - b) <= 2;
    }

    // The pixel has the colour (alpha not compared).
    static ::testing::AssertionResult is(int x, int y, int r, int g, int b) {
        const Rgba p = at(x, y);
        if (same(p, r, g, b)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << p.r << ", " << p.g
                                             << ", " << p.b << ") instead of (" << r << ", " << g << ", " << b
                                             << ")";
    }

    // Some pixel of the 3 x 3 block around (x, y) has the colour: a one-pixel line passes there.
    static ::testing::AssertionResult near(int x, int y, int r, int g, int b) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (same(at(x + dx, y + dy), r, g, b)) {
                    return ::testing::AssertionSuccess();
                }
            }
        }
        const Rgba p = at(x, y);
        return ::testing::AssertionFailure() << "no (" << r << ", " << g << ", " << b << ") around (" << x << ", "
                                             << y << "), centre is (" << p.r << ", " << p.g << ", " << p.b << ")";
    }

    // Every pixel of the 3 x 3 block around (x, y) is black: nothing was drawn there.
    static ::testing::AssertionResult blank(int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgba p = at(x + dx, y + dy);
                if (!same(p, 0, 0, 0)) {
                    return ::testing::AssertionFailure() << "pixel (" << x + dx << ", " << y + dy << ") is ("
                                                         << p.r << ", " << p.g << ", " << p.b << ")";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace kxtest
