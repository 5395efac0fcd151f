/*
 * Activation reads the page address and id from the button's model at that moment and hands both
 * to the application's services. The two factories differ only in where the images come from;
 * neither stores a model, so initWithModel has to follow before an activation can open a page.
 */
#include "player/screens/KXPObjectButtonFacebook.h"

#include <memory>
#include <string>

#include "description/models/objects/KXModelObjectButtonFacebook.h"
#include "description/store/PlayerLog.h"
#include "player/services/KXLinkPolicy.h"
#include "player/services/KXServices.h"

KXPObjectButtonFacebook* KXPObjectButtonFacebook::create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                                         sg::SGNode* disabledImage)
{
    auto* button = new KXPObjectButtonFacebook();
    button->initWithNormalSprite(normalImage, selectedImage, disabledImage, nullptr, nullptr);
    button->autorelease();
    return button;
}

KXPObjectButtonFacebook* KXPObjectButtonFacebook::createWithImagesOf(const std::shared_ptr<KXModelObjectButton>& model)
{
    auto* button = new KXPObjectButtonFacebook();
    button->initWithStandardImages(model);
    button->autorelease();
    return button;
}

void KXPObjectButtonFacebook::activate()
{
    // The cast gives null for a missing model and for one of another class alike; both cases then
    // end in the empty check below.
    const auto model = std::dynamic_pointer_cast<KXModelObjectButtonFacebook>(m_model);
    const std::string url = model ? model->url() : std::string();
    const std::string id = model ? model->facebookID() : std::string();
    if (url.empty() || id.empty()) {
        playerLog("Facebook button URL and ID is empty");
        return;
    }
    // A refused id is only logged: the call below still receives both values.
    if (!KXLinkPolicy::isSocialId(id)) {
        // Only an all-digit id makes an app link; the web page stands in.
        playerLog("Facebook page id refused: %s", KXLinkPolicy::printable(id).c_str());
    }
    KXServices::shared()->openFacebookPage(url.c_str(), id.c_str());
}
