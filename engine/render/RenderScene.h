#pragma once
// The rendering of one client: ctx.Module<RenderScene>(). It holds the
// cameras, lights and renderers of the client's scene, the draws queued for
// the frame, the shader globals (fog, lights, quality level), the temporary
// render targets and the shaders it has compiled, and draws every enabled
// camera in ascending depth in the frame's Render phase.
//
// The device is the caller's: SetDevice(&device) before rendering and
// SetDevice(nullptr) (or the scene's end) before the device goes; both
// release what the scene made on it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Matrix4x4.h"
#include "engine/effects/Color.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

namespace Oradun::Engine {
class ComponentRegistry;
class EngineContext;
}  // namespace Oradun::Engine

namespace Oradun::Engine::Render {

// Render targets borrowed for part of a frame. Get hands out a free target of
// the same description or makes one; Release gives it back. A free target
// not taken for kKeepFrames frames is destroyed at the end of a frame.
class RenderTargetPool {
public:
    static constexpr int kKeepFrames = 3;

    explicit RenderTargetPool(EngineContext& ctx) : ctx_(ctx) {}
    TargetId Get(RenderDevice& device, const TargetDesc& desc);
    // An id the pool did not hand out (or already got back) is logged and
    // ignored.
    void Release(TargetId target);
    int InUse() const;
    int Free() const { return static_cast<int>(entries_.size()) - InUse(); }
    // Ages the free targets; destroys the old ones. Returns the targets still
    // taken (an unbalanced frame; logged once per target).
    int EndFrame(RenderDevice& device);
    void ReleaseAll(RenderDevice& device);

private:
    struct Entry {
        TargetId id = 0;
        TargetDesc desc;
        bool taken = false;
        bool reported = false;
        int idleFrames = 0;
    };
    EngineContext& ctx_;
    std::vector<Entry> entries_;
};

class PassContext;

// Passes of a camera in ascending event number; equal numbers in the order
// enqueued.
class RenderPassQueue {
public:
    struct Pass {
        int event = 0;
        std::string name;
        std::function<void(PassContext&)> execute;
    };
    void Enqueue(int event, std::string name, std::function<void(PassContext&)> execute);
    void Clear() { passes_.clear(); }
    // Removes the passes of that event and name (a renderer taking over the
    // default passes); returns how many.
    size_t Remove(int event, const std::string& name);
    // In execution order.
    std::vector<const Pass*> Ordered() const;
    size_t Size() const { return passes_.size(); }

private:
    std::vector<Pass> passes_;
};

// The default passes of every camera.
inline constexpr int kEventOpaques = 250;
inline constexpr int kEventTransparents = 450;

#define RC_FOG_MODE_LIST(X) X(Linear, 1) X(Exponential, 2) X(ExponentialSquared, 3)
RC_ENUM(FogMode, int32_t, RC_FOG_MODE_LIST)

// Scene-wide settings the shaders read as globals.
struct RenderSettings {
    bool fog = false;
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStartDistance = 0.0f;  // [Units: wu]
    float fogEndDistance = 300.0f;  // [Units: wu]
    float fogDensity = 0.01f;
    // Ambient light from above; surfaces facing down get ambientGroundLight
    // (the sky's colour when unset), sideways ones the mean of the two.
    Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    std::optional<Color> ambientGroundLight;
};

// Which objects a drawing pass takes.
struct DrawFilter {
    int queueMin = 0;
    int queueMax = kQueueOpaqueMax;
    uint32_t layerMask = 0xFFFFFFFFu;
    bool backToFront = false;
    // Replaces the materials' stencil state when set (a renderer's default
    // stencil).
    const StencilState* stencil = nullptr;
};

// One draw of a camera: a sub-mesh with its material at a place.
struct RenderItem {
    std::shared_ptr<const Mesh> mesh;
    Matrix4x4 objectToWorld;
    std::shared_ptr<Material> material;
    int subMesh = 0;
    int layer = 0;
    bool twoSided = false;  // no face culling
    float distance = 0.0f;  // from the camera, for sorting
    int order = 0;          // collection order, for stable sorting
};

// What a pass of a camera works with.
class PassContext {
public:
    RenderScene& scene;
    Camera& camera;
    RenderDevice& device;
    TargetId target;
    RectInt viewport;
    // The camera's culled draws, in collection order.
    const std::vector<RenderItem>& items;

    // Draws the items that pass the filter, sorted for it.
    void DrawRenderers(const DrawFilter& filter);
    // Binds the camera's target and viewport again (after a pass drew elsewhere).
    void RestoreTarget();
};

class RenderScene {
public:
    static constexpr int kMaxPointLights = 4;

