#pragma once
// The scene-loading door of the client: the scene module plugs its loader in
// through ClientContext::SetSceneLoader.
#include <string>
#include <vector>

namespace MMO::Client::Vantor {

class ISceneLoader {
public:
    virtual ~ISceneLoader() = default;
    virtual void LoadScene(const std::string& name) = 0;
};

// Keeps the names asked for; the context's loader until a scene module is set.
class RecordingSceneLoader final : public ISceneLoader {
public:
    void LoadScene(const std::string& name) override { loaded.push_back(name); }
    std::vector<std::string> loaded;
};

}  // namespace MMO::Client::Vantor
