#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/services/KXShareSink.h"

// The share stand-in of this platform: each share becomes a new folder under the user's data folder
// ("share/" below it) holding "message.txt" and, when a picture can be had, "screenshot.png". Files
// are written atomically and never replace anything: each share gets a folder of its own.
class KXShareFolder : public KXShareSink {
public:
    // A picture of the screen: RGBA8888 rows, bottom-up as GL reads them; empty when there is none.
    using Snapshot = std::function<std::vector<std::uint8_t>(int* width, int* height)>;

    // Reads the drawn frame of the director's GL view (none without a view).
    KXShareFolder();
    explicit KXShareFolder(Snapshot snapshot);

    // Writes the share at once; logs where it went, or why it could not be written.
    void scheduleOpenShareWidget(const std::string& message) override;

    // The folder holding the share folders.
    static std::string rootPath();
    // The folder of the last share written; empty before one.
    const std::string& lastFolder() const { return m_lastFolder; }

private:
    Snapshot m_snapshot;
    std::string m_lastFolder;
};
