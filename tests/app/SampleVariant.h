#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

} // namespace kxtest
