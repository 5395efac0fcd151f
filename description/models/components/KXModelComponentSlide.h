#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Slide component.
class KXModelComponentSlide : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentSlide, KXModelComponent, KXModelComponent, "Slide")
};
