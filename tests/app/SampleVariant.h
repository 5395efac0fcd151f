#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "tests/app/SamplePlayerTest.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace kxtest {

// A game of the test's own: the sample's models as its builder makes them, changed by `change`
// (which may add models), written as a new archive beside a copy of the written sample's resource
// files in folder/data. The game's folder; empty when `change` refuses (it says why).
inline std::string writeSampleVariant(const std::string& folder,
                                      const std::function<bool(std::vector<std::shared_ptr<KXModel>>&)>& change) {
    const std::string data = folder + "/data";
    std::filesystem::create_directories(data);
    std::filesystem::copy(sampleGameFolder() + "/data", data, std::filesystem::copy_options::recursive);
    std::vector<std::shared_ptr<KXModel>> models = kxsample::SampleGame::build();
    if (!change(models)) {
        return std::string();
    }
    kxtools::ArchiveWriter writer;
    writer.addModels(models);
    writer.writeArchive(data + "/data.pkg");
    return folder;
}

// The first of the models of that class and name (any name when empty) whose first parent is named
// parentName (any parent when empty); a test failure and null when there is none.
inline std::shared_ptr<KXModel> findSampleModel(const std::vector<std::shared_ptr<KXModel>>& models,
                                                const std::string& className, const std::string& name = "",
                                                const std::string& parentName = "") {
    for (const std::shared_ptr<KXModel>& model : models) {
        if (std::string(model->className()) != className || (!name.empty() && model->name() != name)) {
            continue;
        }
        const std::shared_ptr<KXModel> parent = model->parent();
        if (parentName.empty() || (parent && parent->name() == parentName)) {
            return model;
        }
    }
    ADD_FAILURE() << "the sample has no " << className << " " << name;
    return nullptr;
}

} // namespace kxtest
