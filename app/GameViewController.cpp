/*
 * Owns the GL context and connects the platform's view events to the engine. viewDidLoad goes
 * first: it loads the start-up models, sizes and creates the context from them, and then starts
 * the application. After that update and drawInRect run once per frame, while resizes and touches
 * are passed to the shared GL view. A share request travels through two flags, from
 * scheduleOpenShareWidget over update to drawInRect, so that the sheet opens right after a
 * finished frame.
 */
#include "app/GameViewController.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "app/KXPAppDelegate.h"
#include "app/ShellLog.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGLog.h"
#include "engine/director/SGApplication.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXBaseModelObjectImage.h"
#include "description/models/objects/KXBaseModelObjectLabel.h"
#include "engine/base/SGArray.h"
#include "engine/nodes/SGScene.h"
#include "player/objects/KXPObjectImage.h"
#include "player/objects/KXPObjectText.h"
#include "player/screens/KXPObjectButton.h"
#include "player/services/KXShareFolder.h"

namespace kx {

namespace {

void viewPlatformLog(const char* text) {
    sg::SGLog::line(stdout, "", text);
}

using TouchHandler = void (sg::SGEGLViewProtocol::*)(int, const std::int32_t*, const float*,
                                                     const float*);

// Splits the touches into the parallel arrays the engine's handlers take. Touches past kMaxTouches
// are dropped, and a null pointer or a negative count becomes zero touches; the handler is called
// even then.
void forwardTouches(TouchHandler handler, const PlatformTouch* touches, int count) {
    std::int32_t ids[GameViewController::kMaxTouches] = {};
    float xs[GameViewController::kMaxTouches] = {};
    float ys[GameViewController::kMaxTouches] = {};
    const int used = touches ? std::clamp(count, 0, GameViewController::kMaxTouches) : 0;
    for (int i = 0; i < used; ++i) {
        ids[i] = touches[i].id;
        xs[i] = touches[i].x;
        ys[i] = touches[i].y;
    }
    (sg::SGEGLView::sharedOpenGLView()->*handler)(used, ids, xs, ys);
}

// The buttons, images and texts under the node that keep to the visible area's edges, placed for
// the visible area as it is now: their update without time passing.
void placeEdgeObjects(sg::SGNode* node) {
    // The node's class decides which model is asked, and a node without a model is left alone. The
    // walk goes on into the children in every case, so edge objects nested in other objects are
    // reached. The node itself must not be null.
    if (auto* button = dynamic_cast<KXPObjectButton*>(node)) {
        if (button->model() && button->model()->stickToEdge()) {
            button->update(0.0f);
        }
    } else if (auto* image = dynamic_cast<KXPObjectImage*>(node)) {
        if (image->model() && image->model()->stickToEdge()) {
            image->update(0.0f);
        }
    } else if (auto* text = dynamic_cast<KXPObjectText*>(node)) {
        // The text's model is held under another type, so it is cast to reach stickToEdge. A model
        // that is not a label gives null and the text is skipped.
        const auto label = std::dynamic_pointer_cast<KXBaseModelObjectLabel>(text->model());
        if (label && label->stickToEdge()) {
            text->update(0.0f);
        }
    }
    const sg::SGArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        placeEdgeObjects(static_cast<sg::SGNode*>(children->objectAtIndex(i)));
    }
}

} // namespace

GameViewController* GameViewController::s_shared = nullptr;

GameViewController::GameViewController(int width, int height, bool headless)
    : m_width(width), m_height(height), m_headless(headless) {
    // The controller built last becomes the shared one.
    s_shared = this;
}

GameViewController::~GameViewController() {
    // The context's own teardown makes no context current when it is the current one.
    m_context.reset();
    // Clears the pointer only if it still names this object, so destroying an older controller
    // does not unregister a newer one.
    if (s_shared == this) {
        s_shared = nullptr;
    }
}

GameViewController* GameViewController::shared() {
    return s_shared;
}

