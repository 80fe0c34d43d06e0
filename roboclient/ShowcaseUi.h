#pragma once
// The interface drawn over the showcase: a title line and a bar, through the
// UI toolkit, the text module and the UI pass. Until the screens exist it is
// what shows that the client's UI reaches the window and --screenshot.
#include <filesystem>
#include <memory>

#include "engine/render/RenderTypes.h"

namespace Oradun::Engine {
class EngineContext;
}

namespace Roboclient {

class ShowcaseUi {
public:
    // Lays the overlay out for a width x height screen and draws it into
    // target (0: the window) after the cameras. Needs ctx's render scene to
    // have its device; ends before that device. Throws std::runtime_error
    // when the fonts cannot be read.
    static std::unique_ptr<ShowcaseUi> Build(Oradun::Engine::EngineContext& ctx,
                                             const std::filesystem::path& contentDir,
                                             Oradun::Engine::Render::TargetId target, int width, int height);
    ~ShowcaseUi();
    ShowcaseUi(const ShowcaseUi&) = delete;
    ShowcaseUi& operator=(const ShowcaseUi&) = delete;

private:
    struct Parts;
    explicit ShowcaseUi(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};

}  // namespace Roboclient
