/*
 * Finds registered record types by a linear scan, either by name or by C++ type, and builds the
 * shared registry that holds the content database's types.
 */
#include "database/json/JsonTypeRegistry.h"

#include "database/Data.h"
#include "database/json/JSON.h"

namespace MMO::DbProxy {

// Several types can share a simple name, so the result is a list; the pointers remain owned by the
// registry, and an unknown name gives an empty list.
std::vector<const JsonTypeInfo*> JsonTypeRegistry::GetAllTypesByName(std::string_view className) const {
    std::vector<const JsonTypeInfo*> found;
    for (const auto& t : m_types)
        if (t->simpleName == className || t->qualifiedName == className) found.push_back(t.get());
    return found;
}

const JsonTypeInfo* JsonTypeRegistry::Find(std::type_index t) const {
    for (const auto& info : m_types)
        if (info->type == t) return info.get();
    return nullptr;
}

const JsonTypeRegistry& JsonTypeRegistry::Default() {
    // A function-local static is initialised once even when several threads arrive together.
    static const JsonTypeRegistry registry = [] {
        JsonTypeRegistry r;
        r.Add<StaticData::Data::ReplicateTables>();
#define RC_REGISTER_ROW(name) r.Add<StaticData::name>();
        RC_STATIC_DATA_TABLES(RC_REGISTER_ROW)
#undef RC_REGISTER_ROW
        r.Add<Zoz2Od::Variant<int32_t>>();
        r.Add<Zoz2Od::Variant<uint32_t>>();
        r.Add<Zoz2Od::Variant<float>>();
        r.Add<Zoz2Od::Variant<Oradun::Vorb::NString>>();
        r.Add<Zoz2Od::Variant<Oradun::Vorb::DateTime>>();
        return r;
    }();
    return registry;
}

}  // namespace MMO::DbProxy
