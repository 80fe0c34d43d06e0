/*
 * Defines the operation codes as one X-macro list of name and number pairs, from which RC_ENUM
 * builds the enum over a single byte. A request carries its code to the other side, where it
 * selects the registered operation, and the client compares the code in an answer with the one it
 * sent. Both ends therefore have to agree on every number. Since each number is written out, the
 * order of the lines carries no meaning, and a new operation needs a number that is not yet taken.
 * ToString turns a code into text for messages.
 */
#pragma once

#include <cstdint>
#include <string>

#include "base/EnumList.h"

namespace MMO::Common::Operations {

// The operation code: one unsigned byte on the wire. Codes 37 and 59 are
// reserved and have no member.
#define RC_ETYPE_LIST(X)               \
    X(Login, 0)                        \
    X(EnterToWorld, 1)                 \
    X(ExitWorld, 2)                    \
    X(Move, 3)                         \
    X(LookToPoint, 4)                  \
    X(TryAttack, 5)                    \
    X(CreateExplosion, 6)              \
    X(GetProperties, 7)                \
    X(TryPickUp, 8)                    \
    X(GameRequest, 9)                  \
    X(Sv2Rc_GameResult, 10)            \
    X(TryBuyVehicle, 11)               \
    X(Cl2Sv_CheatsDetected, 12)        \
    X(Cl2Rc_TryChangeName, 13)         \
    X(Sv2Rc_BalansingStateChange, 14)  \
    X(Cl2Sv_BuyGolds, 15)              \
    X(Cmd2Rc_ExecCommand, 16)          \
    X(Sv2Rc_GameEnd, 17)               \
    X(Cl2Rc_ChatState, 18)             \
    X(Cl2Rc_ChatMessage, 19)           \
    X(Cl2Rc_ChatBan, 20)               \
    X(Cl2Rc_FindFriend, 21)            \
    X(Cl2Rc_GetUserInfo, 22)           \
    X(Cl2Rc_TryAddFriend, 23)          \
    X(Cl2Rc_AddFriendSuccess, 24)      \
    X(Cl2Rc_TryAddToGroup, 25)         \
    X(Cl2Rc_AddToGroupSuccess, 26)     \
    X(Cl2Rc_GroupAction, 27)           \
    X(Cl2Rc_TryStartUpgrade, 28)       \
    X(Cl2Rc_TryEndUpgrade, 29)         \
    X(Cl2Sv_AiRequest, 30)             \
    X(Cl2Rc_GetReward, 31)             \
    X(Cl2Rc_GetTopInfo, 32)            \
    X(Cl2Sv_EquipWeapon, 33)           \
    X(Cl2Sv_ChangeWeaponState, 34)     \
    X(Cl2Sv_TryChangeVehicle, 35)      \
    X(Cl2Sv_TrySpawn, 36)              \
    X(Cl2Sv_SendEmojiMessage, 38)      \
    X(Cl2Rc_TrySaveLoadAcc, 39)        \
    X(Cl2Rc_GetGameServersList, 40)    \
    X(Cl2Rc_UpdateGameServersInfo, 41) \
    X(Cl2Rc_CreateCustomGame, 42)      \
    X(Cl2Rc_GetOpenGameRooms, 43)      \
    X(Cl2Rc_JoinToCustomGame, 44)      \
    X(Cl2Rc_TryCreateClan, 45)         \
    X(Cl2Rc_GetTopClans, 46)           \
    X(Cl2Rc_GetClanInfo, 47)           \
    X(Cl2Rc_KickFromClan, 48)          \
    X(Cl2Rc_ServerQuestionResult, 49)  \
    X(Cl2Rc_InviteToClan, 50)          \
    X(Cl2Rc_TryBuyWeapon, 51)          \
    X(Cl2Sv_Jump, 52)                  \
    X(Cl2Sv_ChangeActiveWeapon, 53)    \
    X(Cl2Sv_SendGameRulesEvent, 54)    \
    X(Cl2Rc_TryBuyCustomItem, 55)      \
    X(Cl2Rc_DeleteFriend, 56)          \
    X(Cl2Sv_DropWeapon, 57)            \
    X(Cl2Rc_ConsumeWeapon, 58)         \
    X(Cl2Rc_GetBundles, 60)            \
    X(Cl2Rc_TryChangeEquipSlot, 61)    \
    X(Cl2Rc_GetBoxesState, 62)         \
    X(Cl2Rc_TryStartOpenBox, 63)       \
    X(Cl2Rc_TryEndOpenBox, 64)         \
    X(Cl2Rc_TryReleaseBox, 65)         \
    X(Cl2Rc_GetNextRewardInfo, 66)     \
    X(Cl2Rc_DeveloperHack, 67)         \
    X(Cl2Rc_GetSpecialOffers, 68)      \
    X(Cl2Rc_TryExecAccountEvent, 69)   \
    X(Cl2Rc_TryOpenRollBox, 70)        \
    X(Cl2Rc_ChangeCustomItem, 71)      \
    X(Cl2Rc_ChangeVehicle, 72)         \
    X(Cl2Rc_GetAccountInfo, 73)        \
    X(Sv2Rc_PlayerGameResult, 74)      \
    X(Cl2Sv_TrySelectSpawnPoint, 75)   \
    X(Cl2Rc_ChangeWeaponSkin, 76)      \
    X(Cl2Rc_BuyTimeByVideoAds, 77)     \
    X(Cl2Rc_TryChangeItemLink, 78)     \
    X(Cl2St_GetTop, 79)                \
    X(Cl2St_GetProfile, 80)            \
    X(Cl2Rc_ClanChangeSettings, 81)    \
    X(Cl2Rc_ActionClanRequest, 82)     \
    X(Cl2Rc_CreateClanRequest, 83)     \
    X(Cl2Rc_TryBuyFromClanShop, 84)    \
    X(Cl2Rc_FindClan, 85)              \
    X(Cl2Rc_DownloadData, 86)
// The list is handed over by its macro name, so an entry added there becomes a member without a
// change here. Every line of the list but the last ends in a backslash; an entry placed after 86
// needs one added to the line before it, and a // comment inside the list would swallow the
// entries that follow. The uint8_t base holds 0 to 255, while members stop at 86 with gaps at 37
// and 59. A byte such as 200 is therefore still a valid EType value without a member, so a switch
// or lookup over received codes must cope with it.
RC_ENUM(EType, uint8_t, RC_ETYPE_LIST)

// The member's name, or the number for a code without a member.
std::string ToString(EType type);

}  // namespace MMO::Common::Operations
