#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "description/attributes/KXAttributeChangeKind.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/attributes/KXTypeIdentity.h"
#include "description/store/KXModel.h"
#include "description/store/KXModelLoadResult.h"
#include "description/store/KXModelLoadState.h"

class KXArchiveReader;
class KXBaseAttribute;

// The single model store: the class registry (class name to factory), every registered model by id
// and in a list per exact class, the id counter, the open game archive and the loader's state.
// Registration is transitive: a model's children and the models its animation, shape and sprite
// attributes show are registered with it. Main thread only; the store lives for the whole process.
class KXModelController {
public:
    using Factory = std::function<std::shared_ptr<KXModel>()>;

    // The store, created on first use (the classes are registered then); never null.
    static KXModelController* shared();

    virtual ~KXModelController();
    KXModelController(const KXModelController&) = delete;
    KXModelController& operator=(const KXModelController&) = delete;

    // Registry. Every registered class in table order; run once by the constructor.
    void registerClasses();
    // A name that is already registered keeps its first factory.
    void registerClass(const std::string& className, Factory factory);
    bool isClassRegistered(const std::string& className) const;
    // A new unregistered model of the class, or empty when the class is not registered.
    std::shared_ptr<KXModel> createModel(const std::string& className) const;
    // Registered class names in registration order.
    const std::vector<std::string>& classNames() const { return m_classOrder; }
    std::size_t classCount() const { return m_classOrder.size(); }

    // T::create(args...), then addModel (appended).
    template <class T, class... Args>
    std::shared_ptr<T> createModel(Args&&... args)
    {
        std::shared_ptr<T> model = T::create(std::forward<Args>(args)...);
        addModel(model, -1);
        return model;
    }

    // Registers the model unless it is empty or its id is taken (then it stays unregistered, silently):
    // by id, and in its exact class's list before position index (past the end, or -1, appends).
    void addModel(const std::shared_ptr<KXModel>& model, int index = -1);
    // Unregisters the model when its id is registered (the by-id entry goes whichever model it holds),
    // with its children that have no other registered parent and its animation and shape models.
    void removeModel(const std::shared_ptr<KXModel>& model);
    // The registered model with that id, or empty.
    std::shared_ptr<KXModel> getModel(std::uint32_t id) const;
    // A copy of the list of registered models of exactly that class.
    KXModel::List getModels(KXTypeId type) const;

    template <class T>
    std::vector<std::shared_ptr<T>> getModels() const
    {
        std::vector<std::shared_ptr<T>> result;
        auto it = m_byType.find(T::staticType());
        if (it != m_byType.end()) {
            result.reserve(it->second.size());
            for (const std::shared_ptr<KXModel>& model : it->second) {
                result.push_back(std::static_pointer_cast<T>(model));
            }
        }
        return result;
    }
    // Every registered model whose class is T or derives from it (KXModel::isKindOf), class by class
    // in the registry's order (classes outside the registry last), each class in registration order.
    KXModel::List getModelsOfKind(KXTypeId type) const;
    template <class T>
    std::vector<std::shared_ptr<T>> getModelsOfKind() const
    {
        std::vector<std::shared_ptr<T>> result;
        for (const std::shared_ptr<KXModel>& model : getModelsOfKind(T::staticType())) {
            result.push_back(std::static_pointer_cast<T>(model));
        }
        return result;
    }
    // The registered model with that id when it is a T (the class or one derived from it), else empty.
    template <class T>
    std::shared_ptr<T> getModel(std::uint32_t id) const
    {
        std::shared_ptr<KXModel> model = getModel(id);
        if (!model || !model->isKindOf(T::staticType())) {
            return std::shared_ptr<T>();
        }
        return std::static_pointer_cast<T>(model);
    }
    // The first model of exactly class T, or empty.
    template <class T>
    std::shared_ptr<T> getFirstModel() const
    {
        auto it = m_byType.find(T::staticType());
        if (it == m_byType.end() || it->second.empty()) {
            return std::shared_ptr<T>();
        }
        return std::static_pointer_cast<T>(it->second.front());
    }

    // After a model's id changed: re-keys it when it was registered under the old id (unless the new
    // id is taken, which leaves it without a by-id entry), and reports a change.
    void changeModelId(const std::shared_ptr<KXModel>& model, std::uint32_t oldId);
    // Reports a change of a registered model; unregistered models are ignored.
    void notifyModelChanged(const std::shared_ptr<KXModel>& model);
    // Reports an attribute change of a registered model; kind 2 is ignored.
    void notifyAttributeChanged(KXBaseAttribute* attribute, int kind);

    // Id counter: models built from now on take the value after it. It only moves forward (until
    // clear) and is raised past every id read from a map, so new models never land on a taken id.
    std::uint32_t nextModelId();
    void noteModelId(std::uint32_t id);
    std::uint32_t idCounter() const { return m_idCounter; }
    // Sets the counter, but never below the highest registered id, so that a new model cannot take
    // the id of one already in the store.
    void setIdCounter(std::uint32_t value);

    // Drops every model and the general settings, the error text, the dirty flag, the id counter and
    // the load state, then drains the engine's autorelease pools. Keeps the registry, the archive
    // mode, the open archive and the data directory.
    void clear();

