#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXBaseModelScreenScene.h"

// World model: a game scene; listed by the store under its own class only.
class KXModelScreenScene : public KXBaseModelScreenScene {
    KX_MODEL_LEAF(KXModelScreenScene, KXBaseModelScreenScene, KXModelScreen, "")
};
