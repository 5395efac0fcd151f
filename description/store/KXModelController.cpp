/*
 * Keeps models in two indexes, by id and by exact class, and fills them from msgpack entries held
 * in an archive or in loose files. Startup installs the key dictionary; after that a caller
 * repeats a step function, each call reading at most one entry, through an attributes phase that
 * builds models and a connections phase that links them. Decoded maps reach applyMaps, which
 * creates models by class name and passes them to addModel. Additions and removals spread to
 * related models through the modelAdded and modelRemoved hooks. Both step functions share one load
 * state, so a load keeps to one mode.
 */
#include "description/store/KXModelController.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include <zip.h>

#include "description/attributes/KXAttributeOwner.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/attributes/KXKeyDictionaryFile.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXArchivePassword.h"
#include "description/store/KXArchiveReader.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGPoolManager.h"
#include "engine/platform/SGFileUtils.h"

namespace {

KXModelController* s_shared = nullptr;

// nextPhase puts this class first in a phase, ahead of the registry order and of the archive's
// directory order.
const char* const kSettingsClass = "KXModelGeneralSettings";

// The buffers are allocated as arrays, while the default deleter of a unique_ptr to a plain
// unsigned char would use delete without brackets.
struct ArrayDeleter {
    void operator()(unsigned char* bytes) const { delete[] bytes; }
};
using Bytes = std::unique_ptr<unsigned char, ArrayDeleter>;

const char* phaseMarker(int phase)
{
    return phase == KXModelLoadPhaseAttributes ? ".attributes." : ".connections.";
}

// Runs a decode or apply step of one entry; its msgpack and run-time errors come out as
// std::runtime_error "<entry>: <what>" (msgpack's type errors say only "std::bad_cast", so they are
// named here). Other exceptions pass unchanged.
template <class Step>
void withEntryErrors(const std::string& entry, Step step)
{
    // With entry "KXModelFont.0.attributes.pack" a msgpack type error reads
    // "KXModelFont.0.attributes.pack: a value has the wrong type"; with an empty entry the text
    // stands alone, without a leading colon.
    const std::string prefix = entry.empty() ? std::string() : entry + ": ";
    try {
        step();
    } catch (const msgpack::type_error&) {
        throw std::runtime_error(prefix + "a value has the wrong type");
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(prefix + error.what());
    }
}

} // namespace

KXModelController* KXModelController::shared()
{
    if (s_shared == nullptr) {
        // The result of new is not stored here because the constructor puts the object into
        // s_shared itself.
        new KXModelController();
    }
    return s_shared;
}

KXModelController::KXModelController()
{
    // Set before registerClasses, so that a call to shared() made during registration finds this
    // object and does not build a second one. The lookup captures nothing and reads s_shared at
    // each call; the bare pointer it returns stays valid only while the store or another holder
    // keeps the model.
    s_shared = this;
    KXAttributeOwner::setLookup([](std::uint32_t id) -> KXAttributeOwner* {
        return s_shared != nullptr ? s_shared->getModel(id).get() : nullptr;
    });
    registerClasses();
}

KXModelController::~KXModelController()
{
    // The store is emptied while s_shared and the lookup still lead here, so models that die in
    // clear can still reach it. The comparison below leaves both untouched when another store has
    // since taken over s_shared.
    closeArchive();
    clear();
    if (s_shared == this) {
        s_shared = nullptr;
        KXAttributeOwner::setLookup(nullptr);
    }
}

// Registry

void KXModelController::registerClass(const std::string& className, Factory factory)
{
    // The name joins the order list only when emplace really inserted it. That keeps m_classOrder
    // free of duplicates and equal in size to the registry, which the file mode's progress and
    // class walk rely on.
    if (m_registry.emplace(className, std::move(factory)).second) {
        m_classOrder.push_back(className);
    }
}

bool KXModelController::isClassRegistered(const std::string& className) const
{
    return m_registry.find(className) != m_registry.end();
}

std::shared_ptr<KXModel> KXModelController::createModel(const std::string& className) const
{
    auto it = m_registry.find(className);
    return it == m_registry.end() ? std::shared_ptr<KXModel>() : it->second();
}

