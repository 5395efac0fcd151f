#pragma once

#include "engine/base/SGObject.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"
#include "engine/scheduling/SGTimeValue.h"
#include "engine/base/TypeInfo.h"

namespace sg {

class SGAccelerometer;
class SGActionManager;
class SGArray;
class SGEGLView;
class SGKeypadDispatcher;
class SGLabelAtlas;
class SGNode;
class SGScene;
class SGScheduler;
class SGTouchDispatcher;

// The single director: owns the engine's services (scheduler, action manager, touch and keypad
// dispatchers, accelerometer), keeps the scene stack, sets up the projection and draws one frame
// per mainLoop call from the platform. Created on first use by sharedDirector (as the display-link
// director) and never destroyed. Main thread only.
class SGDirector : public SGObject, public TypeInfo {
public:
    // Kind of projection set up by setProjection.
    enum Projection {
        kProjection2D = 0,
        kProjection3D = 1,
        kProjectionCustom = 2,
    };

    // Creates and initialises the director on the first call.
    static SGDirector* sharedDirector();

    // Releases the services and the scenes, pops the last autorelease pool and purges the pools.
    ~SGDirector() override;

    // Reads the engine settings and creates the services; the action manager's per-frame update is
    // registered at the lowest priority. Pushes the first autorelease pool. Returns true.
    virtual bool init();
    unsigned int getClassTypeInfo() override;
    // Seconds between frames; recorded only, the platform keeps its own rate.
    virtual void setAnimationInterval(double interval) = 0;
    // Stops drawing and pool draining in mainLoop until startAnimation.
    virtual void stopAnimation() = 0;
    // Starts drawing again; the next frame's delta is measured from the moment of the start.
    virtual void startAnimation() = 0;
    // One frame: see drawScene; then the current autorelease pool is drained. Nothing when stopped.
    virtual void mainLoop() = 0;

    virtual SGScheduler* getScheduler();
    // Retains the new scheduler, then releases the old one.
    virtual void setScheduler(SGScheduler* scheduler);
    virtual SGActionManager* getActionManager();
    // Retains the new action manager, then releases the old one.
    virtual void setActionManager(SGActionManager* actionManager);
    virtual SGTouchDispatcher* getTouchDispatcher();
    // Retains the new dispatcher, then releases the old one.
    virtual void setTouchDispatcher(SGTouchDispatcher* touchDispatcher);
    virtual SGKeypadDispatcher* getKeypadDispatcher();
    // Retains the new dispatcher, then releases the old one.
    virtual void setKeypadDispatcher(SGKeypadDispatcher* keypadDispatcher);
    virtual SGAccelerometer* getAccelerometer();
    // Takes ownership; deletes the previous accelerometer unless it is the same one.
    virtual void setAccelerometer(SGAccelerometer* accelerometer);
    // Seconds between the start of the previous frame and this one; never negative.
    virtual float getDeltaTime();

    // Adopts the view (a different one only): gathers the GL information, destroys the previous
    // view (never the shared one, which lives until process exit), takes the view's design size as
    // window size, applies the GL defaults and makes the touch dispatcher the view's touch delegate.
    void setOpenGLView(SGEGLView* view);
    SGEGLView* getOpenGLView() const { return m_openGLView; }

    // Pushes the scene (retained) on the stack and makes it the next scene, without cleanup of the
    // outgoing one; then startAnimation. Null is ignored.
    void runWithScene(SGScene* scene);
    // Replaces the top of the stack with the scene and makes it the next scene; the outgoing scene
    // is cleaned up at the switch. With an empty stack it behaves as runWithScene. Null is ignored.
    void replaceScene(SGScene* scene);
    // The scene visited each frame, or null.
    SGScene* getRunningScene() const { return m_runningScene; }
    // The scene that becomes running at the next switch, or null.
    SGScene* getNextScene() const { return m_nextScene; }
    // The scene stack (bottom first).
    SGArray* getSceneStack() const { return m_scenesStack; }

    // Suspends scheduler updates (drawing goes on) and records an interval of 0.25 s.
    void pause();
    // Resumes scheduler updates; delta time reads 0 until the next frame, whose delta is measured
    // from the moment of the resume.
    void resume();
    bool isPaused() const { return m_paused; }

