#pragma once
// JSON text of records: every scalar a quoted text leaf ("12", "True", an
// enumeration's name, a date-time as DATETIME_FORMAT_STRING), absent as the
// text null, lists and arrays as JSON arrays, maps as objects keyed by the
// key texts, records as objects with their fields, then their properties, in
// declaration order and a final "__class" tag with the class's simple name.
// Reading converts a tree back to a requested C++ type, strictly (the first
// mismatch fails) or skipping each element or member that fails.
//
// Records are walked through their member lists (VORB_RECORD); a tag selects
// only a type of the registry given (JsonTypeRegistry::Default unless told).
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/json/JsonError.h"
#include "database/json/JsonMapper.h"
#include "database/json/JsonTypeRegistry.h"
#include "model/serializer/VorbValues.h"

namespace MMO::DbProxy {

class JSON {
public:
    using Node = nlohmann::ordered_json;
    using NString = Oradun::Vorb::NString;

    static constexpr std::string_view CLASS_NAME_FIELD = JsonDetail::kClassNameField;
    static constexpr std::string_view DATETIME_FORMAT_STRING = "yyyy-MM-dd HH:mm:ss.ffff";
    // Nesting of arrays and objects accepted in text and trees.
    static constexpr int kMaxDepth = JsonDetail::kMaxDepth;
    // Longest text parsed [Units: bytes]; the built-in replicated tables take
    // well under 1 MiB.
    static constexpr size_t kMaxTextBytes = size_t(32) << 20;

    // The tree of a text. Malformed, too deep or too long text throws
    // JsonError.
    static Node Parse(std::string_view aJSON) { return JsonDetail::ParseTree(aJSON); }

    // Absent text gives absent; otherwise the strict conversion to T, whose
    // errors reach the caller. A converted absent value (the text null for a
    // record, say) is absent too.
    template <class T>
    static std::optional<T> Parse(const NString& aJSON,
                                  const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        if (!aJSON) return std::nullopt;
        const Node node = Parse(std::string_view(*aJSON));
        return GetValueFromNode<T>(&node, false, registry);
    }

    // result first becomes T{}; true with the strictly converted value, false
    // for absent text or any error (result then stays T{}). logError has no
    // effect.
    template <class T>
    static bool TryParse(const NString& json, T& result, bool logError = false,
                         const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        (void)logError;
        result = T{};
        if (!json) return false;
        try {
            std::optional<T> v = Parse<T>(json, registry);
            result = v ? std::move(*v) : T{};
            return true;
        } catch (const JsonError&) {
            result = T{};
            return false;
        }
    }

    // The skipping conversion: faulty elements and members are dropped where
    // they stand; absent when the text or the top-level value fails.
    template <class T>
    static std::optional<T> ParseAndSkipErrors(
        const NString& aJSON, const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        if (!aJSON) return std::nullopt;
        try {
            const Node node = Parse(std::string_view(*aJSON));
            return GetValueFromNode<T>(&node, true, registry);
        } catch (const JsonError&) {
            return std::nullopt;
        }
    }

    // The compact text of GetNodeFromValue(obj). Text that is not UTF-8 is
    // printed with U+FFFD in place of the bad bytes.
    template <class T>
    static std::string Serialize(const T& obj,
                                 const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        return Print(GetNodeFromValue(obj, registry), -1);
    }

    // Absent or empty text unchanged; any other text parsed and printed
    // indented (four spaces). Malformed text throws JsonError.
    static NString Format(const NString& json);

    template <class T>
    static Node GetNodeFromValue(const T& obj,
                                 const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        JsonWriteContext ctx{registry};
        return JsonDetail::Write(obj, ctx);
    }

    // fromNode nullptr (a missing member) gives absent.
    template <class T>
    static std::optional<T> GetValueFromNode(const Node* fromNode, bool skipErrors,
                                             const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        JsonReadContext ctx{registry, skipErrors};
        return JsonDetail::GetValue<T>(fromNode, ctx);
    }

    // Stores the value (absent as T{}) and gives true; on an error gives false
    // under skipErrors and throws otherwise.
    template <class T>
    static bool TryGetValueFromNode(const Node* fromNode, bool skipErrors, T& result,
                                    const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        JsonReadContext ctx{registry, skipErrors};
        return JsonDetail::TryGet(fromNode, ctx, result);
    }

    // DATETIME_FORMAT_STRING exactly, else the ISO forms of
    // JsonScalarText::ParseGeneralDateTime; anything else throws JsonError.
    static Oradun::Vorb::DateTime ParseDateTime(std::string_view s) { return JsonDetail::ParseDateTime(s); }

    static std::vector<const JsonTypeInfo*> GetAllTypesByName(
        std::string_view className, const JsonTypeRegistry& registry = JsonTypeRegistry::Default()) {
        return registry.GetAllTypesByName(className);
    }

    // A zero value for value kinds (scalars other than text, value records,
    // fixed arrays); absent for the kinds that may be absent.
    template <class T>
    static std::optional<T> GetDefaultValue() {
        using namespace Oradun::Vorb;
        if constexpr ((JsonDetail::IsScalar<T> && !std::is_same_v<T, std::string>) || IsValueRecord<T>() ||
                      JsonDetail::IsStdArray<T>)
            return T{};
        else
            return std::nullopt;
    }

private:
    static std::string Print(const Node& node, int indent);
};

}  // namespace MMO::DbProxy
