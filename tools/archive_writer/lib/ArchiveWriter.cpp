/*
 * Turns a list of in-memory models into named byte blobs, then into a zip archive or loose files.
 * Packing takes two passes: the first runs the models' pack methods just to learn which key names
 * they use, and the second packs them again with those names numbered by the finished dictionary.
 * The numbering lives in the global state of KXMessagePackKeys, so both passes run under a guard
 * that restores it. Both output routes start from the same entry list, which is rebuilt from the
 * models on each call.
 */
#include "tools/archive_writer/lib/ArchiveWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include <msgpack.hpp>

#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXKeyDictionaryFile.h"
#include "description/attributes/KXKeysSettings.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/store/KXArchivePassword.h"
#include "tools/fixtures/ZipWriter.h"

namespace kxtools {

namespace {

const char* const kSettingsClass = "KXModelGeneralSettings";

// The reader's built-in ids, usable before the dictionary is installed.
const std::map<std::size_t, std::string>& reservedIds()
{
    // Being an ordered map matters: keyLines takes the last element as the highest reserved id.
    static const std::map<std::size_t, std::string> ids = {
        {KXMessagePackKeys::kFallbackValue, "value"},
        {KXMessagePackKeys::kFallbackClassName, "Class Name"},
        {KXMessagePackKeys::kFallbackId, "id"},
        {KXMessagePackKeys::kFallbackUserId, "User ID"},
    };
    return ids;
}

// Installs a dictionary for the lifetime of the guard and puts the previous one back afterwards.
class DictionaryGuard {
public:
    // The constructor only records the current table and collecting flag; the caller changes them
    // afterwards. Create the guard before touching either.
    DictionaryGuard()
        : m_previous(KXMessagePackKeys::keys())
        , m_collecting(KXMessagePackKeys::isCollecting())
    {
    }
    ~DictionaryGuard()
    {
        KXMessagePackKeys::setCollecting(m_collecting);
        KXMessagePackKeys::setKeys(m_previous);
    }
    DictionaryGuard(const DictionaryGuard&) = delete;
    DictionaryGuard& operator=(const DictionaryGuard&) = delete;

private:
    KXKeyTable m_previous;
    bool m_collecting;
};

// Inverts the line list into name to id. An empty line uses up its id without getting an entry,
// and a repeated name keeps its first id: "a", "b", "a" gives a=0, b=1.
KXKeyTable tableOfLines(const std::vector<std::string>& lines)
{
    KXKeyTable table;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            table.emplace(lines[i], static_cast<std::int32_t>(i));
        }
    }
    return table;
}

} // namespace

ArchiveWriter::ArchiveWriter()
    : m_keyText(KXArchiveSettings::keyText())
    , m_mask(KXArchiveSettings::mask())
{
}

ArchiveWriter& ArchiveWriter::addModel(const std::shared_ptr<KXModel>& model)
{
    // Null models are dropped here, so the loops over m_models dereference without checking.
    if (model) {
        m_models.push_back(model);
    }
    return *this;
}

ArchiveWriter& ArchiveWriter::addModels(const std::vector<std::shared_ptr<KXModel>>& models)
{
    for (const std::shared_ptr<KXModel>& model : models) {
        addModel(model);
    }
    return *this;
}

ArchiveWriter& ArchiveWriter::setModelsPerEntry(std::size_t count)
{
    m_modelsPerEntry = count;
    return *this;
}

ArchiveWriter& ArchiveWriter::setKey(const std::string& keyText, const KXArchiveSettings::Mask& mask)
{
    m_keyText = keyText;
    m_mask = mask;
    return *this;
}

ArchiveWriter& ArchiveWriter::addKeyNames(const std::vector<std::string>& names)
{
    m_extraKeys.insert(m_extraKeys.end(), names.begin(), names.end());
    return *this;
}

// Takes the first settings model whose "User ID" is a string attribute; one lacking it is passed
// over. Without a match the result is empty. The type check is what makes the downcast valid.
std::string ArchiveWriter::userId() const
{
    for (const std::shared_ptr<KXModel>& model : m_models) {
        if (std::string(model->className()) != kSettingsClass) {
            continue;
        }
        KXBaseAttribute* attribute = model->attribute("User ID");
        if (attribute != nullptr && attribute->typeId() == KXAttributeString::staticType()) {
            return static_cast<KXAttributeString*>(attribute)->value();
        }
    }
    return std::string();
}

