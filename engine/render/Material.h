#pragma once
// A material: the shader of each of its passes, its own keywords and the
// values it feeds them. Renderers share materials by pointer; a renderer's
// per-instance copy (Renderer::GetMaterial) is a Material of its own.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/effects/Color.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Shader.h"

namespace Oradun::Engine::Render {

// Render queues: up to kQueueOpaqueMax a draw is opaque (drawn front to back
// in "Render Opaques"), above it transparent (back to front).
inline constexpr int kQueueGeometry = 2000;
inline constexpr int kQueueOpaqueMax = 2500;
inline constexpr int kQueueTransparent = 3000;

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    // One shader per pass (a blur with a horizontal and a vertical pass).
    explicit Material(std::vector<std::shared_ptr<Shader>> passes, std::string name = {});

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The shader of pass 0.
    const std::shared_ptr<Shader>& GetShader() const { return passes_.front(); }
    void SetShader(std::shared_ptr<Shader> shader);
    int PassCount() const { return static_cast<int>(passes_.size()); }
    // nullptr outside 0..PassCount()-1.
    Shader* PassShader(int pass) const;
    const std::vector<std::shared_ptr<Shader>>& Passes() const { return passes_; }

    void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.contains(keyword); }
    const std::set<std::string>& Keywords() const { return keywords_; }

    void SetFloat(const std::string& name, float value) { values_[name] = value; }
    void SetInt(const std::string& name, int value) { values_[name] = value; }
    void SetColor(const std::string& name, Color c) { values_[name] = Vec4Value{c.r, c.g, c.b, c.a}; }
    void SetVector(const std::string& name, const Vec4Value& value) { values_[name] = value; }
    void SetMatrix(const std::string& name, const Mat4Value& value) { values_[name] = value; }
    // 0 removes the texture.
    void SetTexture(const std::string& name, TextureId texture);
    bool HasProperty(const std::string& name) const { return values_.contains(name); }
    // Absent values read 0 (a colour: all channels 0).
    float GetFloat(const std::string& name) const;
    Color GetColor(const std::string& name) const;
    TextureId GetTexture(const std::string& name) const;
    const std::map<std::string, UniformValue>& Values() const { return values_; }
    const std::map<std::string, TextureId>& Textures() const { return textures_; }

    // "_Color", the colour most shaders read.
    void SetMainColor(Color c) { SetColor("_Color", c); }

    int RenderQueue() const { return queue_; }
    void SetRenderQueue(int queue) { queue_ = queue; }
    bool IsTransparent() const { return queue_ > kQueueOpaqueMax; }
    // Blend, depth, stencil and culling of every pass. Culling names the faces
    // of the engine's meshes (wound clockwise seen from their front).
    PipelineState& State() { return state_; }
    const PipelineState& State() const { return state_; }
    // Alpha blending, no depth writes, the transparent queue.
    void MakeTransparent();

    // This material's values, keywords, queue and state on another shader
    // (a replacement shader reads the object's own material values).
    std::shared_ptr<Material> WithShader(std::shared_ptr<Shader> shader) const;

    // The value of a shader tag of pass 0's shader ("RenderType"), empty when
    // the shader has none.
    std::string Tag(const std::string& tag) const;

private:
    std::string name_;
    std::vector<std::shared_ptr<Shader>> passes_;
    std::set<std::string> keywords_;
    std::map<std::string, UniformValue> values_;
    std::map<std::string, TextureId> textures_;
    int queue_ = kQueueGeometry;
    PipelineState state_;
};

}  // namespace Oradun::Engine::Render
