/*
 * Keeps a material's passes, values and textures, and answers lookups of a missing name with zeros
 * or an empty string. Both constructors, SetShader and WithShader refuse a null shader, so Tag can
 * follow passes_.front() unchecked. Numbers and colours live in values_ and texture ids in
 * textures_, so one name may stand in both.
 */
#include "engine/render/Material.h"

namespace Oradun::Engine::Render {

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : Material(std::vector<std::shared_ptr<Shader>>{std::move(shader)}, std::move(name)) {}

Material::Material(std::vector<std::shared_ptr<Shader>> passes, std::string name)
    : name_(std::move(name)), passes_(std::move(passes)) {
    if (passes_.empty()) {
        throw RenderError("material " + name_ + ": no pass");
    }
    for (const auto& pass : passes_) {
        if (!pass) {
            throw RenderError("material " + name_ + ": a pass without a shader");
        }
    }
}

// Replaces pass 0 only; the other passes of a multi-pass material keep their shaders.
void Material::SetShader(std::shared_ptr<Shader> shader) {
    if (!shader) {
        throw RenderError("material " + name_ + ": no shader");
    }
    passes_.front() = std::move(shader);
}

Shader* Material::PassShader(int pass) const {
    if (pass < 0 || pass >= PassCount()) {
        return nullptr;
    }
    return passes_[static_cast<size_t>(pass)].get();
}

void Material::SetTexture(const std::string& name, TextureId texture) {
    if (texture == 0) {
        textures_.erase(name);
    } else {
        textures_[name] = texture;
    }
}

// An int is converted, so 3 reads as 3.0. A vector or matrix reads 0 just like an absent name;
// HasProperty tells the two apart.
float Material::GetFloat(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) {
        return 0.0f;
    }
    if (const float* f = std::get_if<float>(&it->second)) {
        return *f;
    }
    if (const int* i = std::get_if<int>(&it->second)) {
        return static_cast<float>(*i);
    }
    return 0.0f;
}

Color Material::GetColor(const std::string& name) const {
    auto it = values_.find(name);
    if (it != values_.end()) {
        if (const Vec4Value* v = std::get_if<Vec4Value>(&it->second)) {
            return {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
        }
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

TextureId Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? 0 : it->second;
}

// A source alpha of 0.25 gives 0.25 of the source plus 0.75 of what is already there, so what lies
// behind has to be drawn first; hence the later queue.
void Material::MakeTransparent() {
    state_.blend = {true, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOp::Add};
    state_.depthWrite = false;
    queue_ = kQueueTransparent;
}

// The copy has one pass however many this material has, and this material stays unchanged.
std::shared_ptr<Material> Material::WithShader(std::shared_ptr<Shader> shader) const {
    auto out = std::make_shared<Material>(*this);
    out->passes_ = {std::move(shader)};
    if (!out->passes_.front()) {
        throw RenderError("material " + name_ + ": no shader");
    }
    return out;
}

std::string Material::Tag(const std::string& tag) const {
    const auto& tags = passes_.front()->Source().tags;
    auto it = tags.find(tag);
    return it == tags.end() ? std::string{} : it->second;
}

}  // namespace Oradun::Engine::Render
