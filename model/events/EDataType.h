/*
 * Gives each pushed event a one-byte code and says which client connection handles it. The list
 * macro holds the names and numbers, and the enum is built from it, so both have one source. The
 * event catalogue sizes its table by the code count and indexes it by code. The functions here are
 * constexpr, so the catalogue can also test them while compiling, and a change here may have to be
 * matched there.
 */
#pragma once
// The one-byte code of every pushed event. Codes 18 and 19 are reserved:
// they have names but no record, sender or handler. COUNT is the number of
// codes, not a code.
#include <cstddef>
#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Common::Events {

// Each entry pairs a name with its wire value. The catalogue compares the name with the record
// class's own name, so renaming one side alone stops the build. A new code goes before COUNT,
// which must rise with it: a code 49 needs COUNT at 50, and then the catalogue also demands a
// record class for it.
#define RC_EDATATYPE_LIST(X)                 \
    X(NewObjectInVisibleArea, 0)             \
    X(ItemDestroyed, 1)                      \
    X(ItemSubscribed, 2)                     \
    X(ItemUnsubscribed, 3)                   \
    X(WorldExited, 4)                        \
    X(ItemMoved, 5)                          \
    X(ItemLookToPoint, 6)                    \
    X(ItemChangeState, 7)                    \
    X(ItemTeleport, 8)                       \
    X(ItemProperties, 9)                     \
    X(ItemPropertiesChanged, 10)             \
    X(SceneObjectReplication, 11)            \
    X(SceneObjectEvent, 12)                  \
    X(CreateInteractor, 13)                  \
    X(DestroyInteractor, 14)                 \
    X(Rc2Sv_AddPlayer, 15)                   \
    X(Rc2Cl_JoinGame, 16)                    \
    X(GameEnd, 17)                           \
    X(Cl2Rc_StartRevardedAds, 18)            \
    X(Cl2Rc_FinishRevardedAds, 19)           \
    X(Rc2Sv_CreateWorld, 20)                 \
    X(Rc2Cl_StartSale, 21)                   \
    X(Rc2Cmd_Message, 22)                    \
    X(Rc2Cl_ChatMessage, 23)                 \
    X(Rc2Cl_AddFriendRequest, 24)            \
    X(Rc2Cl_ChangeFriendState, 25)           \
    X(Rc2Cl_ChangeGroupState, 26)            \
    X(Rc2Cl_GroupRequest, 27)                \
    X(Rc2Cl_ChangeItemUpgrade, 28)           \
    X(Sv2Cl_ShowEmoji, 29)                   \
    X(Rc2Cl_UpdateStaticDb, 30)              \
    X(Rc2Cl_QuestionTask, 31)                \
    X(Rc2Cl_UpdateClanInfo, 32)              \
    X(ItemSynchPos, 33)                      \
    X(ItemJump, 34)                          \
    X(PlayerGameResult, 35)                  \
    X(ItemChangeWeaponInSlot, 36)            \
    X(ItemWeaponChangeState, 37)             \
    X(Sv2Cl_DamageInfo, 38)                  \
    X(Sv2Cl_AiChangeState, 39)               \
    X(Sv2Cl_CreateOwnerActor, 40)            \
    X(Sv2Cl_PlayerChangedVehicleStorage, 41) \
    X(Sv2Cl_InteractorSynch, 42)             \
    X(Rc2St_CustomEvent, 43)                 \
    X(Rc2St_PlayerGotExp, 44)                \
    X(Rc2St_UpdatePlayerInfo, 45)            \
    X(Rc2St_PlayerGameResult, 46)            \
    X(Rc2St_BattleStart, 47)                 \
    X(Rc2Cl_ClanEvent, 48)                   \
    X(COUNT, 49)

// One byte wide because the code is sent as a single byte. A received byte is cast to this type
// unchecked, so a value may have no name, for example 200.
RC_ENUM(EDataType, uint8_t, RC_EDATATYPE_LIST)

// Number of event codes; every code is below it.
inline constexpr std::size_t kEventCodeCount = static_cast<std::size_t>(EDataType::COUNT);

// Which of the client's connections handles a code.
#define RC_EEVENTCLIENTHANDLER_LIST(X) X(None, 0) X(GameServerConnection, 1) X(ReceptionConnection, 2)
// None is zero, so a value-initialised handler means no client connection.
RC_ENUM(EEventClientHandler, int32_t, RC_EEVENTCLIENTHANDLER_LIST)

// The client's connection whose registry gives a handler for code; None for
// the codes only servers exchange, the reserved ones and the game server's
// NewObjectInVisibleArea, WorldExited and ItemSynchPos.
constexpr EEventClientHandler ClientHandlerOf(EDataType code) {
    // The catalogue counts the codes of each connection and asserts 24 for the game server and 12
    // for the reception. Adding, removing or moving a case means changing those numbers too.
    switch (code) {
        case EDataType::ItemDestroyed:
        case EDataType::ItemSubscribed:
        case EDataType::ItemUnsubscribed:
        case EDataType::ItemMoved:
        case EDataType::ItemLookToPoint:
        case EDataType::ItemChangeState:
        case EDataType::ItemTeleport:
        case EDataType::ItemProperties:
        case EDataType::ItemPropertiesChanged:
        case EDataType::SceneObjectReplication:
        case EDataType::SceneObjectEvent:
        case EDataType::CreateInteractor:
        case EDataType::DestroyInteractor:
        case EDataType::GameEnd:
        case EDataType::Sv2Cl_ShowEmoji:
        case EDataType::ItemJump:
        case EDataType::PlayerGameResult:
        case EDataType::ItemChangeWeaponInSlot:
        case EDataType::ItemWeaponChangeState:
        case EDataType::Sv2Cl_DamageInfo:
        case EDataType::Sv2Cl_AiChangeState:
        case EDataType::Sv2Cl_CreateOwnerActor:
        case EDataType::Sv2Cl_PlayerChangedVehicleStorage:
        case EDataType::Sv2Cl_InteractorSynch:
            return EEventClientHandler::GameServerConnection;
        // Exactly the codes whose names start with Rc2Cl.
        case EDataType::Rc2Cl_JoinGame:
        case EDataType::Rc2Cl_StartSale:
        case EDataType::Rc2Cl_ChatMessage:
        case EDataType::Rc2Cl_AddFriendRequest:
        case EDataType::Rc2Cl_ChangeFriendState:
        case EDataType::Rc2Cl_ChangeGroupState:
        case EDataType::Rc2Cl_GroupRequest:
        case EDataType::Rc2Cl_ChangeItemUpgrade:
        case EDataType::Rc2Cl_UpdateStaticDb:
        case EDataType::Rc2Cl_QuestionTask:
        case EDataType::Rc2Cl_UpdateClanInfo:
        case EDataType::Rc2Cl_ClanEvent:
            return EEventClientHandler::ReceptionConnection;
        // Also takes COUNT and values past it. A new code left out of both groups lands here
        // without failing the counts, so its handler has to be chosen by hand.
        default:
            return EEventClientHandler::None;
    }
}

// The two codes that carry nothing.
constexpr bool IsReservedCode(EDataType code) {
    // The catalogue refuses a record class for these codes and expects the code count less two, 49
    // - 2 = 47 classes. Reserving another code means changing that two as well.
    return code == EDataType::Cl2Rc_StartRevardedAds || code == EDataType::Cl2Rc_FinishRevardedAds;
}

}  // namespace MMO::Common::Events
