#include "engine/base/LogText.h"

namespace sg {

namespace {

void appendHexByte(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

unsigned char logTextByteAt(const std::string& text, std::string::size_type i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

// Length of the well-formed UTF-8 sequence starting at i (2 to 4 bytes) with its code point, or 0
// when the bytes there are no such sequence: a stray continuation byte, an overlong form, a surrogate,
// a value past U+10FFFF or a sequence cut short.
int utf8SequenceAt(const std::string& text, std::string::size_type i, char32_t* codePoint) {
    const unsigned char lead = logTextByteAt(text, i);
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    char32_t value = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const unsigned char next = logTextByteAt(text, i + static_cast<std::string::size_type>(k));
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    *codePoint = value;
    return length;
}

// C1 controls, the line and paragraph separators (a viewer breaks the line there) and the marks,
// overrides and isolates of the text direction (a terminal or a log viewer would show the rest of
// the line reordered).
bool escapedInLog(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string LogText::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F || byte == '\\') {
                appendHexByte(out, byte);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int length = utf8SequenceAt(text, i, &codePoint);
        if (length == 0) {
            appendHexByte(out, byte);
            ++i;
            continue;
        }
        const bool escaped = escapedInLog(codePoint);
        for (int k = 0; k < length; ++k, ++i) {
            if (escaped) {
                appendHexByte(out, static_cast<unsigned char>(text[i]));
            } else {
                out += text[i];
            }
        }
    }
    return out;
}

} // namespace sg
