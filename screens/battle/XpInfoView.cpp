/*
 * Turns running reward totals into a gain notice that fades out. ShowDamageInfo subtracts the
 * totals in m_lastData, writes the text and restarts the fade, and Update lowers the background's
 * alpha from frame to frame. Update moves m_pending into m_lastData only once the fade has run
 * out: totals of 12 and then 20 xp within one fade show "+12 xp", then "+20 xp".
 */
#include "screens/battle/XpInfoView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "model/events/BattleEvents.h"
#include "screens/common/TextEffects.h"

namespace UI::Battle {

namespace {
// Truncated; a value a peer sent that is not finite or is huge shows as 0.
long long Whole(float v) {
    // The bounds are tested before the cast, since casting a float outside the range of long long
    // is undefined.
    return std::isfinite(v) && std::fabs(v) < 1e15f ? static_cast<long long>(v) : 0;
}
}  // namespace

std::string XpInfoView::Notice(float dx, float dg) {
    const bool xp = dx >= 1.0f && std::isfinite(dx);
    const bool gold = dg >= 1.0f && std::isfinite(dg);
    std::string out;
    if (xp) out = "+" + std::to_string(Whole(dx)) + " xp";
    if (xp && gold) out += ", ";
    if (gold) out += "+" + std::to_string(Whole(dg)) + " gold";
    return out;
}

void XpInfoView::Start() {
    if (m_bg) m_bg->alpha = 0.0f;
    if (m_text) m_text->Object().SetActive(false);
}

void XpInfoView::ShowDamageInfo(const MMO::Common::Events::Sv2Cl_DamageInfo& data) {
    const float now = GetScene().Context().Clock().Time();
    if (!m_lastData) {
        m_lastData = Totals{};
        m_startShowTime = now;
    }
    const std::string text = Notice(data.rewardXp - m_lastData->xp, data.rewardGold - m_lastData->gold);
    // The baseline stays as it was, so small gains add up: totals of 0.6 and then 1.2 xp show
    // nothing, then "+1 xp".
    if (text.empty()) return;
    m_pending = {data.rewardXp, data.rewardGold};
    if (m_text) {
        // Activated before the text changes, because the colour and size effects do nothing on an
        // inactive text.
        m_text->Object().SetActive(true);
        if (m_effect)
            m_effect->ChangeText(text);
        else
            m_text->SetText(text);
    }
    m_startShowTime = now;
    m_fading = true;
    if (m_bg) m_bg->alpha = 1.0f;
}

void XpInfoView::Update() {
    if (!m_fading) return;
    const float passed = GetScene().Context().Clock().Time() - m_startShowTime;
    if (passed > m_effectTime) {
        if (m_bg) m_bg->alpha = 0.0f;
        if (m_text) m_text->Object().SetActive(false);
        m_lastData = m_pending;
        m_fading = false;
        return;
    }
    if (m_bg) m_bg->alpha = std::max(0.0f, 1.0f - passed / m_effectTime);
}

}  // namespace UI::Battle
