#pragma once
// Writes a level file: SceneSerializeWrapper as one XML document. Fields
// become attributes or child elements named after them, in member order;
// lists hold one element per item (int for numbers, the record name for
// records); Vec3 carries x, y, z attributes; a property value carries its
// kind as an xsi:type mark (xsd:int, xsd:float, xsd:boolean, xsd:string,
// Vec3, SceneObjectId, ArrayOfInt) so a reader can rebuild it.
#include <string>

#include "model/world/SceneSerializeWrapper.h"

namespace pugi {
class xml_document;
}

namespace MMO::Common::World {

class SceneXmlWriter {
public:
    static void ToDocument(const SceneSerializeWrapper& scene, pugi::xml_document& doc);
    static std::string ToXml(const SceneSerializeWrapper& scene);
    // Replaces a file of the same name; failures throw XmlFileError.
    static bool Save(const SceneSerializeWrapper& scene, const std::string& strFileName);
};

}  // namespace MMO::Common::World
