/*
 * Looks the newest reception slot up on every call and stores nothing itself, so a replaced slot
 * shows at once and a missing one gives zero or false.
 */
#include "roboclient/shell/RcAccountView.h"

#include <algorithm>
#include <limits>

#include "client/ClientContext.h"
#include "client/reception/Rc.h"
#include "database/rules/PlayerUtils.h"

int64_t RcAccountView::Experience() const {
    const auto* rc = m_client.NewestRcSlot();
    return rc ? rc->Xp() : 0;
}

int32_t RcAccountView::LevelIdForExperience(int64_t xp) const {
    // The table's thresholds are 32-bit; a larger amount is past all of them.
    const auto clamped =
        std::clamp<int64_t>(xp, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // An amount of 3,000,000,000 arrives here as 2,147,483,647.
    return MMO::DbProxy::StaticData::Player::PlayerUtils::Xp2Level(static_cast<int32_t>(clamped));
}

bool RcAccountView::RemoveAds() const {
    const auto* rc = m_client.NewestRcSlot();
    return rc && rc->RemoveAds;
}
