#pragma once
// The notice of experience and gold the local player's damage earned. The
// rewards arrive as running totals of the battle; the notice shows what was
// earned since the last completed notice and fades out over m_effectTime.
// A gain while it shows restarts the fade and adds up in it.
#include <optional>
#include <string>

#include "engine/scene/Component.h"

namespace Oradun::Engine {
class CanvasGroup;
class Text;
}  // namespace Oradun::Engine

namespace Utils::UiAnim {
class TextEffectsPlayer;
}

namespace MMO::Common::Events {
class Sv2Cl_DamageInfo;
}

namespace UI::Battle {

class XpInfoView : public Oradun::Engine::Component {
public:
    XpInfoView() : Component(0, Oradun::Engine::kPassUpdate) {}

    Oradun::Engine::Text* m_text = nullptr;
    Oradun::Engine::CanvasGroup* m_bg = nullptr;
    // Optional: plays the text's change effects.
    Utils::UiAnim::TextEffectsPlayer* m_effect = nullptr;
    float m_effectTime = 3.0f;  // [Units: s]

    void ShowDamageInfo(const MMO::Common::Events::Sv2Cl_DamageInfo& data);
    // "+12 xp, +3 gold"; empty when both gains are below 1.
    static std::string Notice(float dx, float dg);

protected:
    void Start() override;
    void Update() override;

private:
    struct Totals {
        float xp = 0.0f, gold = 0.0f;
    };
    // The totals at the end of the last completed notice; none before the first call.
    std::optional<Totals> m_lastData;
    Totals m_pending;
    float m_startShowTime = 0.0f;
    bool m_fading = false;
};

}  // namespace UI::Battle
