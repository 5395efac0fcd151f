#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/store/KXModel.h"

// A sound model: one sound file named after the model's id. No attributes of its own.
class KXBaseModelSound : public KXModel {
    KX_MODEL_BASE(KXBaseModelSound, KXModel)

public:
    // data path + "/sounds/KXModelSound_ID<id>.mp3"; the file need not exist.
    virtual std::string soundPath() const;
};
