/*
 * Keeps the four places of a player's group in step with pushed state changes: a join takes the
 * lowest free place, later changes find the member by account id, and a leaver's place is emptied
 * without moving the others.
 */
#include "client/reception/Group.h"

namespace MMO::Client::Vantor {

Group::Group(int32_t accId, std::string name) {
    m_arMembers[0] = MemberInfo{accId, std::move(name), false};
}

std::optional<Group::MemberInfo>* Group::FindMember(int32_t accId) {
    for (auto& m : m_arMembers)
        if (m && m->accountId == accId) return &m;
    return nullptr;
}

void Group::ProcessRcEvent(int32_t accId, uint8_t state, const std::string& name) {
    switch (state) {
        case 2:
            for (auto& m : m_arMembers)
                if (!m) {
                    m = MemberInfo{accId, name, false};
                    return;
                }
            return;
        case 3:
            if (auto* m = FindMember(accId)) m->reset();
            return;
        case 4:
        case 5:
            // 4 sets the flag, 5 clears it; an unknown account changes nothing.
            if (auto* m = FindMember(accId)) (*m)->ready = state == 4;
            return;
        default:
            return;
    }
}

}  // namespace MMO::Client::Vantor
