#pragma once

#include <memory>
#include <string>
#include <vector>

class KXModel;

namespace kxsample {

// The sample game: a small endless runner described in code. Its models go into the shared model
// store; its pictures, font, sounds and effect files are drawn or synthesised when it is written.
class SampleGame {
public:
    // Clears the shared model store and builds every model of the game into it; returns them in the
    // order they are written (the general settings first).
    static std::vector<std::shared_ptr<KXModel>> build();

    // Builds the game and writes it under the folder: "sample/data/data.pkg" (an encrypted archive)
    // and "sample-loose/data/" (the same entries as loose files), each with the resource files
    // beside them. Throws std::runtime_error when a file cannot be written.
    static void write(const std::string& gamesFolder);

    // Writes only the resource files of the models built last into "<dataFolder>/".
    static void writeResources(const std::string& dataFolder);
};

} // namespace kxsample
