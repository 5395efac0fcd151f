/*
 * Paces the renderer with one stored fence. load() picks a driver for the current context: GL sync
 * objects first, EGL fences second, plain glFinish when neither can be had. Each frameSubmitted()
 * then makes a new fence, keeps it in m_pending and waits on the one it replaced. The drivers hold
 * entry points but no fences, so m_pending is the only place a fence lives between calls.
 */
#include "engine/platform/SGFrameFence.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sg {

namespace {

// GL ES 3 sync objects, declared here since the engine builds against the ES 2 headers.
constexpr GLenum kSyncGpuCommandsComplete = 0x9117;
// Without the flush bit, a wait could sit out its whole timeout on a fence that is still unsent in
// the command buffer.
constexpr GLbitfield kSyncFlushCommandsBit = 0x00000001;
using GLFenceSyncFn = void* (*)(GLenum condition, GLbitfield flags);
using GLClientWaitSyncFn = GLenum (*)(void* sync, GLbitfield flags, std::uint64_t timeout);
using GLDeleteSyncFn = void (*)(void* sync);

using EGLCreateSyncFn = EGLSyncKHR (*)(EGLDisplay display, EGLenum type, const EGLint* attributes);
using EGLClientWaitSyncFn = EGLint (*)(EGLDisplay display, EGLSyncKHR sync, EGLint flags, EGLTimeKHR timeout);
using EGLDestroySyncFn = EGLBoolean (*)(EGLDisplay display, EGLSyncKHR sync);

// One second; both the GL and the EGL wait count their timeout in nanoseconds.
constexpr std::uint64_t kWaitNanoseconds = 1000000000ull;

void* eglResolver(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Major version of an "OpenGL ES N.M ..." string; 0 for anything else.
int esMajorVersion() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* prefix = "OpenGL ES ";
    // "OpenGL ES 3.2" gives 3, since atoi stops at the dot. "OpenGL ES-CM 1.1" misses the prefix
    // and gives 0, as does the null returned when no context is current.
    if (text == nullptr || std::strncmp(text, prefix, std::strlen(prefix)) != 0) {
        return 0;
    }
    return std::atoi(text + std::strlen(prefix));
}

// Matches whole space-separated names only: strstr alone would also accept a longer name that
// merely contains this one. A partial hit moves the search on by one character, as the full name
// may still follow.
bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

// No fences: each frame is finished instead. The fence drivers share its finish.
class FinishDriver : public SGFrameFence::Driver {
public:
    SGFrameFence::Kind kind() const override { return SGFrameFence::Kind::Finish; }
    // The null makes frameSubmitted() fall back to finish(), so wait() and destroy() have nothing
    // to do here.
    void* create() override { return nullptr; }
    void wait(void*) override {}
    void destroy(void*) override {}
    void finish() override { glFinish(); }
};

class GLSyncDriver : public FinishDriver {
public:
    GLSyncDriver(void* create, void* wait, void* destroy)
        : m_create(reinterpret_cast<GLFenceSyncFn>(create)),
          m_wait(reinterpret_cast<GLClientWaitSyncFn>(wait)),
          m_destroy(reinterpret_cast<GLDeleteSyncFn>(destroy)) {}
    SGFrameFence::Kind kind() const override { return SGFrameFence::Kind::GLSync; }
    void* create() override { return m_create(kSyncGpuCommandsComplete, 0); }
    void wait(void* fence) override { m_wait(fence, kSyncFlushCommandsBit, kWaitNanoseconds); }
    void destroy(void* fence) override { m_destroy(fence); }

private:
    GLFenceSyncFn m_create;
    GLClientWaitSyncFn m_wait;
    GLDeleteSyncFn m_destroy;
};

class EGLSyncDriver : public FinishDriver {
public:
    EGLSyncDriver(EGLDisplay display, void* create, void* wait, void* destroy)
        : m_display(display),
          m_create(reinterpret_cast<EGLCreateSyncFn>(create)),
          m_wait(reinterpret_cast<EGLClientWaitSyncFn>(wait)),
          m_destroy(reinterpret_cast<EGLDestroySyncFn>(destroy)) {}
    SGFrameFence::Kind kind() const override { return SGFrameFence::Kind::EGLSync; }
    void* create() override {
        EGLSyncKHR fence = m_create(m_display, EGL_SYNC_FENCE_KHR, nullptr);
        // frameSubmitted() tests fences against null only, so EGL's own "no sync" value is turned
        // into null here.
        return fence == EGL_NO_SYNC_KHR ? nullptr : fence;
    }
    void wait(void* fence) override {
        m_wait(m_display, fence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, kWaitNanoseconds);
    }
    void destroy(void* fence) override { m_destroy(m_display, fence); }

private:
    EGLDisplay m_display;
    EGLCreateSyncFn m_create;
    EGLClientWaitSyncFn m_wait;
    EGLDestroySyncFn m_destroy;
};

}  // namespace

