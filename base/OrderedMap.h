#pragma once
// Insertion-ordered map: enumeration order is insertion order, as the wire
// format and the content tables need. Lookups go through a hash index.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Oradun::Vorb {

class DuplicateKeyError : public std::invalid_argument {
public:
    DuplicateKeyError() : std::invalid_argument("An item with the same key has already been added.") {}
};

class KeyNotFoundError : public std::out_of_range {
public:
    KeyNotFoundError() : std::out_of_range("The given key was not present in the dictionary.") {}
};

template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> init) {
        for (auto& kv : init) Add(kv.first, kv.second);
    }

    // Adds a new entry; a key already present throws DuplicateKeyError.
    V& Add(K key, V value) {
        if (IndexOf(key) != kNone) throw DuplicateKeyError();
        if (m_items.size() >= kEmpty) throw std::length_error("OrderedMap holds too many entries");
        Grow(m_items.size() + 1);
        m_items.emplace_back(std::move(key), std::move(value));
        Place(m_items.size() - 1);
        return m_items.back().second;
    }
    // Adds or replaces; a replaced entry keeps its place in the order.
    V& Set(const K& key, V value) {
        const size_t i = IndexOf(key);
        if (i != kNone) return m_items[i].second = std::move(value);
        return Add(key, std::move(value));
    }
    bool TryAdd(K key, V value) {
        if (IndexOf(key) != kNone) return false;
        Add(std::move(key), std::move(value));
        return true;
    }
    // Strict lookup: a missing key throws KeyNotFoundError.
    const V& At(const K& key) const {
        const size_t i = IndexOf(key);
        if (i == kNone) throw KeyNotFoundError();
        return m_items[i].second;
    }
    V& At(const K& key) {
        const size_t i = IndexOf(key);
        if (i == kNone) throw KeyNotFoundError();
        return m_items[i].second;
    }
    // Trying lookup: nullptr when the key is missing.
    const V* Find(const K& key) const {
        const size_t i = IndexOf(key);
        return i == kNone ? nullptr : &m_items[i].second;
    }
    V* Find(const K& key) {
        const size_t i = IndexOf(key);
        return i == kNone ? nullptr : &m_items[i].second;
    }
    bool TryGetValue(const K& key, V& out) const {
        const V* v = Find(key);
        if (!v) return false;
        out = *v;
        return true;
    }
    bool ContainsKey(const K& key) const { return IndexOf(key) != kNone; }
    // Removes an entry; later entries keep their relative order.
    bool Remove(const K& key) {
        const size_t i = IndexOf(key);
        if (i == kNone) return false;
        m_items.erase(m_items.begin() + std::ptrdiff_t(i));
        Rehash(m_slots.size());
        return true;
    }
    void Clear() {
        m_items.clear();
        std::fill(m_slots.begin(), m_slots.end(), kEmpty);
    }
    // Room for n entries in all, so that filling to n moves nothing.
    void Reserve(size_t n) {
        m_items.reserve(n);
        Grow(n);
    }

    size_t Count() const { return m_items.size(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    const value_type& EntryAt(size_t i) const { return m_items.at(i); }

    bool operator==(const OrderedMap& o) const { return m_items == o.m_items; }

private:
    // The index is a flat table of positions in m_items (open addressing,
    // linear probing, at most half full): 8 to 16 bytes an entry where a
    // node-based hash map took about 50, which matters for the content
    // tables' thousands of rows.
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static constexpr size_t kNone = SIZE_MAX;

    size_t FirstSlot(const K& key) const {
        // Multiplying spreads identity hashes of patterned integer keys
        // (multiples of 1000) over the high bits, which pick the slot.
        return size_t((uint64_t(m_hash(key)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    size_t IndexOf(const K& key) const {
        if (m_slots.empty()) return kNone;
        const size_t mask = m_slots.size() - 1;
        for (size_t s = FirstSlot(key);; s = (s + 1) & mask) {
            const uint32_t i = m_slots[s];
            if (i == kEmpty) return kNone;
            if (m_items[i].first == key) return i;
        }
    }
    // Enters m_items[i], whose key is not in the index yet.
    void Place(size_t i) {
        const size_t mask = m_slots.size() - 1;
        size_t s = FirstSlot(m_items[i].first);
        while (m_slots[s] != kEmpty) s = (s + 1) & mask;
        m_slots[s] = uint32_t(i);
    }
    // Keeps the index at most half full with n entries.
    void Grow(size_t n) {
        if (n <= m_slots.size() / 2) return;
        size_t slots = 8;
        while (slots / 2 < n) slots *= 2;
        Rehash(slots);
    }
    void Rehash(size_t slots) {
        m_slots.assign(slots, kEmpty);
        if (slots == 0) return;
        m_shift = uint8_t(64 - std::countr_zero(slots));
        for (size_t i = 0; i < m_items.size(); ++i) Place(i);
    }

    std::vector<value_type> m_items;
    std::vector<uint32_t> m_slots;  // a power of two in size, or empty
    uint8_t m_shift = 64;
    [[no_unique_address]] Hash m_hash;
};

}  // namespace Oradun::Vorb
