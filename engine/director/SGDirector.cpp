/*
 * Drives the game frame by frame: it measures the elapsed time, updates the scheduler, brings in a
 * waiting scene, draws it with optional statistics and swaps the buffers. runWithScene and
 * replaceScene only record the wanted scene; the next drawScene makes the change between the
 * update and the drawing. init creates the scheduler, dispatchers and scene stack that the other
 * methods use unchecked. setOpenGLView then supplies the window size from which the projection,
 * the statistics labels and the point conversion work.
 */
#include "engine/director/SGDirector.h"

#include <GLES2/gl2.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/input/SGAccelerometer.h"
#include "engine/actions/SGActionManager.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGConfiguration.h"
#include "engine/director/SGDisplayLinkDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/textures/SGImage.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "engine/labels/SGLabelAtlas.h"
#include "engine/base/SGPoolManager.h"
#include "engine/nodes/SGScene.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "engine/input/SGTouchDispatcher.h"
#include "engine/director/StatisticsGlyphs.h"
#include "engine/math/Vec3.h"
#include "engine/platform/SGFileUtils.h"

namespace sg {

namespace {

// Set by sharedDirector and cleared by that object's destructor, after which the next
// sharedDirector call builds a new director.
SGDirector* s_sharedDirector = nullptr;

// Texture-cache key of the statistics glyphs.
constexpr const char kStatisticsTextureKey[] = "sg_fps_images";
// Design height at which the statistics labels have their natural size.
constexpr float kStatisticsDesignHeight = 1136.0f;
// Seconds between two updates of the statistics texts.
constexpr float kStatisticsInterval = 0.5f;

// A statistics label over the glyph texture, scaled by factor; retained, or null.
SGLabelAtlas* createStatisticsLabel(const char* text, SGTexture2D* texture, float factor) {
    auto* label = new SGLabelAtlas();
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, texture, kStatisticsGlyphWidth, kStatisticsGlyphHeight, kStatisticsFirstGlyph)) {
        label->release();
        return nullptr;
    }
    label->setScale(factor);
    return label;
}

// Takes the addresses of the fields so that they become null, the state createStatisticsLabels and
// drawStatistics test for.
void releaseStatisticsLabels(SGLabelAtlas** a, SGLabelAtlas** b, SGLabelAtlas** c) {
    for (SGLabelAtlas** label : {a, b, c}) {
        if (*label) {
            (*label)->release();
            *label = nullptr;
        }
    }
}

constexpr double kDefaultFramesPerSecond = 60.0;
constexpr double kPausedAnimationInterval = 0.25;

// Microseconds from a to b; negative when the clock went back.
int64_t microsecondsBetween(const SGTimeValue& a, const SGTimeValue& b) {
    // The microsecond difference may be negative and corrects the whole seconds: from 5 s 900000
    // to 6 s 100000 gives 1000000 - 800000 = 200000.
    return (b.seconds - a.seconds) * 1000000 + (static_cast<int64_t>(b.microseconds) - a.microseconds);
}

// Retains the new object before releasing the old one; the same object again changes nothing.
template <typename T>
void exchangeRetained(T*& field, T* value) {
    if (value == field) {
        return;
    }
    // Releasing first could destroy a new object that only the old one kept alive. Null is
    // accepted and leaves the field empty.
    if (value) {
        value->retain();
    }
    if (field) {
        field->release();
    }
    field = value;
}

} // namespace

