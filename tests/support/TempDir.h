#pragma once

#include <string>

namespace kxtest {

// A fresh folder for one test's files, under $KX_TEST_TMP (or the system's temporary folder);
// removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // The path of a file inside the folder.
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Writes bytes to a file inside the folder (creating sub-folders) and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

} // namespace kxtest
