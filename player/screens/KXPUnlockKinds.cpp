/*
 * Plugs button makers, a node builder and an unlock callback into the general screen code. The
 * makers and the builder are keyed by the static type of a model class. Lock and unlock-character
 * buttons are created without their model, while the switch, URL and Facebook ones pass theirs
 * through a shared helper. The character selector is not a button, so it goes to the screen's node
 * builders. The hook works in the other direction: the interface screen calls back with a node and
 * a character.
 */
#include "player/screens/KXPUnlockKinds.h"

#include <memory>

#include "description/models/objects/KXModelObjectButtonCharacterUnlock.h"
#include "description/models/objects/KXModelObjectButtonFacebook.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"
#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "player/screens/KXPObjectButtonFacebook.h"
#include "player/screens/KXPObjectButtonLock.h"
#include "player/screens/KXPObjectButtonSwitch.h"
#include "player/screens/KXPObjectButtonUnlockCharacter.h"
#include "player/screens/KXPObjectButtonUrl.h"
#include "player/screens/KXPObjectCharacterSelector.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenUi.h"

namespace {

using ButtonModel = std::shared_ptr<KXModelObjectButton>;

// A button of one of the standard-image kinds, its images made by the base factory's rule.
template <class Button>
KXPObjectButton* withStandardImages(const ButtonModel& model)
{
    // Each class used here has to offer a static createWithImagesOf whose result converts to the
    // base button pointer.
    return Button::createWithImagesOf(model);
}

} // namespace

void KXPUnlockKinds::registerKinds()
{
    KXPObjectButton::registerButtonKind(KXModelObjectLockButton::staticType(),
                                        [](const ButtonModel&, KXPScreen*) { return KXPObjectButtonLock::create(); });
    KXPObjectButton::registerButtonKind(KXModelObjectButtonCharacterUnlock::staticType(),
                                        [](const ButtonModel&, KXPScreen*) {
                                            return KXPObjectButtonUnlockCharacter::create();
                                        });
    KXPObjectButton::registerButtonKind(KXModelObjectButtonSwitch::staticType(), [](const ButtonModel& model, KXPScreen*) {
        return withStandardImages<KXPObjectButtonSwitch>(model);
    });
    KXPObjectButton::registerButtonKind(KXModelObjectButtonUrl::staticType(), [](const ButtonModel& model, KXPScreen*) {
        return withStandardImages<KXPObjectButtonUrl>(model);
    });
    KXPObjectButton::registerButtonKind(KXModelObjectButtonFacebook::staticType(),
                                        [](const ButtonModel& model, KXPScreen*) {
                                            return withStandardImages<KXPObjectButtonFacebook>(model);
                                        });
    KXPScreen::registerNodeBuilder(KXModelObjectCharacterSelector::staticType(),
                                   [](const std::shared_ptr<KXModelObject>& model, KXPScreen* screen) -> sg::SGNode* {
                                       // The builder is handed the base model, so it is cast down
                                       // here; a model of another class would reach create as an
                                       // empty pointer.
                                       return KXPObjectCharacterSelector::create(
                                           std::dynamic_pointer_cast<KXModelObjectCharacterSelector>(model), screen);
                                   });
    KXPScreenUi::setSelectorUnlockHook(&KXPUnlockKinds::unlockSelector);
}

void KXPUnlockKinds::unlockSelector(sg::SGNode* node, int character)
{
    // A null node fails the cast too and is left alone.
    if (auto* selector = dynamic_cast<KXPObjectCharacterSelector*>(node)) {
        // The selector is moved to the character first, so that the unlock comes when it has
        // already been told to show that one.
        selector->setCurrentIndex(character);
        selector->unlock(character);
    }
}
