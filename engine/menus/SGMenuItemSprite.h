#pragma once

#include "engine/menus/SGMenuItem.h"

namespace sg {

// Menu item that shows one of three image nodes: normal, selected (while pressed) and disabled.
// Each image is a child of the item (tags 1, 2 and 3, z order 0, anchor at its origin) and is owned
// by the child list; the item's content size is the normal image's.
class SGMenuItemSprite : public SGMenuItem {
public:
    // Child tags of the three images.
    enum ImageTag {
        kNormalTag = 1,
        kSelectedTag = 2,
        kDisabledTag = 3,
    };

    // A new autoreleased item initialised with initWithNormalSprite; any image but the normal one
    // may be null.
    static SGMenuItemSprite* create(SGNode* normalImage, SGNode* selectedImage, SGNode* disabledImage,
                                    SGObject* target, SEL_MenuHandler callback);

    // Sets the target and callback and the three images in the order normal, selected, disabled;
    // cascading colour and opacity on. Always true.
    bool initWithNormalSprite(SGNode* normalImage, SGNode* selectedImage, SGNode* disabledImage,
                              SGObject* target, SEL_MenuHandler callback);

    virtual SGNode* getNormalImage() const;
    // The same image again: nothing. Replaces the old image (removed with cleanup) and takes the new
    // one's content size.
    virtual void setNormalImage(SGNode* image);
    virtual SGNode* getSelectedImage() const;
    // The normal image or the current selected image: nothing.
    virtual void setSelectedImage(SGNode* image);
    virtual SGNode* getDisabledImage() const;
    // The normal image or the current disabled image: nothing.
    virtual void setDisabledImage(SGNode* image);
    // Disabled with a disabled image: only that one shown; otherwise the selected image while
    // selected or highlighted (when there is one), else the normal image.
    virtual void updateImagesVisibility();

    // Shows the selected image in place of the normal one when there is one.
    void selected() override;
    // Shows only the normal image, or the selected one while still highlighted.
    void unselected() override;
    // Stores the highlight and updates the visibility.
    void setHighlighted(bool highlighted) override;
    // On a change, stores the flag and updates the visibility.
    void setEnabled(bool enabled) override;

protected:
    // Whether the selected image stands in for the normal one: selected or highlighted.
    virtual bool showsSelectedImage() const;

    SGNode* m_normalImage = nullptr;
    SGNode* m_selectedImage = nullptr;
    SGNode* m_disabledImage = nullptr;

private:
    // Adds image (when not null) with tag, removes old with cleanup, and returns image.
    SGNode* replaceImage(SGNode* old, SGNode* image, int tag);
};

} // namespace sg
