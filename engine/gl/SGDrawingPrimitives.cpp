/*
 * Draws flat-coloured lines and filled polygons from vertices in client memory. The rectangle
 * calls reduce to drawLine and drawSolidPoly, and those two meet in drawVertices, which obtains
 * the program, makes it current, sends matrices and colour, and issues one draw. A single static
 * PrimitiveState keeps the program, its uniform locations and the line colour between calls. The
 * program is fetched lazily, and again once the context generation has changed, so callers need no
 * setup call.
 */
#include "engine/gl/SGDrawingPrimitives.h"

#include <GLES2/gl2.h>

#include <vector>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"

namespace sg {

namespace {

struct PrimitiveState {
    // Retained once fetched.
    SGGLProgram* program = nullptr;
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    // Reaches GL only through drawLine; it outlives both freeDrawingPrimitives and a change of
    // context.
    sgColor4F color = {1.0f, 1.0f, 1.0f, 1.0f};
    bool initialized = false;
    // Context generation the program was fetched in.
    std::uint64_t generation = 0;
};

PrimitiveState& primitiveState() {
    static PrimitiveState primitives;
    return primitives;
}

// The program, fetched on first use; null while the shader cache has none.
SGGLProgram* primitiveProgram() {
    PrimitiveState& s = primitiveState();
    // The shader cache made its programs again for a new context: the old one is let go.
    syncWithCurrentContext();
    // initialized is set only after a successful fetch, so program is non-null here.
    if (s.initialized && s.generation != SGGLContext::generation()) {
        s.program->release();
        s.program = nullptr;
        s.initialized = false;
    }
    if (!s.initialized) {
        s.program = SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionUColor);
        // initialized stays false, so the next draw asks the cache again.
        if (!s.program) {
            return nullptr;
        }
        // This reference keeps the program alive if the shader cache is purged while it is held
        // here.
        s.program->retain();
        s.colorLocation = s.program->getUniformLocation("u_color");
        s.pointSizeLocation = s.program->getUniformLocation("u_pointSize");
        s.initialized = true;
        s.generation = SGGLContext::generation();
    }
    return s.program;
}

// Draws count vertices (2 floats each) in the mode and colour.
void drawVertices(const GLfloat* vertices, GLsizei count, GLenum mode, const sgColor4F& color) {
    SGGLProgram* program = primitiveProgram();
    if (!program) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins();
    program->setUniform4f(primitiveState().colorLocation, color.r, color.g, color.b, color.a);
    // Client-memory pointers: no vertex array object and no array buffer may be bound.
    enableVertexAttribs(kVertexAttribFlagPosition);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL reads the array during glDrawArrays, so vertices must stay valid until that call returns.
    // Stride 0 means tightly packed pairs; GL fills in z = 0 and w = 1.
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, count);
    ++drawCallCounter;
}

}  // namespace

void setDrawColor(float r, float g, float b, float a) { primitiveState().color = {r, g, b, a}; }

void drawLine(const SGPoint& origin, const SGPoint& destination) {
    const GLfloat vertices[4] = {origin.x, origin.y, destination.x, destination.y};
    drawVertices(vertices, 2, GL_LINES, primitiveState().color);
}

void drawRect(const SGPoint& origin, const SGPoint& destination) {
    drawLine(SGPoint(origin.x, origin.y), SGPoint(destination.x, origin.y));
    drawLine(SGPoint(destination.x, origin.y), SGPoint(destination.x, destination.y));
    drawLine(SGPoint(destination.x, destination.y), SGPoint(origin.x, destination.y));
    drawLine(SGPoint(origin.x, destination.y), SGPoint(origin.x, origin.y));
}

void drawSolidPoly(const SGPoint* points, unsigned int count, const sgColor4F& color) {
    if (!points || count < 3) {
        return;
    }
    std::vector<GLfloat> vertices(static_cast<std::size_t>(count) * 2);
    for (unsigned int i = 0; i < count; ++i) {
        vertices[2 * i] = points[i].x;
        vertices[2 * i + 1] = points[i].y;
    }
    // The fan joins point 0 to each later edge: five points give triangles 0-1-2, 0-2-3 and 0-3-4,
    // which is why the shape has to be convex.
    drawVertices(vertices.data(), static_cast<GLsizei>(count), GL_TRIANGLE_FAN, color);
}

void drawSolidRect(const SGPoint& origin, const SGPoint& destination, const sgColor4F& color) {
    // The corners go round the edge; with the last two swapped the fan would miss part of the
    // rectangle.
    const SGPoint corners[4] = {origin, SGPoint(destination.x, origin.y), destination,
                                SGPoint(origin.x, destination.y)};
    drawSolidPoly(corners, 4, color);
}

void freeDrawingPrimitives() {
    PrimitiveState& s = primitiveState();
    if (s.program) {
        s.program->release();
        s.program = nullptr;
    }
    s.colorLocation = -1;
    s.pointSizeLocation = -1;
    s.initialized = false;
}

}  // namespace sg
