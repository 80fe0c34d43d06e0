#include "engine/scene/ComponentRegistry.h"

#include <stdexcept>

namespace Oradun::Engine {

const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

void ComponentRegistry::Add(ComponentType type) {
    for (auto& t : m_types)
        if (t->name == type.name) {
            if (t->type != type.type)
                throw std::logic_error("Component type name \"" + type.name +
                                       "\" is registered already for another type");
            // Parsed templates point at the old entry and into its field
            // table: replace the entry in place and keep the old table (a
            // moved vector keeps its elements where they are), whose setters
            // still fit the same type.
            m_retiredFields.push_back(std::move(t->fields));
            *t = std::move(type);
            return;
        }
    m_types.push_back(std::make_unique<ComponentType>(std::move(type)));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (const auto& t : m_types)
        if (t->name == name) return t.get();
    return nullptr;
}

}  // namespace Oradun::Engine
