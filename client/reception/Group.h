#pragma once
// The player's group: four places, a free one empty.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace MMO::Client::Vantor {

class Group {
public:
    struct MemberInfo {
        int32_t accountId = 0;
        std::string name;
        bool ready = false;
    };
    static constexpr int kPlaces = 4;

    // A group of one member, at place 0.
    Group(int32_t accId, std::string name);

    // One pushed state change (2 joined, 3 left, 4 ready, 5 not ready; other
    // values change nothing).
    void ProcessRcEvent(int32_t accId, uint8_t state, const std::string& name);

    std::array<std::optional<MemberInfo>, kPlaces> m_arMembers;
    const std::array<std::optional<MemberInfo>, kPlaces>& Members() const { return m_arMembers; }

private:
    std::optional<MemberInfo>* FindMember(int32_t accId);
};

}  // namespace MMO::Client::Vantor