SGDirector* SGDirector::sharedDirector() {
    if (!s_sharedDirector) {
        // The pointer is stored before init runs, so a sharedDirector call made during init gets
        // this object instead of creating a second one.
        s_sharedDirector = new SGDisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

SGDirector::~SGDirector() {
    if (m_runningScene) {
        m_runningScene->release();
    }
    if (m_scenesStack) {
        m_scenesStack->release();
    }
    delete m_accelerometer;
    if (m_keypadDispatcher) {
        m_keypadDispatcher->release();
    }
    if (m_touchDispatcher) {
        m_touchDispatcher->release();
    }
    if (m_actionManager) {
        m_actionManager->release();
    }
    if (m_scheduler) {
        m_scheduler->release();
    }
    // The shared view is not the director's to delete; setOpenGLView follows the same rule.
    if (m_openGLView && m_openGLView != SGEGLView::sharedOpenGLView()) {
        delete m_openGLView;
    }
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
    }
    // Counterpart of the push at the end of init. It comes after the releases above, so objects
    // they autorelease are still caught by the pool.
    SGPoolManager::sharedPoolManager()->pop();
    SGPoolManager::purgePoolManager();
}

bool SGDirector::init() {
    SGConfiguration* configuration = SGConfiguration::sharedConfiguration();
    double fps = configuration->getNumber("engine.fps", kDefaultFramesPerSecond);
    // Written as a negation so that NaN, which fails every ordering comparison, falls back to 60
    // just like zero and negative rates.
    if (!(fps > 0.0)) {
        fps = kDefaultFramesPerSecond;
    }
    m_animationInterval = 1.0 / fps;
    m_oldAnimationInterval = m_animationInterval;
    m_displayStats = configuration->getBool("engine.display_fps", false);

    const std::string projection = configuration->getString("engine.gl.projection", "3d");
    if (projection == "2d") {
        m_projection = kProjection2D;
    } else if (projection == "custom") {
        m_projection = kProjectionCustom;
    } else {
        // Any text other than "2d" and "custom" selects the 3D projection. Only the choice is
        // stored here; the matrices are built once a view is set.
        m_projection = kProjection3D;
    }

    const std::string pixelFormat = configuration->getString("engine.texture.pixel_format_for_png", "rgba8888");
    if (pixelFormat == "rgba4444") {
        SGTexture2D::setDefaultPixelFormat(kTexturePixelFormatRGBA4444);
    } else if (pixelFormat == "rgba5551") {
        SGTexture2D::setDefaultPixelFormat(kTexturePixelFormatRGB5A1);
    } else {
        SGTexture2D::setDefaultPixelFormat(kTexturePixelFormatRGBA8888);
    }
    SGTexture2D::setPVRv2PremultipliedAlpha(
        configuration->getBool("engine.texture.pvrv2_has_alpha_premultiplied", false));

    // The pointers are overwritten without a release, so init expects a director that holds
    // nothing yet.
    m_runningScene = nullptr;
    m_nextScene = nullptr;
    m_scenesStack = new SGArray();
    m_scenesStack->initWithCapacity(15);
    m_accumDt = 0.0f;
    m_frameRate = 0.0f;
    m_totalFrames = 0;
    m_frames = 0;
    m_lastUpdate = SGTimeValue();
    m_hasLastUpdate = false;
    m_designOriginOffset = SGPoint();
    m_paused = false;
    m_winSize = SGSize();
    m_openGLView = nullptr;
    m_contentScaleFactor = 1.0f;

    m_scheduler = new SGScheduler();
    m_actionManager = new SGActionManager();
    // This registration lets the one scheduler update in drawScene drive the actions too. INT_MIN
    // is the smallest int, so no other target can have a lower priority number.
    m_scheduler->scheduleUpdateForTarget(m_actionManager, INT_MIN, false);

    m_touchDispatcher = new SGTouchDispatcher();
    m_touchDispatcher->init();
    m_keypadDispatcher = new SGKeypadDispatcher();
    m_accelerometer = new SGAccelerometer();

    SGPoolManager::sharedPoolManager()->push();
    return true;
}

unsigned int SGDirector::getClassTypeInfo() {
    static const unsigned int hash = [this] {
        uint32_t h = 0;
        for (const char* c = typeid(*this).name(); *c; ++c) {
            // The product wraps at 32 bits, and upper-casing makes the hash ignore letter case. A
            // name "ab" gives 0x41 first, then 0x41 * 16777619 ^ 0x42 = 0x41006611.
            h = (h * 16777619u) ^ static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(*c)));
        }
        return static_cast<unsigned int>(h);
    }();
    return hash;
}

SGScheduler* SGDirector::getScheduler() {
    return m_scheduler;
}

// Swaps the reference only: the registration of the action manager made in init is not carried
// over to the new scheduler.
void SGDirector::setScheduler(SGScheduler* scheduler) {
    exchangeRetained(m_scheduler, scheduler);
}

SGActionManager* SGDirector::getActionManager() {
    return m_actionManager;
}

