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
    std::string word;
    float wordWidth = 0.0f;

    // False once the lines are full: the text goes on past them.
    auto push = [&](std::string& done) {
        if (result.lines.size() == maxLines) {
            result.cut = true;
            return false;
        }
        result.lines.push_back(std::move(done));
        done.clear();
        return true;
    };
    // The word ends: it goes on the line when it fits there, otherwise it starts the next one.
    auto place = [&]() {
        if (line.empty()) {
            line.swap(word);
            lineWidth = wordWidth;
        } else if (lineWidth + space + wordWidth <= width) {
            line += ' ';
            line += word;
            lineWidth += space + wordWidth;
        } else {
            if (!push(line)) {
                return false;
            }
            line.swap(word);
            lineWidth = wordWidth;
        }
        word.clear();
        wordWidth = 0.0f;
        return true;
    };

    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = next(text, at);
        if (code == '\n') {
            if (!place() || !push(line)) {
                return result;
            }
            lineWidth = 0.0f;
            continue;
        }
        if (isSpace(code)) {
            if (!place()) {
                return result;
            }
            continue;
        }
        const float wide = advance(code);
        // A word wider than a line: the line before it and each full piece of it are lines of their own.
        if (!word.empty() && wordWidth + wide > width) {
            if (!line.empty() && !push(line)) {
                return result;
            }
            if (!push(word)) {
                return result;
            }
            lineWidth = 0.0f;
            wordWidth = 0.0f;
        }
        append(word, code);
        wordWidth += wide;
    }
    if (place()) {
        push(line);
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
