#include "app/AlertText.h"

#include <algorithm>

namespace kx {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool isSpace(char32_t code) {
    return code == ' ' || code == '\t' || code == '\r';
}

// Scripts written without spaces between words (Chinese, Japanese, Korean): a line may break
// between any two of their characters.
bool isIdeographic(char32_t code) {
    return (code >= 0x1100 && code <= 0x11FF) || (code >= 0x2E80 && code <= 0x2FDF) ||
           (code >= 0x3040 && code <= 0x30FF) || (code >= 0x3100 && code <= 0x31FF) ||
           (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF) ||
           (code >= 0xA960 && code <= 0xA97F) || (code >= 0xAC00 && code <= 0xD7AF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0x20000 && code <= 0x3FFFF);
}

} // namespace

char32_t AlertText::next(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(byte)) {
            ++at;
            return kReplacement;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return code;
}

void AlertText::append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

float AlertText::width(const std::string& text, const Advance& advance) {
    float total = 0.0f;
    for (std::size_t at = 0; at < text.size();) {
        total += advance(next(text, at));
    }
    return total;
}

AlertText::Wrapped AlertText::wrap(const std::string& text, float width, const Advance& advance,
                                   std::size_t maxLines) {
    maxLines = std::max<std::size_t>(maxLines, 1);
    Wrapped result;
    const float space = advance(' ');
    std::string line;
    float lineWidth = 0.0f;
    // Spaces after the line's last word: kept before the next word on the same line, dropped at a break.
    std::string gap;
    float gapWidth = 0.0f;
    // The word being read: never wider than a line, for a longer one streams into the lines.
    std::string word;
    float wordWidth = 0.0f;
    bool breaking = false;

    // False once the lines are full: the text goes on past them.
    auto push = [&]() {
        if (result.lines.size() == maxLines) {
            // An empty line past the last shows nothing: only text to come is cut.
            if (line.empty()) {
                gap.clear();
                gapWidth = 0.0f;
                return true;
            }
            result.cut = true;
            return false;
        }
        result.lines.push_back(std::move(line));
        line.clear();
        lineWidth = 0.0f;
        gap.clear();
        gapWidth = 0.0f;
        return true;
    };
    // The word ends: it goes on the line when it fits there, otherwise it starts the next one.
    auto place = [&]() {
        breaking = false;
        if (word.empty()) {
            return true;
        }
        if (!line.empty() && lineWidth + gapWidth + wordWidth > width && !push()) {
            return false;
        }
        if (!line.empty()) {
            line += gap;
            lineWidth += gapWidth;
        }
        line += word;
        lineWidth += wordWidth;
        gap.clear();
        gapWidth = 0.0f;
        word.clear();
        wordWidth = 0.0f;
        return true;
    };
    // One character of a word wider than a line: on the line while it fits, else it starts the next.
    auto stream = [&](char32_t code, float wide) {
        if (!line.empty() && lineWidth + gapWidth + wide > width && !push()) {
            return false;
        }
        if (!line.empty()) {
            line += gap;
            lineWidth += gapWidth;
            gap.clear();
            gapWidth = 0.0f;
        }
        append(line, code);
        lineWidth += wide;
        return true;
    };

    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = next(text, at);
        if (code == '\n') {
            if (!place() || !push()) {
                return result;
            }
            continue;
        }
        if (isSpace(code)) {
            if (!place()) {
                return result;
            }
            // Spaces at the start of a line are dropped.
            if (!line.empty()) {
                gap += ' ';
                gapWidth += space;
            }
            continue;
        }
        const float wide = advance(code);
        if (isIdeographic(code)) {
            // A break may come before and after each ideograph: it is a word of its own, joined
            // without a space.
            if (!place()) {
                return result;
            }
            append(word, code);
            wordWidth = wide;
            if (!place()) {
                return result;
            }
            continue;
        }
        if (!breaking && wordWidth + wide > width && !word.empty()) {
            // Wider than a line: the word starts where the line stands and fills lines from there.
            breaking = true;
            std::string pending;
            pending.swap(word);
            wordWidth = 0.0f;
            for (std::size_t from = 0; from < pending.size();) {
                const char32_t earlier = next(pending, from);
                if (!stream(earlier, advance(earlier))) {
                    return result;
                }
            }
        }
        if (breaking) {
            if (!stream(code, wide)) {
                return result;
            }
            continue;
        }
        append(word, code);
        wordWidth += wide;
    }
    // A last line break, or spaces after it, add no empty line; an empty text is one empty line.
    if (place() && (!line.empty() || result.lines.empty())) {
        push();
    }
    return result;
}

std::string AlertText::withEllipsis(const std::string& text, float width, const Advance& advance) {
    float used = advance(kEllipsis);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = next(text, at);
        used += advance(code);
        if (used > width) {
            break;
        }
        append(out, code);
    }
    append(out, kEllipsis);
    return out;
}

std::string AlertText::fit(const std::string& text, float width, const Advance& advance) {
    float used = 0.0f;
    for (std::size_t at = 0; at < text.size();) {
        used += advance(next(text, at));
        if (used > width) {
            return withEllipsis(text, width, advance);
        }
    }
    return text;
}

} // namespace kx
