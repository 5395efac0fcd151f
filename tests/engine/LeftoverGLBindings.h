#pragma once

#include <GLES2/gl2.h>

#include "engine/gl/GLStateCache.h"
#include "engine/platform/SGGLExtensions.h"

namespace kxtest {

// Leaves an array buffer holding junk and, where supported, a vertex array object bound, as other
// code may before a draw; both are deleted at the end of the scope.
class LeftoverGLBindings {
public:
    LeftoverGLBindings() {
        glGenBuffers(1, &m_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        const GLfloat junk[4] = {0, 0, 0, 0};
        glBufferData(GL_ARRAY_BUFFER, sizeof(junk), junk, GL_STATIC_DRAW);
        if (sg::SGGLExtensions::hasVertexArrayObject()) {
            sg::SGGLExtensions::genVertexArrays(1, &m_vertexArray);
            sg::bindVertexArray(m_vertexArray);
        }
    }

    ~LeftoverGLBindings() {
        if (m_vertexArray != 0) {
            sg::SGGLExtensions::deleteVertexArrays(1, &m_vertexArray);
        }
        glDeleteBuffers(1, &m_buffer);
    }

    LeftoverGLBindings(const LeftoverGLBindings&) = delete;
    LeftoverGLBindings& operator=(const LeftoverGLBindings&) = delete;

    // 0 where vertex array objects are unsupported.
    GLuint vertexArray() const { return m_vertexArray; }

private:
    GLuint m_buffer = 0;
    GLuint m_vertexArray = 0;
};

}  // namespace kxtest