// Registration

void KXModelController::addModel(const std::shared_ptr<KXModel>& model, int index)
{
    if (!model || m_byId.find(model->id()) != m_byId.end()) {
        return;
    }
    // The copy keeps the model alive even if the caller's reference is to a pointer that changes
    // during the nested registrations.
    const std::shared_ptr<KXModel> kept = model;
    m_byId.emplace(kept->id(), kept);
    KXModel::List& list = m_byType[kept->typeId()];
    // The cast turns -1 into 4294967295, which is past the end of the list and so appends. In a
    // list of A and B, index 1 puts the new model between them and index 2 appends it.
    const auto position = static_cast<std::size_t>(static_cast<unsigned int>(index));
    if (position < list.size()) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), kept);
    } else {
        list.push_back(kept);
    }
    // Called once both indexes hold the model: when models refer to each other in a circle, the
    // nested addModel finds the id taken and returns, which ends the recursion.
    modelAdded(kept);
}

void KXModelController::removeModel(const std::shared_ptr<KXModel>& model)
{
    if (!model) {
        return;
    }
    auto found = m_byId.find(model->id());
    if (found == m_byId.end()) {
        return;
    }
    // The argument may refer to the very pointer stored in m_byId, which the erase below destroys;
    // the copy keeps the model usable up to the modelRemoved call.
    const std::shared_ptr<KXModel> kept = model;
    m_byId.erase(found);
    auto list = m_byType.find(kept->typeId());
    if (list != m_byType.end()) {
        auto it = std::find(list->second.begin(), list->second.end(), kept);
        if (it != list->second.end()) {
            list->second.erase(it);
        }
    }
    // The id is already gone from m_byId here, so a nested removal that comes back to this model
    // returns at once.
    modelRemoved(kept);
}

std::shared_ptr<KXModel> KXModelController::getModel(std::uint32_t id) const
{
    auto it = m_byId.find(id);
    return it == m_byId.end() ? std::shared_ptr<KXModel>() : it->second;
}

KXModel::List KXModelController::getModels(KXTypeId type) const
{
    auto it = m_byType.find(type);
    return it == m_byType.end() ? KXModel::List() : it->second;
}

