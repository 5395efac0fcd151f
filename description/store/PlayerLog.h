#pragma once

// Writes one line "[DARidevi] - <message>\n" to standard output. The message is formatted with
// printf rules into 255 bytes, so text past its 254th byte is cut, back to the end of the last whole
// UTF-8 character; the engine's log writer (sg::SGLog) then escapes it once (sg::LogText:
// backslashes, control characters, line and paragraph separators, direction marks, overrides and
// isolates and bytes that are not valid UTF-8 as "\xHH") and writes the line out at once, whole,
// even when standard output is a file or a pipe.
void playerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
