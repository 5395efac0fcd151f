#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXBaseModelLevelSection.h"

// Level-section model: a stretch of a world's objects, streamed by the distance travelled.
class KXModelLevelSection : public KXBaseModelLevelSection {
    KX_MODEL_IDENTITY(KXModelLevelSection, KXModel, "")

public:
    explicit KXModelLevelSection(const std::string& name)
        : KXBaseModelLevelSection(name)
    {
    }
    KXModelLevelSection(const KXModelLevelSection& source)
        : KXBaseModelLevelSection(source)
    {
    }

    // A copy (registered when asked and the section is registered) filled by copyObjectsWithLinkers
    // with registerCopy passed down: with it false no copied object is registered.
    KXModel::Pointer clone(bool deep, bool registerCopy) override;
};
