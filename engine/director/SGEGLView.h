#pragma once

#include "engine/director/SGEGLViewProtocol.h"

namespace sg {

// The GL view adapter of this platform. It owns no GL context, presents nothing and runs no
// loop: the shell draws each frame through the director's main loop and presents it itself.
class SGEGLView : public SGEGLViewProtocol {
public:
    // Frame and design size are the drawable size in pixels of the window whose GL context is
    // current, or 640 x 1136 when there is none; they are not measured again later (the shell
    // may call setFrameSize before the director adopts the view).
    SGEGLView();
    ~SGEGLView() override;

    // The single adapter, made on first use and destroyed at process exit.
    static SGEGLView* sharedOpenGLView();

    // Nothing.
    void end() override;
    // True.
    bool isOpenGLReady() override;
    // Nothing: the shell presents the frame.
    void swapBuffers() override;
    // Nothing: there is no on-screen keyboard.
    void setIMEKeyboardState(bool open) override;

    // Stores the factor as both scales; returns true.
    virtual bool setContentScaleFactor(float factor);
};

} // namespace sg
