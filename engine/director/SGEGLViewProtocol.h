#pragma once

#include <cstdint>
#include <string>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"

namespace sg {

class EGLTouchDelegate;

// How the design resolution is mapped onto the frame.
enum ScreenFitPolicy {
    kScreenFitStretch = 0,
    kScreenFitCover = 1,
    kScreenFitFit = 2,
    kScreenFitFixedHeight = 3,
    kScreenFitFixedWidth = 4,
    kScreenFitUnset = 5
};

// Platform-independent half of the GL view adapter: frame size in pixels, design resolution and
// fit policy, viewport and scissor in design units, and the hand-off of platform touches (ids of
// the platform, positions in pixels from the top left) to the touch delegate as engine touches
// with slot numbers 0 to 4 as ids. The touch slots are process-wide. Main thread only.
class SGEGLViewProtocol {
public:
    SGEGLViewProtocol();
    virtual ~SGEGLViewProtocol();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;

    // Drawable surface in pixels.
    virtual const SGSize& getFrameSize() const;
    // Sets the frame size and the design size; the fit policy is not applied again.
    virtual void setFrameSize(float width, float height);
    // The part of the design space that shows: smaller than the design size only under cover.
    virtual SGSize getVisibleSize() const;
    virtual SGPoint getVisibleOrigin() const;
    // Maps the design resolution onto the frame and hands the result to the director. A zero
    // width or height changes nothing; on a frame with no pixels on a side the design size stands
    // as asked at scale 1.
    virtual void setDesignResolutionSize(float width, float height, ScreenFitPolicy policy);
    // Design size in points, widened or heightened under the fixed-height and fixed-width policies.
    virtual const SGSize& getDesignResolutionSize() const;
    // Receiver of the touch sets; not owned.
    virtual void setTouchDelegate(EGLTouchDelegate* delegate);
    // GL viewport and scissor box from a rectangle in design units.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box in design units.
    virtual SGRect getScissorRect();
    // At most 50 characters are kept; null or empty text is ignored.
    virtual void setViewName(const char* name);

    // Each takes count entries of three parallel arrays: platform touch ids (stable for one touch,
    // distinct among touches down together) and positions in pixels from the view's top left.
    // A sixth simultaneous touch, a repeated begin and ids that are not down are ignored.
    virtual void handleTouchesBegin(int count, const std::int32_t* ids, const float* xs,
                                    const float* ys);
    virtual void handleTouchesMove(int count, const std::int32_t* ids, const float* xs,
                                   const float* ys);
    virtual void handleTouchesEnd(int count, const std::int32_t* ids, const float* xs,
                                  const float* ys);
    virtual void handleTouchesCancel(int count, const std::int32_t* ids, const float* xs,
                                     const float* ys);

    // Pixels per design unit.
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // The part of the frame, in pixels from the top left, that the design resolution maps onto.
    const SGRect& getViewPortRect() const { return m_viewPortRect; }
    ScreenFitPolicy getResolutionPolicy() const { return m_resolutionPolicy; }

protected:
    EGLTouchDelegate* m_delegate;
    SGSize m_screenSize;
    SGSize m_designResolutionSize;
    SGRect m_viewPortRect;
    std::string m_viewName;
    float m_scaleX;
    float m_scaleY;
    ScreenFitPolicy m_resolutionPolicy;

private:
    SGEGLViewProtocol(const SGEGLViewProtocol&) = delete;
    SGEGLViewProtocol& operator=(const SGEGLViewProtocol&) = delete;

    // No pixels on a side: a window of no size, or one not measured yet.
    bool isFrameEmpty() const;
    void endOrCancelTouches(int count, const std::int32_t* ids, const float* xs, const float* ys,
                            bool cancelled);
};

} // namespace sg
