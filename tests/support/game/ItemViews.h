#pragma once
// The least of the battle layer that the game singleton's tests need: an
// item view that records its bindings (with a destroy delay set on its
// template) and a battle-mode view that records what reaches it. Templates
// name them "StandInItemView" (m_destroyDelay) and "StandInRules".
#include <memory>
#include <string>
#include <vector>

#include "app/game/GameRules.h"
#include "client/game/Item.h"
#include "client/game/ItemView.h"
#include "engine/scene/ComponentRegistry.h"
#include "model/events/BattleEvents.h"

namespace RcTest {

class StandInItemView : public MMO::Client::Vantor::Items::ItemView {
public:
    StandInItemView() : ItemView(0, Oradun::Engine::kPassNone) {}
    void AttachTo(std::shared_ptr<MMO::Client::Vantor::Item> item) override {
        if (item)
            attached.push_back(item->Id());
        else if (m_item) {
            ++detaches;
            if (detachCount) ++*detachCount;
        }
        ItemView::AttachTo(std::move(item));
    }
    float DestroyDelay() const override { return m_destroyDelay; }

    float m_destroyDelay = 0.0f;  // [Units: s]
    std::vector<int32_t> attached;
    int detaches = 0;
    // Also counted here, for a test that outlives the view.
    int* detachCount = nullptr;
};

class StandInRules : public GameRules {
public:
    StandInRules() : GameRules(0, Oradun::Engine::kPassNone) {}
    void OnGameEnd(int32_t winnerTeam, const std::vector<PlayerInfo>& players) override {
        ends.push_back({winnerTeam, players});
    }
    void OnGameRulerEvent(int32_t eventId, const MMO::Common::PropertyTable&) override {
        events.push_back(eventId);
    }
    void OnPlayerGameResult(const MMO::Common::Events::PlayerGameResult& data) override {
        results.push_back(data.m_place);
    }
    void OnPlayerDamageInfo(MMO::Client::Vantor::Item* caster,
                            const MMO::Common::Events::Sv2Cl_DamageInfo& data) override {
        damages.push_back({caster ? caster->Id() : -1, data.damage});
    }

    struct End {
        int32_t winner;
        std::vector<PlayerInfo> players;
    };
    std::vector<End> ends;
    std::vector<int32_t> events;
    std::vector<int32_t> results;              // places
    std::vector<std::pair<int, int>> damages;  // caster id (-1 none), damage
};

inline void RegisterGameViews(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<StandInItemView>("StandInItemView",
                                    {Field("m_destroyDelay", &StandInItemView::m_destroyDelay)});
    types.Register<StandInRules>("StandInRules");
}

}  // namespace RcTest