KXModel::List KXModelController::getModelsOfKind(KXTypeId type) const
{
    // Each class list, placed by its class's position in the registry.
    std::vector<std::pair<std::size_t, const KXModel::List*>> lists;
    for (const auto& entry : m_byType) {
        const KXModel::List& list = entry.second;
        // A list holds models of one exact class, so its first model answers for all of them.
        if (list.empty() || !list.front() || !list.front()->isKindOf(type)) {
            continue;
        }
        const std::string className = list.front()->className();
        const auto position = std::find(m_classOrder.begin(), m_classOrder.end(), className);
        // A class that is not in the registry gets the position m_classOrder.size() and sorts
        // behind the registered ones. The stored list pointers are good because nothing changes
        // m_byType before the lists are copied out.
        lists.emplace_back(static_cast<std::size_t>(position - m_classOrder.begin()), &list);
    }
    std::stable_sort(lists.begin(), lists.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    KXModel::List result;
    for (const auto& entry : lists) {
        result.insert(result.end(), entry.second->begin(), entry.second->end());
    }
    return result;
}

// An override has to call this version, since m_dirty is private and the registration of children
// and shown models happens here.
void KXModelController::modelAdded(const std::shared_ptr<KXModel>& model)
{
    m_dirty = true;
    // The loop runs over its own copy, so it stays valid if the nested registrations change the
    // model's list of children.
    const KXModel::List children = model->children();
    for (const std::shared_ptr<KXModel>& child : children) {
        addModel(child, -1);
    }
    const std::vector<KXBaseAttribute*> attributes = model->attributes();
    for (KXBaseAttribute* attribute : attributes) {
        if (attribute == nullptr) {
            continue;
        }
        if (std::shared_ptr<KXModel> target = registeredReference(attribute, false)) {
            addModel(target, -1);
        }
    }
}

void KXModelController::modelRemoved(const std::shared_ptr<KXModel>& model)
{
    m_dirty = true;
    const KXModel::List children = model->children();
    for (const std::shared_ptr<KXModel>& child : children) {
        bool held = false;
        // A child stays when a parent other than the removed one is still registered. With parents
        // A and B, removing A keeps the child; removing B afterwards finds no registered parent
        // left and takes the child along.
        for (const std::shared_ptr<KXModel>& parent : child->parents()) {
            if (parent != model && m_byId.find(parent->id()) != m_byId.end()) {
                held = true;
                break;
            }
        }
        if (!held) {
            removeModel(child);
        }
    }
    const std::vector<KXBaseAttribute*> attributes = model->attributes();
    for (KXBaseAttribute* attribute : attributes) {
        if (attribute == nullptr) {
            continue;
        }
        if (std::shared_ptr<KXModel> target = registeredReference(attribute, true)) {
            removeModel(target);
        }
    }
}

void KXModelController::modelChanged(const std::shared_ptr<KXModel>&)
{
    m_dirty = true;
}

void KXModelController::attributeChanged(KXBaseAttribute*, int)
{
    m_dirty = true;
}

void KXModelController::changeModelId(const std::shared_ptr<KXModel>& model, std::uint32_t oldId)
{
    if (!model) {
        return;
    }
    auto it = m_byId.find(oldId);
    // The second test matters when another model sits under the old id: its entry must not be
    // moved or dropped on behalf of this one.
    if (it == m_byId.end() || it->second != model) {
        return;
    }
    const std::shared_ptr<KXModel> kept = model;
    m_byId.erase(it);
    // The model already carries its new id here. After a change from 5 to 9, the entry under 5 is
    // erased and the same model is stored under 9. The class list needs no update, as it does not
    // depend on the id.
    m_byId.emplace(kept->id(), kept);
    modelChanged(kept);
}

void KXModelController::notifyModelChanged(const std::shared_ptr<KXModel>& model)
{
    if (model && m_byId.find(model->id()) != m_byId.end()) {
        modelChanged(model);
    }
}

void KXModelController::notifyAttributeChanged(KXBaseAttribute* attribute, int kind)
{
    if (attribute == nullptr || kind == 2 || attribute->owner() == nullptr) {
        return;
    }
    // The owner's id is looked up as a model id, so changes made while a model is still being
    // built, before addModel, are not reported.
    if (m_byId.find(attribute->owner()->attributeOwnerId()) != m_byId.end()) {
        attributeChanged(attribute, kind);
    }
}

std::uint32_t KXModelController::nextModelId()
{
    // Counting stops at 4294967294, so that it does not run into 4294967295, the marker for a map
    // without "id".
    if (m_idCounter < std::numeric_limits<std::uint32_t>::max() - 1) {
        ++m_idCounter;
    }
    return m_idCounter;
}

void KXModelController::noteModelId(std::uint32_t id)
{
    // 4294967295 marks a map without "id"; it does not move the counter.
    if (id != std::numeric_limits<std::uint32_t>::max() && id > m_idCounter) {
        m_idCounter = id;
    }
}

void KXModelController::setIdCounter(std::uint32_t value)
{
    // With 40 as the highest registered id, a value of 10 sets the counter to 40 and the next
    // model gets 41; a value of 50 is taken as it is.
    std::uint32_t highest = 0;
    for (const auto& entry : m_byId) {
        // 4294967295 marks a map without "id", as in noteModelId.
        if (entry.first != std::numeric_limits<std::uint32_t>::max()) {
            highest = std::max(highest, entry.first);
        }
    }
    m_idCounter = std::max(value, highest);
}

void KXModelController::clear()
{
    // Models die while the maps are being emptied and may call back into the store, so the maps are
    // detached first.
    std::map<KXTypeId, KXModel::List> byType;
    byType.swap(m_byType);
    byType.clear();
    std::unordered_map<std::uint32_t, std::shared_ptr<KXModel>> byId;
    byId.swap(m_byId);
    byId.clear();
    KXModelGeneralSettings::resetShared();
    // The flag and the counter are reset after the models are released, so that a callback from a
    // dying model cannot leave them changed. Resetting the load state also lifts a failed load,
    // and the next step can start again.
    m_lastError.clear();
    m_dirty = false;
    m_idCounter = 0;
    m_loadState.reset();
    sg::SGPoolManager::sharedPoolManager()->finalize();
}

// Archive

void KXModelController::openArchive(const std::string& archivePath)
{
    // The old reader and path go first and the new path is stored last. If the reader's
    // constructor throws, the store is left with no archive and an empty path, not with a path
    // that was never opened.
    m_archive.reset();
    m_archivePath.clear();
    const std::string fullPath = sg::SGFileUtils::sharedFileUtils()->fullPathForFilename(archivePath.c_str());
    m_archive.reset(new KXArchiveReader(fullPath));
    m_archivePath = fullPath;
}

void KXModelController::closeArchive()
{
    m_archive.reset();
}

unsigned char* KXModelController::readFileArchive(const std::string& name, std::size_t* size,
                                                  const std::string& keyText)
{
    if (size != nullptr) {
        *size = 0;
    }
    if (!m_archive) {
        playerLog("[KXModelController] readFileArchive error - dataArchive is empty");
        return nullptr;
    }
    const KXArchivePassword password(keyText);
    unsigned char* buffer = nullptr;
    std::size_t length = 0;
    m_archive->readFile(name, &buffer, &length, password.text());
    if (size != nullptr) {
        *size = buffer != nullptr ? length : 0;
    }
    return buffer;
}

// Loading

void KXModelController::loadStartup(const std::string& archivePath, const std::string& keyText)
{
    Bytes keys;
    std::size_t keysLength = 0;
    if (m_archiveMode) {
        // The archive stays open after startup, because loadNextFromArchive walks this same
        // reader.
        openArchive(archivePath);
        keys.reset(readFileArchive("Keys.pack", &keysLength, keyText));
    } else {
        const std::string path = m_dataDirectory + "/Keys.pack";
        keys.reset(sg::SGFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &keysLength));
        if (keys && keysLength == 0) {
            // As an empty archive entry: no key dictionary at all.
            playerLog("[KXModelController] cannot read %s: empty file", path.c_str());
            keys.reset();
        }
    }
    if (!keys) {
        playerLog("Failed to load keys");
        return;
    }

    // The load result is dropped on purpose of the flow: a missing entry does not stop startup,
    // while a decoding error still throws to the caller.
    auto load = [this, &keyText](const std::string& name, int phase) {
        if (m_archiveMode) {
            loadDataFromArchive(name, phase, keyText);
        } else {
            loadDataFromFile(m_dataDirectory + "/" + name, phase);
        }
    };

    // The settings entry is read and decoded once; its maps are applied with the built-in key ids
    // (for the "User ID" that opens the dictionary) and again once the dictionary is installed.
    const std::string settingsName = "KXModelGeneralSettings.0.attributes.pack";
    const std::string settingsSource = m_archiveMode ? settingsName : m_dataDirectory + "/" + settingsName;
    std::unique_ptr<unsigned char[]> settingsData;
    std::size_t settingsLength = 0;
    const bool haveSettings =
        m_archiveMode ? readArchiveEntry(settingsName, KXModelLoadPhaseAttributes, keyText, settingsData, settingsLength)
                      : readFileEntry(settingsSource, KXModelLoadPhaseAttributes, settingsData, settingsLength) ==
                            KXModelLoadResultLoaded;
    // The decoded objects refer to memory owned by the zone, so the zone has to live until the
    // second applySettings call. Declared before the vector, it is also destroyed after it.
    msgpack::zone settingsZone;
    std::vector<msgpack::object> settingsMaps;
    auto applySettings = [&] {
        withEntryErrors(settingsSource, [&] { applyMaps(settingsMaps, KXModelLoadPhaseAttributes); });
    };
    if (haveSettings && settingsData && settingsLength > 0) {
        withEntryErrors(settingsSource, [&] {
            settingsMaps = KXMessagePackReader::unpackEntry(reinterpret_cast<const char*>(settingsData.get()),
                                                            settingsLength, m_maxDecodedEntrySize, settingsZone);
        });
        applySettings();
    }
    // This has to follow the first applySettings call, which supplies the user id, and come before
    // the second, which reads the same maps with the installed keys.
    const KXKeyTable table = readKeyTable(reinterpret_cast<const char*>(keys.get()), keysLength,
                                          KXModelGeneralSettings::shared()->userId());
    KXMessagePackKeys::setKeys(table);
    keys.reset();

    // Nothing is read again here; the log line marks the second pass over the maps already
    // decoded. A settings entry of zero length leaves settingsMaps empty, and the pass does
    // nothing.
    if (haveSettings) {
        playerLog(m_archiveMode ? "[KXModelController] load data(%d) for class from archive file: %s"
                                : "[KXModelController] load data(%d) for class from file: %s",
                  KXModelLoadPhaseAttributes, settingsSource.c_str());
        applySettings();
    }
    load("KXModelFont.0.attributes.pack", KXModelLoadPhaseAttributes);
    load("KXModelScreen.0.attributes.pack", KXModelLoadPhaseAttributes);
    load("KXModelObjectLabel.0.attributes.pack", KXModelLoadPhaseAttributes);
    load("KXModelObjectLoadingBar.0.attributes.pack", KXModelLoadPhaseAttributes);
    // Connections come after the attributes because applyMaps links only models that are already
    // registered and skips other ids.
    load("KXModelScreen.0.connections.pack", KXModelLoadPhaseConnections);
}

