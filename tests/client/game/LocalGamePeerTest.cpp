// The local game peer behind a NetGame: entering the world gives a local
// player with its properties, the level's bonus weapons and the start
// weapon; a pickup fills the slot; moves are answered.
#include <gtest/gtest.h>

#include "client/game/GameOperations.h"
#include "client/game/MyItem.h"
#include "client/reception/PeerLocalServer.h"
#include "database/StaticDb.h"
#include "tests/support/game/GameTestSupport.h"

using namespace MMO::Client::Vantor;
using MMO::Common::Events::EItemType;

namespace {

// Keeps the ids in order of arrival, so a test can see both which item was spawned and whether it
// was spawned twice.
class SpawnCounter : public RcGameTest::RecordingListener {
public:
    void OnSpawnLocalPlayer(NetGame&, Item& item, const std::string&, const MMO::Common::Vec3&) override {
        spawned.push_back(item.Id());
    }
    std::vector<int32_t> spawned;
};

int32_t FirstWeapon() {
    return int32_t(MMO::DbProxy::StaticDb::Instance().weapon->EntryAt(0).first);
}

// The members are destroyed in reverse order, so the game goes while the context and the listener
// it was given still exist. The peer takes a pointer to the game and therefore has to be made
// after it.
struct LocalGame {
    LocalGame() {
        game = std::make_unique<NetGame>(t.ctx, &listener, GameConnectionSettings("local"));
        peer = std::make_shared<PeerLocalServer>(game.get(), false, nullptr);
        // Each draw gives a position, a heading and a bonus id. Both generators are set before
        // Init, so they are in place before the peer can need them.
        peer->SetBonusGenerators([] {
            return std::vector<PeerLocalServer::BonusDraw>{{MMO::Common::Vec3(1, 0, 2), 90.0f, 3},
                                                           {MMO::Common::Vec3(5, 0, 5), 0.0f, -1}};
        });
        // Bonus 3 gives the table's first weapon.
        peer->BonusWeapon = [](int32_t bonus) { return bonus == 3 ? FirstWeapon() : -1; };
        game->Init(peer);
        game->OnUpdate();  // the connect
    }
    RcTest::TestContext t;
    SpawnCounter listener;
    std::unique_ptr<NetGame> game;
    std::shared_ptr<PeerLocalServer> peer;
};

}  // namespace

TEST(LocalGamePeer, EnterToWorldGivesALocalPlayerBonusesAndTheStartWeapon) {
    LocalGame g;
    ASSERT_EQ(g.game->State(), GameStates::GameState::Connected);
    g.game->EnterToWorld(0, std::string(PeerLocalServer::Token));
    // The peer's answer and the events that follow reach the game in this one update; the checks
    // below would find no avatar before it.
    g.game->OnUpdate();

    auto avatar = g.game->Avatar();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->Id(), PeerLocalServer::kAvatarItemId);
    EXPECT_EQ(g.game->TryGetItem(EItemType::Avatar, 0), avatar);
    // The local player is announced exactly once, with the avatar's item id 0.
    EXPECT_EQ(g.listener.spawned, std::vector<int32_t>{0});
    EXPECT_EQ(avatar->IntProperty("hp"), 400);
    EXPECT_EQ(avatar->IntProperty("hp.max"), 400);
    EXPECT_EQ(avatar->IntProperty("move_speed"), 10);
    EXPECT_EQ(avatar->IntProperty("move_speed.max"), 100);
    EXPECT_EQ(avatar->IntProperty("attack_cd.max"), 10000);
    EXPECT_EQ(avatar->IntProperty("parId"), -1);
    // The number in the key is the slot, so the start weapon sits in slot 0, apart from slot 2
    // that the pick-up fills later.
    EXPECT_EQ(avatar->IntProperty("$weapon_0"), PeerLocalServer::kStartWeaponId);

    // One bonus drew a weapon; the other drew none.
    ASSERT_EQ(g.peer->SvItems().size(), 1u);
    // With a single entry, begin() can only be the weapon of bonus 3. Its key is the item id under
    // which the game's own cache holds the same weapon.
    const int32_t weaponItem = g.peer->SvItems().begin()->first;
    auto weapon = g.game->TryGetItem(EItemType::Weapon, weaponItem);
    ASSERT_TRUE(weapon);
    EXPECT_EQ(weapon->Position, MMO::Common::Vec3(1, 0, 2));
    EXPECT_EQ(weapon->Rotation, 90.0f);
    EXPECT_EQ(g.peer->SvItems().begin()->second.m_replication->m_weaponId, FirstWeapon());

    bool picked = false;
    Operations::TryPickUp::SendRequest(
        *g.game, *avatar, *weapon, 2, [&](const auto& h, MMO::Common::EOpRet r) {
            // The callback receives the handler by its base type. The flag needs a successful
            // exchange and m_bSuccess in the answer, and it stays false if the cast gives null.
            auto handler = std::dynamic_pointer_cast<Operations::TryPickUp::Handler>(h);
            picked = r == MMO::Common::EOpRet::SUCCESS && handler && handler->Response()->m_bSuccess;
        });
    g.game->OnUpdate();
    EXPECT_TRUE(picked);
    // The slot stores the weapon's id from the table, not the item id of the weapon that lay in
    // the world.
    EXPECT_EQ(avatar->IntProperty("$weapon_2"), FirstWeapon());
    EXPECT_TRUE(g.listener.errors.empty());
}

TEST(LocalGamePeer, MovesAreAnsweredSoTheLinkStaysSound) {
    LocalGame g;
    g.game->EnterToWorld(0, std::string(PeerLocalServer::Token));
    g.game->OnUpdate();
    auto avatar = g.game->Avatar();
    ASSERT_TRUE(avatar);
    // 30 moves at 0.25 s each cover 7.5 s of game time. If they went unanswered, that would be
    // more than enough lost moves and time for the link to count as broken.
    for (int i = 0; i < 30; ++i) {
        avatar->RequestMove(0.1f, MMO::Common::Vec3(float(i), 0, 0), 0.0f, 0);
        g.t.ctx.Loop().Step(0.25f);
        g.game->OnUpdate();
    }
    EXPECT_EQ(g.game->LostMoveFrame, 0);
    EXPECT_FALSE(g.game->IsLinkBroken());
    // This is the game time of the last answered move. Above 5 s means that answers still came
    // after the 20th step (20 * 0.25 = 5), not just at the start.
    EXPECT_GT(g.game->MoveSuccessTime, 5.0f);
}
