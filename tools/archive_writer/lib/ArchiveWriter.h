#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModel.h"

namespace kxtools {

// Writes a game description from models built in code: the scrambled key dictionary "Keys.pack" and,
// per model class and index, "<Class>.<index>.attributes.pack" and "<Class>.<index>.connections.pack",
// each a run of the models' own pack / packConnections maps. The dictionary numbers every key the
// models write and keeps the reader's built-in ids ("value" 10, "Class Name" 33, "id" 42,
// "User ID" 50), so the general settings read right before the dictionary is installed; its key
// stream comes from the settings model's "User ID". Output: a zip archive whose entries are
// encrypted with WinZip AES under the password derived from the key text and mask, or loose files.
// Building installs the new dictionary while packing and restores the previous one afterwards.
class ArchiveWriter {
public:
    using Entry = std::pair<std::string, std::string>;

    ArchiveWriter();

    // Models written in the order added (classes in order of first appearance, the general settings'
    // class first). Children and referenced models are not added implicitly.
    ArchiveWriter& addModel(const std::shared_ptr<KXModel>& model);
    ArchiveWriter& addModels(const std::vector<std::shared_ptr<KXModel>>& models);
    // At most this many models per entry (0: one entry per class and phase).
    ArchiveWriter& setModelsPerEntry(std::size_t count);
    // The key text and mask of the entry password; KXArchiveSettings' values by default.
    ArchiveWriter& setKey(const std::string& keyText, const KXArchiveSettings::Mask& mask);
    // Extra key names for the dictionary (for maps the models do not write themselves).
    ArchiveWriter& addKeyNames(const std::vector<std::string>& names);

    // The entries in archive order: "Keys.pack", every attributes entry, every connections entry.
    std::vector<Entry> entries() const;
    // The dictionary's lines in id order (line n is the key with id n).
    std::vector<std::string> keyLines() const;

    // Writes the archive, replacing the file; every entry encrypted (plain when the key text is empty).
    void writeArchive(const std::string& path) const;
    // The archive's bytes.
    std::string archiveBytes() const;
    // Writes every entry as a file of the same name in the folder (created when missing).
    void writeFiles(const std::string& directory) const;

    // Packs already-built entries into an archive under the password of the key text and mask.
    static std::string archiveOf(const std::vector<Entry>& entries, const std::string& keyText,
                                 const KXArchiveSettings::Mask& mask);

private:
    std::string userId() const;

    std::vector<std::shared_ptr<KXModel>> m_models;
    std::vector<std::string> m_extraKeys;
    std::size_t m_modelsPerEntry = 0;
    std::string m_keyText;
    KXArchiveSettings::Mask m_mask;
};

} // namespace kxtools
