#pragma once

#include <GLES2/gl2.h>

namespace sg {

// Entry points of the OpenGL ES 2.0 extensions the engine uses: vertex array objects
// (GL_OES_vertex_array_object) and buffer mapping (GL_OES_mapbuffer). They are looked up by name
// through the context's proc-address function; without one, EGL's lookup is used on first call.
// Where the driver lacks an entry point the wrapper does nothing: vertex array names come back 0,
// mapping returns null and unmapping false; callers check hasVertexArrayObject and hasMapBuffer
// to choose plain attribute pointers and buffer uploads instead.
class SGGLExtensions {
public:
    using ProcResolver = void* (*)(const char* name);

    // Looks every entry point up with the resolver (null: EGL's) for the current context.
    static void load(ProcResolver resolver);
    // Forgets every entry point; the next call looks them up again through EGL.
    static void reset();

    static bool hasVertexArrayObject();
    static bool hasMapBuffer();

    static void bindVertexArray(GLuint array);
    static void genVertexArrays(GLsizei count, GLuint* arrays);
    static void deleteVertexArrays(GLsizei count, const GLuint* arrays);
    // Maps the buffer bound to target (access GL_WRITE_ONLY_OES); null when mapping is missing.
    static void* mapBuffer(GLenum target, GLenum access);
    static GLboolean unmapBuffer(GLenum target);
};

}  // namespace sg