void SGDirector::setActionManager(SGActionManager* actionManager) {
    exchangeRetained(m_actionManager, actionManager);
}

SGTouchDispatcher* SGDirector::getTouchDispatcher() {
    return m_touchDispatcher;
}

void SGDirector::setTouchDispatcher(SGTouchDispatcher* touchDispatcher) {
    exchangeRetained(m_touchDispatcher, touchDispatcher);
}

SGKeypadDispatcher* SGDirector::getKeypadDispatcher() {
    return m_keypadDispatcher;
}

void SGDirector::setKeypadDispatcher(SGKeypadDispatcher* keypadDispatcher) {
    exchangeRetained(m_keypadDispatcher, keypadDispatcher);
}

SGAccelerometer* SGDirector::getAccelerometer() {
    return m_accelerometer;
}

// Takes ownership, and the object is freed with delete instead of a reference count, so it must
// come from new and have no other owner. Passing the current one again must not delete it, hence
// the early return.
void SGDirector::setAccelerometer(SGAccelerometer* accelerometer) {
    if (accelerometer == m_accelerometer) {
        return;
    }
    delete m_accelerometer;
    m_accelerometer = accelerometer;
}

float SGDirector::getDeltaTime() {
    return m_deltaTime;
}

void SGDirector::setOpenGLView(SGEGLView* view) {
    if (view == m_openGLView) {
        return;
    }
    // Reads from the current GL context, so the context must exist before this call. It also runs
    // when the new view is null.
    SGConfiguration::sharedConfiguration()->gatherGLInfo();
    // The shared view lives until process exit; only views of other origin are destroyed here.
    if (m_openGLView && m_openGLView != SGEGLView::sharedOpenGLView()) {
        delete m_openGLView;
    }
    // Assigned before the steps below, because the label creation and setProjection both read the
    // view from this field.
    m_openGLView = view;
    if (!view) {
        return;
    }
    // setGLDefaultValues builds the projection from this size, so a later assignment would leave
    // the matrices made for the old one.
    m_winSize = view->getDesignResolutionSize();
    createStatisticsLabels();
    setGLDefaultValues();
    view->setTouchDelegate(m_touchDispatcher);
    if (m_touchDispatcher) {
        m_touchDispatcher->setDispatchEvents(true);
    }
}

void SGDirector::runWithScene(SGScene* scene) {
    if (!scene) {
        return;
    }
    // No cleanup is sent to a scene that is already running: it stays on the stack below the new
    // one.
    m_sendCleanupToScene = false;
    m_scenesStack->addObject(scene);
    m_nextScene = scene;
    startAnimation();
}

// Swaps the top of the stack and asks for cleanup of the outgoing scene. With an empty stack it
// acts as runWithScene. Of two calls before the next frame, only the second scene is ever entered.
void SGDirector::replaceScene(SGScene* scene) {
    if (!scene) {
        return;
    }
    const unsigned int count = m_scenesStack->count();
    if (count == 0) {
        runWithScene(scene);
        return;
    }
    m_sendCleanupToScene = true;
    m_scenesStack->replaceObjectAtIndex(count - 1, scene);
    m_nextScene = scene;
}

void SGDirector::pause() {
    // A second pause would save the slow paused interval as the one to restore.
    if (m_paused) {
        return;
    }
    // Saved before the next call changes the interval; at 0.25 seconds a paused game draws about
    // four frames a second.
    m_oldAnimationInterval = m_animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    m_paused = true;
}

void SGDirector::resume() {
    if (!m_paused) {
        return;
    }
    setAnimationInterval(m_oldAnimationInterval);
    // The next frame's time counts from here and not from the last paused frame, which may lie up
    // to a quarter of a second back.
    restartDeltaTime();
    m_paused = false;
    m_deltaTime = 0.0f;
}

void SGDirector::restartDeltaTime() {
    getTimeOfDay(&m_lastUpdate);
    m_hasLastUpdate = true;
}

