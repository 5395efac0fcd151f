#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/InputEvent.h"

namespace kx {

// A scripted list of platform events, one per line:
//   FRAME touch-begin|touch-move|touch-end|touch-cancel ID X Y
//   FRAME resign-active|become-active|enter-background|enter-foreground
//   FRAME key-down|key-up KEY
//   FRAME alert-answer OK|Cancel
// FRAME is a whole number from 1, ID a signed 32-bit integer, X and Y finite numbers (pixels). KEY
// is a key name as SDL reads it ("X", "Space", "Return", "Up", "Keypad Enter"), which takes the
// codes a real key event takes (KeyMap::codesForKey); or a whole number from 0 to 1000, an engine
// key code alone, as a game controller's button sends it. A name SDL does not know, or of a key
// that has no code, is an error. An alert-answer line answers the next alert shown from its frame on.
// Fields are separated by spaces or tabs; "#" starts a comment that runs to the end of the line;
// blank lines are skipped. Events are kept in frame order, file order within a frame.
class InputScript {
public:
    // Parses the text; on a malformed line returns false with error "NAME:LINE: what is wrong"
    // and leaves the script empty.
    bool parse(const std::string& text, const std::string& name, std::string& error);
    // Larger input files are refused unread.
    static constexpr std::size_t kMaxFileSize = std::size_t(64) << 20;

    // Reads the file and parses it; an unreadable file, one that is not a regular file (a FIFO or a
    // device is refused without blocking) or one larger than kMaxFileSize gives false with a one-line
    // error.
    bool load(const std::string& path, std::string& error);

    const std::vector<InputEvent>& events() const { return m_events; }

private:
    std::vector<InputEvent> m_events;
};

} // namespace kx