bool GameViewController::viewDidLoad() {
    m_sheduledForShareWidget = false;

    // The start-up load reads no pictures, so it runs before the window exists; its general
    // settings say which way round the window opens.
    loadStartupModels();
    // Three sources for the size, the later one winning: the constructor's size, the orientation
    // in the first general settings, and an initial size with both sides above zero. If the load
    // found no settings, the constructor's size stands unless an initial size replaces it.
    int width = m_width;
    int height = m_height;
    const std::vector<std::shared_ptr<KXModelGeneralSettings>> settings =
        KXModelController::shared()->getModels<KXModelGeneralSettings>();
    if (!settings.empty()) {
        viewSize(static_cast<int>(settings.front()->orientation()), width, height);
    }
    if (m_initialWidth > 0 && m_initialHeight > 0) {
        width = m_initialWidth;
        height = m_initialHeight;
    }

    sg::SGSDLGLContext::WindowOptions options;
    options.fitToDisplay = true;
    options.resizable = true;
    options.fullscreen = m_startsFullscreen;
    m_context = sg::SGSDLGLContext::create(width, height, m_headless, "kxplayer", options);
    if (!m_context) {
        // The error text is kept in m_contextError, since the caller only gets false. The
        // application is not started in this case.
        m_contextError = sg::SGGLContext::lastError();
        viewPlatformLog("Failed to create ES context");
        return false;
    }
    m_contextError.clear();
    // The context has to be current before any GL call, and the application started below may make
    // some.
    m_context->makeCurrent();
    // The GL view's frame is this drawable, however early the view was first asked for.
    sg::SGEGLView::sharedOpenGLView()->setFrameSize(static_cast<float>(m_context->getWidthInPixels()),
                                                    static_cast<float>(m_context->getHeightInPixels()));
    playerLog("[GameViewController] view %d x %d%s", m_context->getWidthInPixels(),
              m_context->getHeightInPixels(), m_startsFullscreen && !m_headless ? " fullscreen" : "");
    // The incremental load that follows gets the key text built anew; it is never logged.
    if (KXPAppDelegate* runtime = KXPAppDelegate::shared()) {
        runtime->setArchiveKey(KXArchiveSettings::keyText());
    }

    // Comes last, so the application starts with the context current, the view's frame set and the
    // archive key handed over.
    if (sg::SGApplication* application = sg::SGApplication::sharedApplication()) {
        application->run();
    }
    return true;
}

// Setting 1 gives the long side as the width, setting 0 gives it as the height. For another value
// the result is false and width and height keep what the caller put in, which viewDidLoad relies
// on for its fallback.
bool GameViewController::viewSize(int orientationSetting, int& width, int& height) {
    const int longSide = static_cast<int>(KXPAppDelegate::kDesignLong);
    const int shortSide = static_cast<int>(KXPAppDelegate::kDesignShort);
    switch (orientationSetting) {
    case 1:
        width = longSide;
        height = shortSide;
        return true;
    case 0:
        width = shortSide;
        height = longSide;
        return true;
    default:
        return false;
    }
}

void GameViewController::viewDidResize() {
    if (!m_context) {
        return;
    }
    const int width = m_context->getWidthInPixels();
    const int height = m_context->getHeightInPixels();
    // An empty drawable is ignored and the view keeps its last frame size.
    if (width <= 0 || height <= 0) {
        return;
    }
    sg::SGEGLView* view = sg::SGEGLView::sharedOpenGLView();
    const sg::SGSize& frame = view->getFrameSize();
    // Nothing is done when the size is the one already set, so repeated resize events cost no new
    // layout. The exact comparison works because the frame was set from the same whole numbers.
    if (frame.width == static_cast<float>(width) && frame.height == static_cast<float>(height)) {
        return;
    }
    playerLog("[GameViewController] view resized to %d x %d", width, height);
    // The new frame is set before fitScreen and the edge objects, so both work from the new size.
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    if (KXPAppDelegate* runtime = KXPAppDelegate::shared()) {
        runtime->fitScreen();
    }
    // Their frame updates place them, but none runs while the director is paused (an alert is
    // open, or the player is inactive): the screen behind is laid out now.
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    if (director->isPaused() && director->getRunningScene() != nullptr) {
        placeEdgeObjects(director->getRunningScene());
    }
}

void GameViewController::setFullscreen(bool fullscreen) {
    // Without a window the request is only logged, so a headless run still shows that it was made.
    if (!m_context || m_context->isHeadless()) {
        playerLog("[GameViewController] %s (headless: no window to switch)",
                  fullscreen ? "fullscreen" : "windowed");
        return;
    }
    playerLog("[GameViewController] %s", fullscreen ? "fullscreen" : "windowed");
    // A failed switch is logged and nothing else: the view goes on in the mode it has.
    if (!m_context->setFullscreen(fullscreen)) {
        playerLog("[GameViewController] %s", sg::SGGLContext::lastError().c_str());
    }
}

