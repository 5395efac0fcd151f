#pragma once

#include <GLES2/gl2.h>

#include "engine/gl/GLStateCache.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "tests/engine/GLTestContext.h"

namespace kxtest {

// A headless GL context where one point is one window pixel: viewport and orthographic projection
// (0, 0)-(kWidth, kHeight), identity modelview, cleared to black, blending off.
class OrthoGLTestContext : public GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        if (!context) {
            return;
        }
        glViewport(0, 0, kWidth, kHeight);
        sg::matrixStackSelect(sg::MatrixModeProjection);
        sg::matrixStackLoadIdentity();
        sg::Mat4 ortho;
        sg::Mat4::orthographic(&ortho, 0.0f, kWidth, 0.0f, kHeight, -1.0f, 1.0f);
        sg::matrixStackMultiply(&ortho);
        sg::matrixStackSelect(sg::MatrixModeModelview);
        sg::matrixStackLoadIdentity();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        sg::blendFunc(GL_ONE, GL_ZERO);
    }
};

}  // namespace kxtest