// One frame, in an order the rest relies on: time, update, clear, scene change, drawing, buffer
// swap. A paused director still measures time and draws, but does not update the scheduler.
void SGDirector::drawScene() {
    SGTimeValue now;
    getTimeOfDay(&now);
    // The first frame has no earlier time to compare with, so its step is zero.
    if (!m_hasLastUpdate) {
        m_deltaTime = 0.0f;
        m_hasLastUpdate = true;
    } else {
        const int64_t elapsed = microsecondsBetween(m_lastUpdate, now);
        // A clock set back gives a step of 0, never a negative one; 16667 microseconds give
        // 0.016667 seconds.
        m_deltaTime = elapsed > 0 ? static_cast<float>(static_cast<double>(elapsed) / 1000000.0) : 0.0f;
    }
    m_lastUpdate = now;

    if (!m_paused) {
        m_scheduler->update(m_deltaTime);
    }

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Placed after the update so that a scene requested by a scheduled callback appears in this
    // same frame, and before the visit so that no scene is swapped while it is being drawn.
    if (m_nextScene) {
        setNextScene();
    }

    matrixStackPush();
    if (m_runningScene) {
        m_runningScene->visit();
    }
    // The frame's last run of merged sprite draws.
    flushMergedQuads();
    // Drawn after the scene and its last merged quads, so that the labels lie on top.
    if (m_displayStats) {
        drawStatistics();
    }
    matrixStackPop();

    ++m_totalFrames;

    if (m_openGLView) {
        m_openGLView->swapBuffers();
    }

    if (m_displayStats) {
        // m_lastUpdate still holds this frame's start, so the figure covers update, drawing and
        // buffer swap. The labels show it in a later frame at the earliest.
        SGTimeValue end;
        getTimeOfDay(&end);
        m_secondsPerFrame = static_cast<float>(static_cast<double>(microsecondsBetween(m_lastUpdate, end)) / 1000000.0);
    }
}

// Takes the running scene out completely before the waiting one is entered, so two scenes are
// never active together. The director holds its own reference to the running scene: released here
// for the old one, taken for the new one.
void SGDirector::setNextScene() {
    if (m_runningScene) {
        SGScene* outgoing = m_runningScene;
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        if (m_sendCleanupToScene) {
            outgoing->cleanup();
        }
        // Cleared before the release, so code run by the scene's destruction does not find a dying
        // scene in the field.
        m_runningScene = nullptr;
        outgoing->release();
    }
    m_runningScene = m_nextScene;
    // Cleared before onEnter, so a replaceScene made from inside onEnter stays recorded for the
    // next frame instead of being wiped.
    m_nextScene = nullptr;
    if (m_runningScene) {
        m_runningScene->retain();
        m_runningScene->onEnter();
        m_runningScene->onEnterTransitionDidFinish();
    }
}

