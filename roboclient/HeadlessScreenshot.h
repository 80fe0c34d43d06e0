#pragma once
// `roboclient --headless --screenshot FILE [--frames N]`: the headless client
// renders each frame's picture through a headless GL context and writes the
// last one as a PNG when it stops.
#include <memory>
#include <string>

namespace Oradun::Engine {
class EngineContext;
}

namespace Roboclient {

class HeadlessScreenshot {
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 256;

    // nullptr with error set when no GL context can be made.
    static std::unique_ptr<HeadlessScreenshot> Start(Oradun::Engine::EngineContext& engine,
                                                     std::string& error);
    ~HeadlessScreenshot();

    // false with error set when the picture cannot be read or written.
    bool Write(const std::string& path, std::string& error);

private:
    struct State;
    explicit HeadlessScreenshot(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace Roboclient
