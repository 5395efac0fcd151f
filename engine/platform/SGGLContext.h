#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sg {

// An OpenGL ES 2.0 context with a 24-bit depth buffer, drawn into a window or, headless, into an
// offscreen surface of the same size. One context per process is the expected use.
class SGGLContext {
public:
    virtual ~SGGLContext() = default;

    // Makes a context of the given size in pixels with the platform's backend and makes it current.
    // Returns null when no context can be made; lastError() then tells why.
    static std::unique_ptr<SGGLContext> create(int width, int height, bool headless,
                                               const char* title = "kxplayer");
    // Text of the last failure of create(); empty after a success.
    static const std::string& lastError();

    // Makes this context current on the calling thread; false when the platform refuses.
    virtual bool makeCurrent() = 0;
    // Presents the back buffer (a window shows it; offscreen it is kept for reading).
    virtual void swapBuffers() = 0;
    // Size of the drawable surface in pixels.
    virtual int getWidthInPixels() const = 0;
    virtual int getHeightInPixels() const = 0;
    // Address of a GL or extension entry point of this context, null when the driver lacks it.
    virtual void* getProcAddress(const char* name) const = 0;
    // True when the context draws into no visible window.
    virtual bool isHeadless() const = 0;

    // Reads an RGBA8888 rectangle of the current framebuffer, rows bottom-up as GL returns them.
    // Empty result when the size is not positive or GL reports an error.
    static std::vector<std::uint8_t> readPixels(int x, int y, int width, int height);

    // Advances each time a context is made or deleted. GL names (programs, textures, buffers) held
    // since an earlier generation belong to a context that is gone: callers neither use nor delete
    // them, since the current context may have given the same numbers to objects of its own.
    static std::uint64_t generation() { return s_generation; }

protected:
    static void setLastError(const std::string& text);
    static void advanceGeneration() { ++s_generation; }

private:
    static std::uint64_t s_generation;
};

}  // namespace sg