// Resets the viewport, rebuilds both matrix stacks for the chosen kind and then reports the change
// through projectionChanged. Calling it again with the same kind is useful after the window size
// changed, since the matrices depend on it. The modelview stack is left selected by the 2D and 3D
// cases.
void SGDirector::setProjection(Projection projection) {
    const float w = m_winSize.width;
    const float h = m_winSize.height;
    if (m_openGLView) {
        m_openGLView->setViewPortInPoints(0.0f, 0.0f, w, h);
    }
    // An empty window has no projection: both stacks keep the identity.
    const bool sized = w > 0.0f && h > 0.0f;
    // Only the 3D projection hands GL a smaller copy of itself (below).
    matrixStackSetClipScale(1.0f);

    switch (projection) {
    case kProjection2D: {
        matrixStackSelect(MatrixModeProjection);
        matrixStackLoadIdentity();
        if (sized) {
            Mat4 ortho;
            // One unit equals one design unit, with the origin in the lower left corner and depths
            // from -1024 to 1024 kept.
            Mat4::orthographic(&ortho, 0.0f, w, 0.0f, h, -1024.0f, 1024.0f);
            matrixStackMultiply(&ortho);
        }
        matrixStackSelect(MatrixModeModelview);
        matrixStackLoadIdentity();
        break;
    }
    case kProjection3D: {
        // At this distance a 60 degree field shows nearly the full height at z = 0, because 2 *
        // tan(30°) is about 1.1547. A height of 1136 gives about 982.2, which sees about 1134
        // units. The clip scale below is then 1/512, making w about 1.92.
        const float zEye = h / 1.1566f;
        matrixStackSelect(MatrixModeProjection);
        matrixStackLoadIdentity();
        if (sized) {
            Mat4 perspective;
            Mat4::perspective(&perspective, 60.0f, w / h, 0.1f, zEye * 2.0f);
            matrixStackMultiply(&perspective);
            if (m_designOriginOffset.x != 0.0f || m_designOriginOffset.y != 0.0f) {
                Mat4 offset;
                Mat4::translation(&offset, m_designOriginOffset.x, m_designOriginOffset.y, 0.0f);
                matrixStackMultiply(&offset);
            }
            // On the plane z = 0 w is the eye distance, which grows with the window's height: a tall
            // design area puts a picture reaching well beyond the view at clip coordinates in the
            // tens of thousands, and some rasterisers (Mesa's llvmpipe) then drop the whole triangle.
            // GL gets the matrix divided by the power of two below the eye distance, so that w lies
            // in [1, 2) there; a power of two rounds nothing, so the picture is the same to the bit.
            matrixStackSetClipScale(std::ldexp(1.0f, -std::ilogb(zEye)));
        }
        matrixStackSelect(MatrixModeModelview);
        matrixStackLoadIdentity();
        if (sized) {
            Vec3 eye;
            Vec3 centre;
            Vec3 up;
            // The eye stands straight in front of the window's centre, so the plane z = 0 is seen
            // without slant and lines up with design coordinates.
            Vec3::fill(&eye, w / 2.0f, h / 2.0f, zEye);
            Vec3::fill(&centre, w / 2.0f, h / 2.0f, 0.0f);
            Vec3::fill(&up, 0.0f, 1.0f, 0.0f);
            Mat4 lookAt;
            Mat4::lookAt(&lookAt, &eye, &centre, &up);
            matrixStackMultiply(&lookAt);
        }
        break;
    }
    // Leaves the matrices as they are; the viewport and the clip scale of 1 have been set already.
    case kProjectionCustom:
        break;
    }
    m_projection = projection;
    projectionChanged();
}

