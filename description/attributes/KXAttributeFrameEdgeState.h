#pragma once

#include "description/attributes/KXBaseAttributeEnum.h"
#include "description/attributes/KXObjectFrameEdgeState.h"

// The behaviour of one side of the object frame ("Edge 0" to "Edge 3", "Object Frame State 1" to 4).
class KXAttributeFrameEdgeState : public KXBaseAttributeEnum<KXObjectFrameEdgeState> {
    KX_ATTRIBUTE_CLASS(KXAttributeFrameEdgeState)

public:
    KXAttributeFrameEdgeState(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeEnum<KXObjectFrameEdgeState>(name, owner, flags)
    {
    }
    KXAttributeFrameEdgeState(const std::string& name, KXAttributeOwner* owner, const KXAttributeFrameEdgeState& source)
        : KXBaseAttributeEnum<KXObjectFrameEdgeState>(name, owner, source)
    {
    }
};
