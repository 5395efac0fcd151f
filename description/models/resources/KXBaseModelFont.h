#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/store/KXModel.h"

namespace sg {
class SGLabelBMFont;
}

// A font model: one bitmap font file named after the model's id. No attributes of its own.
class KXBaseModelFont : public KXModel {
    KX_MODEL_BASE(KXBaseModelFont, KXModel)

public:
    // data path + "/fonts/KXModelFont_ID<id>.fnt"; the file need not exist.
    virtual std::string fontPath() const;
    // A new label reading "0" in the font, left-aligned and anchored at (0, 0.5), owned by the caller
    // (reference count 1, not autoreleased); null when the font or its page image cannot be loaded,
    // the label then released exactly once.
    sg::SGLabelBMFont* createLabel() const;
};
