#pragma once

// The runtime's logger: writes one line "[DARidevi] - <message>\n" to standard output. The message
// is formatted with printf rules into 255 bytes, so text past its 254th byte is cut, back to the end
// of the last whole UTF-8 character.
// (playerLog in PlayerLog.h is the same logger under its older name.)
void KXPLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