bool KXModelController::readArchiveEntry(const std::string& name, int phase, const std::string& keyText,
                                         std::unique_ptr<unsigned char[]>& data, std::size_t& length)
{
    playerLog("[KXModelController] load data(%d) for class from archive file: %s", phase, name.c_str());
    unsigned char* buffer = nullptr;
    length = 0;
    bool found = false;
    {
        const KXArchivePassword password(keyText);
        found = m_archive->readFile(name, &buffer, &length, password.text());
    }
    data.reset(buffer);
    return found;
}

KXModelLoadResult KXModelController::readFileEntry(const std::string& path, int phase,
                                                   std::unique_ptr<unsigned char[]>& data, std::size_t& length)
{
    length = 0;
    sg::SGFileUtils* files = sg::SGFileUtils::sharedFileUtils();
    // A missing file sets no error text, as the file walk runs into one at the end of each class's
    // numbered files.
    if (!files->isFileExist(path)) {
        return KXModelLoadResultMissing;
    }
    playerLog("[KXModelController] load data(%d) for class from file: %s", phase, path.c_str());
    data.reset(files->getFileData(path.c_str(), "rb", &length));
    if (!data) {
        playerLog("[KXModelController] load data - fail");
        m_lastError = "Unable to load data";
        return KXModelLoadResultUnreadable;
    }
    return KXModelLoadResultLoaded;
}

