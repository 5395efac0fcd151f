/*
 * Switches a menu item between up to three child images by showing and hiding them, without adding
 * or removing any on a press. The image setters swap children through replaceImage, and
 * updateImagesVisibility then works out from the enabled, selected and highlighted flags which
 * image to show. Each state method stores its flag through SGMenuItem before touching the images,
 * because the choice is read back from those flags. The selected and unselected methods set
 * visibility themselves and leave it alone when there is no normal image.
 */
#include "engine/menus/SGMenuItemSprite.h"

namespace sg {

SGMenuItemSprite* SGMenuItemSprite::create(SGNode* normalImage, SGNode* selectedImage, SGNode* disabledImage,
                                           SGObject* target, SEL_MenuHandler callback) {
    auto* item = new SGMenuItemSprite();
    if (!item->initWithNormalSprite(normalImage, selectedImage, disabledImage, target, callback)) {
        item->release();
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool SGMenuItemSprite::initWithNormalSprite(SGNode* normalImage, SGNode* selectedImage, SGNode* disabledImage,
                                            SGObject* target, SEL_MenuHandler callback) {
    // Must precede the image setters: it sets m_enabled, which they read through
    // updateImagesVisibility. With the flag still false, the disabled image would end up as the
    // one shown.
    initWithTarget(target, callback);
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    // setNormalImage returns early when given the image it already has, so the size is taken here
    // for that case too.
    if (m_normalImage) {
        setContentSize(m_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

SGNode* SGMenuItemSprite::replaceImage(SGNode* old, SGNode* image, int tag) {
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(SGPoint(0.0f, 0.0f));
    }
    if (old) {
        removeChild(old, true);
    }
    return image;
}

SGNode* SGMenuItemSprite::getNormalImage() const {
    return m_normalImage;
}

void SGMenuItemSprite::setNormalImage(SGNode* image) {
    if (image == m_normalImage) {
        return;
    }
    m_normalImage = replaceImage(m_normalImage, image, kNormalTag);
    // A null image removes the old one but leaves the content size as it was.
    if (m_normalImage) {
        setContentSize(m_normalImage->getContentSize());
    }
    updateImagesVisibility();
}

SGNode* SGMenuItemSprite::getSelectedImage() const {
    return m_selectedImage;
}

void SGMenuItemSprite::setSelectedImage(SGNode* image) {
    // The current image again would be added a second time and then detached from the list.
    if (image == m_normalImage || image == m_selectedImage) {
        return;
    }
    m_selectedImage = replaceImage(m_selectedImage, image, kSelectedTag);
    updateImagesVisibility();
}

SGNode* SGMenuItemSprite::getDisabledImage() const {
    return m_disabledImage;
}

void SGMenuItemSprite::setDisabledImage(SGNode* image) {
    if (image == m_normalImage || image == m_disabledImage) {
        return;
    }
    m_disabledImage = replaceImage(m_disabledImage, image, kDisabledTag);
    updateImagesVisibility();
}

void SGMenuItemSprite::updateImagesVisibility() {
    // A disabled item without a disabled image falls through and keeps its normal or selected
    // look.
    if (!m_enabled && m_disabledImage) {
        if (m_normalImage) {
            m_normalImage->setVisible(false);
        }
        if (m_selectedImage) {
            m_selectedImage->setVisible(false);
        }
        m_disabledImage->setVisible(true);
        return;
    }
    // A selected item keeps its selected look when its images change under it.
    const bool showSelected = showsSelectedImage() && m_selectedImage != nullptr;
    if (m_normalImage) {
        m_normalImage->setVisible(!showSelected);
    }
    if (m_selectedImage) {
        m_selectedImage->setVisible(showSelected);
    }
    if (m_disabledImage) {
        m_disabledImage->setVisible(false);
    }
}

void SGMenuItemSprite::selected() {
    SGMenuItem::selected();
    if (!m_normalImage) {
        return;
    }
    if (m_disabledImage) {
        m_disabledImage->setVisible(false);
    }
    if (m_selectedImage) {
        m_normalImage->setVisible(false);
        m_selectedImage->setVisible(true);
    } else {
        // With no selected image the normal one stays up while pressed, and is shown again if it
        // was hidden.
        m_normalImage->setVisible(true);
    }
}

void SGMenuItemSprite::unselected() {
    SGMenuItem::unselected();
    if (!m_normalImage) {
        return;
    }
    // The base call has cleared m_selected, so only the highlight can keep the selected look. For
    // example, a finger lifts from a highlighted item: m_selected is false, m_highlighted is true,
    // and the selected image stays.
    const bool showSelected = showsSelectedImage() && m_selectedImage != nullptr;
    m_normalImage->setVisible(!showSelected);
    if (m_selectedImage) {
        m_selectedImage->setVisible(showSelected);
    }
    if (m_disabledImage) {
        m_disabledImage->setVisible(false);
    }
}

void SGMenuItemSprite::setHighlighted(bool highlighted) {
    SGMenuItem::setHighlighted(highlighted);
    updateImagesVisibility();
}

bool SGMenuItemSprite::showsSelectedImage() const {
    return m_selected || m_highlighted;
}

void SGMenuItemSprite::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    SGMenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

} // namespace sg