void GameViewController::loadStartupModels() {
    KXModelController* store = KXModelController::shared();
    // Empties the store first, so models from an earlier load do not mix with the new ones.
    store->clear();

    sg::SGFileUtils* files = sg::SGFileUtils::sharedFileUtils();
    // Archive mode needs only a non-empty regular file: its size comes from the open file, unread.
    bool archiveMode = false;
    struct stat info {};
    const int fd = sg::SGFileUtils::openRegularFile(
        files->pathToOpen(files->fullPathForFilename(KXArchiveSettings::kArchivePath)).c_str(), &info);
    // A negative descriptor means the archive could not be opened as a regular file, and
    // archiveMode stays false. An archive of zero bytes also counts as absent, and the loose files
    // are tried.
    if (fd >= 0) {
        archiveMode = info.st_size > 0;
        ::close(fd);
    }
    store->setArchiveMode(archiveMode);

    // With neither source the store stays empty and the method returns normally. viewDidLoad then
    // goes on and opens a view without settings.
    if (!archiveMode && !files->isFileExist(store->dataDirectory())) {
        shellLog(std::string("[GameViewController] no game data: neither ") + KXArchiveSettings::kArchivePath +
                 " nor the folder " + store->dataDirectory());
        return;
    }

    // The key text goes to the store only; it is never logged.
    try {
        // A successful load returns here, so the clean-up at the end runs only after an exception.
        // Exceptions do not leave this method, so a broken archive does not keep the window from
        // opening.
        store->loadStartup(KXArchiveSettings::kArchivePath, KXArchiveSettings::keyText());
        return;
    } catch (const std::exception& error) {
        shellLog(std::string("[GameViewController] start-up load failed: ") + error.what());
    } catch (...) {
        playerLog("[GameViewController] start-up load failed: unknown error");
    }
    // Nothing half-loaded stays behind, and the archive is not kept open.
    store->closeArchive();
    store->clear();
}

void GameViewController::drawInRect() {
    // Clears the whole drawable to black, so parts the scene does not cover show black instead of
    // old contents.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    director->setViewport();
    director->mainLoop();
    // Tested after mainLoop, when the frame is complete. The flag is dropped before the sheet
    // opens, so one request opens one sheet.
    if (m_sharePresenting) {
        m_sharePresenting = false;
        presentShare();
    }
}

void GameViewController::update() {
    // Moves the request one step on. A request made while a frame is being drawn waits for the
    // next update, so the sheet opens at the end of a later frame.
    if (m_sheduledForShareWidget) {
        m_sheduledForShareWidget = false;
        // The snapshot is of the frame drawn next, taken as soon as it is drawn.
        m_sharePresenting = true;
    }
}

void GameViewController::presentShare() {
    KXShareFolder sheet;
    // The share folder logs the taken screenshot once it is written.
    sheet.scheduleOpenShareWidget(m_shareMessage);
    playerLog("opens Share Widget: view controller presented");
}

void GameViewController::scheduleOpenShareWidget(const char* message) {
    // The text is stored because the sheet opens only after a later update and draw. A null
    // message becomes an empty one. A second call before the sheet opens replaces the first
    // message.
    m_shareMessage = message ? message : "";
    m_sheduledForShareWidget = true;
}

// The four touch methods differ only in the handler they name; limits and null input are dealt
// with in forwardTouches.
void GameViewController::touchesBegan(const PlatformTouch* touches, int count) {
    forwardTouches(&sg::SGEGLViewProtocol::handleTouchesBegin, touches, count);
}

void GameViewController::touchesMoved(const PlatformTouch* touches, int count) {
    forwardTouches(&sg::SGEGLViewProtocol::handleTouchesMove, touches, count);
}

void GameViewController::touchesEnded(const PlatformTouch* touches, int count) {
    forwardTouches(&sg::SGEGLViewProtocol::handleTouchesEnd, touches, count);
}

void GameViewController::touchesCancelled(const PlatformTouch* touches, int count) {
    forwardTouches(&sg::SGEGLViewProtocol::handleTouchesCancel, touches, count);
}

// Uses the same setting values as viewSize, 1 for landscape and 0 for portrait. Another value
// gives an empty mask, which allows no orientation.
int GameViewController::supportedInterfaceOrientations(int orientationSetting) {
    switch (orientationSetting) {
    case 1:
        return kInterfaceOrientationMaskLandscape;
    case 0:
        return kInterfaceOrientationMaskPortrait;
    default:
        return 0;
    }
}

// Has to agree with the mask above: each setting accepts both directions of its orientation, so
// the picture may turn by 180 degrees but not by 90. An unknown setting refuses every orientation.
bool GameViewController::shouldAutorotateToInterfaceOrientation(
    int orientationSetting, sg::SGInterfaceOrientation orientation) {
    switch (orientationSetting) {
    case 1:
        return orientation == sg::SGInterfaceOrientation::LandscapeRight ||
               orientation == sg::SGInterfaceOrientation::LandscapeLeft;
    case 0:
        return orientation == sg::SGInterfaceOrientation::Portrait ||
               orientation == sg::SGInterfaceOrientation::PortraitUpsideDown;
    default:
        return false;
    }
}

} // namespace kx
