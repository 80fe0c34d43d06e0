#pragma once
// A developer tool on the battle camera: "q" renders the main camera at the
// three store-listing resolutions and writes each as a PNG in the
// application's data folder.
#include <string>

#include "engine/scene/Component.h"

namespace Oradun::Engine::Render {
class Camera;
}

namespace Oradun::Capture {

class ScreenShotMaker : public Engine::Component {
public:
    ScreenShotMaker() : Component(0, Engine::kPassLateUpdate) {}

    int resWidth1 = 2208, resHeight1 = 1242;
    int resWidth2 = 2732, resHeight2 = 2048;
    int resWidth3 = 2436, resHeight3 = 1125;

    // "{data path}/screen_{w}x{h}_{yyyy-MM-dd_HH-mm-ss}{lable}.png"
    std::string ScreenShotName(int width, int height, const std::string& lable) const;
    // Renders the main camera at that size and writes it; false (logged)
    // when there is no main camera or the picture cannot be made.
    bool ScreenTake(int resWidth, int resHeight);

protected:
    void LateUpdate() override;

private:
    Engine::Render::Camera* MainCamera() const;
};

}  // namespace Oradun::Capture
