#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace kxtest {

// Makes a folder the process's current folder for one scope, as the folder a user starts the player
// in, and goes back to the one before when it ends. The whole process changes folder: no other thread
// may open a relative path meanwhile.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) {
        char* before = getcwd(nullptr, 0);
        m_before = before != nullptr ? before : "";
        std::free(before);
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
    }
    ~CurrentFolder() { EXPECT_EQ(chdir(m_before.c_str()), 0) << m_before; }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string m_before;
};

} // namespace kxtest
