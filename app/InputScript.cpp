/*
 * Turns a text of scripted platform events into a list of InputEvent ordered by frame. load()
 * reads a file into memory up to a size cap and hands the text to parse(), which takes it line by
 * line, splits each line into fields and checks them by the kind of event. Events gather in a
 * local list that replaces m_events only after the last line has passed, and both methods empty
 * m_events first, so a failure leaves neither half a script nor an earlier one. The error string
 * is written only on failure.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unistd.h>

#include "app/KeyMap.h"
#include "engine/platform/SGFileUtils.h"

namespace kx {

namespace {

struct KindName {
    const char* name;
    InputEvent::Kind kind;
};

// Names match exactly, case included. The order here is free, unlike that of InputEvent::Kind,
// where isTouch() relies on the touch kinds coming first.
constexpr KindName kKindNames[] = {
    {"touch-begin", InputEvent::Kind::TouchBegin},
    {"touch-move", InputEvent::Kind::TouchMove},
    {"touch-end", InputEvent::Kind::TouchEnd},
    {"touch-cancel", InputEvent::Kind::TouchCancel},
    {"resign-active", InputEvent::Kind::ResignActive},
    {"become-active", InputEvent::Kind::BecomeActive},
    {"enter-background", InputEvent::Kind::EnterBackground},
    {"enter-foreground", InputEvent::Kind::EnterForeground},
    {"key-down", InputEvent::Kind::KeyDown},
    {"key-up", InputEvent::Kind::KeyUp},
    {"alert-answer", InputEvent::Kind::AlertAnswer},
};

// Key codes come from a table of a few hundred; larger ones are surely a mistake.
constexpr std::int32_t kMaxKeyCode = 1000;

// Skips a run of separators, then takes everything up to the next one, so leading, trailing and
// repeated separators give no empty fields. The carriage return counts as a separator, which lets
// lines ending in CR LF parse like the others.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (true) {
        start = line.find_first_not_of(" \t\r", start);
        if (start == std::string::npos) {
            break;
        }
        std::string::size_type end = line.find_first_of(" \t\r", start);
        if (end == std::string::npos) {
            end = line.size();
        }
        fields.push_back(line.substr(start, end - start));
        start = end;
    }
    return fields;
}

// A field of digits, with a sign perhaps: a key code rather than a key name.
bool isNumber(const std::string& text) {
    // A lone sign has no digit after it and so is not a number: "-" goes on to be looked up as a
    // key name.
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return start < text.size() &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Succeeds only when from_chars uses up the whole text: "12x" stops at the "x" and fails, as do an
// empty text and a number too large for T. from_chars takes no leading plus, so "+5" passes
// isNumber() but is refused here. After a failure value may still have been written.
template <typename T>
bool parseWhole(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// A finite number that fits a float; from_chars reads "nan" and "inf" too, which are refused.
bool parseCoordinate(const std::string& text, float& value) {
    // The range is checked on the double, before narrowing: "1e39" is a valid double but exceeds
    // the largest float, about 3.4e38, and converting it would be undefined.
    double parsed = 0.0;
    if (!parseWhole(text, parsed) || !std::isfinite(parsed) ||
        std::fabs(parsed) > std::numeric_limits<float>::max()) {
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

} // namespace

bool InputScript::parse(const std::string& text, const std::string& name, std::string& error) {
    m_events.clear();
    std::vector<InputEvent> events;
    std::string line;
    int lineNumber = 0;
    std::string::size_type next = 0;
    // Reads lineNumber by reference, so the message names the line being parsed; the false it
    // returns lets a check end parse() in one statement.
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };

    // Lines are cut from the text in place, without a second copy of it.
    while (next < text.size()) {
        std::string::size_type end = text.find('\n', next);
        if (end == std::string::npos) {
            end = text.size();
        }
        line.assign(text, next, end - next);
        // A last line without a newline has end at text.size(), so next lands one past it and the
        // loop stops: "a\nb" gives next 2, then 4 with a size of 3.
        next = end + 1;
        ++lineNumber;
        const std::string::size_type hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        const std::vector<std::string> fields = splitFields(line);
        if (fields.empty()) {
            continue;
        }

        InputEvent event;
        event.line = lineNumber;
        if (!parseWhole(fields[0], event.frame) || event.frame < 1) {
            return fail("the frame must be a whole number of at least 1, not '" + fields[0] + "'");
        }
        if (fields.size() < 2) {
            return fail("an event name must follow the frame");
        }
        const KindName* found = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                             [&](const KindName& k) { return fields[1] == k.name; });
        if (found == std::end(kKindNames)) {
            return fail("unknown event '" + fields[1] + "'");
        }
        event.kind = found->kind;

        if (event.isKey()) {
            if (fields.size() < 3) {
                return fail(fields[1] + " needs FRAME " + fields[1] + " KEY");
            }
            // A single digit is therefore a code, not the key of that digit: "key-down 5" sends
            // code 5. Several words are always read as a name.
            if (fields.size() == 3 && isNumber(fields[2])) {
                // A number is an engine key code alone, as a game controller sends it.
                std::int32_t code = 0;
                if (!parseWhole(fields[2], code) || code < 0 || code > kMaxKeyCode) {
                    return fail("the key code must be a whole number from 0 to " + std::to_string(kMaxKeyCode) +
                                ", not '" + fields[2] + "'");
                }
                event.keys.engine = code;
                event.keys.binding = code;
                events.push_back(event);
                continue;
            }
            // A key name, possibly of several words ("Keypad Enter"), as SDL names keys.
            std::string keyName = fields[2];
            for (std::size_t i = 3; i < fields.size(); ++i) {
                keyName += " " + fields[i];
            }
            const SDL_Keycode key = KeyMap::keyFromName(keyName);
            if (key == SDLK_UNKNOWN) {
                return fail("unknown key '" + keyName + "'");
            }
            event.keys = KeyMap::codesForKey(key);
            if (!event.keys.any()) {
                return fail("the key '" + keyName + "' reaches nothing in the player");
            }
            events.push_back(event);
            continue;
        }
        if (event.kind == InputEvent::Kind::AlertAnswer) {
            if (fields.size() != 3 || (fields[2] != "OK" && fields[2] != "Cancel")) {
                return fail("alert-answer needs FRAME alert-answer OK|Cancel");
            }
            event.code = fields[2] == "OK" ? 1 : 0;
            events.push_back(event);
            continue;
        }
        // Key and alert lines have already left through continue, so only touches (frame, name,
        // id, x, y) and application-state changes (frame, name) get here.
        const std::size_t expected = event.isTouch() ? 5 : 2;
        if (fields.size() != expected) {
            return fail(fields[1] + (event.isTouch() ? " needs FRAME " + fields[1] + " ID X Y"
                                                     : " takes no values after the event name"));
        }
        if (event.isTouch()) {
            if (!parseWhole(fields[2], event.id)) {
                return fail("the touch id must be a signed 32-bit whole number, not '" + fields[2] +
                            "'");
            }
            if (!parseCoordinate(fields[3], event.x) || !parseCoordinate(fields[4], event.y)) {
                return fail("the touch position must be two finite numbers, not '" + fields[3] +
                            " " + fields[4] + "'");
            }
        }
        events.push_back(event);
    }

    // The sort must be stable: a touch-begin and a touch-end written for the same frame could
    // otherwise swap.
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    m_events = std::move(events);
    return true;
}

bool InputScript::load(const std::string& path, std::string& error) {
    m_events.clear();
    const std::string prefix = "cannot read input file '" + path + "': ";
    // Opened without blocking and only as a regular file: a FIFO or device never stalls the player.
    const int fd = sg::SGFileUtils::openRegularFile(path.c_str());
    if (fd < 0) {
        error = prefix + (errno == EISDIR   ? std::string("it is a folder")
                          : errno == EINVAL ? std::string("it is not a regular file")
                                            : std::string(std::strerror(errno)));
        return false;
    }
    // Read to the end, one byte past the cap at most, so a file that grows while it is read is caught too.
    std::string text;
    char buffer[65536];
    while (text.size() <= kMaxFileSize) {
        // Once text holds exactly kMaxFileSize bytes, one more byte is asked for. End of file
        // there means the file just fits; a byte there brings the size to the cap plus one, which
        // ends the loop and is refused below.
        const std::size_t want = std::min(sizeof buffer, kMaxFileSize + 1 - text.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Kept before close(), which may change errno.
            const int readError = errno;
            ::close(fd);
            error = prefix + std::strerror(readError);
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (text.size() > kMaxFileSize) {
        error = prefix + "it is larger than " + std::to_string(kMaxFileSize >> 20) + " MiB";
        return false;
    }
    return parse(text, path, error);
}

} // namespace kx