    // Loads the projection and modelview matrices for the kind; the viewport covers the window.
    void setProjection(Projection projection);
    Projection getProjection() const { return m_projection; }
    // Premultiplied-alpha blending, no depth test, the current projection, black clear colour.
    void setGLDefaultValues();
    // The view's viewport over the whole window; nothing without a view.
    void setViewport();

    // The design resolution in points; (0, 0) until a GL view sets it.
    SGSize getWinSize() const { return m_winSize; }
    // Written by the GL view adapter whenever the design resolution is set.
    void setWinSize(const SGSize& size) { m_winSize = size; }
    SGSize getWinSizeInPixels() const;
    float getContentScaleFactor() const { return m_contentScaleFactor; }
    // Where the design area's origin lies inside the visible area, in points.
    SGPoint getDesignOriginOffset() const { return m_designOriginOffset; }
    // Written by the GL view adapter whenever the design resolution is set.
    void setDesignOriginOffset(const SGPoint& offset) { m_designOriginOffset = offset; }
    // The view's visible size; (0, 0) without a view.
    SGSize getVisibleSize() const;
    // The view's visible origin minus the design-origin offset; (0, 0) without a view.
    SGPoint getVisibleOrigin() const;
    // A point in design points from the top left (as touches arrive) to GL coordinates (bottom
    // left), through the current projection and modelview matrices. Returned unchanged when the
    // design size is empty or the matrices cannot be inverted.
    SGPoint convertToGL(const SGPoint& point) const;

    // Builds the statistics labels; without glyph images none exist and nothing is drawn.
    void createStatisticsLabels();
    // Counts the frame for the statistics and resets the draw-call counter.
    void drawStatistics();
    bool isDisplayStats() const { return m_displayStats; }
    unsigned int getTotalFrames() const { return m_totalFrames; }
    float getSecondsPerFrame() const { return m_secondsPerFrame; }
    double getAnimationInterval() const { return m_animationInterval; }
    // The statistics labels; null until createStatisticsLabels made them.
    SGLabelAtlas* getFPSLabel() const { return m_FPSLabel; }
    SGLabelAtlas* getSPFLabel() const { return m_SPFLabel; }
    SGLabelAtlas* getDrawsLabel() const { return m_drawsLabel; }

protected:
    SGDirector() = default;

    // Delta time, scheduler (unless paused), clear, pending scene switch, visit, statistics.
    void drawScene();
    // Takes the next scene as running scene (exit and optional cleanup of the old one first).
    void setNextScene();
    // Starts the delta measurement again from now: the next frame's delta covers only the time since.
    void restartDeltaTime();

    SGScheduler* m_scheduler = nullptr;
    SGActionManager* m_actionManager = nullptr;
    SGTouchDispatcher* m_touchDispatcher = nullptr;
    SGKeypadDispatcher* m_keypadDispatcher = nullptr;
    SGAccelerometer* m_accelerometer = nullptr;
    float m_deltaTime = 0.0f;
    SGEGLView* m_openGLView = nullptr;
    double m_animationInterval = 1.0 / 60.0;
    double m_oldAnimationInterval = 1.0 / 60.0;
    bool m_displayStats = false;
    float m_accumDt = 0.0f;
    float m_frameRate = 0.0f;
    bool m_paused = false;
    unsigned int m_totalFrames = 0;
    unsigned int m_frames = 0;
    float m_secondsPerFrame = 0.0f;
    SGScene* m_runningScene = nullptr;
    // Held by the scene stack, not by this field.
    SGScene* m_nextScene = nullptr;
    bool m_sendCleanupToScene = false;
    SGArray* m_scenesStack = nullptr;
    SGTimeValue m_lastUpdate;
    // No reference time yet (no start, resume or frame so far): the next frame measures no time.
    bool m_hasLastUpdate = false;
    Projection m_projection = kProjection3D;
    SGSize m_winSize;
    float m_contentScaleFactor = 1.0f;
    SGPoint m_designOriginOffset;
    // Statistics labels (retained): frames per second, seconds per frame, draw calls per frame.
    SGLabelAtlas* m_FPSLabel = nullptr;
    SGLabelAtlas* m_SPFLabel = nullptr;
    SGLabelAtlas* m_drawsLabel = nullptr;

private:
    SGDirector(const SGDirector&) = delete;
    SGDirector& operator=(const SGDirector&) = delete;
};

} // namespace sg
