#include "player/progress/KXPStoredRecord.h"

namespace {

// Ends a record whose name is escaped; an earlier version's record never ends in it, since its
// values, written last, are numbers.
const char kEscapedMark[] = ":%";

std::string escapedName(const std::string& name)
{
    std::string out;
    out.reserve(name.size() + 8);
    for (const char c : name) {
        if (c == '%') {
            out += "%25";
        } else if (c == ':') {
            out += "%3A";
        } else if (c == ';') {
            out += "%3B";
        } else {
            out += c;
        }
    }
    return out;
}

// Only the three sequences escapedName writes are read back; any other '%' stays as it is.
std::string unescapedName(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string sequence = text.compare(at, 1, "%") == 0 ? text.substr(at, 3) : std::string();
        if (sequence == "%25") {
            out += '%';
        } else if (sequence == "%3A") {
            out += ':';
        } else if (sequence == "%3B") {
            out += ';';
        } else {
            out += text[at];
            continue;
        }
        at += 2;
    }
    return out;
}

} // namespace

std::string KXPStoredRecord::write(const std::string& name, const std::string& values)
{
    if (name.find_first_of(":;") == std::string::npos) {
        return name + ":" + values;
    }
    return escapedName(name) + ":" + values + kEscapedMark;
}

void KXPStoredRecord::read(const std::string& record, std::string& name, std::string& values)
{
    const std::size_t colon = record.find(':');
    if (colon == std::string::npos) {
        name = record;
        values.clear();
        return;
    }
    name = record.substr(0, colon);
    const std::size_t next = record.find(':', colon + 1);
    values = record.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    // Marked: the text from the second ':' on is the mark.
    if (next != std::string::npos && record.compare(next, std::string::npos, kEscapedMark) == 0) {
        name = unescapedName(name);
    }
}
