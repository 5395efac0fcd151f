// kx-sample-game: writes the sample game under a folder: "sample/data/data.pkg" with its resource
// files, and "sample-loose/data/" with the same entries as loose files.
//
//     kx-sample-game <games folder>
#include <cstdio>
#include <exception>

#include "tools/sample_game/lib/SampleGame.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <games folder>\n", argv[0]);
        return 2;
    }
    try {
        kxsample::SampleGame::write(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx-sample-game: %s\n", error.what());
        return 1;
    }
    return 0;
}
