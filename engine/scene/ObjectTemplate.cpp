/*
 * Turns JSON text into a checked object template and builds live object trees from it. Parsing
 * first reads the text under a depth limit, then one parser walks it recursively, filling nodes in
 * place and throwing TemplateError at the first mismatch. The result refers to component types and
 * fields by pointers into the registry. Instantiating leaves the template unchanged: it builds a
 * tree without a parent, claims the single-instance name if asked to, then commits the tree with
 * its parent and pose. A standard exception while building is logged and gives null, whereas a
 * refused template throws.
 */
#include "engine/scene/ObjectTemplate.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/JsonTreeBuilder.h"
#include "base/QuotePrefix.h"
#include "base/ScopeExit.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace Oradun::Engine {

namespace {

using Json = nlohmann::json;

// Holds the object count across the recursion, so one parser serves one template. The place
// strings passed down grow into the JSON pointer that an error reports.
class Parser {
public:
    Parser(const ComponentRegistry& types, const std::string& source) : m_types(types), m_source(source) {}

    // Being noreturn lets a value-returning method end on this call. The root's place is the empty
    // string, so that appended keys give "/name"; it is shown as "/".
    [[noreturn]] void Fail(const std::string& place, const std::string& reason) const {
        throw TemplateError(m_source, place.empty() ? "/" : place, reason);
    }

    // Whole numbers are accepted too. The range is checked before narrowing: 1e39 is a finite
    // double but exceeds the largest float, about 3.4e38, and converting it would be undefined.
    float Float(const Json& v, const std::string& place) const {
        if (!v.is_number()) Fail(place, "expected a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            Fail(place, "number outside the float range");
        return static_cast<float>(d);
    }

    // A number written as 3.0 is refused, because the JSON library holds it as floating point.
    int32_t Int(const Json& v, const std::string& place) const {
        if (!v.is_number_integer()) Fail(place, "expected a whole number");
        // Unsigned values are compared as uint64_t first, since one above the int64_t range would
        // turn negative if read as signed. For example, 3000000000 fails here instead of wrapping
        // to a negative number.
        if (v.is_number_unsigned()) {
            if (v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))
                Fail(place, "whole number outside the 32-bit range");
            return static_cast<int32_t>(v.get<uint64_t>());
        }
        const int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            Fail(place, "whole number outside the 32-bit range");
        return static_cast<int32_t>(i);
    }

    bool Bool(const Json& v, const std::string& place) const {
        if (!v.is_boolean()) Fail(place, "expected true or false");
        return v.get<bool>();
    }

    std::string Text(const Json& v, const std::string& place) const {
        if (!v.is_string()) Fail(place, "expected a text");
        return v.get<std::string>();
    }

    Vector3 Vec(const Json& v, const std::string& place) const {
        if (!v.is_array() || v.size() != 3) Fail(place, "expected an array of 3 numbers");
        // A braced list is evaluated left to right, so for [1, "x", null] the error names "/1".
        return {Float(v[0], place + "/0"), Float(v[1], place + "/1"), Float(v[2], place + "/2")};
    }

    // The alternative stored in the result matches the field's declared type, which the setters
    // rely on when they call std::get. A Float field given 2 therefore holds the float 2, not an
    // int32_t.
    FieldValue Value(const FieldInfo& field, const Json& v, const std::string& place) const {
        switch (field.type) {
            case EFieldType::Bool:
                return Bool(v, place);
            case EFieldType::Int:
                return Int(v, place);
            case EFieldType::Float:
                return Float(v, place);
            case EFieldType::String:
                return Text(v, place);
            case EFieldType::Vector3:
                return Vec(v, place);
            case EFieldType::Quaternion:
                return Quaternion::Euler(Vec(v, place));
        }
        // Reached only when the field's type is none of the listed enumerators.
        Fail(place, "field has no known type");
    }

