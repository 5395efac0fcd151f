/*
 * Ties three control model types to the lambdas that turn such a model into something on a screen.
 * Each lambda casts the general model to its own type and hands it on; the screen argument goes
 * unused. Two return the node they create, while the third only passes its model to a shared
 * object.
 */
#include "player/screens/KXPControlKinds.h"

#include <memory>

#include "description/models/objects/KXModelObjectAccelerometer.h"
#include "description/models/objects/KXModelObjectManipulator.h"
#include "description/models/objects/KXModelObjectSwipeControl.h"
#include "player/screens/KXPObjectAccelerometer.h"
#include "player/screens/KXPObjectButtonJoystick.h"
#include "player/screens/KXPObjectSwipeControl.h"
#include "player/screens/KXPScreen.h"

void registerControlKinds()
{
    KXPScreen::registerNodeBuilder(KXModelObjectManipulator::staticType(),
                                   [](const std::shared_ptr<KXModelObject>& model, KXPScreen*) -> sg::SGNode* {
                                       // The cast shares ownership with the incoming model, and
                                       // gives a null pointer if the model is of another type.
                                       return KXPObjectButtonJoystick::create(
                                           std::dynamic_pointer_cast<KXModelObjectManipulator>(model));
                                   });
    KXPScreen::registerNodeBuilder(KXModelObjectSwipeControl::staticType(),
                                   [](const std::shared_ptr<KXModelObject>& model, KXPScreen*) -> sg::SGNode* {
                                       return KXPObjectSwipeControl::create(
                                           std::dynamic_pointer_cast<KXModelObjectSwipeControl>(model));
                                   });
    KXPScreen::registerNodeBuilder(KXModelObjectAccelerometer::staticType(),
                                   [](const std::shared_ptr<KXModelObject>& model, KXPScreen*) -> sg::SGNode* {
                                       // One shared object takes every tilt model, so a later one
                                       // goes to the same object.
                                       KXPObjectAccelerometer::shared()->initWithModel(
                                           std::dynamic_pointer_cast<KXModelObjectAccelerometer>(model));
                                       // Null is the normal result here, not a failure.
                                       return nullptr;
                                   });
}
