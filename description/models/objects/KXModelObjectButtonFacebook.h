#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"

// Button that opens the social page; a kind of button, not of URL button.
class KXModelObjectButtonFacebook : public KXModelObjectButtonUrl {
    KX_MODEL_LEAF(KXModelObjectButtonFacebook, KXModelObjectButtonUrl, KXModelObjectButton, "Facebook Button")
};