    ComponentTemplate Component(const Json& j, const std::string& place) const {
        if (!j.is_object()) Fail(place, "expected a component object");
        ComponentTemplate out;
        // The type is resolved before the loop because "fields" needs its field table, and the
        // loop may meet "fields" before "type".
        auto type = j.find("type");
        if (type == j.end()) Fail(place, "component without \"type\"");
        const std::string name = Text(*type, place + "/type");
        out.type = m_types.Find(name);
        if (!out.type) Fail(place + "/type", fmt::format("unknown component type \"{}\"", QuotePrefix(name)));
        for (const auto& [key, value] : j.items()) {
            const std::string at = place + "/" + QuotePrefix(key);
            if (key == "type") continue;
            if (key == "enabled") {
                out.enabled = Bool(value, at);
            } else if (key == "fields") {
                if (!value.is_object()) Fail(at, "expected an object of field values");
                for (const auto& [fieldName, fieldValue] : value.items()) {
                    const FieldInfo* field = out.type->FindField(fieldName);
                    const std::string fieldAt = at + "/" + QuotePrefix(fieldName);
                    if (!field)
                        Fail(fieldAt, fmt::format("component \"{}\" has no field \"{}\"", name,
                                                  QuotePrefix(fieldName)));
                    out.fields.emplace_back(field, Value(*field, fieldValue, fieldAt));
                }
            } else {
                Fail(at, fmt::format("unknown key \"{}\"", QuotePrefix(key)));
            }
        }
        return out;
    }

    // Fills out in place and recurses into children. The flags single and keep are handed down
    // unchanged, but only the root may set them; on a child their keys are refused as unknown.
    void Node(const Json& j, ObjectTemplateNode& out, const std::string& place, int depth, bool root,
              bool& single, bool& keep) {
        // The root has depth 0, so a chain of 64 nested children passes and a 65th level is
        // refused.
        if (depth > ObjectTemplate::kMaxDepth)
            Fail(place, fmt::format("children nested deeper than {}", ObjectTemplate::kMaxDepth));
        // The count covers the whole tree, not one node's children: object 10,000 passes and
        // 10,001 is refused.
        if (++m_objects > ObjectTemplate::kMaxObjects)
            Fail(place, fmt::format("more than {} objects", ObjectTemplate::kMaxObjects));
        if (!j.is_object()) Fail(place, "expected an object");
        auto name = j.find("name");
        if (name == j.end()) Fail(place, "object without \"name\"");
        out.name = Text(*name, place + "/name");
        for (const auto& [key, value] : j.items()) {
            const std::string at = place + "/" + QuotePrefix(key);
            if (key == "name") continue;
            if (key == "tag") {
                out.tag = Text(value, at);
            } else if (key == "layer") {
                out.layer = Int(value, at);
                if (out.layer < 0 || out.layer > SceneObject::kMaxLayer) Fail(at, "layer outside 0..31");
            } else if (key == "active") {
                out.active = Bool(value, at);
            } else if (key == "position") {
                out.position = Vec(value, at);
            } else if (key == "rotation") {
                out.rotation = Quaternion::Euler(Vec(value, at));
            } else if (key == "scale") {
                out.scale = Vec(value, at);
            } else if (key == "components") {
                if (!value.is_array()) Fail(at, "expected an array of components");
                for (size_t i = 0; i < value.size(); ++i)
                    out.components.push_back(Component(value[i], fmt::format("{}/{}", at, i)));
            } else if (key == "children") {
                if (!value.is_array()) Fail(at, "expected an array of objects");
                // Sized once before recursing, so the reference each call fills stays valid.
                out.children.resize(value.size());
                for (size_t i = 0; i < value.size(); ++i)
                    Node(value[i], out.children[i], fmt::format("{}/{}", at, i), depth + 1, false, single,
                         keep);
            } else if (root && key == "singleInstance") {
                single = Bool(value, at);
            } else if (root && key == "keepOnLoad") {
                keep = Bool(value, at);
            } else {
                Fail(at, fmt::format("unknown key \"{}\"", QuotePrefix(key)));
            }
        }
    }

