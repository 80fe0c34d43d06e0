/*
 * Joins each catalogue operation to its client side. A class inherits the catalogue class of the
 * same name, GameHandler adds the NetGame reference to the request and response pair, and a static
 * SendRequest fills the handler and starts the exchange. Operations whose answer must become a
 * result or an update of the NetGame declare a Handler with OnStart; the others alias GameHandler
 * and keep the base's step. kGameOperationCodes and MakeGameOperations must list the same
 * operations, since Connected registers from one and unregisters from the other.
 */
#pragma once
// The client's game-server operations: one class per operation, named as the
// catalogue's, with its Handler (completion step) and its sender. Senders
// copy their values at the call and hand the exchange to NetGame; they
// return the handler whether or not it went out.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/game/NetGame.h"
#include "client/reception/ClientOperation.h"
#include "model/operations/ClBaseOperationHandler.h"
#include "model/operations/catalog/GameServerOperations.h"

namespace MMO::Client::Vantor {
// A declaration is enough here, as the senders take Item by reference; the source file includes
// the full type.
class Item;
}

namespace MMO::Client::Vantor::Operations {

using MMO::Network::Operations::FinishCallback;
namespace Cat = MMO::Common::Operations;

// The codes registered while connected, in registration order.
inline constexpr std::array<Cat::EType, 18> kGameOperationCodes = {
    Cat::EType::EnterToWorld,
    Cat::EType::Move,
    Cat::EType::LookToPoint,
    Cat::EType::TryAttack,
    Cat::EType::CreateExplosion,
    Cat::EType::GetProperties,
    Cat::EType::TryPickUp,
    Cat::EType::Cl2Sv_AiRequest,
    Cat::EType::Cl2Sv_EquipWeapon,
    Cat::EType::Cl2Sv_ChangeWeaponState,
    Cat::EType::Cl2Sv_TryChangeVehicle,
    Cat::EType::Cl2Sv_TrySpawn,
    Cat::EType::Cl2Sv_SendEmojiMessage,
    Cat::EType::Cl2Sv_Jump,
    Cat::EType::Cl2Sv_ChangeActiveWeapon,
    Cat::EType::Cl2Sv_SendGameRulesEvent,
    Cat::EType::Cl2Sv_DropWeapon,
    Cat::EType::Cl2Sv_TrySelectSpawnPoint,
};

// One instance of each, in kGameOperationCodes' order.
std::vector<std::shared_ptr<MMO::Common::IOperation>> MakeGameOperations();

// Handler base of one game-server operation: keeps the connection.
template <class Op>
class GameHandler : public MMO::Common::ClBaseOperationHandler<typename Op::Request, typename Op::Response> {
public:
    // Handlers that derive from this inherit the constructor, so a sender can make any of them
    // from the NetGame alone.
    explicit GameHandler(NetGame& game) : m_game(game) {}

protected:
    // Not owned. The NetGame must outlive each handler still waiting for an answer, because
    // OnStart may write through this reference.
    NetGame& m_game;
};

// Has the same name as its base, so within this namespace the plain name means the client's class
// and Cat:: is needed to reach the catalogue's. The same holds for the classes below.
class EnterToWorld : public Cat::EnterToWorld {
public:
    class Handler : public GameHandler<Cat::EnterToWorld> {
    public:
        using GameHandler::GameHandler;
        // Sets WorldData.Name, so code that needs the world's name has to wait for this step.
        MMO::Common::EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t accountId, const Cat::NString& token,
                                                FinishCallback callback);
};

// The sender and the handler work as a pair on the NetGame's LostMoveFrame: one raises it, the
// other clears it.
class Move : public Cat::Move {
public:
    class Handler : public GameHandler<Cat::Move> {
    public:
        using GameHandler::GameHandler;
        // Also renews MoveSuccessTime, so a silent server shows up both as a growing count and as
        // an ageing time.
        MMO::Common::EOpRet OnStart() override;
    };
    // Counts one lost move frame, sent or not.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, float dt, const MMO::Common::Vec3& position,
                                                float roll, uint8_t flags, FinishCallback callback);
};

class LookToPoint : public Cat::LookToPoint {
public:
    using Handler = GameHandler<Cat::LookToPoint>;
    // point is a target position, unlike the direction TryAttack takes. item is read for its id
    // and type only and is not turned here.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, const Item& item,
                                                const MMO::Common::Vec3& point, FinishCallback callback);
};

// The bare request. BaseWeapon::TryAttack puts the client's gate and the cooldown around it, so
// calling this sender directly skips both.
class TryAttack : public Cat::TryAttack {
public:
    class Handler : public GameHandler<Cat::TryAttack> {
    public:
        using GameHandler::GameHandler;
        // Puts the server's refusal into the operation's result, so a caller need not open the
        // response to learn of it.
        MMO::Common::EOpRet OnStart() override;
    };
    // spendingBullets travels as one byte: its low byte.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t slotId,
                                                const MMO::Common::Vec3& origin,
                                                const MMO::Common::Vec3& direction,
                                                const std::optional<std::vector<HitInfo>>& hits,
                                                int32_t spendingBullets, FinishCallback callback);
};

class CreateExplosion : public Cat::CreateExplosion {
public:
    using Handler = GameHandler<Cat::CreateExplosion>;
    // The three ids share one type and are easily swapped: weaponDbId corresponds to Bullet's
    // WeaponDbId, while the other two name items in the world. They are not checked, so a Bullet's
    // TargetItemId of -1, meaning no target, would go out as -1.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, const Item& item,
                                                const MMO::Common::Vec3& position, int32_t bulletItemId,
                                                int32_t targetItemId, int32_t weaponDbId,
                                                FinishCallback callback);
};

