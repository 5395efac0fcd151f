#pragma once

// The runtime's logger: writes one line "[DARidevi] - <message>\n" to standard output. The message
// is formatted with printf rules into 255 bytes, so text past its 254th byte is cut, back to the end
// of the last whole UTF-8 character; then the line goes out through the engine's log writer
// (sg::SGLog), which escapes the message once: backslashes, control characters, line and paragraph
// separators, direction marks, overrides and isolates and bytes that are not valid UTF-8 are
// written as "\xHH" (sg::LogText), so that no text in it can end the line or restyle it. Pass
// game texts unescaped.
// (playerLog in PlayerLog.h is the same logger under its older name.)
void KXPLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
