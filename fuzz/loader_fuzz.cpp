// Arbitrary bytes as the game archive: the start-up load and the incremental load to its end (or to
// a clean stop). The same bytes are also loaded as the model entries of a well-formed plain archive,
// so the loader's parsing is reached without guessing a zip file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "description/attributes/KXKeyDictionaryFile.h"
#include "description/store/KXModelController.h"
#include "tools/fixtures/ZipWriter.h"

namespace {

std::string temporaryPath()
{
    static const std::string path = "/tmp/kx_loader_fuzz_" + std::to_string(::getpid()) + ".pkg";
    return path;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The start-up load, then steps until the load ends, fails or runs far too long.
void loadArchive(const std::string& bytes, const std::string& keyText)
{
    KXModelController* store = KXModelController::shared();
    store->closeArchive();
    store->clear();
    store->setArchiveMode(true);
    writeFile(temporaryPath(), bytes);
    try {
        store->loadStartup(temporaryPath(), keyText);
    } catch (const std::exception&) {
        // The start-up load reports archive and msgpack errors to its caller.
    }
    store->clear();
    for (int step = 0; step < 10000; ++step) {
        if (store->loadNextFromArchive(keyText) || store->loadFailed() || store->archive() == nullptr) {
            break;
        }
        if (store->loadingProgress() > 100) {
            __builtin_trap();
        }
    }
    store->closeArchive();
    store->clear();
}

std::string wrappedArchive(const std::string& bytes)
{
    static const std::string keys = KXKeyDictionaryFile::scrambleKeyList(
        {"Name", "Speed", "Title", "children", "connectedModelId", "attributeName", "isEmpty", "variableValue",
         "animations", "-", "value", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-",
         "-", "-", "-", "-", "-", "-", "Class Name", "-", "-", "-", "-", "-", "-", "-", "-", "id", "-", "-", "-", "-",
         "-", "-", "-", "User ID"},
        "");
    kxfix::ZipWriter zip;
    zip.addPlain("Keys.pack", keys);
    zip.addPlain("KXModelGeneralSettings.0.attributes.pack", bytes);
    zip.addDirectory("folder");
    zip.addPlain("KXModelScreen.0.attributes.pack", bytes);
    zip.addPlain("KXModelScreen.0.connections.pack", bytes);
    zip.addPlain("Other.0.connections.pack", bytes);
    return zip.toMemory();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    loadArchive(bytes, "");
    loadArchive(wrappedArchive(bytes), "");
    return 0;
}
