#pragma once

#include <memory>

#include "player/screens/KXPObjectButton.h"

// A button that opens a social page: in its app when the page id ("Facebook ID") is all digits and
// the launcher can open the app link, else the web address ("Facebook URL"); both go through the
// application's link service, which logs every link it refuses. Activation does nothing else.
// Without both values it only logs.
class KXPObjectButtonFacebook : public KXPObjectButton {
public:
    // An autoreleased button of the three images (any but the normal one may be null), no target.
    static KXPObjectButtonFacebook* create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                           sg::SGNode* disabledImage);
    // An autoreleased button with the standard images of the model (no model set yet), no target.
    static KXPObjectButtonFacebook* createWithImagesOf(const std::shared_ptr<KXModelObjectButton>& model);

    void activate() override;
};
