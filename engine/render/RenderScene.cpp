/*
 * Draws the active cameras of a frame on the current device. RenderFrame, run in the loop's Render
 * phase, takes them in depth order; RenderCamera culls the renderers, gathers them with the queued
 * draws into items, sets the shader globals, clears, and runs the passes, which sort the items and
 * draw them through DrawSorted and DrawItem. Mesh buffers, pooled targets and compiled shaders
 * belong to one device and are dropped when SetDevice changes it. current_, worldToClip_ and
 * cameraDraws_ describe the camera being drawn; RenderCamera saves and restores them so that
 * cameras can nest.
 */
#include "engine/render/RenderScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <span>
#include <tuple>

#include "base/QuotePrefix.h"
#include "base/ScopeExit.h"
#include "engine/core/EngineContext.h"
#include "engine/core/FrameLoop.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Oradun::Engine::Render {

namespace {

// Fills a camera's rect when it covers less than its target: BeginPass
// clears whole targets only.
constexpr const char* kClearShader = R"(uniform vec4 _Color;
@vertex
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
@fragment
layout(location = 0) out vec4 o_color;
void main() {
    o_color = _Color;
}
)";

// A callback of one camera may render another; this bound stops a cycle, such as two cameras that
// render each other, from recursing without end.
constexpr int kMaxRenderDepth = 8;

// Scales the colour only and leaves alpha as given: (1, 0.5, 0, 1) at intensity 2 becomes (2, 1,
// 0, 1).
Vec4Value ToVec4(const Color& c, float scale = 1.0f) {
    return {c.r * scale, c.g * scale, c.b * scale, c.a};
}

Vec4Value ToVec4(const Vector3& v, float w) {
    return {v.x, v.y, v.z, w};
}

// Decides whether a pooled target can serve a request. A property missing from this comparison
// would let the pool hand out a target that differs in it.
bool SameDesc(const TargetDesc& a, const TargetDesc& b) {
    return a.width == b.width && a.height == b.height && a.color == b.color && a.depth == b.depth &&
           a.samples == b.samples && a.filter == b.filter && a.depthCompare == b.depthCompare;
}

// Face culling of the engine's meshes (clockwise fronts) in the device's
// terms (counter-clockwise fronts): the screen keeps the world's winding.
PipelineState DeviceState(const PipelineState& material) {
    PipelineState s = material;
    // Back and Front change places and other modes stay. The change is made on a copy, since other
    // draws use the same material.
    if (s.cull == CullMode::Back) {
        s.cull = CullMode::Front;
    } else if (s.cull == CullMode::Front) {
        s.cull = CullMode::Back;
    }
    return s;
}

// A sphere against the six planes of a world-to-clip matrix.
bool SphereInFrustum(const Matrix4x4& clip, const Vector3& c, float radius) {
    // Each plane is the fourth row of the matrix plus or minus one of the first three, with the
    // inside on its positive side. With an identity matrix the first plane is x + 1 >= 0: a sphere
    // at x = -3 with radius 1 has distance -2, which is below -1, so it is rejected.
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const float a = clip.m[3][0] + sign * clip.m[axis][0];
            const float b = clip.m[3][1] + sign * clip.m[axis][1];
            const float cc = clip.m[3][2] + sign * clip.m[axis][2];
            const float d = clip.m[3][3] + sign * clip.m[axis][3];
            const float len = std::sqrt(a * a + b * b + cc * cc);
            // The plane is not normalised, so the distance is divided by its length before the
            // radius is compared. A plane of zero length has no direction and rejects nothing.
            if (len > 0.0f && (a * c.x + b * c.y + cc * c.z + d) / len < -radius) {
                return false;
            }
        }
    }
    // A sphere near a corner of the frustum can pass all six tests without touching it. That costs
    // a needless draw but never hides a visible object.
    return true;
}

template <typename T>
void AppendBytes(std::vector<uint8_t>& out, const std::vector<T>& values) {
    // The old size is where the new block starts, so a caller that needs its offset takes
    // out.size() before the call. T must be plain data, as its bytes are copied as they lie in
    // memory.
    const size_t at = out.size();
    out.resize(at + values.size() * sizeof(T));
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (!values.empty()) {
        std::memcpy(out.data() + at, values.data(), values.size() * sizeof(T));
    }
}

}  // namespace

// ---- the temporary target pool ----

TargetId RenderTargetPool::Get(RenderDevice& device, const TargetDesc& desc) {
    // Takes the first free target with an equal description and creates one only when there is
    // none. Nothing is cleared, so a reused target can still hold its last picture.
    for (Entry& e : entries_) {
        if (!e.taken && SameDesc(e.desc, desc)) {
            e.taken = true;
            e.reported = false;
            e.idleFrames = 0;
            return e.id;
        }
    }
    Entry e;
    e.id = device.CreateTarget(desc);
    e.desc = desc;
    e.taken = true;
    entries_.push_back(e);
    return e.id;
}

void RenderTargetPool::Release(TargetId target) {
    // The target stays in the pool for reuse, and EndFrame destroys it later. A second release of
    // the same id finds no taken entry and ends at the error below.
    for (Entry& e : entries_) {
        if (e.id == target && e.taken) {
            e.taken = false;
            e.idleFrames = 0;
            return;
        }
    }
    ctx_.Log().LogErrorFormat("RenderTargetPool: target {} released but not taken", target);
}

int RenderTargetPool::InUse() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.taken; }));
}

