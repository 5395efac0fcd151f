/*
 * Points descriptor 1 at an unlinked temporary file, then restores it and reads the file back.
 */
#include "tests/support/StdoutCapture.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace kxtest {

StdoutCapture::StdoutCapture() {
    // Text buffered before the capture would otherwise land in the file.
    std::fflush(stdout);
    std::cout.flush();
    char name[] = "/tmp/kx-stdout-XXXXXX";
    m_fileFd = mkstemp(name);
    if (m_fileFd < 0) {
        m_finished = true;
        return;
    }
    unlink(name);
    m_savedFd = dup(STDOUT_FILENO);
    dup2(m_fileFd, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    finish();
}

const std::string& StdoutCapture::finish() {
    if (m_finished) {
        return m_text;
    }
    m_finished = true;
    // Buffered text must reach the file before descriptor 1 is restored.
    std::fflush(stdout);
    std::cout.flush();
    dup2(m_savedFd, STDOUT_FILENO);
    close(m_savedFd);
    // dup2 shares the offset, which the captured writes left at the end.
    lseek(m_fileFd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(m_fileFd, buffer, sizeof buffer)) > 0) {
        m_text.append(buffer, static_cast<size_t>(n));
    }
    close(m_fileFd);
    return m_text;
}

} // namespace kxtest
