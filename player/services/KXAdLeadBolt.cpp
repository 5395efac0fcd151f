/*
 * Supplies the adapter that KXAdController looks up for kLeadBolt.
 */
#include "player/services/KXAdLeadBolt.h"

KXAdLeadBolt* KXAdLeadBolt::shared()
{
    static KXAdLeadBolt* instance = new KXAdLeadBolt();
    return instance;
}
