/*
 * Creates the adapter on first request and keeps handing out that pointer.
 */
#include "player/services/KXAdRevMob.h"

KXAdRevMob* KXAdRevMob::shared()
{
    static KXAdRevMob* instance = new KXAdRevMob();
    return instance;
}
