#pragma once

// The platform's own log call, used by the ad adapters, the game-service stand-ins and the link
// opener: one line "<message>\n" on standard output, flushed. The message is formatted with printf
// rules and is not cut.
void kxPlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
