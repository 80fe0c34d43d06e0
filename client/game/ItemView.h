#pragma once
// The base of every replicated item's view component: it holds the bound
// item. The battle layer's views derive from it; the game singleton (app/)
// builds, binds and releases them through this base alone, so AttachTo and
// DestroyDelay are virtual here.
#include <memory>

#include "engine/scene/Component.h"

namespace MMO::Client::Vantor {
class Item;
}

namespace MMO::Client::Vantor::Items {

class ItemView : public Oradun::Engine::Component {
public:
    explicit ItemView(int executionOrder = 0, uint8_t passes = Oradun::Engine::kPassAll)
        : Component(executionOrder, passes) {}

    const std::shared_ptr<Item>& BoundItem() const { return m_item; }

    // The battle has ended.
    virtual void OnEndGame() {}
    // Binds item; none unbinds.
    virtual void AttachTo(std::shared_ptr<Item> item) { m_item = std::move(item); }
    // [Units: s] between unbinding and the object's destruction or release.
    virtual float DestroyDelay() const { return 0.0f; }

protected:
    std::shared_ptr<Item> m_item;
};

}  // namespace MMO::Client::Vantor::Items
