/*
 * Finds the current client's account link, whose view may be null.
 */
#include "app/analytics/AccountView.h"

#include "engine/services/ClientServices.h"

AccountLink& AccountLink::Instance() {
    return Oradun::Engine::Services::ClientServices::Current().Get<AccountLink>();
}
