#pragma once

#include <vector>

namespace sg {

// UTF-16 helpers of the bitmap-font labels. Units are unsigned 16-bit values; no surrogate pairs.

// Number of units before the terminating 0; 0 for null.
int utf16Length(const unsigned short* text);

// Index of the last unit different from ch; -1 when there is none.
int utf16LastIndexNotChar(const std::vector<unsigned short>& units, unsigned short ch);

// True for the Unicode White_Space code points that fit one unit.
bool isUnicodeSpace(unsigned short unit);

// Removes the run of white-space units at the end of the list.
void utf16TrimTrailingSpace(std::vector<unsigned short>& units);

// New zero-terminated UTF-16 array (free with delete[]) of the UTF-8 text: one unit per character,
// code points above 0xFFFF cut to 16 bits, 0xFFFF for a byte that cannot start a character or a
// character whose following byte is no continuation byte. A character cut short by the end of the
// text gives 0xFFFF and ends the result. length < 0: the text ends at its 0; else at most length
// bytes are read (and never past a 0). *count (when given) receives the number of units. Null text: null.
unsigned short* utf8ToUtf16(const char* text, int length = -1, int* count = nullptr);

// The units of a zero-terminated UTF-16 text, without the terminator; empty for null or empty text.
std::vector<unsigned short> utf16ToVector(const unsigned short* text);

} // namespace sg
