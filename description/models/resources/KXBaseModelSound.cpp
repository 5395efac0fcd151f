/*
 * Builds a sound model's mp3 path from the controller's data path and the id.
 */
#include "description/models/resources/KXBaseModelSound.h"

#include "description/store/KXModelController.h"

std::string KXBaseModelSound::soundPath() const
{
    return KXModelController::shared()->dataPath() + "/sounds/KXModelSound_ID" + std::to_string(id()) + ".mp3";
}
