/*
 * Hands out ready-made, autoreleased buttons and, on a tap, passes the address held by the
 * button's model to the application's link service, after checking that there is one.
 */
#include "player/screens/KXPObjectButtonUrl.h"

#include <memory>
#include <string>

#include "description/models/objects/KXModelObjectButtonUrl.h"
#include "description/store/PlayerLog.h"
#include "player/services/KXServices.h"

KXPObjectButtonUrl* KXPObjectButtonUrl::create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                               sg::SGNode* disabledImage)
{
    auto* button = new KXPObjectButtonUrl();
    button->initWithNormalSprite(normalImage, selectedImage, disabledImage, nullptr, nullptr);
    button->autorelease();
    return button;
}

KXPObjectButtonUrl* KXPObjectButtonUrl::createWithImagesOf(const std::shared_ptr<KXModelObjectButton>& model)
{
    auto* button = new KXPObjectButtonUrl();
    button->initWithStandardImages(model);
    button->autorelease();
    return button;
}

void KXPObjectButtonUrl::activate()
{
    // The cast gives null both for an unset model and for one of another kind; either becomes an
    // empty address, so the check below covers all three cases.
    const auto model = std::dynamic_pointer_cast<KXModelObjectButtonUrl>(m_model);
    const std::string url = model ? model->url() : std::string();
    if (url.empty()) {
        playerLog("Button URL is empty");
        return;
    }
    KXServices::shared()->openUrl(url.c_str());
}
