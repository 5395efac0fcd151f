#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXMessagePackKeys.h"
#include "description/store/KXModel.h"
#include "description/store/KXModelController.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

// What the model-map target and its seed writer share: one model of every class in the store's
// registry (created by name, so classes added later are covered without a change here) and the key
// dictionary that numbers every key those models write plus the target's own attribute names.
namespace kxfuzz {

// The target's own attribute names ("a0" to "a14") and the sub-map keys its attributes write.
inline std::vector<std::string> fuzzModelOwnKeys()
{
    std::vector<std::string> names;
    for (int i = 0; i < 15; ++i) {
        names.push_back("a" + std::to_string(i));
    }
    for (const char* name : {"variableValue", "isEmpty", "animations", "state", "animation", "points", "preset",
                             "isXEmpty", "isYEmpty", "animationsX", "animationsY", "enum", "pos", "color",
                             "gradients", "connectedModelId", "attributeName"}) {
        names.push_back(name);
    }
    return names;
}

// One new model of every registered class, in registration order; classes whose factory gives
// nothing are left out.
inline std::vector<std::shared_ptr<KXModel>> oneModelPerClass()
{
    KXModelController* store = KXModelController::shared();
    std::vector<std::shared_ptr<KXModel>> models;
    for (const std::string& className : store->classNames()) {
        if (std::shared_ptr<KXModel> model = store->createModel(className)) {
            models.push_back(model);
        }
    }
    return models;
}

// A writer holding one model of every class, with the target's own keys in its dictionary.
inline kxtools::ArchiveWriter everyClassWriter()
{
    kxtools::ArchiveWriter writer;
    writer.addModels(oneModelPerClass()).addKeyNames(fuzzModelOwnKeys());
    return writer;
}

// The dictionary of the writer's lines (line n is the key with id n; a repeated line keeps its first id).
inline KXKeyTable fuzzModelKeyTable()
{
    const std::vector<std::string> lines = everyClassWriter().keyLines();
    KXKeyTable table;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        table.emplace(lines[i], static_cast<std::int32_t>(i));
    }
    return table;
}

} // namespace kxfuzz
