/*
 * Extends a sprite menu item so that its highlight frame follows both its highlighted state and
 * its size.
 */
#include "player/screens/KXPFramedMenuItem.h"

#include "player/screens/KXPHighlightFrame.h"

KXPFramedMenuItem* KXPFramedMenuItem::create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                             sg::SGNode* disabledImage, sg::SGObject* target,
                                             sg::SEL_MenuHandler callback)
{
    auto* item = new KXPFramedMenuItem();
    if (!item->initWithNormalSprite(normalImage, selectedImage, disabledImage, target, callback)) {
        // The autorelease below is not reached on failure, so the reference from new is dropped
        // here.
        item->release();
        return nullptr;
    }
    item->autorelease();
    return item;
}

void KXPFramedMenuItem::setHighlighted(bool highlighted)
{
    sg::SGMenuItemSprite::setHighlighted(highlighted);
    KXPHighlightFrame::show(this, highlighted);
}

void KXPFramedMenuItem::setContentSize(const sg::SGSize& size)
{
    sg::SGMenuItemSprite::setContentSize(size);
    // The base already has the new size here; an item not highlighted is skipped, as show with
    // true would frame it.
    if (isHighlighted()) {
        KXPHighlightFrame::show(this, true);
    }
}
