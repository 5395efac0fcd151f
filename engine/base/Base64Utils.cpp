/*
 * Turns base64 text into bytes through a 256-entry lookup table built at compile time.
 * base64Decode() gathers four 6-bit values in an accumulator and writes three bytes for each full
 * group, then settles a group cut short by "=". Base64Utils::decode() sizes and allocates the
 * buffer around it.
 */
#include "engine/base/Base64Utils.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "engine/base/SGLog.h"

namespace sg {

namespace {

// Cannot clash with a decoded value, as those run from 0 to 63.
const unsigned char kNotInAlphabet = 0xFF;

constexpr std::array<unsigned char, 256> makeDecodingTable() {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) {
        entry = kNotInAlphabet;
    }
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(alphabet[value])] = value;
    }
    return table;
}

constexpr std::array<unsigned char, 256> kDecodingTable = makeDecodingTable();

} // namespace

int base64Decode(const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t* outLength) {
    std::size_t written = 0;
    if (!in || inLength == 0) {
        *outLength = 0;
        return 0;
    }
    std::uint32_t accumulator = 0;
    int pending = 0;
    std::size_t i = 0;
    for (; i < inLength && in[i] != '='; ++i) {
        const unsigned char value = kDecodingTable[in[i]];
        if (value == kNotInAlphabet) {
            continue;
        }
        accumulator |= value;
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(accumulator >> 16);
            out[written++] = static_cast<unsigned char>(accumulator >> 8);
            out[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            pending = 0;
        } else {
            // Makes room for the next value. It is skipped after the fourth, so a full group
            // occupies exactly the low 24 bits.
            accumulator <<= 6;
        }
    }
    // True only when the loop stopped at "=", not at the end of the input.
    if (i < inLength) {
        switch (pending) {
        case 1:
            SGLog::line(stderr, "", "base64Decode: encoding incomplete: at least 2 bits missing");
            *outLength = written;
            return 1;
        case 2:
            // Two values hold 12 bits, and both were followed by a shift, so the byte sits 10 bits
            // up: "QQ==" gives 16 and 16, accumulator 66560, byte 65.
            out[written++] = static_cast<unsigned char>(accumulator >> 10);
            break;
        case 3:
            // Three values sit 6 bits up, which puts their two whole bytes at bits 16 and 8.
            out[written++] = static_cast<unsigned char>(accumulator >> 16);
            out[written++] = static_cast<unsigned char>(accumulator >> 8);
            break;
        default:
            break;
        }
    }
    *outLength = written;
    return 0;
}

// Empty input also returns 0 but leaves a one-byte array the caller must free; a null *out is what
// marks an error.
std::size_t Base64Utils::decode(const unsigned char* in, std::size_t inLength, unsigned char** out) {
    // inLength * 3 / 4 + 1 without overflow.
    const std::size_t capacity = inLength / 4 * 3 + inLength % 4 * 3 / 4 + 1;
    *out = new unsigned char[capacity];
    std::size_t length = 0;
    if (base64Decode(in, inLength, *out, &length) != 0) {
        SGLog::print("Base64Utils: error decoding");
        delete[] *out;
        *out = nullptr;
        return 0;
    }
    return length;
}

} // namespace sg
