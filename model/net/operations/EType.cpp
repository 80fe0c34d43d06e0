/*
 * Turns an operation code into text for log lines and error reasons. One switch maps each listed
 * enumerator to its own spelling, and a value outside the list falls out of the switch and comes
 * back as its decimal number. No state is kept, so calls from several threads do not disturb each
 * other. The client's operations manager builds its exchange names from this text, and gives both
 * codes by name when an answer arrives under another code than the request was sent with.
 */
#include "model/net/operations/EType.h"

namespace MMO::Common::Operations {

// Has a result for every value, listed or not. That matters because the code of a received
// response is cast to EType without a range check, so type can hold a number that no enumerator
// has.
std::string ToString(EType type) {
    // There is no default label, so a compiler with switch warnings on can point out an enumerator
    // that has no case. Each case returns, so the order of the cases does not affect the result.
    switch (type) {
        // The texts repeat the enumerators letter for letter, so a name seen in a log can be
        // searched for in the code. Nothing ties the two together: after renaming an enumerator,
        // change its text by hand.
        case EType::Login: return "Login";
        case EType::EnterToWorld: return "EnterToWorld";
        case EType::ExitWorld: return "ExitWorld";
        case EType::Move: return "Move";
        case EType::LookToPoint: return "LookToPoint";
        case EType::TryAttack: return "TryAttack";
        case EType::CreateExplosion: return "CreateExplosion";
        case EType::GetProperties: return "GetProperties";
        case EType::TryPickUp: return "TryPickUp";
        case EType::GameRequest: return "GameRequest";
        case EType::Sv2Rc_GameResult: return "Sv2Rc_GameResult";
        case EType::TryBuyVehicle: return "TryBuyVehicle";
        case EType::Cl2Sv_CheatsDetected: return "Cl2Sv_CheatsDetected";
        case EType::Cl2Rc_TryChangeName: return "Cl2Rc_TryChangeName";
        // The spelling is the enumerator's own; a text corrected alone would no longer lead back
        // to the code.
        case EType::Sv2Rc_BalansingStateChange: return "Sv2Rc_BalansingStateChange";
        case EType::Cl2Sv_BuyGolds: return "Cl2Sv_BuyGolds";
        case EType::Cmd2Rc_ExecCommand: return "Cmd2Rc_ExecCommand";
        case EType::Sv2Rc_GameEnd: return "Sv2Rc_GameEnd";
        case EType::Cl2Rc_ChatState: return "Cl2Rc_ChatState";
        case EType::Cl2Rc_ChatMessage: return "Cl2Rc_ChatMessage";
        case EType::Cl2Rc_ChatBan: return "Cl2Rc_ChatBan";
        case EType::Cl2Rc_FindFriend: return "Cl2Rc_FindFriend";
        case EType::Cl2Rc_GetUserInfo: return "Cl2Rc_GetUserInfo";
        case EType::Cl2Rc_TryAddFriend: return "Cl2Rc_TryAddFriend";
        case EType::Cl2Rc_AddFriendSuccess: return "Cl2Rc_AddFriendSuccess";
        case EType::Cl2Rc_TryAddToGroup: return "Cl2Rc_TryAddToGroup";
        case EType::Cl2Rc_AddToGroupSuccess: return "Cl2Rc_AddToGroupSuccess";
        case EType::Cl2Rc_GroupAction: return "Cl2Rc_GroupAction";
        case EType::Cl2Rc_TryStartUpgrade: return "Cl2Rc_TryStartUpgrade";
        case EType::Cl2Rc_TryEndUpgrade: return "Cl2Rc_TryEndUpgrade";
        case EType::Cl2Sv_AiRequest: return "Cl2Sv_AiRequest";
        case EType::Cl2Rc_GetReward: return "Cl2Rc_GetReward";
        case EType::Cl2Rc_GetTopInfo: return "Cl2Rc_GetTopInfo";
        case EType::Cl2Sv_EquipWeapon: return "Cl2Sv_EquipWeapon";
        case EType::Cl2Sv_ChangeWeaponState: return "Cl2Sv_ChangeWeaponState";
        case EType::Cl2Sv_TryChangeVehicle: return "Cl2Sv_TryChangeVehicle";
        case EType::Cl2Sv_TrySpawn: return "Cl2Sv_TrySpawn";
        case EType::Cl2Sv_SendEmojiMessage: return "Cl2Sv_SendEmojiMessage";
        case EType::Cl2Rc_TrySaveLoadAcc: return "Cl2Rc_TrySaveLoadAcc";
        case EType::Cl2Rc_GetGameServersList: return "Cl2Rc_GetGameServersList";
        case EType::Cl2Rc_UpdateGameServersInfo: return "Cl2Rc_UpdateGameServersInfo";
        case EType::Cl2Rc_CreateCustomGame: return "Cl2Rc_CreateCustomGame";
        case EType::Cl2Rc_GetOpenGameRooms: return "Cl2Rc_GetOpenGameRooms";
        case EType::Cl2Rc_JoinToCustomGame: return "Cl2Rc_JoinToCustomGame";
        case EType::Cl2Rc_TryCreateClan: return "Cl2Rc_TryCreateClan";
        case EType::Cl2Rc_GetTopClans: return "Cl2Rc_GetTopClans";
        case EType::Cl2Rc_GetClanInfo: return "Cl2Rc_GetClanInfo";
        case EType::Cl2Rc_KickFromClan: return "Cl2Rc_KickFromClan";
        case EType::Cl2Rc_ServerQuestionResult: return "Cl2Rc_ServerQuestionResult";
        case EType::Cl2Rc_InviteToClan: return "Cl2Rc_InviteToClan";
        case EType::Cl2Rc_TryBuyWeapon: return "Cl2Rc_TryBuyWeapon";
        case EType::Cl2Sv_Jump: return "Cl2Sv_Jump";
        case EType::Cl2Sv_ChangeActiveWeapon: return "Cl2Sv_ChangeActiveWeapon";
        case EType::Cl2Sv_SendGameRulesEvent: return "Cl2Sv_SendGameRulesEvent";
        case EType::Cl2Rc_TryBuyCustomItem: return "Cl2Rc_TryBuyCustomItem";
        case EType::Cl2Rc_DeleteFriend: return "Cl2Rc_DeleteFriend";
        case EType::Cl2Sv_DropWeapon: return "Cl2Sv_DropWeapon";
        case EType::Cl2Rc_ConsumeWeapon: return "Cl2Rc_ConsumeWeapon";
        case EType::Cl2Rc_GetBundles: return "Cl2Rc_GetBundles";
        case EType::Cl2Rc_TryChangeEquipSlot: return "Cl2Rc_TryChangeEquipSlot";
        case EType::Cl2Rc_GetBoxesState: return "Cl2Rc_GetBoxesState";
        case EType::Cl2Rc_TryStartOpenBox: return "Cl2Rc_TryStartOpenBox";
        case EType::Cl2Rc_TryEndOpenBox: return "Cl2Rc_TryEndOpenBox";
        case EType::Cl2Rc_TryReleaseBox: return "Cl2Rc_TryReleaseBox";
        case EType::Cl2Rc_GetNextRewardInfo: return "Cl2Rc_GetNextRewardInfo";
        case EType::Cl2Rc_DeveloperHack: return "Cl2Rc_DeveloperHack";
        case EType::Cl2Rc_GetSpecialOffers: return "Cl2Rc_GetSpecialOffers";
        case EType::Cl2Rc_TryExecAccountEvent: return "Cl2Rc_TryExecAccountEvent";
        case EType::Cl2Rc_TryOpenRollBox: return "Cl2Rc_TryOpenRollBox";
        case EType::Cl2Rc_ChangeCustomItem: return "Cl2Rc_ChangeCustomItem";
        case EType::Cl2Rc_ChangeVehicle: return "Cl2Rc_ChangeVehicle";
        case EType::Cl2Rc_GetAccountInfo: return "Cl2Rc_GetAccountInfo";
        case EType::Sv2Rc_PlayerGameResult: return "Sv2Rc_PlayerGameResult";
        case EType::Cl2Sv_TrySelectSpawnPoint: return "Cl2Sv_TrySelectSpawnPoint";
        case EType::Cl2Rc_ChangeWeaponSkin: return "Cl2Rc_ChangeWeaponSkin";
        case EType::Cl2Rc_BuyTimeByVideoAds: return "Cl2Rc_BuyTimeByVideoAds";
        case EType::Cl2Rc_TryChangeItemLink: return "Cl2Rc_TryChangeItemLink";
        // The prefix is part of the text because it keeps similar codes apart in a log:
        // Cl2St_GetTop is another operation than Cl2Rc_GetTopInfo or Cl2Rc_GetTopClans.
        case EType::Cl2St_GetTop: return "Cl2St_GetTop";
        case EType::Cl2St_GetProfile: return "Cl2St_GetProfile";
        case EType::Cl2Rc_ClanChangeSettings: return "Cl2Rc_ClanChangeSettings";
        case EType::Cl2Rc_ActionClanRequest: return "Cl2Rc_ActionClanRequest";
        case EType::Cl2Rc_CreateClanRequest: return "Cl2Rc_CreateClanRequest";
        case EType::Cl2Rc_TryBuyFromClanShop: return "Cl2Rc_TryBuyFromClanShop";
        case EType::Cl2Rc_FindClan: return "Cl2Rc_FindClan";
        case EType::Cl2Rc_DownloadData: return "Cl2Rc_DownloadData";
    }
    // Reached only by a value without a case above. The cast selects the int overload of
    // std::to_string, so if 250 had no case, the result would be "250" and a log line would read
    // "250 (exchange 7)".
    return std::to_string(static_cast<int>(type));
}

}  // namespace MMO::Common::Operations
