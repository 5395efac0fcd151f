#include "engine/platform/SGFrameFence.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sg {

namespace {

// GL ES 3 sync objects, declared here since the engine builds against the ES 2 headers.
constexpr GLenum kSyncGpuCommandsComplete = 0x9117;
constexpr GLbitfield kSyncFlushCommandsBit = 0x00000001;
using GLFenceSyncFn = void* (*)(GLenum condition, GLbitfield flags);
using GLClientWaitSyncFn = GLenum (*)(void* sync, GLbitfield flags, std::uint64_t timeout);
using GLDeleteSyncFn = void (*)(void* sync);

using EGLCreateSyncFn = EGLSyncKHR (*)(EGLDisplay display, EGLenum type, const EGLint* attributes);
using EGLClientWaitSyncFn = EGLint (*)(EGLDisplay display, EGLSyncKHR sync, EGLint flags, EGLTimeKHR timeout);
using EGLDestroySyncFn = EGLBoolean (*)(EGLDisplay display, EGLSyncKHR sync);

constexpr std::uint64_t kWaitNanoseconds = 1000000000ull;

void* eglResolver(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Major version of an "OpenGL ES N.M ..." string; 0 for anything else.
int esMajorVersion() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* prefix = "OpenGL ES ";
    if (text == nullptr || std::strncmp(text, prefix, std::strlen(prefix)) != 0) {
        return 0;
    }
    return std::atoi(text + std::strlen(prefix));
}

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

}  // namespace

void SGFrameFence::load(ProcResolver resolver) {
    forget();
    m_kind = Kind::Finish;
    m_display = nullptr;
    m_create = m_wait = m_delete = nullptr;
    if (resolver == nullptr) {
        resolver = &eglResolver;
    }
    if (esMajorVersion() >= 3) {
        m_create = resolver("glFenceSync");
        m_wait = resolver("glClientWaitSync");
        m_delete = resolver("glDeleteSync");
        if (m_create != nullptr && m_wait != nullptr && m_delete != nullptr) {
            m_kind = Kind::GLSync;
            return;
        }
    }
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY && hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync")) {
        m_create = eglResolver("eglCreateSyncKHR");
        m_wait = eglResolver("eglClientWaitSyncKHR");
        m_delete = eglResolver("eglDestroySyncKHR");
        if (m_create != nullptr && m_wait != nullptr && m_delete != nullptr) {
            m_display = display;
            m_kind = Kind::EGLSync;
            return;
        }
    }
    m_create = m_wait = m_delete = nullptr;
}

void SGFrameFence::frameSubmitted() {
    void* fence = nullptr;
    switch (m_kind) {
    case Kind::None:
        return;
    case Kind::Finish:
        glFinish();
        return;
    case Kind::GLSync:
        fence = reinterpret_cast<GLFenceSyncFn>(m_create)(kSyncGpuCommandsComplete, 0);
        break;
    case Kind::EGLSync:
        fence = reinterpret_cast<EGLCreateSyncFn>(m_create)(m_display, EGL_SYNC_FENCE_KHR, nullptr);
        if (fence == EGL_NO_SYNC_KHR) {
            fence = nullptr;
        }
        break;
    }
    void* previous = m_pending;
    m_pending = fence;
    if (previous != nullptr) {
        // The flush also sends the new fence on its way.
        if (m_kind == Kind::GLSync) {
            reinterpret_cast<GLClientWaitSyncFn>(m_wait)(previous, kSyncFlushCommandsBit, kWaitNanoseconds);
        } else {
            reinterpret_cast<EGLClientWaitSyncFn>(m_wait)(m_display, previous, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR,
                                                          kWaitNanoseconds);
        }
        deleteFence(previous);
    }
    if (fence == nullptr) {
        // No fence to wait for next time: this frame is finished now instead.
        glFinish();
    }
}

void SGFrameFence::release() {
    if (m_pending != nullptr) {
        deleteFence(m_pending);
        m_pending = nullptr;
    }
}

void SGFrameFence::forget() { m_pending = nullptr; }

void SGFrameFence::deleteFence(void* fence) {
    if (m_kind == Kind::GLSync) {
        reinterpret_cast<GLDeleteSyncFn>(m_delete)(fence);
    } else if (m_kind == Kind::EGLSync) {
        reinterpret_cast<EGLDestroySyncFn>(m_delete)(m_display, fence);
    }
}

}  // namespace sg
