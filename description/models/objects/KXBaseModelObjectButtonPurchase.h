#pragma once

#include <string>

#include "description/models/objects/KXModelObjectButton.h"

// Attributes of a button that buys a store product.
class KXBaseModelObjectButtonPurchase : public KXModelObjectButton {
    KX_MODEL_BASE(KXBaseModelObjectButtonPurchase, KXModelObjectButton)
};
