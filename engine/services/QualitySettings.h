#pragma once
// What the client sets of the renderer's quality: the engine quality level
// and global shader keywords. The renderer implements it; until then, and
// in tests, RecordingQualitySettings keeps what was set.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace Oradun::Engine::Services {

class IQualitySettings {
public:
    virtual ~IQualitySettings() = default;
    // [Limit: 0..2] what each level sets is the renderer's configuration
    virtual void SetQualityLevel(int32_t level) = 0;
    virtual void EnableShaderKeyword(std::string_view keyword) = 0;
    virtual void DisableShaderKeyword(std::string_view keyword) = 0;
};

class RecordingQualitySettings final : public IQualitySettings {
public:
    void SetQualityLevel(int32_t level) override {
        m_level = level;
        ++m_levelSets;
    }
    void EnableShaderKeyword(std::string_view keyword) override { m_keywords.emplace(keyword); }
    void DisableShaderKeyword(std::string_view keyword) override { m_keywords.erase(std::string(keyword)); }

    int32_t Level() const { return m_level; }
    int LevelSets() const { return m_levelSets; }
    bool IsKeywordEnabled(std::string_view keyword) const {
        return m_keywords.count(std::string(keyword)) > 0;
    }

private:
    int32_t m_level = -1;  // never set
    int m_levelSets = 0;
    std::set<std::string> m_keywords;
};

}  // namespace Oradun::Engine::Services
