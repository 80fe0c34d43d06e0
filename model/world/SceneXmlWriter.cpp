#include "model/world/SceneXmlWriter.h"

#include <pugixml.hpp>
#include <type_traits>

#include "model/world/XmlIo.h"

namespace MMO::Common::World {

namespace {

// An empty text stays an empty element (<name />), as readers expect.
void SetText(pugi::xml_node n, const std::string& text) {
    if (!text.empty()) n.text() = text.c_str();
}

// The node is a light handle passed by value; attributes added through it land in the caller's
// tree.
void WriteVec3(pugi::xml_node n, const Vec3& v) {
    n.append_attribute("x") = XmlIo::FormatFloat(v.x).c_str();
    n.append_attribute("y") = XmlIo::FormatFloat(v.y).c_str();
    n.append_attribute("z") = XmlIo::FormatFloat(v.z).c_str();
}

// {3, -1} gives two int elements holding 3 and -1; an empty list leaves the parent element without
// children.
void WriteInts(pugi::xml_node list, const std::vector<int32_t>& ints) {
    for (int32_t i : ints) list.append_child("int").text() = std::to_string(i).c_str();
}

void WriteValue(pugi::xml_node value, const SOPropertyValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Appended before the kind is known so that the mark precedes any x, y, z or id
            // attribute; each branch then fills it in through this handle.
            auto type = value.append_attribute("xsi:type");
            if constexpr (std::is_same_v<T, int32_t>) {
                type = "xsd:int";
                value.text() = std::to_string(x).c_str();
            } else if constexpr (std::is_same_v<T, float>) {
                type = "xsd:float";
                value.text() = XmlIo::FormatFloat(x).c_str();
            } else if constexpr (std::is_same_v<T, bool>) {
                type = "xsd:boolean";
                value.text() = XmlIo::FormatBool(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                type = "xsd:string";
                SetText(value, x);
            } else if constexpr (std::is_same_v<T, Vec3>) {
                type = "Vec3";
                WriteVec3(value, x);
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                type = "ArrayOfInt";
                WriteInts(value, x);
            } else {
                // A kind added to SOPropertyValue without a branch of its own stops the build here
                // instead of being written as a reference.
                static_assert(std::is_same_v<T, SceneObjectId>);
                type = "SceneObjectId";
                // A value left at its default is still written, with id -1, not omitted.
                value.append_attribute("id") = x.id;
            }
        },
        v);
}

void WriteObject(pugi::xml_node n, const SceneObjectSerializeWrapper& o) {
    n.append_attribute("id") = o.id;
    n.append_attribute("type") = o.type.c_str();
    n.append_attribute("rulesType") = o.rulesType;
    n.append_attribute("parentId") = o.parentId;
    n.append_attribute("updatable") = XmlIo::FormatBool(o.updatable);
    n.append_attribute("enabled") = XmlIo::FormatBool(o.enabled);
    WriteVec3(n.append_child("pos"), o.pos);
    WriteVec3(n.append_child("rot"), o.rot);
    auto props = n.append_child("properties");
    for (const auto& p : o.properties) {
        auto w = props.append_child("SOPropertyWrapper");
        SetText(w.append_child("name"), p.name);
        WriteValue(w.append_child("value"), p.value);
    }
    // As with properties, the element is present even when the list is empty.
    WriteInts(n.append_child("brothers"), o.brothers);
}

}  // namespace

void SceneXmlWriter::ToDocument(const SceneSerializeWrapper& scene, pugi::xml_document& doc) {
    auto root = XmlIo::NewDocument(doc, "SceneSerializeWrapper");
    SetText(root.append_child("name"), scene.name);
    WriteInts(root.append_child("rulesObjectIds"), scene.rulesObjectIds);
    auto objects = root.append_child("objects");
    for (const auto& o : scene.objects) WriteObject(objects.append_child("SceneObjectSerializeWrapper"), o);
}

std::string SceneXmlWriter::ToXml(const SceneSerializeWrapper& scene) {
    pugi::xml_document doc;
    ToDocument(scene, doc);
    return XmlIo::ToString(doc);
}

// Failure never shows as a false result: it leaves as an exception, so a caller has to catch it.
bool SceneXmlWriter::Save(const SceneSerializeWrapper& scene, const std::string& strFileName) {
    pugi::xml_document doc;
    ToDocument(scene, doc);
    XmlIo::Save(doc, strFileName);
    return true;
}

}  // namespace MMO::Common::World
