#pragma once

#include <string>

namespace kxtest {

// Captures everything written to standard output (file descriptor 1, C and C++ streams alike)
// between construction and finish(); the destructor restores the stream if finish() was not called.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Stops capturing and returns the captured text; later calls return the same text.
    const std::string& finish();

private:
    int m_savedFd = -1;
    int m_fileFd = -1;
    bool m_finished = false;
    std::string m_text;
};

} // namespace kxtest