class GetProperties : public Cat::GetProperties {
public:
    using Handler = GameHandler<Cat::GetProperties>;
    // Sends item's PropertyRevision as it stands. Whoever applies an answer has to update that
    // field before asking again, or the same revision is sent twice.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, const Item& item, FinishCallback callback);
};

class TryPickUp : public Cat::TryPickUp {
public:
    class Handler : public GameHandler<Cat::TryPickUp> {
    public:
        using GameHandler::GameHandler;
        MMO::Common::EOpRet OnStart() override;
    };
    // who picks up and what is picked up; both are Items, so swapped arguments still compile.
    // weaponSlotId has 16 bits where the other senders take int32_t slots, so -1 would arrive as
    // 65535.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, const Item& who, const Item& what,
                                                uint16_t weaponSlotId, FinishCallback callback);
};

class Cl2Sv_AiRequest : public Cat::Cl2Sv_AiRequest {
public:
    class Handler : public GameHandler<Cat::Cl2Sv_AiRequest> {
    public:
        using GameHandler::GameHandler;
        MMO::Common::EOpRet OnStart() override;
    };
    // path null: no path on the wire (distinct from an empty one).
    static std::shared_ptr<Handler> SendRequest(NetGame& game, const Item& item,
                                                const MMO::Common::Vec3& clPos, EAiReqType type,
                                                int32_t messageId, const MMO::Common::Vec3& target,
                                                int32_t targetItemId,
                                                const std::vector<MMO::Common::Vec3>* path,
                                                FinishCallback callback);
};

// The alias is enough because no answer needs translating here; a caller that wants to react does
// so in its callback.
class Cl2Sv_EquipWeapon : public Cat::Cl2Sv_EquipWeapon {
public:
    using Handler = GameHandler<Cat::Cl2Sv_EquipWeapon>;
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t weaponId, int32_t slotId,
                                                FinishCallback callback);
};

class Cl2Sv_ChangeWeaponState : public Cat::Cl2Sv_ChangeWeaponState {
public:
    using Handler = GameHandler<Cat::Cl2Sv_ChangeWeaponState>;
    // Takes the enum rather than a number, so callers cannot pass a slot and a state in the wrong
    // order; the narrowing to one byte happens inside.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t slotId,
                                                MMO::Common::Events::EWeaponState state,
                                                FinishCallback callback);
};

class Cl2Sv_TryChangeVehicle : public Cat::Cl2Sv_TryChangeVehicle {
public:
    using Handler = GameHandler<Cat::Cl2Sv_TryChangeVehicle>;
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t vehicleId, FinishCallback callback);
};

class Cl2Sv_TrySpawn : public Cat::Cl2Sv_TrySpawn {
public:
    using Handler = GameHandler<Cat::Cl2Sv_TrySpawn>;
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t vehicleSlotId,
                                                FinishCallback callback);
};

class Cl2Sv_SendEmojiMessage : public Cat::Cl2Sv_SendEmojiMessage {
public:
    using Handler = GameHandler<Cat::Cl2Sv_SendEmojiMessage>;
    static std::shared_ptr<Handler> SendRequest(NetGame& game, const Cat::NString& emoji,
                                                FinishCallback callback);
};

class Cl2Sv_Jump : public Cat::Cl2Sv_Jump {
public:
    using Handler = GameHandler<Cat::Cl2Sv_Jump>;
    // No item is passed, so unlike LookToPoint this cannot be asked on behalf of another avatar.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, FinishCallback callback);
};

class Cl2Sv_ChangeActiveWeapon : public Cat::Cl2Sv_ChangeActiveWeapon {
public:
    using Handler = GameHandler<Cat::Cl2Sv_ChangeActiveWeapon>;
    // The slot alone selects the weapon, whereas equipping and dropping send the weapon's id as
    // well.
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t slotId, FinishCallback callback);
};

// An event id with string pairs is generic enough that a new rule event needs no operation class
// of its own.
class Cl2Sv_SendGameRulesEvent : public Cat::Cl2Sv_SendGameRulesEvent {
public:
    using Handler = GameHandler<Cat::Cl2Sv_SendGameRulesEvent>;
    static std::shared_ptr<Handler> SendRequest(
        NetGame& game, int32_t eventId,
        const std::optional<Cat::OrderedMap<std::string, std::string>>& params, FinishCallback callback);
};

class Cl2Sv_DropWeapon : public Cat::Cl2Sv_DropWeapon {
public:
    using Handler = GameHandler<Cat::Cl2Sv_DropWeapon>;
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t weaponId, int32_t slotId,
                                                FinishCallback callback);
};

// Last in both lists. An operation added after it also needs the written size of
// kGameOperationCodes raised from 18, since a nineteenth code does not fit the array and fails to
// compile.
class Cl2Sv_TrySelectSpawnPoint : public Cat::Cl2Sv_TrySelectSpawnPoint {
public:
    using Handler = GameHandler<Cat::Cl2Sv_TrySelectSpawnPoint>;
    static std::shared_ptr<Handler> SendRequest(NetGame& game, int32_t spawnId, FinishCallback callback);
};

}  // namespace MMO::Client::Vantor::Operations
