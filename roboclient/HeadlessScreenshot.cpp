#include "roboclient/HeadlessScreenshot.h"

#include <numbers>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/Shader.h"

namespace Roboclient {

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

namespace {

// Until the battle world is drawn: a turning triangle on a clear colour, so
// a picture shows the frames ran.
constexpr const char* kTestShader = R"(uniform float _Angle;
@vertex
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;
out vec4 v_color;
void main() {
    float c = cos(_Angle);
    float s = sin(_Angle);
    v_color = a_color;
    gl_Position = vec4(c * a_position.x - s * a_position.y, s * a_position.x + c * a_position.y, 0.0, 1.0);
}
@fragment
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() {
    o_color = v_color;
}
)";

}  // namespace

struct HeadlessScreenshot::State {
    EngineContext* engine = nullptr;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<Shader> shader;
    ShaderGlobals globals;
    TargetId target = 0;
    BufferId vertices = 0;
    Subscription hook;

    void Render() {
        ClearAction clear;
        clear.color = {0.12f, 0.16f, 0.22f, 1.0f};
        device->BeginPass(target, clear);
        PipelineState state;
        state.cull = CullMode::Off;
        device->SetPipelineState(state);
        DrawCall draw;
        draw.program = shader->Variant(*device, globals.Keywords());
        draw.attributes = {{0, 2, AttributeType::Float, vertices, 24, 0, 0},
                           {1, 4, AttributeType::Float, vertices, 24, 8, 0}};
        draw.count = 3;
        // A quarter turn a second of game time.
        draw.uniforms = {
            {"_Angle", static_cast<float>(engine->Clock().TimeDouble() * std::numbers::pi / 2.0)}};
        device->Draw(draw, globals);
    }
};

HeadlessScreenshot::HeadlessScreenshot(std::unique_ptr<State> state) : state_(std::move(state)) {}

HeadlessScreenshot::~HeadlessScreenshot() = default;

std::unique_ptr<HeadlessScreenshot> HeadlessScreenshot::Start(EngineContext& engine, std::string& error) {
    auto state = std::make_unique<State>();
    state->engine = &engine;
    state->device = CreateHeadlessGlDevice(ShaderDialect::Gl33, error);
    if (!state->device) {
        return nullptr;
    }
    state->shader = std::make_unique<Shader>(ShaderSource::Parse(kTestShader, "HeadlessTestFrame"));
    state->target =
        state->device->CreateTarget({kWidth, kHeight, TextureFormat::RGBA8, TextureFormat::Depth24});
    const std::vector<float> vertices = {-0.7f, -0.6f, 1, 0.3f, 0.2f, 1,    0.7f, -0.6f, 0.2f,
                                         1,     0.3f,  1, 0,    0.7f, 0.3f, 0.9f, 1,     1};
    state->vertices = state->device->CreateBuffer(
        BufferKind::Vertex,
        std::span(reinterpret_cast<const uint8_t*>(vertices.data()), vertices.size() * sizeof(float)));
    State* s = state.get();
    state->hook = engine.Loop().AddPhaseHook(EFramePhase::Render, [s] { s->Render(); });
    return std::unique_ptr<HeadlessScreenshot>(new HeadlessScreenshot(std::move(state)));
}

bool HeadlessScreenshot::Write(const std::string& path, std::string& error) {
    return SaveScreenshot(*state_->device, state_->target, path, error);
}

}  // namespace Roboclient
