/*
 * Holds what GL contexts share whatever their backend: creation, which is handed to the SDL class,
 * one process-wide error text, the generation counter and reading pixels back.
 */
#include "engine/platform/SGGLContext.h"

#include <GLES2/gl2.h>

#include "engine/platform/sdl/SGSDLGLContext.h"

namespace sg {

namespace {
std::string& lastErrorText() {
    static std::string text;
    return text;
}
}  // namespace

std::uint64_t SGGLContext::s_generation = 0;

std::unique_ptr<SGGLContext> SGGLContext::create(int width, int height, bool headless,
                                                 const char* title) {
    // Cleared first so that an earlier failure's text does not outlive a later success.
    setLastError("");
    return SGSDLGLContext::create(width, height, headless, title);
}

const std::string& SGGLContext::lastError() { return lastErrorText(); }

void SGGLContext::setLastError(const std::string& text) { lastErrorText() = text; }

std::vector<std::uint8_t> SGGLContext::readPixels(int x, int y, int width, int height) {
    std::vector<std::uint8_t> pixels;
    if (width <= 0 || height <= 0) {
        return pixels;
    }
    // Drains errors left by earlier calls, so the check after glReadPixels sees only its own. The
    // limit of 32 ends the loop if glGetError never comes clean.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // Widened before multiplying, since the product could overflow an int.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        pixels.clear();
    }
    return pixels;
}

}  // namespace sg
