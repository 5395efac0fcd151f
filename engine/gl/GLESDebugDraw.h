#pragma once

#include <GLES2/gl2.h>
#include <box2d/b2_draw.h>

namespace sg {

class SGGLProgram;

// Box2D debug drawer: draws a world's shapes, joints and body frames with the flat-colour program
// "ShaderPosition_uColor" under the current matrix stacks, converting metres to points at 20 points
// per metre. Before each draw it unbinds any vertex array object and any array buffer and enables
// the position attribute alone. Polygons longer than b2_maxPolygonVertices are cut to that count;
// empty ones draw nothing. Without the program (shader cache failed) nothing is drawn.
// Main thread only, with the GL context current.
class GLESDebugDraw : public b2Draw {
public:
    // No flags set; ratio 20.
    GLESDebugDraw();

    // Outline of (r, g, b, 1).
    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    // Fill of (r/2, g/2, b/2, 0.5) under an outline of (r, g, b, 1).
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    // 16-segment outline of (r, g, b, 1), first point at angle 0.
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    // Filled circle as DrawSolidPolygon, then a segment from the centre along axis x radius.
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override;
    // Line of (r, g, b, 1).
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    // x axis in red and y axis in green, each 0.4 metres long.
    void DrawTransform(const b2Transform& xf) override;
    // One point of (r, g, b, 1), size in pixels.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

    // Points per metre.
    float getRatio() const { return m_ratio; }

private:
    // Uses the program with the current matrices and colour, points attribute 0 at the
    // vertices (metres, scaled here) and draws them in the mode.
    void drawVertices(const b2Vec2* vertices, int count, GLenum mode, float r, float g, float b,
                      float a);

    float m_ratio;
    // Owned by the shader cache.
    SGGLProgram* m_program;
    GLint m_colorLocation;
    GLint m_pointSizeLocation;
};

}  // namespace sg