KXModelLoadResult KXModelController::loadDataFromArchive(const std::string& name, int phase,
                                                         const std::string& keyText)
{
    if (!m_archive) {
        playerLog("[KXModelController] load data - fail");
        m_lastError = "No data archive";
        return KXModelLoadResultUnreadable;
    }
    std::unique_ptr<unsigned char[]> data;
    std::size_t length = 0;
    if (!readArchiveEntry(name, phase, keyText, data, length)) {
        return KXModelLoadResultMissing;
    }
    loadData(data.get(), length, phase, name);
    return KXModelLoadResultLoaded;
}

KXModelLoadResult KXModelController::loadDataFromFile(const std::string& path, int phase)
{
    std::unique_ptr<unsigned char[]> data;
    std::size_t length = 0;
    const KXModelLoadResult result = readFileEntry(path, phase, data, length);
    if (result == KXModelLoadResultLoaded) {
        loadData(data.get(), length, phase, path);
    }
    return result;
}

void KXModelController::loadData(const unsigned char* bytes, std::size_t length, int phase, const std::string& entry)
{
    if (bytes == nullptr || length == 0) {
        return;
    }
    withEntryErrors(entry, [&] {
        // The zone must outlive the maps, so decoding and applying both happen inside this one
        // step.
        msgpack::zone zone;
        const std::vector<msgpack::object> maps = KXMessagePackReader::unpackEntry(
            reinterpret_cast<const char*>(bytes), length, m_maxDecodedEntrySize, zone);
        applyMaps(maps, phase);
    });
}

