/*
 * Creates the shared slot on the first call and never deletes it.
 */
#include "engine/scheduling/SGScriptEngineSlot.h"

namespace sg {

SGScriptEngineSlot* sharedScriptEngineSlot() {
    static SGScriptEngineSlot* slot = new SGScriptEngineSlot();
    return slot;
}

} // namespace sg