void SGDirector::setGLDefaultValues() {
    // These factors suit colours already multiplied by their alpha. With the depth test off,
    // drawing order alone decides what covers what.
    blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    setProjection(m_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void SGDirector::setViewport() {
    if (m_openGLView) {
        m_openGLView->setViewPortInPoints(0.0f, 0.0f, m_winSize.width, m_winSize.height);
    }
}

SGSize SGDirector::getWinSizeInPixels() const {
    return SGSize(m_winSize.width * m_contentScaleFactor, m_winSize.height * m_contentScaleFactor);
}

SGSize SGDirector::getVisibleSize() const {
    if (!m_openGLView) {
        return SGSize();
    }
    return m_openGLView->getVisibleSize();
}

SGPoint SGDirector::getVisibleOrigin() const {
    if (!m_openGLView) {
        return SGPoint();
    }
    const SGPoint origin = m_openGLView->getVisibleOrigin();
    // The 3D projection shifts the picture by the offset, so scene coordinates at the view's
    // corner are smaller by it: an origin of 0 with an offset of 10 gives -10.
    return SGPoint(origin.x - m_designOriginOffset.x, origin.y - m_designOriginOffset.y);
}

// Turns a view point, with y running down from the top, into scene coordinates by undoing the
// current projection and modelview matrices. The result therefore depends on what the stacks hold
// at the time of the call. The point comes back unchanged when the matrices cannot be inverted or
// the size is empty.
SGPoint SGDirector::convertToGL(const SGPoint& point) const {
    Mat4 projection;
    Mat4 modelview;
    matrixStackGet(MatrixModeProjection, &projection);
    matrixStackGet(MatrixModeModelview, &modelview);
    Mat4 transform;
    Mat4::multiply(&transform, &projection, &modelview);
    Mat4 inverse;
    if (!Mat4::inverse(&inverse, &transform) || transform.mat[15] == 0.0f) {
        return point;
    }
    const SGSize size = m_openGLView ? m_openGLView->getDesignResolutionSize() : m_winSize;
    if (!(size.width > 0.0f) || !(size.height > 0.0f)) {
        return point;
    }
    // Elements 14 and 15 are the z and w the matrix gives the scene's origin, so this is the clip
    // depth of the plane z = 0, where the result should lie.
    const float zClip = transform.mat[14] / transform.mat[15];
    Vec3 clip;
    // Maps the view to -1..1 and flips y: in a 480 x 320 view the point (120, 80) becomes (-0.5,
    // 0.5).
    Vec3::fill(&clip, 2.0f * point.x / size.width - 1.0f, 1.0f - 2.0f * point.y / size.height, zClip);
    Vec3 gl;
    Vec3::transformCoord(&gl, &clip, &inverse);
    return SGPoint(gl.x, gl.y);
}

void SGDirector::createStatisticsLabels() {
    // Labels from an earlier view are dropped along with the texture under the key that the new
    // one takes. Testing two of the three is enough, because they are kept all together or not at
    // all.
    if (m_FPSLabel && m_SPFLabel) {
        releaseStatisticsLabels(&m_FPSLabel, &m_SPFLabel, &m_drawsLabel);
        SGTextureCache::sharedTextureCache()->removeTextureForKey(kStatisticsTextureKey);
        SGFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    // The default format is global, so it is changed only for the glyph texture and put back on
    // both ways out.
    const TexturePixelFormat savedFormat = SGTexture2D::getDefaultPixelFormat();
    SGTexture2D::setDefaultPixelFormat(kTexturePixelFormatRGBA4444);
    SGImage* image = createStatisticsGlyphImage();
    SGTexture2D* texture =
        image ? SGTextureCache::sharedTextureCache()->addUIImage(image, kStatisticsTextureKey) : nullptr;
    if (!texture) {
        // The default format is restored on failure too.
        SGTexture2D::setDefaultPixelFormat(savedFormat);
        return;
    }

    SGEGLViewProtocol* view = m_openGLView ? m_openGLView : SGEGLView::sharedOpenGLView();
    // A design height of 568 gives 0.5, so the labels are half their natural size.
    const float factor = view ? view->getDesignResolutionSize().height / kStatisticsDesignHeight : 1.0f;
    m_FPSLabel = createStatisticsLabel("00.0", texture, factor);
    m_SPFLabel = createStatisticsLabel("0.000", texture, factor);
    m_drawsLabel = createStatisticsLabel("000", texture, factor);
    SGTexture2D::setDefaultPixelFormat(savedFormat);
    // The statistics need all three labels; if one failed, the others are released and
    // drawStatistics draws nothing.
    if (!m_FPSLabel || !m_SPFLabel || !m_drawsLabel) {
        releaseStatisticsLabels(&m_FPSLabel, &m_SPFLabel, &m_drawsLabel);
        return;
    }

    const SGPoint origin = getVisibleOrigin();
    // Stacks the rows upwards from the visible corner: frame rate, seconds per frame, draw calls.
    // With a factor of 0.5 they sit 0, 8.5 and 17 units up.
    m_drawsLabel->setPosition(SGPoint(origin.x, origin.y + 34.0f * factor));
    m_SPFLabel->setPosition(SGPoint(origin.x, origin.y + 17.0f * factor));
    m_FPSLabel->setPosition(origin);
}

void SGDirector::drawStatistics() {
    ++m_frames;
    // Frames and time are summed on each call, so the rate is an average over the interval: 3
    // frames in 0.75 seconds show as 4.0.
    m_accumDt += m_deltaTime;
    if (m_displayStats && m_FPSLabel && m_SPFLabel && m_drawsLabel) {
        if (m_accumDt > kStatisticsInterval) {
            char text[32];
            std::snprintf(text, sizeof(text), "%.3f", m_secondsPerFrame);
            m_SPFLabel->setString(text);
            m_frameRate = static_cast<float>(m_frames) / m_accumDt;
            m_frames = 0;
            m_accumDt = 0.0f;
            std::snprintf(text, sizeof(text), "%.1f", m_frameRate);
            m_FPSLabel->setString(text);
            // Read before the labels are visited, so their own drawing is not in the number shown.
            std::snprintf(text, sizeof(text), "%4lu", drawCallCounter);
            m_drawsLabel->setString(text);
        }
        m_drawsLabel->visit();
        m_FPSLabel->visit();
        m_SPFLabel->visit();
    }
    // Reset after the labels' visit and even when there are no labels, so the next frame starts
    // counting from zero.
    drawCallCounter = 0;
}

} // namespace sg
