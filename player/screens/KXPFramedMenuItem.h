#pragma once

#include "engine/menus/SGMenuItemSprite.h"

// A picture menu item that an object adds to its screen at run time (such as the character strip's
// unlock plate): the keys' highlight shows the yellow frame around its selected picture, as on the
// screen's own buttons. Main thread only.
class KXPFramedMenuItem : public sg::SGMenuItemSprite {
public:
    // A new autoreleased item; any image but the normal one may be null.
    static KXPFramedMenuItem* create(sg::SGNode* normalImage, sg::SGNode* selectedImage, sg::SGNode* disabledImage,
                                     sg::SGObject* target, sg::SEL_MenuHandler callback);

    // The selected picture and the frame while highlighted.
    void setHighlighted(bool highlighted) override;
    // Framed again at the new size while highlighted.
    void setContentSize(const sg::SGSize& size) override;
};
