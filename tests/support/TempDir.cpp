#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/store/SGUserDefaultStore.h"

namespace kxtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    const char* base = std::getenv("KX_TEST_TMP");
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "kx-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder under " + root.string());
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // The process-wide user-default store writes unsaved values at exit: one kept in this folder
    // forgets them, so that the folder is not made again after it is gone.
    if (sg::SGUserDefaultStore* store = sg::SGUserDefaultStore::standardStoreIfMade()) {
        if (store->path().rfind(m_path + "/", 0) == 0 && store->hasUnsavedChanges()) {
            store->load();
        }
    }
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    fs::path target = fs::path(m_path) / name;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + target.string());
    }
    return target.string();
}

} // namespace kxtest
