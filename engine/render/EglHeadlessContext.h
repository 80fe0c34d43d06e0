#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderTypes.h"

namespace Oradun::Engine::Render {

// A GL or GLES context current on this thread with no surface. The EGL
// display under it is opened once per process and never terminated.
class EglHeadlessContext {
public:
    // nullptr with error set when no display or context can be made.
    static std::unique_ptr<EglHeadlessContext> Create(ShaderDialect dialect, std::string& error);
    ~EglHeadlessContext();
    EglHeadlessContext(const EglHeadlessContext&) = delete;
    EglHeadlessContext& operator=(const EglHeadlessContext&) = delete;

    bool MakeCurrent();
    // Makes it current when another context is (a second device of the
    // process was used last); cheap when it already is.
    void EnsureCurrent();
    const std::string& Platform() const { return platform_; }

private:
    EglHeadlessContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    std::string platform_;
};

}  // namespace Oradun::Engine::Render