void KXModelController::applyMaps(const std::vector<msgpack::object>& maps, int phase)
{
    for (const msgpack::object& object : maps) {
        const KXMessagePackMap map = KXMessagePackMap::fromObject(object);
        std::uint32_t id = 0;
        // A map without "id" is skipped and the rest of the entry is still applied.
        if (!map.get("id", id)) {
            continue;
        }
        if (phase == KXModelLoadPhaseConnections) {
            if (std::shared_ptr<KXModel> model = getModel(id)) {
                model->unpackConnections(map);
            }
            continue;
        }
        std::string className;
        if (!map.get("Class Name", className)) {
            continue;
        }
        // The old model has to leave first, because addModel ignores a model whose id is taken. A
        // later map with the same id thus replaces the earlier model. General settings are dropped
        // through their own shared instance instead.
        if (std::shared_ptr<KXModel> existing = getModel(id)) {
            if (existing->typeId() == KXModelGeneralSettings::staticType()) {
                KXModelGeneralSettings::resetShared();
            } else {
                removeModel(existing);
            }
        }
        auto factory = m_registry.find(className);
        if (factory == m_registry.end()) {
            continue;
        }
        std::shared_ptr<KXModel> model = factory->second();
        if (!model) {
            continue;
        }
        // The map is read before registration, since addModel files the model under its id and
        // then walks its children and attributes. If unpack throws, the new model is not
        // registered.
        model->unpack(map);
        addModel(model, -1);
    }
}

std::string KXModelController::entryName() const
{
    if (m_loadState.phase == KXModelLoadPhaseDone) {
        return std::string();
    }
    return m_loadState.currentName + "." + std::to_string(m_loadState.index) +
           (m_loadState.phase == KXModelLoadPhaseAttributes ? ".attributes.pack" : ".connections.pack");
}

int KXModelController::nextPhase()
{
    if (m_loadState.phase == KXModelLoadPhaseDone) {
        return KXModelLoadPhaseDone;
    }
    m_loadState.currentName = kSettingsClass;
    m_loadState.index = 0;
    // The names are forgotten because the next phase goes through the classes or entries again
    // from the start.
    m_loadState.finishedNames.clear();
    m_loadState.phase = static_cast<KXModelLoadPhase>(m_loadState.phase + 1);
    m_loadState.restart = true;
    m_loadState.phaseEntries = 0;
    if (m_loadState.phase == KXModelLoadPhaseDone) {
        // Set here because no further computeProgress call follows the last step of a load.
        m_loadState.progress = 100;
    }
    return m_loadState.phase;
}

void KXModelController::computeProgress()
{
    if (m_loadState.phase == KXModelLoadPhaseDone) {
        m_loadState.progress = 100;
        return;
    }
    // Archive mode counts the phase's entries, file mode the registered classes.
    const std::uint64_t total = m_archiveMode ? m_loadState.phaseEntries : classCount();
    const std::uint64_t finished = std::min<std::uint64_t>(m_loadState.finishedNames.size(), total);
    // An empty total counts as no share done and avoids a division by zero. One of three entries
    // finished in phase 0 gives 16.67, cut to 16; two of four in phase 1 give 25 + 50 = 75.
    const double share = total > 0 ? static_cast<double>(finished) / static_cast<double>(total) : 0.0;
    const auto progress = static_cast<std::uint64_t>(share * 50.0 + m_loadState.phase * 50.0);
    m_loadState.progress = std::min<std::uint64_t>(std::max(progress, m_loadState.progress), 100);
}

