#pragma once

// The platform's own log call, used by the ad adapters, the game-service stand-ins and the link
// opener: one line "<message>\n" on standard output, written at once. The message is formatted with
// printf rules, is not cut, and is escaped once by the engine's log writer (sg::SGLog): pass a
// game's ids and links unescaped.
void kxPlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
