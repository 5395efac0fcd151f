#include "player/progress/KXPStoredRecord.h"

namespace {

// Ends a record whose name is escaped; an earlier version's record never ends in it, since its
// values, written last, are numbers.
const char kEscapedMark[] = ":%";

// The characters an escaped name writes otherwise, and how.
struct Escape {
    char character;
    const char* sequence;
};
const Escape kEscapes[] = {{'%', "%25"}, {':', "%3A"}, {';', "%3B"}};

std::string escapedName(const std::string& name)
{
    std::string out;
    out.reserve(name.size() + 8);
    for (const char c : name) {
        const Escape* escape = nullptr;
        for (const Escape& candidate : kEscapes) {
            if (candidate.character == c) {
                escape = &candidate;
            }
        }
        if (escape != nullptr) {
            out += escape->sequence;
        } else {
            out += c;
        }
    }
    return out;
}

// Only the sequences escapedName writes are read back; any other '%' stays as it is.
std::string unescapedName(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const Escape* escape = nullptr;
        for (const Escape& candidate : kEscapes) {
            if (text.compare(at, 3, candidate.sequence) == 0) {
                escape = &candidate;
            }
        }
        if (escape != nullptr) {
            out += escape->character;
            at += 2;
        } else {
            out += text[at];
        }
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

std::vector<std::string> KXPStoredRecord::records(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}
