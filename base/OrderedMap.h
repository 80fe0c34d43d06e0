#pragma once
// Insertion-ordered map: enumeration order is insertion order, as the wire
// format and the content tables need. Lookups go through a hash index.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <unordered_map>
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
        auto [it, inserted] = m_index.try_emplace(key, m_items.size());
        if (!inserted) throw DuplicateKeyError();
        m_items.emplace_back(std::move(key), std::move(value));
        return m_items.back().second;
    }
    // Adds or replaces; a replaced entry keeps its place in the order.
    V& Set(const K& key, V value) {
        auto it = m_index.find(key);
        if (it != m_index.end()) return m_items[it->second].second = std::move(value);
        return Add(key, std::move(value));
    }
    bool TryAdd(K key, V value) {
        if (m_index.count(key)) return false;
        Add(std::move(key), std::move(value));
        return true;
    }
    // Strict lookup: a missing key throws KeyNotFoundError.
    const V& At(const K& key) const {
        auto it = m_index.find(key);
        if (it == m_index.end()) throw KeyNotFoundError();
        return m_items[it->second].second;
    }
    V& At(const K& key) {
        auto it = m_index.find(key);
        if (it == m_index.end()) throw KeyNotFoundError();
        return m_items[it->second].second;
    }
    // Trying lookup: nullptr when the key is missing.
    const V* Find(const K& key) const {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_items[it->second].second;
    }
    V* Find(const K& key) {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_items[it->second].second;
    }
    bool TryGetValue(const K& key, V& out) const {
        const V* v = Find(key);
        if (!v) return false;
        out = *v;
        return true;
    }
    bool ContainsKey(const K& key) const { return m_index.count(key) != 0; }
    // Removes an entry; later entries keep their relative order.
    bool Remove(const K& key) {
        auto it = m_index.find(key);
        if (it == m_index.end()) return false;
        size_t pos = it->second;
        m_index.erase(it);
        m_items.erase(m_items.begin() + std::ptrdiff_t(pos));
        for (auto& [k, idx] : m_index)
            if (idx > pos) --idx;
        return true;
    }
    void Clear() {
        m_items.clear();
        m_index.clear();
    }
    void Reserve(size_t n) {
        m_items.reserve(n);
        m_index.reserve(n);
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
    std::vector<value_type> m_items;
    std::unordered_map<K, size_t, Hash> m_index;
};

}  // namespace Oradun::Vorb