void KXModelController::countPhaseEntries()
{
    // Entry names come from the open archive's directory alone: nothing is opened or decrypted.
    m_loadState.phaseEntries = 0;
    if (!m_archive) {
        return;
    }
    const std::string settingsEntry = entryName();
    const char* marker = phaseMarker(m_loadState.phase);
    std::unordered_set<std::string> names;
    for (const std::string& name : m_archive->fileNames()) {
        if (name.find(marker) != std::string::npos) {
            names.insert(name);
        }
    }
    // The first step of a phase marks the settings entry as finished even when the archive lacks
    // it, so it must be in the total too. With two other matching entries and no settings entry
    // the total is 3. The set counts a repeated name once, as finishedNames does.
    names.insert(settingsEntry);
    m_loadState.phaseEntries = names.size();
}

void KXModelController::failLoad(const char* what)
{
    m_lastError = what != nullptr ? what : "Unknown error";
    m_loadState.failed = true;
    playerLog("[KXModelController] load failed: %s", m_lastError.c_str());
}

bool KXModelController::loadNextFromArchive(const std::string& keyText)
{
    if (!m_archive || m_loadState.failed) {
        return false;
    }
    try {
        return loadNextFromArchiveStep(keyText);
    } catch (const std::exception& error) {
        failLoad(error.what());
    } catch (...) {
        failLoad(nullptr);
    }
    return false;
}

bool KXModelController::loadNextFromArchiveStep(const std::string& keyText)
{
    if (m_loadState.phase == KXModelLoadPhaseDone) {
        // A step taken after a finished load starts a new one and drops every model in the store,
        // so the caller has to stop once a step returns true.
        clear();
    }
    if (m_loadState.restart) {
        countPhaseEntries();
    }
    computeProgress();

    const int phase = m_loadState.phase;
    // At the start of a phase currentName is a class name and entryName adds index and suffix to
    // it. After that it holds a whole entry name from the directory, used as it stands.
    const std::string name = m_loadState.restart ? entryName() : m_loadState.currentName;
    loadDataFromArchive(name, phase, keyText);
    m_loadState.finishedNames.insert(name);

    // The walk reads names only: an entry is opened (and its key derived) when it is read.
    std::string next;
    // The reader keeps the place in its directory between steps, so each step continues behind the
    // entry chosen last. Restarting the walk elsewhere on the same reader would shift that place.
    if (m_loadState.restart) {
        m_loadState.restart = false;
        next = m_archive->firstFileName();
    } else {
        next = m_archive->nextFileName();
    }
    const char* marker = phaseMarker(phase);
    while (!next.empty()) {
        // The finished names keep the settings entry, read ahead of the walk, from being loaded a
        // second time when the walk reaches it.
        if (next.find(marker) != std::string::npos &&
            m_loadState.finishedNames.find(next) == m_loadState.finishedNames.end()) {
            m_loadState.currentName = next;
            return false;
        }
        next = m_archive->nextFileName();
    }
    // The end of the attributes phase returns false here, as the connections phase is still to
    // come.
    return nextPhase() == KXModelLoadPhaseDone;
}

bool KXModelController::loadNextFromFiles()
{
    if (m_loadState.failed) {
        return false;
    }
    try {
        return loadNextFromFilesStep();
    } catch (const std::exception& error) {
        failLoad(error.what());
    } catch (...) {
        failLoad(nullptr);
    }
    return false;
}

bool KXModelController::loadNextFromFilesStep()
{
    if (m_loadState.phase == KXModelLoadPhaseDone) {
        clear();
    }
    computeProgress();
    const KXModelLoadResult result = loadDataFromFile(m_dataDirectory + "/" + entryName(), m_loadState.phase);
    // Files of a class are tried as 0, 1, 2 and so on until one does not load. With files 0 and 1
    // present, two steps load them and a third finds 2 missing and moves to the next class. A gap
    // in the numbers therefore ends the class.
    if (result == KXModelLoadResultLoaded) {
        ++m_loadState.index;
        return false;
    }
    m_loadState.finishedNames.insert(m_loadState.currentName);
    // The search starts from the top of the registry order each time, and the finished names make
    // it skip the settings class that opened the phase.
    for (const std::string& className : m_classOrder) {
        if (m_loadState.finishedNames.find(className) == m_loadState.finishedNames.end()) {
            m_loadState.currentName = className;
            m_loadState.index = 0;
            return false;
        }
    }
    return nextPhase() == KXModelLoadPhaseDone;
}