    explicit RenderScene(EngineContext& ctx);
    ~RenderScene();
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    static RenderScene& Of(EngineContext& ctx);
    EngineContext& Context() const { return ctx_; }

    void SetDevice(RenderDevice* device);
    RenderDevice* Device() const { return device_; }
    // Where shaders are loaded from by name ("<dir>/<name>.shader").
    void SetShaderDirectory(std::string dir) { shaderDir_ = std::move(dir); }
    // Empty: none set (a scene that does not render).
    const std::string& ShaderDirectory() const { return shaderDir_; }
    // A shader of the directory, loaded once; throws RenderError when it
    // cannot be read or parsed.
    std::shared_ptr<Shader> FindShader(const std::string& name);
    // A shader from its source, kept for the release like the loaded ones.
    std::shared_ptr<Shader> AddShader(ShaderSource source);

    // Shared looks for renderers from templates, one per name and colour or
    // shape, size and centre. Materials: "Lit" and "Unlit" (colour under the
    // lights, or flat), "Particles" (vertex colours blended over) and "Glow"
    // (vertex colours added). Null without a shader directory (a scene that
    // does not render); an unknown name or a shader that cannot be loaded is
    // logged once and gives null. Meshes: "Box" and "Cylinder" (Mesh::Box,
    // Mesh::Cylinder) moved to center; null for another shape (logged once).
    std::shared_ptr<Material> BuiltinMaterial(const std::string& name, const Color& color);
    std::shared_ptr<Mesh> PrimitiveMesh(const std::string& shape, const Vector3& size, const Vector3& center);

    // Batching: draws of one mesh's sub-mesh with one material whose
    // shaders all declare kInstancedTransform become one instanced draw
    // (the object-to-world matrices as per-instance attributes 5..8, at most
    // kMaxInstances each). Opaque batches take their nearest member's place
    // in the front-to-back order; transparent draws batch only where equal
    // ones follow each other back to front. On by default.
    static constexpr const char* kInstancedTransform = "INSTANCED_TRANSFORM";
    static constexpr size_t kMaxInstances = 1024;
    void SetInstancing(bool on) { instancing_ = on; }
    bool Instancing() const { return instancing_; }

    ShaderGlobals& Globals() { return globals_; }
    RenderSettings& Settings() { return settings_; }
    // The colour textures of the scene's light maps, by a renderer's
    // lightmapIndex; the level that bakes them fills it.
    std::vector<TextureId>& Lightmaps() { return lightmaps_; }

    // Quality levels: an index in 0..QualityLevelCount()-1 (clamped), read by
    // shaders as the global int "_QualityLevel".
    int QualityLevel() const { return quality_; }
    int QualityLevelCount() const { return qualityCount_; }
    void SetQualityLevelCount(int count);
    void SetQualityLevel(int level);
    Event<int, int> qualityLevelChanged;  // (new, old)

    // Raised for every camera rendered: before it culls, when it begins
    // (dynamic geometry is built then; draws queued during a camera's render
    // are that camera's), and after it has rendered.
    Event<Camera&> onPreCull;
    Event<Camera&> beginCameraRendering;
    Event<Camera&> onPostRender;
    // Lets the game's renderer add passes to a camera's queue after the
    // default ones ("Render Opaques" at 250, "Render Transparents" at 450).
    Event<Camera&, RenderPassQueue&> setupPasses;
    // Raised once a frame after every camera has rendered, with target 0
    // bound: the UI pass draws its overlay then.
    Event<> afterCameraStack;

    // Draws mesh with material for this frame: every camera (camera null) or
    // one, when its layer is in the camera's mask. Queued outside a camera's
    // render it lasts to the end of the frame's render phase; inside it, to
    // the end of that camera.
    void DrawMesh(std::shared_ptr<const Mesh> mesh, const Matrix4x4& objectToWorld,
                  std::shared_ptr<Material> material, int layer, Camera* camera = nullptr, int subMesh = 0);

    RenderTargetPool& TemporaryTargets() { return pool_; }
    TargetId GetTemporary(int width, int height, int depthBits = 0,
                          TextureFormat format = TextureFormat::RGBA8,
                          TextureFilter filter = TextureFilter::Linear);
    void ReleaseTemporary(TargetId target) { pool_.Release(target); }

