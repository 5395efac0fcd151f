#pragma once

#include <string>

namespace sg {

// The render threads of Mesa's software rasteriser (llvmpipe). Drawing through SDL's "offscreen"
// video driver, they race the GL thread over each frame's fence (one frees it while the other still
// unlocks it), which corrupts the heap or hangs a fence wait under load. The program asks for none,
// LP_NUM_THREADS=0, for that driver alone, and keeps a value the user gave: through a window the
// threads are safe and faster. The pictures are the same. Other GL drivers ignore the variable.
class SGRasteriserThreads {
public:
    SGRasteriserThreads() = delete;

    // The variables the choice reads and sets: the process's own at run time.
    class Environment {
    public:
        virtual ~Environment() = default;
        // True where the variable has a value other than an empty one.
        virtual bool given(const char* name) const = 0;
        virtual void set(const char* name, const char* value) = 0;
    };
    // The process's environment. Setting it is safe only while the program has one thread.
    static Environment& processEnvironment();

    // For a program about to draw through the SDL video driver of that name (the one SDL picked;
    // empty when none started): sets LP_NUM_THREADS=0 for "offscreen" unless the user gave a value
    // (an empty one counts as none: the rasteriser reads it as its default). True when it set it.
    // The rasteriser reads the variable when the GL library starts it, at the first window or
    // context, and starts its threads then: call this before, while no other thread runs.
    static bool prepare(const std::string& videoDriver, Environment& environment);
};

}  // namespace sg
