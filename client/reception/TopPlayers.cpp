/*
 * Limits how often the top list is asked for, and raises onUpdateData at once inside the window,
 * otherwise after a successful answer.
 */
#include "client/reception/TopPlayers.h"

#include "client/reception/GameTime.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"

namespace MMO::Client::Vantor {

void TopPlayers::TryUpdateData(Rc& rc) {
    const float now = GameTimeNow();
    if (now - m_oldUpdateTime > kUpdatePeriod) {
        // Stamped before sending, so a failed request also uses up the window.
        m_oldUpdateTime = now;
        Operations::Cl2Rc_GetTopInfo::SendRequest(
            rc, [this](const auto&, MMO::Common::EOpRet r) { OnReciveData(r); });
    } else {
        onUpdateData.Invoke();
    }
}

void TopPlayers::OnReciveData(MMO::Common::EOpRet ret) {
    if (ret == MMO::Common::EOpRet::SUCCESS) onUpdateData.Invoke();
}

}  // namespace MMO::Client::Vantor