    // Draws source into dest's whole area as a full-screen triangle of the
    // material's pass (-1: every pass in order), with source as "_MainTex".
    void Blit(TextureId source, TargetId dest, Material& material, int pass = -1);
    // The same with the given depth, stencil, blend and colour-write state (a
    // depth copy writes depth); faces are never culled.
    void DrawFullScreen(TextureId source, TargetId dest, Material& material, int pass, PipelineState state);
    // Binds target with its whole area as the viewport and clears it.
    void SetActiveTarget(TargetId target, const ClearAction& clear);

    // Every enabled camera in ascending depth, then the frame's draws, pool
    // and mesh uploads are settled. The Render phase hook calls it.
    void RenderFrame();
    // One camera now (Camera::Render).
    void RenderCamera(Camera& camera);
    // The camera rendering now, or nullptr.
    Camera* CurrentCamera() const { return current_; }

    const std::vector<Camera*>& Cameras() const { return cameras_; }
    // The enabled cameras in the order they render.
    std::vector<Camera*> CamerasInOrder() const;
    const std::vector<Light*>& Lights() const { return lights_; }
    const std::vector<Renderer*>& Renderers() const { return renderers_; }
    // The renderers a camera draws (active, enabled, its layers, in view).
    std::vector<Renderer*> Cull(const Camera& camera) const;
    // The main directional light, or nullptr.
    Light* MainLight() const;

    // The size target 0 has when no device tells it.
    void SetScreenSize(int width, int height);
    RectInt TargetSize(TargetId target) const;

private:
    friend class Camera;
    friend class Light;
    friend class Renderer;
    friend class PassContext;

    struct QueuedDraw {
        std::shared_ptr<const Mesh> mesh;
        Matrix4x4 objectToWorld;
        std::shared_ptr<Material> material;
        int layer = 0;
        Camera* camera = nullptr;
        int subMesh = 0;
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        const Mesh* mesh = nullptr;
        uint64_t version = 0;
        BufferId vertices = 0;
        std::vector<BufferId> indices;
        int offsetNormals = -1, offsetColors = -1, offsetUVs = -1;
    };

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);

    void SetCameraGlobals(const Camera& camera);
    void ClearCamera(const Camera& camera, TargetId target, const RectInt& viewport);
    void CollectItems(Camera& camera, std::vector<RenderItem>& out);
    // instances > 1: an instanced draw of item's mesh and material with
    // the per-instance matrices at instanceOffset of the instance buffer;
    // stencil, when given, replaces the material's stencil state.
    void DrawItem(const RenderItem& item, int instances = 1, int instanceOffset = 0,
                  const StencilState* stencil = nullptr);
    bool CanInstance(const RenderItem& item) const;
    void DrawSorted(std::vector<const RenderItem*>& sorted, bool regroup,
                    const StencilState* stencil = nullptr);
    ProgramId Program(const std::shared_ptr<Shader>& shader, const std::set<std::string>& local);
    GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
    void ReleaseGpu();
    void SweepMeshes();

    EngineContext& ctx_;
    RenderDevice* device_ = nullptr;
    std::string shaderDir_;
    std::map<std::string, std::shared_ptr<Shader>> shaderFiles_;
    std::vector<std::shared_ptr<Shader>> shaders_;
    std::shared_ptr<Shader> clearShader_;
    ShaderGlobals globals_;
    RenderSettings settings_;
    std::vector<TextureId> lightmaps_;
    int quality_ = 0;
    int qualityCount_ = 3;
    RenderTargetPool pool_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<Renderer*> renderers_;
    std::vector<QueuedDraw> frameDraws_;
    std::vector<QueuedDraw> cameraDraws_;
    // Every shader this scene compiled variants of, released with the device.
    std::map<const Shader*, std::weak_ptr<Shader>> compiled_;
    std::map<const Mesh*, GpuMesh> gpuMeshes_;
    std::map<std::string, std::shared_ptr<Material>> builtinMaterials_;
    std::map<std::string, std::shared_ptr<Mesh>> primitiveMeshes_;
    bool instancing_ = true;
    BufferId instanceBuffer_ = 0;
    Camera* current_ = nullptr;
    Matrix4x4 worldToClip_;  // of the camera rendering now
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int renderDepth_ = 0;
    Subscription renderHook_;
};

// Registers for templates "Camera" (depth, fieldOfView, orthographic,
// orthographicSize, nearClipPlane, farClipPlane), "Light" (intensity, range),
// "MeshRenderer" (mesh, size, center: a primitive; material, color: a
// built-in material), "ParticleSystemRenderer" (material, color) and
// "LineRendererComponent" (no fields: its line and material are set in code).
void RegisterRenderComponents(ComponentRegistry& types);

}  // namespace Oradun::Engine::Render
