#pragma once

#include <cstddef>

namespace sg {

// Decodes standard base64 (RFC 4648 alphabet) into the caller's buffer, which must hold
// inLength / 4 * 3 + 2 bytes. Bytes outside the alphabet are skipped; decoding stops at the first
// "=". Returns 0, or 1 (with a log line on stderr) when "=" follows a group holding a single value.
// An unfinished last group without "=" is dropped.
int base64Decode(const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t* outLength);

// Allocating front end of base64Decode.
class Base64Utils {
public:
    // Decodes into a new[] array of inLength * 3 / 4 + 1 bytes that the caller frees with delete[].
    // Returns the decoded length; on a decoding error logs a line, sets *out null and returns 0.
    static std::size_t decode(const unsigned char* in, std::size_t inLength, unsigned char** out);

private:
    Base64Utils() = delete;
};

} // namespace sg
