#pragma once

namespace kx {

// The standard streams a launcher may have closed (`kxplayer >&-`, or all three, as some launchers
// start programs). Left closed, the next file, socket or display connection the process opens takes
// the stream's number, and the log is written into it. Process-wide.
class StandardStreams {
public:
    // Opens each closed one on /dev/null (input read-only, output and errors write-only): the log
    // then goes nowhere. Call it first in main, before anything opens a file. One that cannot be
    // opened stays closed.
    static void openClosedOnNullDevice();
};

} // namespace kx
