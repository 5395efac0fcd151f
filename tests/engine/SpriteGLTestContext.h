#pragma once

#include <GLES2/gl2.h>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "tests/engine/GLTestContext.h"

namespace kxtest {

// A 64 x 48 window adopted by the director with the 2D projection (one point is one pixel, origin
// bottom left), cleared to black.
class SpriteGLTestContext : public GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        if (!context) {
            return;
        }
        director = sg::SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        director->setOpenGLView(view);
        director->setProjection(sg::SGDirector::kProjection2D);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    sg::SGDirector* director = nullptr;
};

} // namespace kxtest
