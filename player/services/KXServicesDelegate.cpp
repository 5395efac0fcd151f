/*
 * Hands the button chosen in an alert to the shared services object.
 */
#include "player/services/KXServicesDelegate.h"

#include "player/services/KXServices.h"

void KXServicesDelegate::alertViewClickedButtonAtIndex(int buttonIndex) const
{
    KXServices::shared()->alertAnswered(m_alert, buttonIndex);
}
