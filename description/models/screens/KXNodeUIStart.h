#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXNodeUI.h"

// The start node of the screen graph: its "Load" output leads to the first screen after loading.
class KXNodeUIStart : public KXNodeUI {
    KX_MODEL_LEAF(KXNodeUIStart, KXNodeUI, KXNodeUI, "")
};
