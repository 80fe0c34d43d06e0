#pragma once
// An amount with its currency icon. Each Set (while shown) and each
// enabling re-lays the pair out over two frames and fades it in over ten.
#include <functional>
#include <memory>

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiTypes.h"
#include "screens/common/ComponentRoutines.h"

namespace Oradun::Engine {
class HorizontalLayoutGroup;
class Image;
class Text;
}  // namespace Oradun::Engine

namespace UI2 {

class Price : public Oradun::Engine::Component {
public:
    static constexpr int kFadeSteps = 10;

    Price() : Component(0, Oradun::Engine::kPassNone) {}

    Oradun::Engine::Text* m_price = nullptr;
    Oradun::Engine::Image* m_icon = nullptr;
    // The horizontal layout group on this object that places the amount and
    // the icon, taken by each re-layout and switched off and on to lay them
    // out anew for the new text's width.
    Oradun::Engine::HorizontalLayoutGroup* m_layoutGroup = nullptr;
    // The currency sprite for isHard; by default a sprite named as the asset
    // catalogue's price sprite.
    std::function<std::shared_ptr<const Oradun::Engine::UiSprite>(bool isHard)> m_priceSprite;

    // -1 until the first Set.
    int CurrValue() const { return m_currValue; }
    void Set(int price, bool isHard);

protected:
    void OnEnable() override;
    void OnDisable() override { m_routines.StopAll(); }

private:
    Oradun::Engine::Routine Relayout();
    void StartRelayout();
    void SetColors(Oradun::Engine::Color c);

    int m_currValue = -1;
    Utils::UiAnim::ComponentRoutines m_routines;
};

}  // namespace UI2