    bool isDirty() const { return m_dirty; }
    const std::string& lastError() const { return m_lastError; }
    void setLastError(const std::string& text) { m_lastError = text; }

    // Loading from the game archive rather than loose files.
    bool isArchiveMode() const { return m_archiveMode; }
    void setArchiveMode(bool archiveMode) { m_archiveMode = archiveMode; }
    // The folder of the loose model files, "data" by default.
    const std::string& dataDirectory() const { return m_dataDirectory; }
    void setDataDirectory(const std::string& directory) { m_dataDirectory = directory; }
    // A copy of the folder under which the resource files (images, atlases, fonts, sounds) are found;
    // the data directory, without a trailing slash.
    std::string dataPath() const { return m_dataDirectory; }

    // Game archive. Opens a new reader on the resolved path (throws as the reader does).
    void openArchive(const std::string& archivePath);
    void closeArchive();
    KXArchiveReader* archive() const { return m_archive.get(); }
    // The whole entry read with the password of the key text, as a new[] array the caller frees;
    // null and size 0 without a reader or for a missing entry.
    unsigned char* readFileArchive(const std::string& name, std::size_t* size, const std::string& keyText);

    // The synchronous start-up load: the key dictionary, the general settings (read and decoded once,
    // applied twice: before and after the dictionary is installed) and the models of the loading
    // screen. Archive errors and entry errors ("<entry>: ...") pass to the caller.
    void loadStartup(const std::string& archivePath, const std::string& keyText);
    KXModelLoadResult loadDataFromArchive(const std::string& name, int phase, const std::string& keyText);
    KXModelLoadResult loadDataFromFile(const std::string& path, int phase);
    // Parses consecutive model maps (phase 0 attributes, phase 1 connections); a nil object ends.
    // The whole entry is checked before any model changes (KXMessagePackReader::unpackEntry, bounded by
    // maxDecodedEntrySize); its errors, and those of the models reading their maps, throw
    // std::runtime_error "<entry>: <what went wrong>" (for example "<entry>: expected a map, found
    // array"), without the prefix when entry is empty.
    void loadData(const unsigned char* bytes, std::size_t length, int phase, const std::string& entry = std::string());

    // Bound on the memory the decoded msgpack objects of one entry may take.
    void setMaxDecodedEntrySize(std::size_t bytes) { m_maxDecodedEntrySize = bytes; }
    std::size_t maxDecodedEntrySize() const { return m_maxDecodedEntrySize; }

    // One loading step each; true when this step finished the whole load. An archive or msgpack
    // error is logged, kept as the last error text and stops the load: the step and every later one
    // return false until the store is cleared (loadFailed tells).
    bool loadNextFromArchive(const std::string& keyText);
    bool loadNextFromFiles();
    bool loadFailed() const { return m_loadState.failed; }
    // The current model entry's name; empty in phase 2.
    std::string entryName() const;
    // Advances the phase (nothing in phase 2); returns the new phase.
    int nextPhase();
    // Percent of the load done: 50 per phase, at most 100, never going back within one load.
    std::uint64_t loadingProgress() const { return m_loadState.progress; }
    const KXModelLoadState& loadState() const { return m_loadState; }

protected:
    KXModelController();

    virtual void modelAdded(const std::shared_ptr<KXModel>& model);
    virtual void modelRemoved(const std::shared_ptr<KXModel>& model);
    virtual void modelChanged(const std::shared_ptr<KXModel>& model);
    virtual void attributeChanged(KXBaseAttribute* attribute, int kind);

private:
    // The model that an animation, shape or sprite attribute shows (for registration), or empty;
    // forRemoval limits it to animation and shape attributes.
    static std::shared_ptr<KXModel> registeredReference(KXBaseAttribute* attribute, bool forRemoval);
    void computeProgress();
    void countPhaseEntries();
    bool loadNextFromArchiveStep(const std::string& keyText);
    bool loadNextFromFilesStep();
    void failLoad(const char* what);
    // The entry's bytes read from the archive (logged as loadDataFromArchive logs); false when missing.
    bool readArchiveEntry(const std::string& name, int phase, const std::string& keyText,
                          std::unique_ptr<unsigned char[]>& data, std::size_t& length);
    // The file's bytes (logged as loadDataFromFile logs); the result loadDataFromFile returns.
    KXModelLoadResult readFileEntry(const std::string& path, int phase, std::unique_ptr<unsigned char[]>& data,
                                    std::size_t& length);
    // Registers or connects the models of decoded maps, as loadData describes.
    void applyMaps(const std::vector<msgpack::object>& maps, int phase);

    std::vector<std::string> m_classOrder;
    std::unordered_map<std::string, Factory> m_registry;
    std::map<KXTypeId, KXModel::List> m_byType;
    std::unordered_map<std::uint32_t, std::shared_ptr<KXModel>> m_byId;
    std::string m_lastError;
    bool m_dirty = false;
    std::uint32_t m_idCounter = 0;
    bool m_archiveMode = false;
    std::unique_ptr<KXArchiveReader> m_archive;
    std::string m_archivePath;
    KXModelLoadState m_loadState;
    std::string m_dataDirectory = "data";
    std::size_t m_maxDecodedEntrySize = KXMessagePackReader::kDefaultMaxDecodedSize;
};
