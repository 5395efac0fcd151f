/*
 * Supplies the platform side of the view: construction measures the drawable once, and the
 * remaining operations do nothing or report success.
 */
#include "engine/director/SGEGLView.h"

#include "engine/platform/SGDeviceInfo.h"

namespace sg {

SGEGLView::SGEGLView() {
    float width = 640.0f;
    float height = 1136.0f;
    SGDeviceInfo::currentDrawableSize(width, height);
    m_screenSize = SGSize(width, height);
    // Both sizes start equal, so one design unit is one pixel at the initial scale of 1.
    m_designResolutionSize = SGSize(width, height);
}

SGEGLView::~SGEGLView() = default;

SGEGLView* SGEGLView::sharedOpenGLView() {
    static SGEGLView view;
    return &view;
}

void SGEGLView::end() {}

bool SGEGLView::isOpenGLReady() {
    return true;
}

void SGEGLView::swapBuffers() {}

void SGEGLView::setIMEKeyboardState(bool /*open*/) {}

bool SGEGLView::setContentScaleFactor(float factor) {
    m_scaleX = factor;
    m_scaleY = factor;
    return true;
}

} // namespace sg
