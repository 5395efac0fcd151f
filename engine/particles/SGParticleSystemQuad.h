#pragma once

#include <GLES2/gl2.h>

#include "engine/particles/SGParticleSystem.h"
#include "engine/math/SGRect.h"
#include "engine/gl/TexturedQuad.h"

namespace sg {

// Particle system drawn as textured, coloured, rotated squares from one vertex buffer and one
// 16-bit index buffer (six indices per particle). Quads, indices and GL objects are owned; the GL
// buffers are built again on "event_come_to_foreground". Needs a current GL context.
class SGParticleSystemQuad : public SGParticleSystem {
public:
    SGParticleSystemQuad();
    // Frees the quads, indices, buffers and vertex-array object and leaves the notification centre.
    ~SGParticleSystemQuad() override;

    // A new autoreleased system of 150 particles; null on failure.
    static SGParticleSystemQuad* create();

    // Draws particle-index quads with the texture and blend function.
    void draw() override;
    // Stored only: no batch node exists.
    void setBatchNode(SGNode* batchNode) override;
    // Growth reallocates particles, quads and indices (a failure keeps the old arrays and counts);
    // any change ends with resetSystem.
    void setTotalParticles(std::uint32_t total) override;
    // Takes the whole texture as texture rectangle; the base setter runs unless the GL name is the
    // current one.
    void setTexture(SGTexture2D* texture) override;
    // The base part, then zeroed quads and filled indices, the GL buffers and the shader program.
    bool initWithCapacity(std::uint32_t count) override;
    void writeParticleQuad(Particle* particle, const SGPoint& drawPosition) override;
    // Replaces the vertex buffer's contents with the total particles' quads.
    void uploadQuads() override;

    // Gives every quad the texture coordinates of the rectangle (points) of the current texture.
    void setTextureRect(const SGRect& rect);
    // Deletes and creates the vertex-array object and both buffers from the current arrays.
    void buildGLBuffers();

    const TexturedQuad* getQuads() const { return m_quads; }
    const GLushort* getIndices() const { return m_indices; }
    // The number of quads that the next draw takes.
    std::uint32_t getParticleIndex() const { return m_particleIdx; }

protected:
    TexturedQuad* m_quads = nullptr;
    GLushort* m_indices = nullptr;
    GLuint m_vertexArrayObject = 0;
    GLuint m_buffers[2] = {0, 0};

private:
    void fillIndices();
    // Attribute pointers into the bound vertex buffer.
    void describeVertexAttributes();
    void deleteGLBuffers();
    // Handler of "event_come_to_foreground".
    void listenBackToForeground(SGObject* sender);
    bool m_observing = false;
};

} // namespace sg
