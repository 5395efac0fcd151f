/*
 * Withdraws the owner from the ad controller and the services on destruction.
 */
#include "player/services/KXServiceTargetGuard.h"

#include "player/services/KXAdController.h"
#include "player/services/KXServices.h"

KXServiceTargetGuard::~KXServiceTargetGuard()
{
    KXAdController::forgetTarget(m_owner);
    KXServices::forgetTarget(m_owner);
}
