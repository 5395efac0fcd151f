#pragma once

#include <GLES2/gl2.h>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/nodes/SGLayerRGBA.h"
#include "engine/gl/SGShaderCache.h"

namespace kxtest {

// A layer that fills its content rectangle with its displayed colour and opacity (premultiplied),
// for frame-loop tests and benchmarks. Needs a current GL context when drawn.
class ColouredTestLayer : public sg::SGLayerRGBA {
public:
    // Autoreleased layer of the given colour, opacity and size at the position.
    static ColouredTestLayer* create(sg::sgColor3B colour, GLubyte opacity, const sg::SGSize& size,
                                     const sg::SGPoint& position = sg::SGPoint()) {
        auto* layer = new ColouredTestLayer();
        layer->init();
        layer->setColor(colour);
        layer->setOpacity(opacity);
        layer->setContentSize(size);
        layer->setPosition(position);
        layer->autorelease();
        return layer;
    }

    void draw() override {
        sg::SGGLProgram* program =
            sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionUColor);
        if (!program) {
            return;
        }
        program->use();
        program->setUniformsForBuiltins();
        const float alpha = m_displayedOpacity / 255.0f;
        program->setUniform4f(program->getUniformLocation("u_color"), m_displayedColor.r / 255.0f * alpha,
                              m_displayedColor.g / 255.0f * alpha, m_displayedColor.b / 255.0f * alpha, alpha);
        const float w = m_contentSize.width;
        const float h = m_contentSize.height;
        const GLfloat vertices[] = {0.0f, 0.0f, w, 0.0f, 0.0f, h, w, h};
        sg::enableVertexAttribs(sg::kVertexAttribFlagPosition);
        glVertexAttribPointer(sg::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++sg::drawCallCounter;
    }
};

} // namespace kxtest
