#pragma once
// `roboclient --headless --screenshot FILE [--frames N] [--width W --height H]`:
// the headless client renders the showcase scene each frame through a
// headless GL context and writes the last picture as a PNG when it stops.
#include <filesystem>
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
    // Largest picture side. [Limit]
    static constexpr int kMaxSide = 4096;

    // nullptr with error set when no GL context can be made. Throws
    // std::runtime_error when the scene's content cannot be read.
    static std::unique_ptr<HeadlessScreenshot> Start(Oradun::Engine::EngineContext& engine,
                                                     const std::filesystem::path& contentDir, int width,
                                                     int height, std::string& error);
    ~HeadlessScreenshot();

    // false with error set when the picture cannot be read or written.
    bool Write(const std::string& path, std::string& error);

private:
    struct State;
    explicit HeadlessScreenshot(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace Roboclient
