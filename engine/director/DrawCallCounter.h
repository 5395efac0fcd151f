#pragma once

namespace sg {

// GL draw calls issued in the current frame: raised by every drawing routine, reset by the
// director's statistics step. Main thread only.
extern unsigned long drawCallCounter;

} // namespace sg