// Ages the free targets and returns how many are still taken. A target that stays taken over many
// frames is warned about once, until Get hands it out anew and resets reported.
int RenderTargetPool::EndFrame(RenderDevice& device) {
    int taken = 0;
    for (Entry& e : entries_) {
        if (e.taken) {
            ++taken;
            if (!e.reported) {
                e.reported = true;
                ctx_.Log().LogWarningFormat(
                    "RenderTargetPool: temporary target {} still taken at the end of a frame", e.id);
            }
        } else if (++e.idleFrames > kKeepFrames) {
            // Release sets idleFrames back to 0, so a free target survives kKeepFrames frame ends
            // and is destroyed at the next one.
            device.DestroyTarget(e.id);
            // Id 0 marks the entry for the erase after the loop; it names the default framebuffer
            // and so is free to serve as a mark.
            e.id = 0;
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
    return taken;
}

// Taken targets are destroyed too, so ids that callers still hold are dead afterwards.
void RenderTargetPool::ReleaseAll(RenderDevice& device) {
    for (const Entry& e : entries_) {
        device.DestroyTarget(e.id);
    }
    entries_.clear();
}

// ---- the pass queue ----

void RenderPassQueue::Enqueue(int event, std::string name, std::function<void(PassContext&)> execute) {
    passes_.push_back({event, std::move(name), std::move(execute)});
}

// Removes each pass that has both this event and this name, and returns how many there were.
size_t RenderPassQueue::Remove(int event, const std::string& name) {
    return std::erase_if(passes_, [&](const Pass& p) { return p.event == event && p.name == name; });
}

// The pointers lead into passes_ and hold only until the next Enqueue or Remove. The stable sort
// keeps passes of one event in the order they were queued.
std::vector<const RenderPassQueue::Pass*> RenderPassQueue::Ordered() const {
    std::vector<const Pass*> out;
    out.reserve(passes_.size());
    for (const Pass& p : passes_) {
        out.push_back(&p);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Pass* a, const Pass* b) { return a->event < b->event; });
    return out;
}

// Picks the items in the filter's queue range, both ends included, and on its layers. They are
// sorted by queue first and by distance within a queue; ties keep the order in which the items
// were collected.
void PassContext::DrawRenderers(const DrawFilter& filter) {
    std::vector<const RenderItem*> chosen;
    for (const RenderItem& item : items) {
        const int queue = item.material->RenderQueue();
        if (queue >= filter.queueMin && queue <= filter.queueMax &&
            (filter.layerMask & (1u << static_cast<unsigned>(item.layer))) != 0) {
            chosen.push_back(&item);
        }
    }
    std::stable_sort(chosen.begin(), chosen.end(), [&](const RenderItem* a, const RenderItem* b) {
        if (a->material->RenderQueue() != b->material->RenderQueue()) {
            return a->material->RenderQueue() < b->material->RenderQueue();
        }
        return filter.backToFront ? a->distance > b->distance : a->distance < b->distance;
    });
    // Regrouping for instancing would upset the back-to-front order that blending depends on, so
    // it is allowed only for front-to-back draws.
    scene.DrawSorted(chosen, !filter.backToFront, filter.stencil);
}

// Lets a pass that bound another target return to the camera's own with its contents kept. The
// viewport is set last because BeginPass resets it to the whole target.
void PassContext::RestoreTarget() {
    ClearAction none;
    none.clearColor = false;
    none.clearDepth = false;
    device.BeginPass(target, none);
    device.SetViewport(viewport);
}

// ---- the scene ----

RenderScene::RenderScene(EngineContext& ctx) : ctx_(ctx), pool_(ctx) {
    renderHook_ = ctx.Loop().AddPhaseHook(EFramePhase::Render, [this] { RenderFrame(); });
    globals_.SetInt("_QualityLevel", quality_);
    // This needs no device yet: ClearCamera asks for the program when it first has to clear part
    // of a target.
    clearShader_ = AddShader(ShaderSource::Parse(kClearShader, "Clear (built in)"));
}

RenderScene::~RenderScene() {
    // Gives the GPU objects back through the current device, so a device that is still set must
    // outlive the scene.
    SetDevice(nullptr);
}

RenderScene& RenderScene::Of(EngineContext& ctx) {
    return ctx.Module<RenderScene>();
}

void RenderScene::SetDevice(RenderDevice* device) {
    if (device == device_) {
        return;
    }
    // Ids mean something only to the device that made them, so they are destroyed while device_
    // still points to the old one.
    ReleaseGpu();
    device_ = device;
}

// Empties the tables along with the GPU objects, so that the next device starts with none and
// meshes and programs are made again when a draw needs them.
void RenderScene::ReleaseGpu() {
    if (!device_) {
        return;
    }
    pool_.ReleaseAll(*device_);
    for (auto& [key, gpu] : gpuMeshes_) {
        if (gpu.vertices) device_->DestroyBuffer(gpu.vertices);
        for (BufferId ib : gpu.indices) {
            if (ib) device_->DestroyBuffer(ib);
        }
    }
    gpuMeshes_.clear();
    if (instanceBuffer_) device_->DestroyBuffer(instanceBuffer_);
    instanceBuffer_ = 0;
    for (const auto& [key, weak] : compiled_) {
        if (auto shader = weak.lock()) {
            shader->Release(*device_);
        }
    }
    compiled_.clear();
}

// Loads name.shader from shaderDir_, or from the folder "shaders" when none is set, and keeps it
// by name. If loading throws, no entry is stored and the next call tries the file again.
std::shared_ptr<Shader> RenderScene::FindShader(const std::string& name) {
    auto it = shaderFiles_.find(name);
    if (it != shaderFiles_.end()) {
        return it->second;
    }
    const std::string path =
        (shaderDir_.empty() ? std::string("shaders") : shaderDir_) + "/" + name + ".shader";
    auto shader = AddShader(ShaderSource::Load(path));
    shaderFiles_.emplace(name, shader);
    return shader;
}

std::shared_ptr<Shader> RenderScene::AddShader(ShaderSource source) {
    auto shader = std::make_shared<Shader>(std::move(source));
    shaders_.push_back(shader);
    return shader;
}

namespace {

// Distinct looks kept; past it each request makes its own (no template set
// has that many). [Limit]
constexpr size_t kMaxBuiltinLooks = 4096;

// Floats are written with six decimals, as in "Lit 1.000000 0.500000 0.000000 1.000000", so values
// that differ only beyond the sixth decimal share an entry.
std::string LookKey(const std::string& name, std::initializer_list<float> values) {
    std::string key = name;
    for (float v : values) key += " " + std::to_string(v);
    return key;
}

}  // namespace

// Requests with the same name and colour normally get the same material, so a change made to it
// shows on all its users. Sharing also lets DrawSorted batch them, as it compares material
// pointers. The result is null without a shader folder, for an unknown name, or when the shader
// throws a RenderError.
std::shared_ptr<Material> RenderScene::BuiltinMaterial(const std::string& name, const Color& color) {
    if (shaderDir_.empty()) {
        return nullptr;
    }
    const std::string key = LookKey(name, {color.r, color.g, color.b, color.a});
    if (auto it = builtinMaterials_.find(key); it != builtinMaterials_.end()) {
        return it->second;
    }
    std::shared_ptr<Material> m;
    try {
        if (name == "Lit") {
            m = std::make_shared<Material>(FindShader("Lit"));
        } else if (name == "Unlit") {
            m = std::make_shared<Material>(FindShader("Unlit"));
        } else if (name == "Particles" || name == "Glow") {
            m = std::make_shared<Material>(FindShader("Unlit"));
            m->EnableKeyword("VERTEX_COLOR");
            m->MakeTransparent();
            // Glow is Particles with the destination colour kept in full, so overlapping shapes
            // add up and brighten.
            if (name == "Glow") m->State().blend.dst = BlendFactor::One;
        } else {
            ctx_.Log().LogErrorFormat("RenderScene: no built-in material \"{}\"", QuotePrefix(name));
        }
    } catch (const RenderError& e) {
        ctx_.Log().LogErrorFormat("RenderScene: built-in material {}: {}", QuotePrefix(name), e.what());
        m = nullptr;
    }
    if (m) {
        m->SetName(name);
        m->SetMainColor(color);
    }
    // A null result is stored as well, so while the table has room a bad name or shader is logged
    // once and not at each request.
    if (builtinMaterials_.size() < kMaxBuiltinLooks) builtinMaterials_.emplace(key, m);
    return m;
}

std::shared_ptr<Mesh> RenderScene::PrimitiveMesh(const std::string& shape, const Vector3& size,
                                                 const Vector3& center) {
    const std::string key = LookKey(shape, {size.x, size.y, size.z, center.x, center.y, center.z});
    if (auto it = primitiveMeshes_.find(key); it != primitiveMeshes_.end()) {
        return it->second;
    }
    std::shared_ptr<Mesh> mesh;
    if (shape == "Box") {
        mesh = Mesh::Box(size);
    } else if (shape == "Cylinder") {
        mesh = Mesh::Cylinder(size);
    } else {
        ctx_.Log().LogErrorFormat("RenderScene: no primitive mesh \"{}\"", QuotePrefix(shape));
    }
    // The offset is applied to the mesh itself, which is why the centre is part of the key beside
    // the size.
    if (mesh && center != Vector3{}) mesh->Translate(center);
    if (primitiveMeshes_.size() < kMaxBuiltinLooks) primitiveMeshes_.emplace(key, mesh);
    return mesh;
}

ProgramId RenderScene::Program(const std::shared_ptr<Shader>& shader, const std::set<std::string>& local) {
    // A dead shader's address may come back: the entry then names the new one.
    compiled_[shader.get()] = shader;
    // The variant depends on the global keywords as well as the material's, and those can change
    // between cameras, as the fog keywords do. It is therefore asked for at each draw and not kept
    // with the material.
    return shader->Variant(*device_, globals_.Keywords(), local);
}

void RenderScene::SetQualityLevelCount(int count) {
    // At least one level remains, which keeps the clamp range in SetQualityLevel valid. If level 5
    // is set, a count of 3 moves it to 2.
    qualityCount_ = std::max(1, count);
    if (quality_ >= qualityCount_) {
        SetQualityLevel(qualityCount_ - 1);
    }
}

void RenderScene::SetQualityLevel(int level) {
    const int old = quality_;
    quality_ = std::clamp(level, 0, qualityCount_ - 1);
    globals_.SetInt("_QualityLevel", quality_);
    // Listeners run after the global holds the new level, and only on a real change: a request
    // that clamps to the current level is silent.
    if (quality_ != old) {
        qualityLevelChanged.Invoke(quality_, old);
    }
}

void RenderScene::DrawMesh(std::shared_ptr<const Mesh> mesh, const Matrix4x4& objectToWorld,
                           std::shared_ptr<Material> material, int layer, Camera* camera, int subMesh) {
    if (!mesh || !material) {
        return;
    }
    // The layer later becomes a shift count into the camera's culling mask, so a value outside the
    // range is refused here.
    if (layer < 0 || layer > SceneObject::kMaxLayer) {
        ctx_.Log().LogErrorFormat("DrawMesh: layer {} is outside 0..{}", layer, SceneObject::kMaxLayer);
        return;
    }
    // The queue shares ownership of mesh and material until the draw is done. While a camera
    // renders, the draw goes to that camera's list and ends with it; otherwise it serves the whole
    // frame. A null camera means each camera whose mask includes the layer.
    QueuedDraw d{std::move(mesh), objectToWorld, std::move(material), layer, camera, subMesh};
    (current_ ? cameraDraws_ : frameDraws_).push_back(std::move(d));
}

TargetId RenderScene::GetTemporary(int width, int height, int depthBits, TextureFormat format,
                                   TextureFilter filter) {
    // Throws because a returned 0 would name the default framebuffer and could not signal failure.
    if (!device_) {
        throw RenderError("GetTemporary: no render device");
    }
    TargetDesc desc;
    desc.width = width;
    desc.height = height;
    desc.color = format;
    desc.filter = filter;
    // Zero or fewer bits give no depth, 1 to 16 give Depth16, and 17 or more give Depth24.
    desc.depth = depthBits <= 0    ? TextureFormat::None
                 : depthBits <= 16 ? TextureFormat::Depth16
                                   : TextureFormat::Depth24;
    return pool_.Get(*device_, desc);
}

void RenderScene::SetActiveTarget(TargetId target, const ClearAction& clear) {
    if (device_) {
        device_->BeginPass(target, clear);
    }
}

void RenderScene::Blit(TextureId source, TargetId dest, Material& material, int pass) {
    if (!device_) {
        return;
    }
    // Depth is switched off in a copy, so the material's own state still holds for its other
    // draws. DrawFullScreen itself leaves the depth settings to its caller.
    PipelineState state = material.State();
    state.depthTest = false;
    state.depthWrite = false;
    DrawFullScreen(source, dest, material, pass, state);
}

// Covers dest with one pass of the material, or with all its passes in order when pass is
// negative: with two passes, -1 draws 0 and then 1. What dest held before is kept, so blending
// materials can draw over it.
void RenderScene::DrawFullScreen(TextureId source, TargetId dest, Material& material, int pass,
                                 PipelineState state) {
    if (!device_) {
        return;
    }
    ClearAction none;
    none.clearColor = false;
    none.clearDepth = false;
    device_->BeginPass(dest, none);
    state.cull = CullMode::Off;
    const int first = pass < 0 ? 0 : pass;
    const int last = pass < 0 ? material.PassCount() - 1 : pass;
    if (first >= material.PassCount()) {
        ctx_.Log().LogErrorFormat("Blit: material {} has no pass {}", material.Name(), pass);
        return;
    }
    for (int p = first; p <= last; ++p) {
        DrawCall draw;
        draw.program = Program(material.Passes()[static_cast<size_t>(p)], material.Keywords());
        // No buffers are bound, so the vertex stage must make the three corners from gl_VertexID.
        // In the clear shader they are (-1, -1), (3, -1) and (-1, 3), one triangle that covers the
        // whole viewport.
        draw.count = 3;
        for (const auto& [name, value] : material.Values()) {
            draw.uniforms.push_back({name, value});
        }
        // A given source takes the place of the material's own _MainTex, which the loop below then
        // skips so that the name is not bound twice.
        if (source) {
            draw.textures.push_back({"_MainTex", source});
        }
        for (const auto& [name, texture] : material.Textures()) {
            if (name != "_MainTex" || !source) {
                draw.textures.push_back({name, texture});
            }
        }
        device_->SetPipelineState(state);
        device_->Draw(draw, globals_);
    }
}

void RenderScene::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(0, width);
    screenHeight_ = std::max(0, height);
}

