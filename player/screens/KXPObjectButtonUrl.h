#pragma once

#include <memory>

#include "player/screens/KXPObjectButton.h"

// A button that opens the web address of its model ("URL") through the application's link service,
// which opens only http and https links and logs every link it refuses. Activation does nothing
// else: no sound, no interval rule, no target. An empty address is logged.
class KXPObjectButtonUrl : public KXPObjectButton {
public:
    // An autoreleased button of the three images (any but the normal one may be null), no target.
    static KXPObjectButtonUrl* create(sg::SGNode* normalImage, sg::SGNode* selectedImage, sg::SGNode* disabledImage);
    // An autoreleased button with the standard images of the model (no model set yet), no target.
    static KXPObjectButtonUrl* createWithImagesOf(const std::shared_ptr<KXModelObjectButton>& model);

    void activate() override;
};
