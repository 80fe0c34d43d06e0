#pragma once
// Materials of level objects as the renderer will read them. The engine has
// no mesh renderer yet, so a mesh's material slot is a component of its own
// (RenderedMesh) that level content puts beside the mesh.
#include <map>
#include <memory>
#include <string>

#include "engine/effects/MaterialProperties.h"
#include "engine/scene/Component.h"
#include "model/world/Vec4.h"

namespace MMO::Client::Vantor::World::Objects {

struct LevelMaterial {
    std::string shader;
    Oradun::Engine::MaterialProperties values;

    // Shader vectors ("_DeadZoneParams"); a missing name reads as zero.
    void SetVector(const std::string& name, const MMO::Common::Vec4& v) { m_vectors[name] = v; }
    MMO::Common::Vec4 GetVector(const std::string& name) const {
        auto it = m_vectors.find(name);
        return it == m_vectors.end() ? MMO::Common::Vec4::ZERO : it->second;
    }
    bool HasVector(const std::string& name) const { return m_vectors.count(name) != 0; }

private:
    std::map<std::string, MMO::Common::Vec4> m_vectors;
};

// The material slot of one drawn mesh; shared when several meshes draw with
// the same material.
class RenderedMesh : public Oradun::Engine::Component {
public:
    RenderedMesh() : Component(0, Oradun::Engine::kPassNone) {}
    std::shared_ptr<LevelMaterial> material;
};

}  // namespace MMO::Client::Vantor::World::Objects