// Target 0 falls back to the size from SetScreenSize while the device reports no area for it, or
// when there is no device. Other targets give an empty rect without a device.
RectInt RenderScene::TargetSize(TargetId target) const {
    if (device_) {
        const RectInt r = device_->TargetRect(target);
        if (target != 0 || (r.width > 0 && r.height > 0)) {
            return r;
        }
    }
    return target == 0 ? RectInt{0, 0, screenWidth_, screenHeight_} : RectInt{};
}

// The camera, light and renderer lists hold plain pointers, so a component must be removed before
// it is destroyed. Adding one twice keeps a single entry; a second would make the camera render
// twice a frame.
void RenderScene::AddCamera(Camera& camera) {
    if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end()) {
        cameras_.push_back(&camera);
    }
}
void RenderScene::RemoveCamera(Camera& camera) {
    std::erase(cameras_, &camera);
}
void RenderScene::AddLight(Light& light) {
    if (std::find(lights_.begin(), lights_.end(), &light) == lights_.end()) {
        lights_.push_back(&light);
    }
}
void RenderScene::RemoveLight(Light& light) {
    std::erase(lights_, &light);
}
void RenderScene::AddRenderer(Renderer& renderer) {
    if (std::find(renderers_.begin(), renderers_.end(), &renderer) == renderers_.end()) {
        renderers_.push_back(&renderer);
    }
}
void RenderScene::RemoveRenderer(Renderer& renderer) {
    std::erase(renderers_, &renderer);
}

