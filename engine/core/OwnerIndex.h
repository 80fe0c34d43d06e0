#pragma once
// The members (routine or timed-call slots) of each owner, as a list per
// owner linked through the slots, so stopping an owner visits its own
// members only, and destroying many owners stays linear.
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Oradun::Engine {

class OwnerIndex {
public:
    // Links member (a slot number) last into owner's list; a member is in
    // at most one list.
    void Add(uint32_t member, uint64_t owner) {
        if (member >= m_links.size()) m_links.resize(size_t(member) + 1);
        Link& l = m_links[member];
        Ends& e = m_ends[owner];
        l = {owner, e.tail, kNone, true};
        if (e.tail == kNone)
            e.head = member;
        else
            m_links[e.tail].next = member;
        e.tail = member;
    }

    // Unlinks member; nothing when it is in no list.
    void Remove(uint32_t member) {
        if (member >= m_links.size() || !m_links[member].linked) return;
        Link& l = m_links[member];
        auto it = m_ends.find(l.owner);
        if (l.prev == kNone)
            it->second.head = l.next;
        else
            m_links[l.prev].next = l.next;
        if (l.next == kNone)
            it->second.tail = l.prev;
        else
            m_links[l.next].prev = l.prev;
        if (it->second.head == kNone) m_ends.erase(it);
        l = {};
    }

    // Whether member is in a list, and whose.
    bool Contains(uint32_t member) const { return member < m_links.size() && m_links[member].linked; }
    uint64_t OwnerOf(uint32_t member) const { return m_links[member].owner; }  // member is in a list

    // owner's members in the order they were added, appended to out.
    void Collect(uint64_t owner, std::vector<uint32_t>& out) const {
        auto it = m_ends.find(owner);
        if (it == m_ends.end()) return;
        for (uint32_t m = it->second.head; m != kNone; m = m_links[m].next) out.push_back(m);
    }

    // Calls f(member) for each member of owner until it returns true; f must
    // not change the lists. True when one did.
    template <class F>
    bool Find(uint64_t owner, F f) const {
        auto it = m_ends.find(owner);
        if (it == m_ends.end()) return false;
        for (uint32_t m = it->second.head; m != kNone; m = m_links[m].next)
            if (f(m)) return true;
        return false;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Link {
        uint64_t owner = 0;
        uint32_t prev = kNone, next = kNone;
        bool linked = false;
    };
    struct Ends {
        uint32_t head = kNone, tail = kNone;
    };
    std::vector<Link> m_links;  // by member
    std::unordered_map<uint64_t, Ends> m_ends;
};

}  // namespace Oradun::Engine
