#pragma once

#include <string>

namespace sg {
class SGSDLVideo;
}

namespace kx {

// Why a window run cannot open its window, judged from the start-up's own try of SDL's video (no
// second try), so that the run is refused before the sound library is asked or the game loads.
class WindowRefusal {
public:
    // The player's line, without its "kxplayer: ", saying what to do; empty where the window can
    // open. video is the start-up's hold on the video, null where it could not start. Refused: a
    // video that did not start, one whose driver draws no OpenGL, and one SDL fell back to unasked
    // that shows nothing (no display found). Where SDL_VIDEODRIVER names the drivers, the line says
    // what each of them lacks here (VideoDriverLack) and names only what they read. A driver that
    // shows nothing, asked for, plays. scripts/play.sh says the lines it can tell without SDL
    // itself, word for word, before it builds.
    static std::string reason(const sg::SGSDLVideo* video);
};

} // namespace kx
