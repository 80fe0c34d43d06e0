#pragma once
// The end-of-battle podium: when the game ends (Game::IsEnd) every item view
// of the scene gets OnEndGame, and the avatars' views stand on the podium's
// pivots, winners from pivot 0, losers from m_startTeamLoosersIndex, their
// animation stopped and their weapons switched off (docs/scenery.md).
#include <cstdint>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {
class Transform;
}

namespace MMO::Client::Vantor::Items {
class ItemView;
}

namespace Battle::Scenery {

// What the podium asks of an avatar's view beyond OnEndGame; the battle
// views implement it.
class IFinalPosView {
public:
    virtual ~IFinalPosView() = default;
    // Grounded, not flying, speed 0, not reloading, and dead as given.
    virtual void SetFinalAnimation(bool dead) = 0;
    // Ends fire on and switches off every weapon controller of the view.
    virtual void StopWeapons() = 0;
};

class FinalPos : public Oradun::Engine::Component {
public:
    FinalPos() : Component(0, Oradun::Engine::kPassUpdate) {}

    // The pivots; empty on the template: the children named "Pivot0",
    // "Pivot1", ... in that order (found when the object wakes).
    std::vector<Oradun::Engine::Transform*> m_positions;
    bool m_useTeams = true;
    int32_t m_indexTeamWinner = 0;
    int32_t m_indexTeamLoosers = 0;
    int32_t m_startTeamLoosersIndex = 5;

    void SetTeamMove(bool useTeams);
    // The pivot at index; the podium's own transform for an index outside
    // the pivots (more avatars than places).
    Oradun::Engine::Transform& GetPivot(int32_t index);
    // Puts the view on the next winner or loser pivot, unlinks its object
    // from its item (the item's removal then leaves it), calls OnEndGame,
    // and, when the view is an IFinalPosView, stops its animation and weapons.
    void Add(MMO::Client::Vantor::Items::ItemView& view, bool winner);
    // Every item view of the scene gets OnEndGame once; the avatars' views
    // are placed, winners those of winnerTeam (-1: none). Runs once.
    void EndBattle(int32_t winnerTeam);
    bool Ended() const { return m_ended; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    Oradun::Engine::Subscription m_endSub;
    int32_t m_winnerTeam = -1;
    bool m_ended = false;
};

}  // namespace Battle::Scenery