std::vector<std::string> ArchiveWriter::keyLines() const
{
    DictionaryGuard guard;
    // These names get a line even when no model writes them. The set merges duplicates and sorts,
    // so ids don't depend on the order in which models were added.
    std::set<std::string> names = {"id", "Class Name", "value", "User ID", "children", "connectedModelId",
                                   "attributeName"};
    names.insert(m_extraKeys.begin(), m_extraKeys.end());
    {
        // The packed maps are thrown away; only the names seen while collecting matter. Attributes
        // and connections are both packed because entries() writes both.
        KXMessagePackKeys::setCollecting(true);
        msgpack::zone zone;
        for (const std::shared_ptr<KXModel>& model : m_models) {
            model->registerKeys();
            KXMessagePackMap attributes(zone);
            model->pack(attributes);
            KXMessagePackMap connections(zone);
            model->packConnections(connections);
        }
        KXMessagePackKeys::setCollecting(false);
        const std::set<std::string>& collected = KXMessagePackKeys::collectedKeys();
        names.insert(collected.begin(), collected.end());
    }
    names.erase(std::string());

    std::vector<std::string> ordinary;
    for (const std::string& name : names) {
        bool reserved = false;
        for (const auto& entry : reservedIds()) {
            reserved = reserved || entry.second == name;
        }
        // Reserved names have fixed slots below; leaving them here would list them twice.
        if (!reserved) {
            ordinary.push_back(name);
        }
    }

    // Every id below the highest reserved one needs a line; spare slots repeat line 0, which keeps
    // its first id and only uses the slot up.
    const std::size_t lastReserved = reservedIds().rbegin()->first;
    std::vector<std::string> lines;
    std::size_t next = 0;
    // Fills free slots in sorted order, stepping around reserved ids. With 10, 33, 42 and 50
    // reserved, ids 0 to 50 hold 47 ordinary names, so 60 names spill over into 51 to 63. With 12
    // names, the first ten take 0 to 9 and the last two take 11 and 12.
    for (std::size_t id = 0; id <= lastReserved || next < ordinary.size(); ++id) {
        auto reserved = reservedIds().find(id);
        if (reserved != reservedIds().end()) {
            lines.push_back(reserved->second);
        } else if (next < ordinary.size()) {
            lines.push_back(ordinary[next++]);
        } else {
            lines.push_back(lines.empty() ? std::string("-") : lines.front());
        }
    }
    return lines;
}

std::vector<ArchiveWriter::Entry> ArchiveWriter::entries() const
{
    // Must come before packing, since the table installed below is made from these lines.
    const std::vector<std::string> lines = keyLines();
    const std::string user = userId();

    // Classes in order of first appearance, the general settings first.
    std::vector<std::string> classes;
    // The map iterates by class name, so the separate vector carries the output order.
    std::map<std::string, std::vector<std::shared_ptr<KXModel>>> byClass;
    for (const std::shared_ptr<KXModel>& model : m_models) {
        const std::string className = model->className();
        if (byClass.find(className) == byClass.end()) {
            classes.push_back(className);
        }
        byClass[className].push_back(model);
    }
    auto settings = std::find(classes.begin(), classes.end(), kSettingsClass);
    if (settings != classes.end()) {
        // Moves one element to the front and keeps the others in order: A, B, S, C becomes S, A,
        // B, C.
        std::rotate(classes.begin(), settings, settings + 1);
    }

    std::vector<Entry> result;
    result.emplace_back(KXKeysSettings::kFileName, KXKeyDictionaryFile::scrambleKeyList(lines, user));

    DictionaryGuard guard;
    KXMessagePackKeys::setCollecting(false);
    KXMessagePackKeys::setKeys(tableOfLines(lines));
    // The phase is the outer loop so that the attributes of all classes precede any connections.
    for (int phase = 0; phase < 2; ++phase) {
        for (const std::string& className : classes) {
            const std::vector<std::shared_ptr<KXModel>>& models = byClass[className];
            // A listed class has at least one model, so the step is never zero and the loop
            // advances. Five models at two per entry give 0-1, 2-3 and 4, with indexes 0, 1 and 2.
            const std::size_t perEntry = m_modelsPerEntry == 0 ? models.size() : m_modelsPerEntry;
            std::size_t index = 0;
            for (std::size_t first = 0; first < models.size(); first += perEntry, ++index) {
                msgpack::sbuffer buffer;
                const std::size_t last = std::min(models.size(), first + perEntry);
                for (std::size_t i = first; i < last; ++i) {
                    // The zone owns the map's memory, so the map must be serialized before this
                    // iteration ends. Successive maps are appended to the buffer with no enclosing
                    // array.
                    msgpack::zone zone;
                    KXMessagePackMap map(zone);
                    if (phase == 0) {
                        models[i]->pack(map);
                    } else {
                        models[i]->packConnections(map);
                    }
                    msgpack::pack(buffer, map.toObject());
                }
                const std::string name = className + "." + std::to_string(index) +
                                         (phase == 0 ? ".attributes.pack" : ".connections.pack");
                // The size is passed explicitly because packed data can contain zero bytes.
                result.emplace_back(name, std::string(buffer.data(), buffer.size()));
            }
        }
    }
    return result;
}

std::string ArchiveWriter::archiveOf(const std::vector<Entry>& entries, const std::string& keyText,
                                     const KXArchiveSettings::Mask& mask)
{
    // One password is derived for the whole archive, and entries keep the order given.
    const KXArchivePassword password(keyText, mask);
    kxfix::ZipWriter zip;
    for (const Entry& entry : entries) {
        if (password.empty()) {
            zip.addPlain(entry.first, entry.second);
        } else {
            zip.addEncrypted(entry.first, entry.second, password.text());
        }
    }
    return zip.toMemory();
}

std::string ArchiveWriter::archiveBytes() const
{
    return archiveOf(entries(), m_keyText, m_mask);
}

void ArchiveWriter::writeArchive(const std::string& path) const
{
    // Built before the file is opened, so an exception while packing leaves an existing archive
    // untouched.
    const std::string bytes = archiveBytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also puts the stream in a failed state, so this test covers opening as well as
    // writing.
    if (!out) {
        throw std::runtime_error("Unable to write the archive " + path);
    }
}

void ArchiveWriter::writeFiles(const std::string& directory) const
{
    // Creates missing parents too and accepts an existing folder. Files already there under other
    // names stay.
    std::filesystem::create_directories(directory);
    for (const Entry& entry : entries()) {
        const std::string path = directory + "/" + entry.first;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(entry.second.data(), static_cast<std::streamsize>(entry.second.size()));
        if (!out) {
            // Stops at the first failure; files written before it remain.
            throw std::runtime_error("Unable to write " + path);
        }
    }
}

} // namespace kxtools
