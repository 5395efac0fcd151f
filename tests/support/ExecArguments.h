#pragma once

#include <string>
#include <vector>

namespace kxtest {

// A program's command line, made ready before a fork so that the child only calls exec (nothing that
// allocates runs between fork and exec).
class ExecArguments {
public:
    explicit ExecArguments(std::vector<std::string> arguments);
    ExecArguments(const ExecArguments&) = delete;
    ExecArguments& operator=(const ExecArguments&) = delete;

    // Runs the first argument with the arguments in place of this process; exits 127 where it cannot.
    [[noreturn]] void execOrExit();

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;  // points into m_arguments, ending with null
};

} // namespace kxtest
