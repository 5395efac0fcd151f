/*
 * Keeps one process-wide table of optional GL entry points and wraps each in a call that is
 * harmless when the pointer is null. The wrappers and the has... checks all reach the table
 * through loadedEntries(), which fills it on first use. load() builds a new table and swaps it in
 * whole, while reset() empties it so that the next call looks everything up again.
 */
#include "engine/platform/SGGLExtensions.h"

#include <EGL/egl.h>

#include <algorithm>
#include <string>

namespace sg {

namespace {

using BindVertexArrayFn = void (*)(GLuint);
using GenVertexArraysFn = void (*)(GLsizei, GLuint*);
using DeleteVertexArraysFn = void (*)(GLsizei, const GLuint*);
using MapBufferFn = void* (*)(GLenum, GLenum);
using UnmapBufferFn = GLboolean (*)(GLenum);

// loaded tells "not asked yet" from "asked, but the driver lacks it"; in both cases the pointers
// are null.
struct Entries {
    bool loaded = false;
    BindVertexArrayFn bindVertexArray = nullptr;
    GenVertexArraysFn genVertexArrays = nullptr;
    DeleteVertexArraysFn deleteVertexArrays = nullptr;
    MapBufferFn mapBuffer = nullptr;
    UnmapBufferFn unmapBuffer = nullptr;
};

Entries& entries() {
    static Entries table;
    return table;
}

void* extensionResolver(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

template <typename Fn>
Fn lookUp(SGGLExtensions::ProcResolver resolver, const char* name) {
    return reinterpret_cast<Fn>(resolver(name));
}

// The driver's extension string decides; some loaders hand out stubs for anything asked.
bool driverHas(const char* name) {
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (text == nullptr) {
        return false;
    }
    // Compares whole space-separated words, so a name that only begins a longer extension name
    // does not count. After the last word, at lands past end and the loop stops.
    const char* end = text + std::char_traits<char>::length(text);
    const std::size_t length = std::char_traits<char>::length(name);
    for (const char* at = text; at < end;) {
        const char* stop = std::find(at, end, ' ');
        if (static_cast<std::size_t>(stop - at) == length && std::equal(at, stop, name)) {
            return true;
        }
        at = stop + 1;
    }
    return false;
}

// With no current context loaded stays false, so each call tries again until one succeeds.
const Entries& loadedEntries() {
    Entries& table = entries();
    if (!table.loaded) {
        SGGLExtensions::load(nullptr);
    }
    return table;
}

}  // namespace

void SGGLExtensions::load(ProcResolver resolver) {
    if (resolver == nullptr) {
        resolver = &extensionResolver;
    }
    // Starting from an empty table keeps pointers of an earlier context from surviving where the
    // new driver lacks the extension.
    Entries table;
    // Without a current context nothing can be known yet; the next call asks again.
    table.loaded = glGetString(GL_EXTENSIONS) != nullptr;
    if (driverHas("GL_OES_vertex_array_object")) {
        table.bindVertexArray = lookUp<BindVertexArrayFn>(resolver, "glBindVertexArrayOES");
        table.genVertexArrays = lookUp<GenVertexArraysFn>(resolver, "glGenVertexArraysOES");
        table.deleteVertexArrays =
            lookUp<DeleteVertexArraysFn>(resolver, "glDeleteVertexArraysOES");
        // All three or none: hasVertexArrayObject() looks at bindVertexArray alone, and an array
        // that could be made but not deleted would be of no use.
        if (table.bindVertexArray == nullptr || table.genVertexArrays == nullptr ||
            table.deleteVertexArrays == nullptr) {
            table.bindVertexArray = nullptr;
            table.genVertexArrays = nullptr;
            table.deleteVertexArrays = nullptr;
        }
    }
    if (driverHas("GL_OES_mapbuffer")) {
        table.mapBuffer = lookUp<MapBufferFn>(resolver, "glMapBufferOES");
        table.unmapBuffer = lookUp<UnmapBufferFn>(resolver, "glUnmapBufferOES");
        // Mapping without unmapping is no use either, so the pair stands or falls together and
        // hasMapBuffer() can test just one pointer.
        if (table.mapBuffer == nullptr || table.unmapBuffer == nullptr) {
            table.mapBuffer = nullptr;
            table.unmapBuffer = nullptr;
        }
    }
    entries() = table;
}

void SGGLExtensions::reset() { entries() = Entries(); }

bool SGGLExtensions::hasVertexArrayObject() {
    return loadedEntries().bindVertexArray != nullptr;
}

bool SGGLExtensions::hasMapBuffer() { return loadedEntries().mapBuffer != nullptr; }

void SGGLExtensions::bindVertexArray(GLuint array) {
    if (const auto fn = loadedEntries().bindVertexArray) {
        fn(array);
    }
}

void SGGLExtensions::genVertexArrays(GLsizei count, GLuint* arrays) {
    if (const auto fn = loadedEntries().genVertexArrays) {
        fn(count, arrays);
        return;
    }
    // Gives the caller defined values; 0 is GL's name for no vertex array object.
    for (GLsizei i = 0; i < count; ++i) {
        arrays[i] = 0;
    }
}

void SGGLExtensions::deleteVertexArrays(GLsizei count, const GLuint* arrays) {
    if (const auto fn = loadedEntries().deleteVertexArrays) {
        fn(count, arrays);
    }
}

void* SGGLExtensions::mapBuffer(GLenum target, GLenum access) {
    if (const auto fn = loadedEntries().mapBuffer) {
        return fn(target, access);
    }
    return nullptr;
}

GLboolean SGGLExtensions::unmapBuffer(GLenum target) {
    if (const auto fn = loadedEntries().unmapBuffer) {
        return fn(target);
    }
    // The same value GL returns when an unmap fails, so callers need no separate case.
    return GL_FALSE;
}

}  // namespace sg
