#include "app/GameViewController.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

#include "app/KXPAppDelegate.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/director/SGApplication.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "player/services/KXShareFolder.h"

namespace kx {

namespace {

void platformLog(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

using TouchHandler = void (sg::SGEGLViewProtocol::*)(int, const std::int32_t*, const float*,
                                                     const float*);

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

} // namespace

GameViewController* GameViewController::s_shared = nullptr;

GameViewController::GameViewController(int width, int height, bool headless)
    : m_width(width), m_height(height), m_headless(headless) {
    s_shared = this;
}

GameViewController::~GameViewController() {
    // The context's own teardown makes no context current when it is the current one.
    m_context.reset();
    if (s_shared == this) {
        s_shared = nullptr;
    }
}

GameViewController* GameViewController::shared() {
    return s_shared;
}

bool GameViewController::viewDidLoad() {
    m_sheduledForShareWidget = false;

    m_context = sg::SGSDLGLContext::create(m_width, m_height, m_headless, "kxplayer");
    if (!m_context) {
        m_contextError = sg::SGGLContext::lastError();
        platformLog("Failed to create ES context");
        return false;
    }
    m_contextError.clear();
    m_context->makeCurrent();

    loadStartupModels();
    // The incremental load that follows gets the key text built anew; it is never logged.
    if (KXPAppDelegate* runtime = KXPAppDelegate::shared()) {
        runtime->setArchiveKey(KXArchiveSettings::keyText());
    }

    if (sg::SGApplication* application = sg::SGApplication::sharedApplication()) {
        application->run();
    }
    return true;
}

void GameViewController::loadStartupModels() {
    KXModelController* store = KXModelController::shared();
    store->clear();

    sg::SGFileUtils* files = sg::SGFileUtils::sharedFileUtils();
    // Archive mode needs only a non-empty regular file: its size comes from the open file, unread.
    bool archiveMode = false;
    struct stat info {};
    const int fd = sg::SGFileUtils::openRegularFile(
        files->fullPathForFilename(KXArchiveSettings::kArchivePath).c_str(), &info);
    if (fd >= 0) {
        archiveMode = info.st_size > 0;
        ::close(fd);
    }
    store->setArchiveMode(archiveMode);

    if (!archiveMode && !files->isFileExist(store->dataDirectory())) {
        playerLog("[GameViewController] no game data: neither %s nor the folder %s",
                  KXArchiveSettings::kArchivePath, store->dataDirectory().c_str());
        return;
    }

    // The key text goes to the store only; it is never logged.
    try {
        store->loadStartup(KXArchiveSettings::kArchivePath, KXArchiveSettings::keyText());
        return;
    } catch (const std::exception& error) {
        playerLog("[GameViewController] start-up load failed: %s", error.what());
    } catch (...) {
        playerLog("[GameViewController] start-up load failed: unknown error");
    }
    // Nothing half-loaded stays behind, and the archive is not kept open.
    store->closeArchive();
    store->clear();
}

void GameViewController::drawInRect() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    director->setViewport();
    director->mainLoop();
    if (m_sharePresenting) {
        m_sharePresenting = false;
        presentShare();
    }
}

void GameViewController::update() {
    if (m_sheduledForShareWidget) {
        m_sheduledForShareWidget = false;
        // The snapshot is of the frame drawn next, taken as soon as it is drawn.
        m_sharePresenting = true;
    }
}

void GameViewController::presentShare() {
    KXShareFolder sheet;
    playerLog("Opens Share Widget: screenshot was taken");
    sheet.scheduleOpenShareWidget(m_shareMessage);
    playerLog("opens Share Widget: view controller presented");
}

void GameViewController::scheduleOpenShareWidget(const char* message) {
    m_shareMessage = message ? message : "";
    m_sheduledForShareWidget = true;
}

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
