#pragma once

#include <cstdlib>
#include <memory>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/platform/SGGLContext.h"

namespace kxbench {

// A headless 1136 x 640 window and the director drawing into it, made once for the process (the
// context lives until exit); later calls do nothing.
inline void ensureHeadlessDirector()
{
    static std::unique_ptr<sg::SGGLContext> context;
    if (context) {
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    context = sg::SGGLContext::create(1136, 640, true);
    auto* view = new sg::SGEGLView();
    view->setFrameSize(1136, 640);
    view->setDesignResolutionSize(1136, 640, sg::kScreenFitStretch);
    sg::SGDirector::sharedDirector()->setOpenGLView(view);
}

} // namespace kxbench
