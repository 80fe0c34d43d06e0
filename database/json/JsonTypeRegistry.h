#pragma once
// The closed set of record types that a "__class" tag may name. A tag selects
// the requested type itself or a registered type derived from it (see
// JsonRecordBase.h); nothing outside the registry is ever constructed.
#include <any>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace MMO::DbProxy {

class JsonTypeRegistry;

// State of one conversion from a tree to values.
struct JsonReadContext {
    const JsonTypeRegistry& registry;
    bool skipErrors = false;
    int depth = 0;  // arrays and objects entered
};

// State of one conversion from values to a tree.
struct JsonWriteContext {
    const JsonTypeRegistry& registry;
    int depth = 0;
};

// One registered record type.
struct JsonTypeInfo {
    // Reads the members of a new instance from an object node; the result
    // holds a std::shared_ptr<B> for the base B it was registered under.
    using ReadFn = std::any (*)(const nlohmann::ordered_json& node, JsonReadContext& ctx);
    // Writes the record whose most derived object starts at object.
    using WriteFn = nlohmann::ordered_json (*)(const void* object, JsonWriteContext& ctx);

    std::string simpleName;
    std::string qualifiedName;
    std::type_index type;
    // The type itself, then each base along its declared chain.
    std::vector<std::pair<std::type_index, ReadFn>> readAs;
    WriteFn write;

    // The reader giving a std::shared_ptr<base>, or nullptr when the type
    // does not derive from base.
    ReadFn ReaderFor(std::type_index base) const {
        for (const auto& [t, fn] : readAs)
            if (t == base) return fn;
        return nullptr;
    }
};

class JsonTypeRegistry {
public:
    // Registers record type D (again: no change). Defined in JSON.h.
    template <class D>
    void Add();

    // Registered types whose simple or qualified name is className, in
    // registration order.
    std::vector<const JsonTypeInfo*> GetAllTypesByName(std::string_view className) const;
    // The registered type t, or nullptr.
    const JsonTypeInfo* Find(std::type_index t) const;
    size_t Count() const { return m_types.size(); }

    // Every record type of the content database: the rows of all 52 tables,
    // the five column-value types and the replicated-tables record. Built
    // once, never changed.
    static const JsonTypeRegistry& Default();

private:
    std::vector<std::unique_ptr<JsonTypeInfo>> m_types;
};

}  // namespace MMO::DbProxy