// Returns a copy, so RenderFrame can walk it while callbacks add or remove cameras. Cameras of
// equal depth keep the order in which they were added.
std::vector<Camera*> RenderScene::CamerasInOrder() const {
    std::vector<Camera*> out = cameras_;
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

// The strict comparison keeps the light that was added first when intensities are equal. The
// result is null when no directional light is active.
Light* RenderScene::MainLight() const {
    Light* best = nullptr;
    for (Light* l : lights_) {
        if (l->IsActiveAndEnabled() && l->type == LightType::Directional &&
            (!best || l->intensity > best->intensity)) {
            best = l;
        }
    }
    return best;
}

std::vector<Renderer*> RenderScene::Cull(const Camera& camera) const {
    std::vector<Renderer*> out;
    const Matrix4x4 clip = camera.WorldToClipMatrix();
    for (Renderer* r : renderers_) {
        // CollectItems relies on this check: it indexes the materials with size() - 1, which would
        // wrap around for an empty list.
        if (!r->IsActiveAndEnabled() || r->SharedMaterials().empty() ||
            (camera.cullingMask & (1u << static_cast<unsigned>(r->Object().Layer()))) == 0) {
            continue;
        }
        // Only non-dynamic mesh renderers that have a mesh are tested against the frustum. The
        // others are kept, and CollectItems asks them for their mesh later.
        if (!r->IsDynamic()) {
            auto* mesh = dynamic_cast<MeshRenderer*>(r);
            if (mesh && mesh->GetMesh()) {
                const Bounds& b = mesh->GetMesh()->LocalBounds();
                const Matrix4x4 m = r->ObjectToWorld();
                const Vector3 centre = m.MultiplyPoint3x4(b.Center());
                const Vector3 e = b.Extents();
                // The box's half diagonal after the object's scale, generously.
                const float radius =
                    (m.MultiplyVector({e.x, 0, 0}).Magnitude() + m.MultiplyVector({0, e.y, 0}).Magnitude() +
                     m.MultiplyVector({0, 0, e.z}).Magnitude());
                // For extents (1, 1, 1) without scale the radius is 3, while the true half
                // diagonal is about 1.73, so the test errs towards drawing.
                if (!SphereInFrustum(clip, centre, radius)) {
                    continue;
                }
            }
        }
        out.push_back(r);
    }
    return out;
}

void RenderScene::CollectItems(Camera& camera, std::vector<RenderItem>& out) {
    const Vector3 eye = camera.GetTransform().Position();
    const std::shared_ptr<Shader>& replacement = camera.ReplacementShader();
    const std::string& tag = camera.ReplacementTag();
    // Holds one copy per source material for this camera, so objects that share a material still
    // share a pointer and can be batched.
    std::map<const Material*, std::shared_ptr<Material>> replaced;
    auto add = [&](std::shared_ptr<const Mesh> mesh, const Matrix4x4& m,
                   const std::shared_ptr<Material>& material, int subMesh, int layer, bool twoSided) {
        if (!mesh || !material) {
            return;
        }
        std::shared_ptr<Material> use = material;
        if (replacement) {
            // With a tag, an object is drawn only if its material has a value for the tag and the
            // replacement shader has the same one. With an empty tag, each object is drawn with
            // the replacement.
            if (!tag.empty()) {
                const std::string value = material->Tag(tag);
                auto own = replacement->Source().tags.find(tag);
                if (value.empty() || own == replacement->Source().tags.end() || own->second != value) {
                    return;
                }
            }
            auto& copy = replaced[material.get()];
            if (!copy) {
                // The replacement reads the object's own material values.
                copy = material->WithShader(replacement);
            }
            use = copy;
        }
        // Taken before the next statement moves mesh away. The distance from the eye to this
        // centre is what DrawRenderers sorts by.
        const Vector3 centre = m.MultiplyPoint3x4(mesh->LocalBounds().Center());
        out.push_back({std::move(mesh), m, std::move(use), subMesh, layer, twoSided,
                       Vector3::Distance(centre, eye), static_cast<int>(out.size())});
    };
    for (Renderer* r : Cull(camera)) {
        std::shared_ptr<const Mesh> mesh = r->MeshFor(camera);
        if (!mesh) {
            continue;
        }
        const Matrix4x4 m = r->ObjectToWorld();
        const auto& materials = r->SharedMaterials();
        // Submeshes beyond the material list use its last entry: 3 submeshes with 2 materials get
        // materials 0, 1 and 1. A mesh that reports no submeshes still gives one item, which
        // DrawItem then skips.
        for (int s = 0; s < std::max(1, mesh->SubMeshCount()); ++s) {
            add(mesh, m, materials[std::min(static_cast<size_t>(s), materials.size() - 1)], s,
                r->Object().Layer(), r->TwoSided());
        }
    }
    // Queued draws are filtered by camera and layer but not by the frustum.
    for (const auto* list : {&frameDraws_, &cameraDraws_}) {
        for (const QueuedDraw& d : *list) {
            if ((d.camera == nullptr || d.camera == &camera) &&
                (camera.cullingMask & (1u << static_cast<unsigned>(d.layer))) != 0) {
                add(d.mesh, d.objectToWorld, d.material, d.subMesh, d.layer, false);
            }
        }
    }
}

void RenderScene::SetCameraGlobals(const Camera& camera) {
    const Matrix4x4 view = camera.WorldToCameraMatrix();
    const Matrix4x4 proj = camera.ProjectionMatrix();
    globals_.SetMatrix("_WorldToCamera", ToMat4Value(view));
    globals_.SetMatrix("_CameraProjection", ToMat4Value(proj));
    globals_.SetMatrix("_WorldToClip", ToMat4Value(proj * view));
    globals_.SetVector("_CameraPosition", ToVec4(camera.GetTransform().Position(), 1.0f));
    globals_.SetVector("_AmbientColor", ToVec4(settings_.ambientLight));
    globals_.SetVector("_AmbientGroundColor",
                       ToVec4(settings_.ambientGroundLight.value_or(settings_.ambientLight)));
    if (Light* main = MainLight()) {
        globals_.SetVector("_MainLightDirection", ToVec4(main->GetTransform().Forward(), 0.0f));
        globals_.SetVector("_MainLightColor", ToVec4(main->color, main->intensity));
    } else {
        // The values are written even without a main light, or those of the camera drawn before
        // would remain.
        globals_.SetVector("_MainLightDirection", {0.0f, 0.0f, 1.0f, 0.0f});
        globals_.SetVector("_MainLightColor", {0.0f, 0.0f, 0.0f, 0.0f});
    }
    int points = 0;
    for (Light* l : lights_) {
        // Lights past the limit are left out by the order in which they were added, not by
        // distance.
        if (points == kMaxPointLights) {
            break;
        }
        if (!l->IsActiveAndEnabled() || l->type != LightType::Point) {
            continue;
        }
        const std::string n = std::to_string(points++);
        // Names are numbered from 0 without gaps, as inactive lights take no number. The w of the
        // position carries the range.
        globals_.SetVector("_PointLightPosition" + n, ToVec4(l->GetTransform().Position(), l->range));
        globals_.SetVector("_PointLightColor" + n, ToVec4(l->color, l->intensity));
    }
    // Entries at or above this count may still hold lights of an earlier camera, so shaders must
    // stop here.
    globals_.SetInt("_PointLightCount", points);
    static constexpr const char* kFogKeywords[] = {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"};
    // Keywords last from camera to camera, so all three are switched off first; otherwise a change
    // of mode would leave two on.
    for (const char* k : kFogKeywords) {
        globals_.DisableKeyword(k);
    }
    if (settings_.fog) {
        // Mode values 1, 2 and 3 select FOG_LINEAR, FOG_EXP and FOG_EXP2.
        globals_.EnableKeyword(kFogKeywords[static_cast<int>(settings_.fogMode) - 1]);
    }
    globals_.SetVector("_FogColor", ToVec4(settings_.fogColor));
    globals_.SetVector("_FogParams",
                       {settings_.fogStartDistance, settings_.fogEndDistance, settings_.fogDensity,
                        static_cast<float>(static_cast<int>(settings_.fogMode))});
}

void RenderScene::ClearCamera(const Camera& camera, TargetId target, const RectInt& viewport) {
    ClearAction clear;
    // Skybox clears to the background colour just as SolidColor does. Depth is cleared for each
    // flag except Nothing.
    clear.clearColor =
        camera.clearFlags == CameraClearFlags::Skybox || camera.clearFlags == CameraClearFlags::SolidColor;
    clear.clearDepth = camera.clearFlags != CameraClearFlags::Nothing;
    clear.color = ToVec4(camera.backgroundColor);
    const RectInt whole = TargetSize(target);
    if (viewport == RectInt{0, 0, whole.width, whole.height}) {
        device_->BeginPass(target, clear);
        device_->SetViewport(viewport);
        return;
    }
    ClearAction none = clear;
    none.clearColor = false;
    none.clearDepth = false;
    // Binds without clearing, because a clear would also wipe what other cameras drew in the rest
    // of the target, as in a split screen.
    device_->BeginPass(target, none);
    device_->SetViewport(viewport);
    if (!clear.clearColor && !clear.clearDepth) {
        return;
    }
    PipelineState state;
    state.depthTest = true;
    // Depth is written only while the depth test is on, so the test stays on with a comparison
    // that lets each pixel through. The shader places the triangle at z = 1, which fills the rect
    // with the farthest depth.
    state.depthFunc = CompareFunc::Always;
    state.depthWrite = clear.clearDepth;
    state.colorWrite = clear.clearColor;
    state.cull = CullMode::Off;
    DrawCall draw;
    draw.program = Program(clearShader_, {});
    draw.count = 3;
    draw.uniforms.push_back({"_Color", clear.color});
    device_->SetPipelineState(state);
    device_->Draw(draw, globals_);
}

// Returns the GPU copy of a mesh, refreshed if its version differs from the one uploaded, or null
// when it has no vertices. A change that leaves the version alone is not noticed here.
RenderScene::GpuMesh* RenderScene::Upload(const std::shared_ptr<const Mesh>& mesh) {
    if (mesh->Vertices().empty()) {
        return nullptr;
    }
    auto it = gpuMeshes_.find(mesh.get());
    if (it != gpuMeshes_.end() && it->second.owner.expired()) {
        // Another mesh at a dead one's address.
        if (it->second.vertices) device_->DestroyBuffer(it->second.vertices);
        for (BufferId ib : it->second.indices) {
            if (ib) device_->DestroyBuffer(ib);
        }
        gpuMeshes_.erase(it);
        it = gpuMeshes_.end();
    }
    if (it == gpuMeshes_.end()) {
        GpuMesh fresh;
        fresh.owner = mesh;
        fresh.mesh = mesh.get();
        it = gpuMeshes_.emplace(mesh.get(), std::move(fresh)).first;
    }
    GpuMesh& g = it->second;
    if (g.version == mesh->Version()) {
        return &g;
    }
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, mesh->Vertices());
    // The arrays lie one after another in a single buffer, and -1 marks an absent one. With 4
    // vertices and all arrays present, normals start at byte 48, colours at 96 and UVs at 160.
    g.offsetNormals = mesh->Normals().empty() ? -1 : static_cast<int>(bytes.size());
    AppendBytes(bytes, mesh->Normals());
    g.offsetColors = mesh->Colors().empty() ? -1 : static_cast<int>(bytes.size());
    AppendBytes(bytes, mesh->Colors());
    g.offsetUVs = mesh->UVs().empty() ? -1 : static_cast<int>(bytes.size());
    AppendBytes(bytes, mesh->UVs());
    if (g.vertices) {
        device_->UpdateBuffer(g.vertices, bytes);
    } else {
        g.vertices = device_->CreateBuffer(BufferKind::Vertex, bytes);
    }
    const auto subMeshes = static_cast<size_t>(mesh->SubMeshCount());
    // Buffers of submeshes that no longer exist are destroyed before the resize, which would
    // otherwise just drop their ids.
    while (g.indices.size() > subMeshes) {
        if (g.indices.back()) device_->DestroyBuffer(g.indices.back());
        g.indices.pop_back();
    }
    g.indices.resize(subMeshes, 0);
    for (size_t s = 0; s < subMeshes; ++s) {
        std::vector<uint8_t> ib;
        AppendBytes(ib, mesh->Indices(static_cast<int>(s)));
        if (g.indices[s]) {
            device_->UpdateBuffer(g.indices[s], ib);
        } else if (!ib.empty()) {
            // A submesh that has had no indices so far keeps id 0, which DrawItem takes to mean
            // nothing to draw.
            g.indices[s] = device_->CreateBuffer(BufferKind::Index, ib);
        }
    }
    g.version = mesh->Version();
    return &g;
}

// Frees the buffers of meshes that have died, which the expired owner reveals without touching the
// mesh. It uses device_ unchecked, so a device must be set.
void RenderScene::SweepMeshes() {
    for (auto it = gpuMeshes_.begin(); it != gpuMeshes_.end();) {
        if (it->second.owner.expired()) {
            if (it->second.vertices) device_->DestroyBuffer(it->second.vertices);
            for (BufferId ib : it->second.indices) {
                if (ib) device_->DestroyBuffer(ib);
            }
            it = gpuMeshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws one item, or several copies of it whose matrices start at instanceOffset in
// instanceBuffer_. For copies, the item stands for the whole run and its own matrix is not read
// here.
void RenderScene::DrawItem(const RenderItem& item, int instances, int instanceOffset,
                           const StencilState* stencil) {
    GpuMesh* g = Upload(item.mesh);
    if (!g || item.subMesh >= static_cast<int>(g->indices.size()) ||
        g->indices[static_cast<size_t>(item.subMesh)] == 0) {
        return;
    }
    const Material& material = *item.material;
    DrawCall draw;
    draw.indexBuffer = g->indices[static_cast<size_t>(item.subMesh)];
    draw.count = static_cast<int>(item.mesh->Indices(item.subMesh).size());
    // The strides of 12, 16 and 8 bytes match the packed arrays that Upload wrote. The locations
    // are fixed numbers that the shaders must agree with.
    draw.attributes.push_back({0, 3, AttributeType::Float, g->vertices, 12, 0, 0});
    if (g->offsetColors >= 0)
        draw.attributes.push_back({1, 4, AttributeType::Float, g->vertices, 16, g->offsetColors, 0});
    if (g->offsetUVs >= 0)
        draw.attributes.push_back({3, 2, AttributeType::Float, g->vertices, 8, g->offsetUVs, 0});
    if (g->offsetNormals >= 0)
        draw.attributes.push_back({4, 3, AttributeType::Float, g->vertices, 12, g->offsetNormals, 0});
    if (instances > 1) {
        // The object-to-world matrix per instance, its columns at 5..8.
        for (int c = 0; c < 4; ++c) {
            draw.attributes.push_back(
                {5 + c, 4, AttributeType::Float, instanceBuffer_, 64, instanceOffset + 16 * c, 1});
        }
        draw.instances = instances;
    } else {
        draw.uniforms.push_back({"_ObjectToWorld", ToMat4Value(item.objectToWorld)});
        draw.uniforms.push_back({"_ObjectToClip", ToMat4Value(worldToClip_ * item.objectToWorld)});
    }
    for (const auto& [name, value] : material.Values()) {
        draw.uniforms.push_back({name, value});
    }
    for (const auto& [name, texture] : material.Textures()) {
        draw.textures.push_back({name, texture});
    }
    // The order matters: the caller's stencil replaces the material's, and a two-sided item
    // switches culling off after the sides have been swapped.
    PipelineState state = DeviceState(material.State());
    if (stencil) {
        state.stencil = *stencil;
    }
    if (item.twoSided) {
        state.cull = CullMode::Off;
    }
    // A copy of the keyword set only for the instanced variant.
    std::optional<std::set<std::string>> instanced;
    if (instances > 1) {
        instanced = material.Keywords();
        instanced->insert(kInstancedTransform);
    }
    const std::set<std::string>& keywords = instanced ? *instanced : material.Keywords();
    // One draw for each pass of the material, with the same state and inputs; only the program
    // changes.
    for (const auto& shader : material.Passes()) {
        draw.program = Program(shader, keywords);
        device_->SetPipelineState(state);
        device_->Draw(draw, globals_);
    }
}

// An item qualifies only if each of its passes declares the instancing keyword, since a pass
// without that variant could not place the copies by their own matrices. Dynamic meshes are left
// out.
bool RenderScene::CanInstance(const RenderItem& item) const {
    if (!instancing_ || !item.mesh || item.mesh->IsDynamic() || item.material->Passes().empty()) {
        return false;
    }
    for (const auto& shader : item.material->Passes()) {
        const auto& declared = shader->Source().keywords;
        // The binary search gives right answers only if the declared keywords are sorted.
        if (!std::binary_search(declared.begin(), declared.end(), std::string(kInstancedTransform))) {
            return false;
        }
    }
    return true;
}

void RenderScene::DrawSorted(std::vector<const RenderItem*>& sorted, bool regroup,
                             const StencilState* stencil) {
    // Items may share an instanced draw only when all four members agree. Mesh and material are
    // compared by address, so two separate materials with equal values do not batch.
    struct Key {
        const Mesh* mesh;
        const Material* material;
        int subMesh;
        bool twoSided;
        bool operator<(const Key& o) const {
            return std::tie(mesh, material, subMesh, twoSided) <
                   std::tie(o.mesh, o.material, o.subMesh, o.twoSided);
        }
        bool operator==(const Key& o) const = default;
    };
    auto keyOf = [](const RenderItem* i) {
        return Key{i->mesh.get(), i->material.get(), i->subMesh, i->twoSided};
    };
    // Opaque draws: each batch goes where its nearest member stood in the
    // front-to-back order (and within a queue). Transparent ones keep their
    // back-to-front order and batch only where equal draws follow each other.
    if (regroup && instancing_) {
        std::vector<std::vector<const RenderItem*>> groups;
        std::map<std::pair<int, Key>, size_t> groupOf;
        // Items A1, B1, A2 come out as A1, A2, B1. An item that cannot be instanced forms a group
        // of its own and keeps its place among the groups.
        for (const RenderItem* item : sorted) {
            if (!CanInstance(*item)) {
                groups.push_back({item});
                continue;
            }
            auto [it, fresh] =
                groupOf.try_emplace({item->material->RenderQueue(), keyOf(item)}, groups.size());
            if (fresh) groups.emplace_back();
            groups[it->second].push_back(item);
        }
        sorted.clear();
        for (const auto& g : groups) sorted.insert(sorted.end(), g.begin(), g.end());
    }
    // Runs of equal draws, each one instanced draw; their matrices in one buffer.
    std::vector<std::pair<size_t, size_t>> runs;  // first, count
    std::vector<float> matrices;
    for (size_t i = 0; i < sorted.size();) {
        size_t n = 1;
        if (CanInstance(*sorted[i])) {
            // A run stops at kMaxInstances even if equal items follow; those begin the next run.
            while (i + n < sorted.size() && n < kMaxInstances && keyOf(sorted[i + n]) == keyOf(sorted[i]))
                ++n;
        }
        runs.push_back({i, n});
        // A single item gets its matrix as a uniform and takes no room in the buffer.
        if (n > 1) {
            for (size_t k = i; k < i + n; ++k) {
                const Mat4Value m = ToMat4Value(sorted[k]->objectToWorld);
                matrices.insert(matrices.end(), m.begin(), m.end());
            }
        }
        i += n;
    }
    if (!matrices.empty()) {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(matrices.data()),
                                             matrices.size() * sizeof(float));
        // One buffer serves all calls, because its contents are used up by the draws below before
        // the next call replaces them.
        if (instanceBuffer_ == 0) {
            instanceBuffer_ = device_->CreateBuffer(BufferKind::Vertex, bytes);
        } else {
            device_->UpdateBuffer(instanceBuffer_, bytes);
        }
    }
    int offset = 0;
    for (const auto& [first, count] : runs) {
        if (count == 1) {
            DrawItem(*sorted[first], 1, 0, stencil);
            continue;
        }
        DrawItem(*sorted[first], static_cast<int>(count), offset, stencil);
        // A matrix of 16 floats takes 64 bytes. For runs of 1, 3 and 2 items the instanced ones
        // start at 0 and 192, in step with the order in which the matrices were added.
        offset += static_cast<int>(count) * 64;
    }
}

void RenderScene::RenderCamera(Camera& camera) {
    if (!device_) {
        ctx_.Log().LogWarning("RenderScene: a camera rendered without a render device");
        return;
    }
    if (renderDepth_ >= kMaxRenderDepth) {
        ctx_.Log().LogErrorFormat("RenderScene: cameras rendering cameras {} deep; \"{}\" not rendered",
                                  renderDepth_, camera.Object().Name());
        return;
    }
    ++renderDepth_;
    Camera* outer = current_;
    const Matrix4x4 outerClip = worldToClip_;
    std::vector<QueuedDraw> outerDraws;
    // A camera rendered from within another starts with an empty list, while the outer camera's
    // draws wait here.
    outerDraws.swap(cameraDraws_);
    current_ = &camera;
    // Runs on each way out, exceptions included, because RenderFrame catches them and goes on with
    // the next camera.
    ScopeExit restore([&] {
        current_ = outer;
        worldToClip_ = outerClip;
        cameraDraws_.swap(outerDraws);
        --renderDepth_;
    });

    // The handlers run with current_ set and before the items are gathered, so what they queue
    // with DrawMesh still reaches this camera. A draw queued later, such as from a pass, misses
    // it.
    onPreCull.Invoke(camera);
    beginCameraRendering.Invoke(camera);
    std::vector<RenderItem> items;
    CollectItems(camera, items);
    const TargetId target = camera.targetTexture;
    const RectInt viewport = camera.PixelRect();
    // A camera whose rect has no area draws nothing, but its callbacks before and after still run.
    if (viewport.width > 0 && viewport.height > 0) {
        worldToClip_ = camera.WorldToClipMatrix();
        SetCameraGlobals(camera);
        ClearCamera(camera, target, viewport);
        RenderPassQueue queue;
        // The two queue ranges meet at kQueueOpaqueMax and together span all int values, so each
        // item falls to exactly one of these passes.
        queue.Enqueue(kEventOpaques, "Render Opaques", [](PassContext& p) {
            p.DrawRenderers({INT_MIN, kQueueOpaqueMax, 0xFFFFFFFFu, false});
        });
        queue.Enqueue(kEventTransparents, "Render Transparents", [](PassContext& p) {
            p.DrawRenderers({kQueueOpaqueMax + 1, INT_MAX, 0xFFFFFFFFu, true});
        });
        // Listeners can add passes or remove the two above before the order is fixed; the event
        // number decides where a pass runs.
        setupPasses.Invoke(camera, queue);
        PassContext pass{*this, camera, *device_, target, viewport, items};
        for (const RenderPassQueue::Pass* p : queue.Ordered()) {
            if (p->execute) {
                p->execute(pass);
            }
        }
    }
    onPostRender.Invoke(camera);
}

void RenderScene::RenderFrame() {
    if (device_) {
        // The loop looks each pointer up in cameras_ before using it, because a removed camera may
        // no longer exist. A camera added meanwhile waits for the next frame.
        for (Camera* camera : CamerasInOrder()) {
            // A notification of an earlier camera may have switched it off.
            if (std::find(cameras_.begin(), cameras_.end(), camera) != cameras_.end() &&
                camera->IsActiveAndEnabled()) {
                // One camera's fault (a destroyed target, a shader that does
                // not compile) leaves the others drawing.
                try {
                    RenderCamera(*camera);
                } catch (const std::exception& e) {
                    ctx_.Log().LogException(e, "rendering camera \"" + camera->Object().Name() + "\"");
                }
            }
        }
        afterCameraStack.Invoke();
        // Comes after the last callbacks, so targets released there are not reported as still
        // taken.
        pool_.EndFrame(*device_);
        SweepMeshes();
    }
    // Emptied only now because each camera reads the list, and without a device too, or queued
    // draws would pile up.
    frameDraws_.clear();
}

}  // namespace Oradun::Engine::Render
