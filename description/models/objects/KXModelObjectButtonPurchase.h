#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectButtonPurchase.h"

// Button that buys a store product.
class KXModelObjectButtonPurchase : public KXBaseModelObjectButtonPurchase {
    KX_MODEL_LEAF(KXModelObjectButtonPurchase, KXBaseModelObjectButtonPurchase, KXModelObjectButton, "Purchase Button")
};
