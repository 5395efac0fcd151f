// kx-archive-writer: packs a folder of loose game-description files ("Keys.pack" and the model
// entries) into a game archive whose entries are encrypted under the project's archive key.
//
//     kx-archive-writer <data folder> <archive path>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "description/store/KXArchiveSettings.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <archive path>\n", argv[0]);
        return 2;
    }
    try {
        std::vector<kxtools::ArchiveWriter::Entry> entries;
        for (const auto& file : std::filesystem::directory_iterator(argv[1])) {
            if (!file.is_regular_file()) {
                continue;
            }
            std::ifstream in(file.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            entries.emplace_back(file.path().filename().string(), bytes);
        }
        // "Keys.pack" first, then the model entries by name.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            const bool aKeys = a.first == "Keys.pack";
            const bool bKeys = b.first == "Keys.pack";
            return aKeys != bKeys ? aKeys : a.first < b.first;
        });
        const std::string archive =
            kxtools::ArchiveWriter::archiveOf(entries, KXArchiveSettings::keyText(), KXArchiveSettings::mask());
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
        if (!out) {
            std::fprintf(stderr, "kx-archive-writer: unable to write %s\n", argv[2]);
            return 1;
        }
        std::printf("kx-archive-writer: %zu entries written to %s\n", entries.size(), argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx-archive-writer: %s\n", error.what());
        return 1;
    }
    return 0;
}
