/*
 * Opens an SDL window with an OpenGL ES 2.0 context and presents its frames. create() works in a
 * fixed order: video subsystem, GL attributes, window, context, make current, then the function
 * lookups that need a current context. A failing step records its reason and returns null, and the
 * destructor undoes whatever was already made. Each present goes through the frame fence, which is
 * told at creation whether it must finish every frame. Creating and destroying a context both
 * advance the generation.
 */
#include "engine/platform/sdl/SGSDLGLContext.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/SGGLExtensions.h"
#include "engine/platform/SGRasteriserThreads.h"
#include "engine/platform/sdl/SGSDLVideo.h"

namespace sg {

namespace {
// Room left around a window fitted to the display, in screen units.
constexpr int kWindowFrameMargin = 64;

constexpr const char* kOffscreenDriver = "offscreen";

// A plain function around SDL's lookup, so that its address can be handed to the extension and
// fence loaders.
void* sdlProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

// Whether the current context is the software rasteriser with render threads of its own: it starts
// one per core unless LP_NUM_THREADS gives a number (read as the driver reads it: a text that starts
// with no number counts as none).
bool softwareRenderThreads() {
    // glGetString answers for the current context and gives null when there is none, which counts
    // here as no render threads.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr) {
        return false;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (threads == nullptr) {
        return true;
    }
    char* end = nullptr;
    // Base 0 also accepts hexadecimal and octal. "0" gives false and "4" gives true; "abc" or an
    // empty text leaves end at the start and gives true, as if the variable were unset.
    const long long count = std::strtoll(threads, &end, 0);
    return end == threads || count != 0;
}
}  // namespace

// Also runs for a half-built context when create() fails, hence the null tests. The context goes
// before its window, and m_video, a member, is released only after this body, so SDL's video still
// runs during both calls.
SGSDLGLContext::~SGSDLGLContext() {
    if (m_context != nullptr) {
        // GL calls act on whichever context is current, so the fence is released only while this
        // one is, and before it is unbound.
        if (SDL_GL_GetCurrentContext() == m_context) {
            m_frameFence.release();
            SDL_GL_MakeCurrent(m_window, nullptr);
        }
        SDL_GL_DeleteContext(m_context);
        SGGLExtensions::reset();
        advanceGeneration();
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
}

void SGSDLGLContext::fitSize(int& width, int& height, int areaWidth, int areaHeight) {
    // Leaves the size as it was. This also covers a usable area no larger than the frame margin,
    // which reaches here as zero or less.
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) {
        return;
    }
    // The 1.0 keeps a small window from being enlarged. For 1920 x 1080 in 1302 x 704 the ratios
    // are 0.678 and 0.652; the smaller one wins and gives 1252 x 704.
    const double scale = std::min({1.0, static_cast<double>(areaWidth) / width,
                                   static_cast<double>(areaHeight) / height});
    // A very flat size could round to nothing: 10000 x 1 in a width of 1000 scales the height to
    // 0.1, which max() lifts to 1.
    width = std::max(1, static_cast<int>(std::lround(width * scale)));
    height = std::max(1, static_cast<int>(std::lround(height * scale)));
}

std::unique_ptr<SGSDLVideo> SGSDLGLContext::prepareDriver(bool headless) {
    // While the caller holds this object the video keeps running, so a later create() joins it and
    // gets the same driver instead of choosing again.
    auto video = std::make_unique<SGSDLVideo>(headless);
    SGRasteriserThreads::prepare(video->driver(), SGRasteriserThreads::processEnvironment());
    if (!video->started()) {
        return nullptr;
    }
    return video;
}

bool SGSDLGLContext::showsNothing(const std::string& driver) {
    // The empty name that SGSDLVideo gives when the video did not start answers false.
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

std::unique_ptr<SGSDLGLContext> SGSDLGLContext::create(int width, int height, bool headless,
                                                       const char* title) {
    return create(width, height, headless, title, WindowOptions());
}

std::unique_ptr<SGSDLGLContext> SGSDLGLContext::create(int width, int height, bool headless,
                                                       const char* title,
                                                       const WindowOptions& options) {
    if (width <= 0 || height <= 0) {
        setLastError("invalid context size");
        return nullptr;
    }
    // Owned from the start, so every early return below cleans up through the destructor. The
    // constructor is private, which rules out make_unique.
    std::unique_ptr<SGSDLGLContext> context(new SGSDLGLContext());
    context->m_headless = headless;

    context->m_video = std::make_unique<SGSDLVideo>(headless);
    if (!context->m_video->started()) {
        setLastError(std::string("SDL video: ") + SDL_GetError());
        return nullptr;
    }

    // SDL keeps these attributes globally and reads them when the window and context are made. The
    // reset drops values left by an earlier context, and all of them must be set before
    // SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // The window options apply only here; a headless surface keeps exactly the requested size.
    if (!headless) {
        if (options.fitToDisplay) {
            // The window's frame and the desktop's panels take some of the usable area.
            SDL_Rect usable{};
            // If SDL cannot tell the usable area, the requested size stands.
            if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
                fitSize(width, height, usable.w - kWindowFrameMargin, usable.h - kWindowFrameMargin);
            }
        }
        if (options.resizable) {
            flags |= SDL_WINDOW_RESIZABLE;
        }
        if (options.fullscreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
    }
    context->m_window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED,
                                         SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (context->m_window == nullptr) {
        setLastError(std::string("SDL window: ") + SDL_GetError());
        return nullptr;
    }
    context->m_context = SDL_GL_CreateContext(context->m_window);
    if (context->m_context == nullptr) {
        setLastError(std::string("GL context: ") + SDL_GetError());
        return nullptr;
    }
    // The lookups below and softwareRenderThreads() need this context to be current.
    if (!context->makeCurrent()) {
        setLastError(std::string("GL make current: ") + SDL_GetError());
        return nullptr;
    }
    SGGLExtensions::load(&sdlProcAddress);
    context->m_frameFence.load(&sdlProcAddress);
    // The renderer is examined only for the offscreen driver; with any other, && stops at the
    // name.
    context->m_frameFence.setFinishEachFrame(context->m_video->driver() == kOffscreenDriver &&
                                             softwareRenderThreads());
    // Every new context starts a generation, whichever entry point made it.
    advanceGeneration();
    return context;
}

bool SGSDLGLContext::makeCurrent() { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }

void SGSDLGLContext::swapBuffers() {
    // The swap comes first, so that the fence counts a frame that has already been presented.
    SDL_GL_SwapWindow(m_window);
    m_frameFence.frameSubmitted();
}

int SGSDLGLContext::getWidthInPixels() const {
    int width = 0;
    int height = 0;
    // Asked on each call rather than stored, so a resize or a fullscreen change shows at once.
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    return width;
}

int SGSDLGLContext::getHeightInPixels() const {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    return height;
}

void* SGSDLGLContext::getProcAddress(const char* name) const {
    return SDL_GL_GetProcAddress(name);
}

bool SGSDLGLContext::setFullscreen(bool fullscreen) {
    if (m_headless) {
        return true;
    }
    // Flag 0 means back to a window.
    if (SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        setLastError(std::string("SDL fullscreen: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SGSDLGLContext::finishesEachFrame() const { return m_frameFence.finishesEachFrame(); }

bool SGSDLGLContext::isHeadless() const { return m_headless; }

SDL_Window* SGSDLGLContext::getWindow() const { return m_window; }

}  // namespace sg