SGFrameFence::SGFrameFence() = default;

// Makes no GL or EGL call itself; a fence still pending is deleted by release(), not here.
SGFrameFence::~SGFrameFence() = default;

void SGFrameFence::load(ProcResolver resolver) {
    if (resolver == nullptr) {
        resolver = &eglResolver;
    }
    if (esMajorVersion() >= 3) {
        void* create = resolver("glFenceSync");
        void* wait = resolver("glClientWaitSync");
        void* destroy = resolver("glDeleteSync");
        // A fence needs all three calls, so a single missing one rejects this kind and the search
        // goes on to EGL.
        if (create != nullptr && wait != nullptr && destroy != nullptr) {
            setDriver(std::make_unique<GLSyncDriver>(create, wait, destroy));
            return;
        }
    }
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY && hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync")) {
        // The EGL entry points come from EGL's own lookup even when the caller passed a resolver,
        // which serves the GL names only.
        void* create = eglResolver("eglCreateSyncKHR");
        void* wait = eglResolver("eglClientWaitSyncKHR");
        void* destroy = eglResolver("eglDestroySyncKHR");
        if (create != nullptr && wait != nullptr && destroy != nullptr) {
            setDriver(std::make_unique<EGLSyncDriver>(display, create, wait, destroy));
            return;
        }
    }
    // load() thus always leaves a driver in place, even without a current context.
    setDriver(std::make_unique<FinishDriver>());
}

void SGFrameFence::setDriver(std::unique_ptr<Driver> driver) {
    // The pending fence was made by the old driver; the new one must not wait on or delete a
    // handle of another kind or context.
    forget();
    m_driver = std::move(driver);
}

void SGFrameFence::setFinishEachFrame(bool finish) { m_finishEachFrame = finish; }

SGFrameFence::Kind SGFrameFence::kind() const { return m_driver != nullptr ? m_driver->kind() : Kind::None; }

void SGFrameFence::frameSubmitted() {
    if (m_driver == nullptr) {
        return;
    }
    if (m_finishEachFrame) {
        m_driver->finish();
    }
    // The new fence is made before the wait on the old one. Frame 1 makes F1 and waits for
    // nothing; frame 2 makes F2, waits for F1 and deletes it, leaving F2 pending.
    void* fence = m_driver->create();
    void* previous = m_pending;
    m_pending = fence;
    if (previous != nullptr) {
        // The flush also sends the new fence on its way.
        m_driver->wait(previous);
        m_driver->destroy(previous);
    }
    // When finishing each frame is on, the finish above has already covered this frame and a
    // second one would gain nothing.
    if (fence == nullptr && !m_finishEachFrame) {
        // No fence to wait for next time: this frame is finished now instead.
        m_driver->finish();
    }
}

void SGFrameFence::release() {
    // A pending fence implies a driver: only frameSubmitted() stores one, after its null check,
    // and setDriver() clears it on every change.
    if (m_pending != nullptr) {
        m_driver->destroy(m_pending);
        m_pending = nullptr;
    }
}

void SGFrameFence::forget() { m_pending = nullptr; }

}  // namespace sg
