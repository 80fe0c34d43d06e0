#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/render/RenderTypes.h"

namespace Oradun::Engine::Render {

// The global shader properties and keywords of one render scene: values every
// program reads by name unless a draw sets its own, and keywords that pick
// shader variants.
class ShaderGlobals {
public:
    void SetFloat(const std::string& name, float value) { values_[name] = value; }
    void SetInt(const std::string& name, int value) { values_[name] = value; }
    void SetVector(const std::string& name, const Vec4Value& value) { values_[name] = value; }
    void SetMatrix(const std::string& name, const Mat4Value& value) { values_[name] = value; }
    // 0 removes the texture.
    void SetTexture(const std::string& name, TextureId texture);
    const UniformValue* FindValue(const std::string& name) const;
    TextureId FindTexture(const std::string& name) const;
    const std::map<std::string, UniformValue>& Values() const { return values_; }
    const std::map<std::string, TextureId>& Textures() const { return textures_; }

    void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.contains(keyword); }
    const std::set<std::string>& Keywords() const { return keywords_; }

private:
    std::map<std::string, UniformValue> values_;
    std::map<std::string, TextureId> textures_;
    std::set<std::string> keywords_;
};

}  // namespace Oradun::Engine::Render
