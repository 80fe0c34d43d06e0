/*
 * Each sender makes a handler bound to the connection, fills the request that handler holds and
 * passes it to Send together with the finish callback. Once the response is in, OnStart turns it
 * into a result code. For entering the world and for moves it also updates the NetGame, which is
 * the state these operations share. Operations without an OnStart of their own keep the base
 * handler's step.
 */
#include "client/game/GameOperations.h"

#include "client/game/Item.h"

namespace MMO::Client::Vantor::Operations {

using MMO::Common::EOpRet;
using MMO::Common::Vec3;

// Makes fresh instances on each call, so one activation of the connected state shares none with
// the next. A new operation has to be added here and in kGameOperationCodes together: with an
// entry here alone, Connected would register it on activation but not unregister it on
// deactivation.
std::vector<std::shared_ptr<MMO::Common::IOperation>> MakeGameOperations() {
    return {std::make_shared<EnterToWorld>(),
            std::make_shared<Move>(),
            std::make_shared<LookToPoint>(),
            std::make_shared<TryAttack>(),
            std::make_shared<CreateExplosion>(),
            std::make_shared<GetProperties>(),
            std::make_shared<TryPickUp>(),
            std::make_shared<Cl2Sv_AiRequest>(),
            std::make_shared<Cl2Sv_EquipWeapon>(),
            std::make_shared<Cl2Sv_ChangeWeaponState>(),
            std::make_shared<Cl2Sv_TryChangeVehicle>(),
            std::make_shared<Cl2Sv_TrySpawn>(),
            std::make_shared<Cl2Sv_SendEmojiMessage>(),
            std::make_shared<Cl2Sv_Jump>(),
            std::make_shared<Cl2Sv_ChangeActiveWeapon>(),
            std::make_shared<Cl2Sv_SendGameRulesEvent>(),
            std::make_shared<Cl2Sv_DropWeapon>(),
            std::make_shared<Cl2Sv_TrySelectSpawnPoint>()};
}

EOpRet EnterToWorld::Handler::OnStart() {
    // A response without a name stores an empty string, so a name left from an earlier world does
    // not survive.
    m_game.WorldData.Name = m_response->m_worldName.value_or(std::string());
    return EOpRet::SUCCESS;
}

std::shared_ptr<EnterToWorld::Handler> EnterToWorld::SendRequest(NetGame& game, int32_t accountId,
                                                                 const Cat::NString& token,
                                                                 FinishCallback callback) {
    // The order is the same in the senders below: make the handler, fill its request, send last.
    // The handler carries the request into Send, so a value set after that call could miss the
    // exchange.
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_iAccountId = accountId;
    h->Request()->m_strToken = token;
    return Send<EnterToWorld>(game, h, std::move(callback));
}

EOpRet Move::Handler::OnStart() {
    // One answer clears the whole count, not just its own frame: with five moves sent and none
    // answered the count is 5, and the first answer brings it to 0 although four are still open.
    // The count therefore measures silence since the last answer, not the number of unanswered
    // requests.
    m_game.LostMoveFrame = 0;
    // Stamped with the time the answer is handled, not the time the move was sent.
    m_game.MoveSuccessTime = m_game.GameTime();
    return EOpRet::SUCCESS;
}

std::shared_ptr<Move::Handler> Move::SendRequest(NetGame& game, float dt, const Vec3& position, float roll,
                                                 uint8_t flags, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_pos = Vec3(position.x, position.y, position.z);
    h->Request()->m_roll = roll;
    h->Request()->m_dt = dt;
    h->Request()->m_flags = flags;
    Send<Move>(game, h, std::move(callback));
    // Raised after Send whatever came of it, so the count also grows while nothing can go out. The
    // order matters: a response handled inside Send would reset the count first and leave 1 here,
    // where raising it beforehand would leave 0. This is also why h is returned separately.
    game.LostMoveFrame += 1;
    return h;
}

std::shared_ptr<LookToPoint::Handler> LookToPoint::SendRequest(NetGame& game, const Item& item,
                                                               const Vec3& point, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_itemId = item.Id();
    // An item is found by type and id together, as in NetGame's TryGetItem, so both are sent; the
    // type is narrowed to one byte.
    h->Request()->m_itemType = static_cast<uint8_t>(item.Type());
    h->Request()->m_fTargetPosX = point.x;
    h->Request()->m_fTargetPosY = point.y;
    h->Request()->m_fTargetPosZ = point.z;
    return Send<LookToPoint>(game, h, std::move(callback));
}

EOpRet TryAttack::Handler::OnStart() {
    // The exchange can succeed while the attack is refused, so the flag in the answer, not its
    // arrival, decides the result.
    return m_response->m_bSuccess ? EOpRet::SUCCESS : EOpRet::FAULED;
}

std::shared_ptr<TryAttack::Handler> TryAttack::SendRequest(NetGame& game, int32_t slotId, const Vec3& origin,
                                                           const Vec3& direction,
                                                           const std::optional<std::vector<HitInfo>>& hits,
                                                           int32_t spendingBullets, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    auto& r = *h->Request();
    r.m_fSpawnPosX = origin.x;
    r.m_fSpawnPosY = origin.y;
    r.m_fSpawnPosZ = origin.z;
    r.m_fSpawnDirX = direction.x;
    r.m_fSpawnDirY = direction.y;
    r.m_fSpawnDirZ = direction.z;
    r.m_slotId = slotId;
    // Neither clamped nor rejected: 3 goes out as 3, 256 as 0, 300 as 44 and -1 as 255. A caller
    // that needs the exact number must keep it within 0 to 255.
    r.m_spendingBullets = static_cast<uint8_t>(static_cast<uint32_t>(spendingBullets) & 0xFFu);
    // The optional is copied as it is, so "no hit list" and "a list without hits" remain different
    // requests.
    r.m_hits = hits;
    return Send<TryAttack>(game, h, std::move(callback));
}

std::shared_ptr<CreateExplosion::Handler> CreateExplosion::SendRequest(
    NetGame& game, const Item& item, const Vec3& position, int32_t bulletItemId, int32_t targetItemId,
    int32_t weaponDbId, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    auto& r = *h->Request();
    // Only the id of item is sent, without its type. The bullet and the target come in as plain
    // ids, so the request can be made even when neither is cached on the client any more.
    r.m_itemId = item.Id();
    r.m_fPosX = position.x;
    r.m_fPosY = position.y;
    r.m_fPosZ = position.z;
    r.m_bulletItemId = bulletItemId;
    r.m_targetItemId = targetItemId;
    r.m_weaponDbId = weaponDbId;
    return Send<CreateExplosion>(game, h, std::move(callback));
}

std::shared_ptr<GetProperties::Handler> GetProperties::SendRequest(NetGame& game, const Item& item,
                                                                   FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_itemId = item.Id();
    h->Request()->m_itemType = static_cast<uint8_t>(item.Type());
    // The revision held at the call is copied, so a change to the item while the request is under
    // way does not alter what was asked.
    h->Request()->m_revision = item.PropertyRevision;
    return Send<GetProperties>(game, h, std::move(callback));
}

EOpRet TryPickUp::Handler::OnStart() {
    // The same rule as for TryAttack: a refused pick-up ends as FAULED although a response came.
    return m_response->m_bSuccess ? EOpRet::SUCCESS : EOpRet::FAULED;
}

std::shared_ptr<TryPickUp::Handler> TryPickUp::SendRequest(NetGame& game, const Item& who, const Item& what,
                                                           uint16_t weaponSlotId, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    auto& r = *h->Request();
    // The item that picks up is named by id and type, the one picked up by id alone.
    r.m_itemId = who.Id();
    r.m_itemType = static_cast<uint8_t>(who.Type());
    r.m_weaponItemId = what.Id();
    r.m_weaponSlotId = weaponSlotId;
    return Send<TryPickUp>(game, h, std::move(callback));
}

// The response is not read: any answer that reaches this step counts as success.
EOpRet Cl2Sv_AiRequest::Handler::OnStart() {
    (void)m_game.TryGetItem(MMO::Common::Events::EItemType::Avatar, m_request->m_itemId);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Sv_AiRequest::Handler> Cl2Sv_AiRequest::SendRequest(
    NetGame& game, const Item& item, const Vec3& clPos, EAiReqType type, int32_t messageId,
    const Vec3& target, int32_t targetItemId, const std::vector<Vec3>* path, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    auto& r = *h->Request();
    r.m_itemId = item.Id();
    // Narrowed to one byte, so values of EAiReqType have to stay below 256 to arrive unchanged.
    r.m_type = static_cast<uint8_t>(type);
    r.m_messageId = messageId;
    r.m_target = Vec3(target.x, target.y, target.z);
    r.m_targetItemId = targetItemId;
    r.m_clPos = Vec3(clPos.x, clPos.y, clPos.z);
    // A null path leaves m_path untouched. A given one is copied even when it is empty, which
    // keeps the two cases apart. Since the points are copied, the caller may change or free its
    // vector as soon as this returns.
    if (path) {
        std::vector<Vec3> copy;
        copy.reserve(path->size());
        for (const auto& p : *path) copy.emplace_back(p.x, p.y, p.z);
        r.m_path = std::move(copy);
    }
    return Send<Cl2Sv_AiRequest>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_EquipWeapon::Handler> Cl2Sv_EquipWeapon::SendRequest(NetGame& game, int32_t weaponId,
                                                                           int32_t slotId,
                                                                           FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    // Both ids go out unchecked and nothing is equipped on the client here.
    h->Request()->m_weaponId = weaponId;
    h->Request()->m_slotId = slotId;
    return Send<Cl2Sv_EquipWeapon>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_ChangeWeaponState::Handler> Cl2Sv_ChangeWeaponState::SendRequest(
    NetGame& game, int32_t slotId, MMO::Common::Events::EWeaponState state, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_slotId = slotId;
    // Asks for the state without setting it on a BaseWeapon; the server's own event reaches the
    // weapon through ChangeState.
    h->Request()->m_state = static_cast<uint8_t>(state);
    return Send<Cl2Sv_ChangeWeaponState>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_TryChangeVehicle::Handler> Cl2Sv_TryChangeVehicle::SendRequest(
    NetGame& game, int32_t vehicleId, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_vehicleId = vehicleId;
    return Send<Cl2Sv_TryChangeVehicle>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_TrySpawn::Handler> Cl2Sv_TrySpawn::SendRequest(NetGame& game, int32_t vehicleSlotId,
                                                                     FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    // A slot, where the request above takes a vehicle id. Both are int32_t, so the compiler does
    // not notice when one is passed for the other.
    h->Request()->m_vehicleSlotId = vehicleSlotId;
    return Send<Cl2Sv_TrySpawn>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_SendEmojiMessage::Handler> Cl2Sv_SendEmojiMessage::SendRequest(
    NetGame& game, const Cat::NString& emoji, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    // Copied as given, without a check against a set of known emoji.
    h->Request()->m_emoji = emoji;
    return Send<Cl2Sv_SendEmojiMessage>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_Jump::Handler> Cl2Sv_Jump::SendRequest(NetGame& game, FinishCallback callback) {
    // No request field is set, so the handler can be made inside the call.
    return Send<Cl2Sv_Jump>(game, std::make_shared<Handler>(game), std::move(callback));
}

std::shared_ptr<Cl2Sv_ChangeActiveWeapon::Handler> Cl2Sv_ChangeActiveWeapon::SendRequest(
    NetGame& game, int32_t slotId, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_slotId = slotId;
    return Send<Cl2Sv_ChangeActiveWeapon>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_SendGameRulesEvent::Handler> Cl2Sv_SendGameRulesEvent::SendRequest(
    NetGame& game, int32_t eventId, const std::optional<Cat::OrderedMap<std::string, std::string>>& params,
    FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    h->Request()->m_eventId = eventId;
    // The map is copied with its optional state, so missing parameters and an empty map stay
    // distinct.
    h->Request()->m_params = params;
    return Send<Cl2Sv_SendGameRulesEvent>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_DropWeapon::Handler> Cl2Sv_DropWeapon::SendRequest(NetGame& game, int32_t weaponId,
                                                                         int32_t slotId,
                                                                         FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    // The weapon and its slot travel together, as in Cl2Sv_EquipWeapon. The client's inventory is
    // not changed here, so the weapon does not vanish merely because the request was sent.
    h->Request()->m_weaponId = weaponId;
    h->Request()->m_slotId = slotId;
    return Send<Cl2Sv_DropWeapon>(game, h, std::move(callback));
}

std::shared_ptr<Cl2Sv_TrySelectSpawnPoint::Handler> Cl2Sv_TrySelectSpawnPoint::SendRequest(
    NetGame& game, int32_t spawnId, FinishCallback callback) {
    auto h = std::make_shared<Handler>(game);
    // Only the id goes out; neither an avatar nor the world data is moved by the choice.
    h->Request()->m_spawnId = spawnId;
    return Send<Cl2Sv_TrySelectSpawnPoint>(game, h, std::move(callback));
}

}  // namespace MMO::Client::Vantor::Operations
