/*
 * Turns a share message into files on disk. A share gets a fresh folder, then its text, then the
 * picture, and counts as written once the text is down, so a missing picture costs only a log
 * line. The picture comes from a callable fixed at construction, by default one that reads the
 * director's view.
 */
#include "player/services/KXShareFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "description/store/PlayerLog.h"
#include "engine/director/SGDirector.h"
#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/SGPNGWriter.h"
#include "engine/platform/SGSystemPaths.h"

namespace {

std::vector<std::uint8_t> directorSnapshot(int* width, int* height)
{
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    // Returning before the size is set leaves the caller's width and height at 0, which it takes
    // as no picture.
    if (!director->getOpenGLView()) {
        return {};
    }
    const sg::SGSize size = director->getWinSizeInPixels();
    *width = static_cast<int>(size.width);
    *height = static_cast<int>(size.height);
    return sg::SGGLContext::readPixels(0, 0, *width, *height);
}

// A new folder "share-YYYYMMDD-HHMMSS[-n]" under root; empty on failure.
std::string makeShareFolder(const std::string& root)
{
    if (!sg::SGSystemPaths::makeDirectories(root)) {
        return std::string();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // mkdir itself tests whether a name is free, so two shares in the same second cannot end up in
    // one folder: the second gets the suffix -1, and -999 is the last one tried.
    for (int n = 0; n < 1000; ++n) {
        std::string path = root + "/share-" + stamp;
        if (n > 0) {
            path += "-" + std::to_string(n);
        }
        if (mkdir(path.c_str(), 0700) == 0) {
            return path;
        }
        if (errno != EEXIST) {
            return std::string();
        }
    }
    return std::string();
}

} // namespace

KXShareFolder::KXShareFolder() : m_snapshot(directorSnapshot) {}

KXShareFolder::KXShareFolder(Snapshot snapshot) : m_snapshot(std::move(snapshot)) {}

std::string KXShareFolder::rootPath()
{
    return sg::SGSystemPaths::dataPath() + "/share";
}

void KXShareFolder::scheduleOpenShareWidget(const std::string& message)
{
    const std::string folder = makeShareFolder(rootPath());
    if (folder.empty()) {
        playerLog("share not written: no share folder (%s)", std::strerror(errno));
        return;
    }
    std::string error;
    if (!sg::writeFileAtomically(folder + "/message.txt", message.data(), message.size(), 0600, &error)) {
        playerLog("share not written: %s", error.c_str());
        return;
    }
    // Set before the picture is tried, so it names this share even without a screenshot; the
    // failure returns above leave it at the previous share.
    m_lastFolder = folder;
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = m_snapshot ? m_snapshot(&width, &height) : std::vector<std::uint8_t>();
    // The writer gets a bare pointer, so the length must match first: 300 x 200 needs exactly
    // 240000 bytes. Widening the factors before multiplying avoids int overflow.
    if (width > 0 && height > 0 &&
        pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (sg::SGPNGWriter::writeRGBA(folder + "/screenshot.png", pixels.data(), width, height, true, &error)) {
            playerLog("Opens Share Widget: screenshot was taken");
        } else {
            playerLog("share screenshot not written: %s", error.c_str());
        }
    } else {
        playerLog("share without screenshot: no picture of the screen");
    }
    playerLog("share written to %s", folder.c_str());
}
