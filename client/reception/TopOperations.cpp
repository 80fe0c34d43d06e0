/*
 * Builds the two stats requests and sends them through the given stats connection. Each one fills
 * its handler completely before Send takes it over, and both read the asking account's id from the
 * reception cache, not from the caller.
 */
#include "client/reception/TopOperations.h"

#include <utility>

#include "client/reception/Rc.h"

namespace MMO::Client::Vantor::Operations {

std::shared_ptr<Cl2St_GetTop::Handler> Cl2St_GetTop::SendRequest(StatsServer& stats,
                                                                 const std::string& topName,
                                                                 Callback callback) {
    auto h = std::make_shared<Handler>(&stats);
    h->Request()->m_myAccId = Rc::Instance().AccountId;
    h->Request()->m_topName = topName;
    return Send<Shared::Cl2St_GetTop>(stats, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2St_GetProfile::Handler> Cl2St_GetProfile::SendRequest(StatsServer& stats, int32_t accId,
                                                                         Callback callback) {
    auto h = std::make_shared<Handler>(&stats);
    h->Request()->m_accId = accId;
    // m_accId is the profile wanted, while the key names the account asking: account 42 looking up
    // 7 sends m_accId 7 and "i:42".
    h->Request()->m_key = "i:" + std::to_string(Rc::Instance().AccountId);
    return Send<Shared::Cl2St_GetProfile>(stats, std::move(h), std::move(callback));
}

std::string Cl2St_GetProfile::ErrorLogText(int32_t accId, int32_t error) {
    return "Cl2St_GetProfile responce error! (acc:" + std::to_string(accId) +
           ", err:" + std::to_string(error) + ")";
}

}  // namespace MMO::Client::Vantor::Operations
