/*
 * Supplies the adapter for kAppLovin, whose operations are those inherited from KXAdObject.
 */
#include "player/services/KXAdAppLovin.h"

KXAdAppLovin* KXAdAppLovin::shared()
{
    static KXAdAppLovin* instance = new KXAdAppLovin();
    return instance;
}
