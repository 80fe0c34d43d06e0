/*
 * Ends the battle for the scene's item views and arranges the avatars on the podium. Awake gathers
 * the pivots; after that the game's end event, the check in Start and the poll in Update all lead
 * to EndBattle, where m_ended lets only the first through. EndBattle hands avatars to Add, which
 * takes the next pivot from the winner or loser counter, and calls OnEndGame directly on the other
 * views.
 */
#include "battle/scenery/FinalPos.h"

#include <string>

#include "app/game/Game.h"
#include "client/game/Item.h"
#include "client/game/ItemView.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Battle::Scenery {

using MMO::Client::Vantor::Items::ItemView;
using Oradun::Engine::Transform;

namespace {

// Without teams, the first places stand; the rest lie down.
constexpr int32_t kStandingWithoutTeams = 4;

// Depth first, an object's own views before those of its children.
void CollectViews(Transform& t, std::vector<ItemView*>& out) {
    for (ItemView* v : t.Object().GetComponents<ItemView>()) out.push_back(v);
    for (Transform* c : t.Children()) CollectViews(*c, out);
}

}  // namespace

void FinalPos::SetTeamMove(bool useTeams) {
    m_useTeams = useTeams;
    // Uses the pivot count, so the pivots must be known first: 10 pivots put the losers from 5,
    // and 5 pivots put them from 2.
    m_startTeamLoosersIndex = int32_t(m_positions.size() / 2);
}

Transform& FinalPos::GetPivot(int32_t index) {
    // A null entry falls back to the podium's own transform as well.
    if (index < 0 || size_t(index) >= m_positions.size() || !m_positions[size_t(index)])
        return Object().GetTransform();
    return *m_positions[size_t(index)];
}

void FinalPos::Add(ItemView& view, bool winner) {
    // Both counters advance after use: with a start of 5, the second loser stands on pivot 6.
    const int32_t index = winner ? m_indexTeamWinner++ : m_startTeamLoosersIndex + m_indexTeamLoosers++;
    Transform& pivot = GetPivot(index);
    Transform& t = view.Object().GetTransform();
    t.SetParent(&pivot, false);
    // Reset after parenting, because local values are relative to the new parent; the view then
    // sits exactly on the pivot.
    t.SetLocalPosition(Oradun::Engine::Vector3());
    t.SetLocalRotation(Oradun::Engine::Quaternion::Identity());
    if (const auto& item = view.BoundItem()) item->UserData.reset();
    view.OnEndGame();
    if (auto* podiumView = dynamic_cast<IFinalPosView*>(&view)) {
        // Without teams, the winner count already includes a view just placed as a winner: the
        // fourth gives 4 > 4, false, and stands; the fifth lies down.
        podiumView->SetFinalAnimation(m_useTeams ? !winner : m_indexTeamWinner > kStandingWithoutTeams);
        podiumView->StopWeapons();
    }
}

void FinalPos::EndBattle(int32_t winnerTeam) {
    if (m_ended) return;
    // Set before any view is called, so a nested call returns at once.
    m_ended = true;
    // Placing reparents views: collect them all first.
    std::vector<ItemView*> views;
    for (Transform* root : GetScene().Roots()) CollectViews(*root, views);
    for (ItemView* v : views) {
        if (v->Object().Destroyed()) continue;
        const auto& item = v->BoundItem();
        // Add calls OnEndGame itself, hence the else. The winnerTeam >= 0 test keeps an item whose
        // team is -1 from matching "no winner".
        if (item && item->Type() == MMO::Client::Vantor::Item::EItemType::Avatar)
            Add(*v, winnerTeam >= 0 && item->Team() == winnerTeam);
        else
            v->OnEndGame();
    }
}

void FinalPos::Awake() {
    if (!m_positions.empty()) return;
    // Stops at the first gap: with Pivot0, Pivot1 and Pivot3 only two are taken.
    for (int i = 0;; ++i) {
        Transform* p = Object().GetTransform().Find("Pivot" + std::to_string(i));
        if (!p) break;
        m_positions.push_back(p);
    }
}

void FinalPos::Start() {
    auto* game = GetScene().Context().FindModule<Core::Game>();
    if (!game) return;
    m_endSub = game->OnGameEndResult.AddListener([this](int32_t winner, const auto&) {
        m_winnerTeam = winner;
        EndBattle(winner);
    });
    // The end may have come before the podium started.
    if (game->IsEnd) EndBattle(m_winnerTeam);
}

void FinalPos::Update() {
    if (m_ended) return;
    const auto* game = GetScene().Context().FindModule<Core::Game>();
    if (game && game->IsEnd) EndBattle(m_winnerTeam);
}

void FinalPos::OnDestroy() {
    // The listener captures this, so it must be dropped before the podium goes.
    m_endSub.Reset();
}

void FinalPos::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<FinalPos>("FinalPos",
                             {Field("m_useTeams", &FinalPos::m_useTeams),
                              Field("m_startTeamLoosersIndex", &FinalPos::m_startTeamLoosersIndex)});
}

}  // namespace Battle::Scenery
