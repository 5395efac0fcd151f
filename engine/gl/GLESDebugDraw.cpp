/*
 * Turns Box2D's drawing callbacks into direct GL draws from client memory. Each callback brings
 * its shape down to a short list of vertices in metres and ends in drawVertices, which scales
 * them, sets the program, matrices and colour, and issues the draw. The program and its uniform
 * locations are looked up once, in the constructor. Point size is set apart, just before the point
 * is drawn, since drawVertices leaves it alone.
 */
#include "engine/gl/GLESDebugDraw.h"

#include <box2d/b2_settings.h>

#include <cmath>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"

namespace sg {

namespace {

constexpr float kPointsPerMetre = 20.0f;
constexpr int kCircleSegments = 16;
// A sixteenth of a turn: about 0.3927 radians, or 22.5 degrees.
constexpr float kCircleStep = 2.0f * 3.14159265358979f / kCircleSegments;
constexpr float kAxisLength = 0.4f;
// The most vertices one draw takes: a circle's.
constexpr int kMaxVertices = kCircleSegments > b2_maxPolygonVertices ? kCircleSegments : b2_maxPolygonVertices;

// Polygon vertex count cut to what Box2D's polygons can hold; 0 for none.
int polygonCount(const b2Vec2* vertices, int32 count) {
    if (!vertices || count <= 0) {
        return 0;
    }
    return count > b2_maxPolygonVertices ? b2_maxPolygonVertices : static_cast<int>(count);
}

// Point i lies at i x 22.5 degrees, so point 4 is a quarter turn from the first. The first point
// is not repeated at the end: a line loop closes itself, and a fan from the first point fills a
// convex outline without a centre vertex.
void circlePoints(const b2Vec2& center, float radius, b2Vec2 (&points)[kCircleSegments]) {
    float theta = 0.0f;
    for (b2Vec2& point : points) {
        point.Set(center.x + radius * std::cos(theta), center.y + radius * std::sin(theta));
        theta += kCircleStep;
    }
}

}  // namespace

GLESDebugDraw::GLESDebugDraw()
    : m_ratio(kPointsPerMetre), m_program(nullptr), m_colorLocation(-1), m_pointSizeLocation(-1) {
    m_program = SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionUColor);
    if (m_program) {
        m_colorLocation = m_program->getUniformLocation("u_color");
        m_pointSizeLocation = m_program->getUniformLocation("u_pointSize");
    }
}

void GLESDebugDraw::drawVertices(const b2Vec2* vertices, int count, GLenum mode, float r, float g,
                                 float b, float a) {
    // Null or empty polygons end here too, as polygonCount gives 0 for them.
    if (!m_program || count <= 0) {
        return;
    }
    if (count > kMaxVertices) {
        count = kMaxVertices;
    }
    // A local array is enough, because glDrawArrays reads client memory before it returns.
    GLfloat points[kMaxVertices * 2];
    for (int i = 0; i < count; ++i) {
        // At ratio 20, 1.5 metres becomes 30 points.
        points[2 * i] = vertices[i].x * m_ratio;
        points[2 * i + 1] = vertices[i].y * m_ratio;
    }

    // The program must be current before its uniforms are set, since GL writes them to the current
    // program.
    m_program->use();
    m_program->setUniformsForBuiltins();
    m_program->setUniform4f(m_colorLocation, r, g, b, a);
    // Client-memory pointers: no vertex array object and no array buffer may be bound.
    enableVertexAttribs(kVertexAttribFlagPosition);
    // With an array buffer bound, GL would read the address of points as a byte offset into that
    // buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, count);
}

void GLESDebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    drawVertices(vertices, polygonCount(vertices, vertexCount), GL_LINE_LOOP, color.r, color.g,
                 color.b, 1.0f);
}

void GLESDebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    const int count = polygonCount(vertices, vertexCount);
    // The fill goes first so that the outline stays visible on top. No blend function is chosen
    // here, so the effect of the 0.5 alpha depends on the one in force.
    drawVertices(vertices, count, GL_TRIANGLE_FAN, color.r * 0.5f, color.g * 0.5f, color.b * 0.5f,
                 0.5f);
    drawVertices(vertices, count, GL_LINE_LOOP, color.r, color.g, color.b, 1.0f);
}

void GLESDebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    b2Vec2 points[kCircleSegments];
    circlePoints(center, radius, points);
    drawVertices(points, kCircleSegments, GL_LINE_LOOP, color.r, color.g, color.b, 1.0f);
}

void GLESDebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                    const b2Color& color) {
    b2Vec2 points[kCircleSegments];
    circlePoints(center, radius, points);
    drawVertices(points, kCircleSegments, GL_TRIANGLE_FAN, color.r * 0.5f, color.g * 0.5f,
                 color.b * 0.5f, 0.5f);
    drawVertices(points, kCircleSegments, GL_LINE_LOOP, color.r, color.g, color.b, 1.0f);
    // Box2D passes a unit axis, so the segment ends on the circle and shows the body's rotation.
    DrawSegment(center, center + radius * axis, color);
}

void GLESDebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    const b2Vec2 points[2] = {p1, p2};
    drawVertices(points, 2, GL_LINES, color.r, color.g, color.b, 1.0f);
}

void GLESDebugDraw::DrawTransform(const b2Transform& xf) {
    const b2Vec2 p1 = xf.p;
    // The axes are the columns of the rotation matrix: at 90 degrees (c = 0, s = 1) x points to
    // (0, 1) and y to (-1, 0).
    const b2Vec2 xAxis(xf.q.c, xf.q.s);
    const b2Vec2 yAxis(-xf.q.s, xf.q.c);
    DrawSegment(p1, p1 + kAxisLength * xAxis, b2Color(1.0f, 0.0f, 0.0f));
    DrawSegment(p1, p1 + kAxisLength * yAxis, b2Color(0.0f, 1.0f, 0.0f));
}

void GLESDebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
    if (m_program) {
        m_program->use();
        // The size goes to GL only when updateUniformLocation returns true. It is not multiplied
        // by m_ratio, unlike the position.
        if (m_program->updateUniformLocation(m_pointSizeLocation, &size, sizeof(size))) {
            glUniform1f(m_pointSizeLocation, size);
        }
    }
    drawVertices(&p, 1, GL_POINTS, color.r, color.g, color.b, 1.0f);
}

}  // namespace sg
