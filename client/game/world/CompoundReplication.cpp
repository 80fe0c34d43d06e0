#include "client/game/world/CompoundReplication.h"

#include <charconv>
#include <exception>
#include <unordered_map>

#include "base/QuotePrefix.h"

namespace MMO::Client::Vantor::World {

namespace {

// The id and where the property name starts, or false.
bool SplitName(const std::string& name, int32_t& id, std::size_t& nameStart) {
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 >= name.size()) return false;
    for (std::size_t i = 0; i < dot; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    // One spelling per id: "012.hp" would be a second name for "12.hp".
    if (dot > 1 && name[0] == '0') return false;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + dot, id);
    if (ec != std::errc() || end != name.data() + dot) return false;
    nameStart = dot + 1;
    return true;
}

}  // namespace

CompoundResult DecodeCompound(const MMO::Common::ItemCustomProperties& bag) {
    MMO::Common::PropertyTable all;
    try {
        all = bag.ToHashtable();
    } catch (const std::exception&) {
        return std::string("a name held under two kinds");
    }
    std::vector<CompoundEntry> out;
    std::unordered_map<int32_t, std::size_t> index;
    for (const auto& [key, value] : all) {
        int32_t id = 0;
        std::size_t start = 0;
        if (!SplitName(key, id, start)) return "bad entry name \"" + Oradun::QuotePrefix(key) + "\"";
        const auto [at, added] = index.try_emplace(id, out.size());
        if (added) out.push_back(CompoundEntry{id, {}});
        CompoundEntry* entry = &out[at->second];
        // The whole names are unique in the table, so the property names of
        // one id are too.
        entry->properties.Add(key.substr(start), value);
    }
    return out;
}

MMO::Common::ItemCustomProperties EncodeCompound(const std::vector<CompoundEntry>& entries) {
    MMO::Common::PropertyTable all;
    for (const auto& e : entries)
        for (const auto& [name, value] : e.properties) all.Set(std::to_string(e.id) + "." + name, value);
    return MMO::Common::ItemCustomProperties(all);
}

}  // namespace MMO::Client::Vantor::World
