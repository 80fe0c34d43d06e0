#pragma once
// `roboclient` with a window: an SDL window with its GL context, the render
// device adopted on that context, the showcase scene drawn into it, and the
// frame driver that polls the window's events before each frame and presents
// after it.
#include <filesystem>
#include <memory>
#include <string>

namespace Oradun::Engine {
class EngineContext;
struct WindowOptions;
}  // namespace Oradun::Engine

namespace Roboclient {

class ClientWindow {
public:
    // nullptr with error set when no window with a GL context can be made.
    // Throws std::runtime_error when the scene's content cannot be read.
    static std::unique_ptr<ClientWindow> Open(Oradun::Engine::EngineContext& engine,
                                              const Oradun::Engine::WindowOptions& options,
                                              const std::filesystem::path& contentDir, std::string& error);
    ~ClientWindow();

    // One frame of the engine's loop with the window's events and present;
    // false once the loop's quit was asked (a close of the window too).
    bool RunFrame();

private:
    struct State;
    explicit ClientWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace Roboclient
