/*
 * Declares the concrete font class, whose path and label code sits in its base.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/resources/KXBaseModelFont.h"

// Font model.
class KXModelFont : public KXBaseModelFont {
    // The last macro argument is the one place where this leaf differs in form from the sound and
    // sprite leaves, which pass an empty string.
    KX_MODEL_LEAF(KXModelFont, KXBaseModelFont, KXModel, "Default Font")
};
