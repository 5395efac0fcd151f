/*
 * Builds execv's pointer array ahead of the call, from the strings the object owns.
 */
#include "tests/support/ExecArguments.h"

#include <unistd.h>

#include <utility>

namespace kxtest {

ExecArguments::ExecArguments(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {
    // The pointers hold only while m_arguments is left unchanged.
    for (std::string& argument : m_arguments) {
        m_argv.push_back(argument.data());
    }
    m_argv.push_back(nullptr);
}

void ExecArguments::execOrExit() {
    if (!m_arguments.empty()) {
        ::execv(m_arguments.front().c_str(), m_argv.data());
    }
    ::_exit(127);
}

} // namespace kxtest
