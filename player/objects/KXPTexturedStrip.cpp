/*
 * Finds a shader program and a texture once a GL context exists, then issues one GLES2 draw call
 * per strip straight from the caller's arrays. load() has to come first: until both the program
 * and the texture are there, draw() returns without touching GL. The reference taken at the end of
 * load() is the one the destructor gives back.
 */
#include "player/objects/KXPTexturedStrip.h"

#include <GLES2/gl2.h>

#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModelController.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/BuiltinShaderKey.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/platform/SGGLContext.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureCache.h"

KXPTexturedStrip::~KXPTexturedStrip()
{
    // Null when nothing was loaded. The program is not released here because load() takes no
    // reference on it.
    if (m_texture) {
        m_texture->release();
        m_texture = nullptr;
    }
}

void KXPTexturedStrip::load(const std::shared_ptr<KXModelSpriteContainer>& container, const std::string& defaultMap)
{
    // GL resources exist only with a context (geometry works without one).
    if (sg::SGGLContext::generation() == 0) {
        return;
    }
    m_program = sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionTextureUColor);
    if (m_program) {
        m_colorLocation = m_program->getUniformLocation("u_color");
    }
    if (container) {
        m_texture = container->textureAt(0);
    }
    // Reached without a container, and also when the container has no texture in its first slot.
    if (!m_texture) {
        const std::string path = KXModelController::shared()->dataPath() + defaultMap;
        m_texture = sg::SGTextureCache::sharedTextureCache()->addImage(path.c_str());
    }
    // Held so that a purge of the texture cache cannot free it under the strip.
    if (m_texture) {
        m_texture->retain();
    }
}

void KXPTexturedStrip::draw(const float* vertices, const float* texCoords, int vertexCount, float alpha) const
{
    if (!ready()) {
        return;
    }
    m_program->use();
    m_program->setUniformsForBuiltins();
    sg::enableVertexAttribs(sg::kVertexAttribFlagPosition | sg::kVertexAttribFlagTexCoords);
    // Client-memory pointers: no array buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Stride 0 means tightly packed pairs, so each array needs 2 * vertexCount floats: 4 vertices
    // read 8. GL reads them during glDrawArrays, so they must stay valid until then.
    glVertexAttribPointer(sg::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(sg::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    sg::bindTexture2D(m_texture->getName());
    m_program->setUniform4f(m_colorLocation, alpha, alpha, alpha, alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertexCount));
    ++sg::drawCallCounter;
}
