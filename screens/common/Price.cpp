/*
 * Shows an amount with its currency icon and hides the pair while its layout is rebuilt. Set
 * writes the text and sprite at once, then starts the Relayout routine, which OnEnable starts too.
 * Relayout makes both transparent, switches the layout group off and on a frame apart, and fades
 * them in.
 */
#include "screens/common/Price.h"

#include <string>

#include "app/assets/Factory.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace UI2 {

using namespace Oradun::Engine;

void Price::Set(int price, bool isHard) {
    m_currValue = price;
    if (m_price) m_price->SetText(std::to_string(price));
    if (m_icon) {
        if (m_priceSprite) {
            m_icon->SetSprite(m_priceSprite(isHard));
        } else {
            auto sprite = std::make_shared<UiSprite>();
            sprite->name = GetScene().Context().Module<Battle::Factory>().GetPriceSprite(isHard);
            m_icon->SetSprite(std::move(sprite));
        }
    }
    // A hidden price still takes the new text and icon; its layout waits for OnEnable.
    if (Object().ActiveInHierarchy()) StartRelayout();
}

void Price::OnEnable() {
    StartRelayout();
}

void Price::StartRelayout() {
    // Not stopping the last one: two quick Sets run two fades side by side.
    m_routines.Start(*this, Relayout(), "Price relayout");
}

void Price::SetColors(Color c) {
    if (m_price) m_price->SetColor(c);
    if (m_icon) m_icon->SetColor(c);
}

Routine Price::Relayout() {
    // Transparent first, so the jump in positions is not seen.
    SetColors({0.0f, 0.0f, 0.0f, 0.0f});
    m_layoutGroup = Object().GetComponent<HorizontalLayoutGroup>();
    // Taken again after each wait: the group may go while the routine waits.
    co_await NextFrame{};
    if ((m_layoutGroup = Object().GetComponent<HorizontalLayoutGroup>())) m_layoutGroup->SetEnabled(false);
    co_await NextFrame{};
    if ((m_layoutGroup = Object().GetComponent<HorizontalLayoutGroup>())) m_layoutGroup->SetEnabled(true);
    for (int i = 0; i < kFadeSteps; ++i) {
        // Alpha runs 0, 0.1 and so on to 0.9, and the line after the loop sets the full 1. White
        // replaces any tint the pair had.
        SetColors({1.0f, 1.0f, 1.0f, static_cast<float>(i) / kFadeSteps});
        co_await NextFrame{};
    }
    SetColors({1.0f, 1.0f, 1.0f, 1.0f});
}

}  // namespace UI2