    size_t Objects() const { return m_objects; }

private:
    const ComponentRegistry& m_types;
    // Held by reference: the string must outlive the parser, as Parse's own parameter does.
    const std::string& m_source;
    size_t m_objects = 0;
};

// made is set as soon as the object exists, so a throw further down still
// leaves the caller the tree to discard.
void Build(Scene& scene, const ObjectTemplateNode& node, SceneObject* parent, const std::string& name,
           SceneObject** made) {
    // If this throws for the root, made stays null and the caller has nothing to discard.
    SceneObject& o = scene.CreateBuilding(name, parent ? &parent->GetTransform() : nullptr);
    if (made) *made = &o;
    o.SetTag(node.tag);
    o.SetLayer(node.layer);
    o.SetActive(node.active);
    Transform& t = o.GetTransform();
    t.SetLocalPosition(node.position);
    t.SetLocalRotation(node.rotation);
    t.SetLocalScale(node.scale);
    for (const ComponentTemplate& ct : node.components) {
        // The enabled flag and field values are set before the object takes ownership, so hooks
        // run after attaching see the template's values. If a setter throws, the unique_ptr frees
        // this component.
        std::unique_ptr<Component> c = ct.type->make();
        c->SetEnabled(ct.enabled);
        for (const auto& [field, value] : ct.fields) field->set(*c, value);
        o.Attach(std::move(c));
    }
    // Children pass null for made, because discarding the root is enough to clean up the tree.
    for (const ObjectTemplateNode& child : node.children) Build(scene, child, &o, child.name, nullptr);
}

}  // namespace

ObjectTemplate ObjectTemplate::Parse(std::string_view json, const ComponentRegistry& types,
                                     std::string source) {
    // Each level of children is two JSON levels (the object and its
    // "children" array), plus a few for components, fields and vectors;
    // deeper text is refused while parsing, before any deep tree exists.
    constexpr int kMaxJsonDepth = 2 * kMaxDepth + 8;
    // With a depth limit of 64 this gives 136 levels. The deepest object sits at level 129,
    // counting the root as 1, and a vector field in one of its components at 133.
    JsonTree::ParseFailure failure;
    std::optional<Json> doc = JsonTree::Parse<Json>(json, kMaxJsonDepth, &failure);
    if (!doc) {
        if (failure.fault == JsonTree::ParseFault::TooDeep)
            throw TemplateError(source, "/", fmt::format("JSON nested deeper than {} levels", kMaxJsonDepth));
        throw TemplateError(source, fmt::format("byte {}", failure.byte), "not JSON or cut short");
    }
    ObjectTemplate out;
    Parser parser(types, source);
    parser.Node(*doc, out.m_root, "", 0, true, out.m_singleInstance, out.m_keepOnLoad);
    out.m_objects = parser.Objects();
    return out;
}

SceneObject* Instantiate(Scene& scene, const ObjectTemplate& tmpl, const InstantiateParams& params) {
    EngineLog& log = scene.Context().Log();
    // The parent is dereferenced here, so the pointer must still refer to a Transform in memory,
    // even if its object is already marked destroyed.
    if (params.parent &&
        (params.parent->Object().Destroyed() || &params.parent->Object().GetScene() != &scene ||
         !scene.IsAlive(params.parent->Object().Handle()))) {
        log.LogErrorFormat("Instantiate \"{}\": the parent is destroyed or of another scene", tmpl.Name());
        return nullptr;
    }
    // The look-up uses the template's name, not params.name, so renaming an instance does not
    // allow a second one.
    if (tmpl.SingleInstance() && scene.SingleInstance(tmpl.Name())) {
        log.LogFormat(
            "Instantiate \"{}\": a single-instance object is live already; the new copy destroys itself",
            tmpl.Name());
        return nullptr;
    }
    SceneObject* root = nullptr;
    // Covers each way out until Release, including exceptions the catch below does not take. It
    // captures root by reference because Build sets it later.
    ScopeExit discard([&] {
        if (root) scene.Discard(*root);
    });
    try {
        Build(scene, tmpl.Root(), nullptr, params.name.empty() ? tmpl.Name() : params.name, &root);
    } catch (const std::exception& e) {
        log.LogException(e, fmt::format("Instantiate {}", tmpl.Name()));
        return nullptr;
    }
    // From here on the finished tree belongs to the scene and must not be discarded.
    discard.Release();
    // Taken before Commit, since components waking there may destroy the object and leave root
    // unusable.
    const ObjectHandle handle = root->Handle();
    // Claimed only after a successful build, so a failed one does not hold the name, and before
    // Commit, so a waking component that instantiates the same template finds it taken.
    if (tmpl.SingleInstance()) scene.ClaimSingleInstance(tmpl.Name(), *root);
    scene.Commit(*root, params.parent, params.position, params.rotation);
    if (tmpl.KeepOnLoad())
        if (SceneObject* live = scene.Find(handle)) scene.DontDestroyOnLoad(*live);
    // Its own components may have destroyed it while waking.
    return scene.Find(handle);
}

}  // namespace Oradun::Engine
