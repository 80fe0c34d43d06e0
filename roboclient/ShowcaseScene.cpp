#include "roboclient/ShowcaseScene.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "battle/tiles/TileLevelFile.h"
#include "engine/core/EngineContext.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Roboclient {

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

namespace {

// The layers of the level palette and of the robots' parts.
constexpr int kGroundLayer = 0;
constexpr int kWallLayer = 8;
constexpr int kTrimLayer = 31;
constexpr int kPartLayer = 30;

// Largest template file read. [Limit]
constexpr std::streamsize kMaxFileBytes = 1 << 20;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::string text(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
    in.read(text.data(), kMaxFileBytes + 1);
    if (in.gcount() > kMaxFileBytes) throw std::runtime_error(path.string() + " is larger than 1 MiB");
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

class Builder {
public:
    Builder(EngineContext& ctx, const std::filesystem::path& contentDir)
        : scene_(ctx.Module<Scene>()), rs_(RenderScene::Of(ctx)) {
        // One root kept across the client's scene loads (the boot scene
        // loads the start screen's); every part is under it, at the root's
        // identity pose, so local poses are world poses.
        root_ = &scene_.CreateObject("Showcase").GetTransform();
        scene_.DontDestroyOnLoad(root_->Object());
        rs_.SetShaderDirectory((contentDir / "shaders").string());
        lit_ = rs_.FindShader("Lit");
        unlit_ = rs_.FindShader("Unlit");
    }

    SceneObject& Create(const char* name) { return scene_.CreateObject(name, root_); }

    std::shared_ptr<Material> Lit(Color c) {
        auto m = std::make_shared<Material>(lit_);
        m->SetMainColor(c);
        return m;
    }
    std::shared_ptr<Material> Unlit(Color c) {
        auto m = std::make_shared<Material>(unlit_);
        m->SetMainColor(c);
        return m;
    }

    // A box of size whose centre is at position.
    void Box(const char* name, const Vector3& position, const Vector3& size,
             const std::shared_ptr<Material>& m, int layer,
             const Quaternion& rotation = Quaternion::Identity()) {
        SceneObject& o = Create(name);
        o.SetLayer(layer);
        o.GetTransform().SetPosition(position);
        o.GetTransform().SetRotation(rotation);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(Mesh::Box(size));
        r.SetSharedMaterial(m);
    }

    Scene& scene_;
    RenderScene& rs_;
    Transform* root_ = nullptr;
    std::shared_ptr<Shader> lit_;
    std::shared_ptr<Shader> unlit_;
};

// The cells of the palette (docs/tile-levels.md) as boxes of their sizes.
void AddLevel(Builder& b, const Battle::TileLevelDesc& level) {
    const auto ground = b.Lit(kShowcaseFloorColour);
    const auto deck = b.Lit({0.58f, 0.52f, 0.44f, 1});
    const auto wall = b.Lit({0.50f, 0.52f, 0.62f, 1});
    const auto cover = b.Lit({0.74f, 0.46f, 0.22f, 1});
    const float s = level.cellSize;
    for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x) {
            const Battle::TileLevelCell& cell = level.At(x, y);
            const float cx = s * (float(x) + 0.5f);
            const float cz = s * (float(y) + 0.5f);
            using K = Battle::ETileKind;
            if (cell.kind == K::Empty) continue;
            if (cell.kind == K::Deck) {
                b.Box("Deck", {cx, 0.5f, cz}, {s, 3, s}, deck, kGroundLayer);
                continue;
            }
            b.Box("Ground", {cx, -0.5f, cz}, {s, 1, s}, ground, kGroundLayer);
            if (cell.kind == K::Wall) {
                b.Box("Wall", {cx, 2, cz}, {s * 0.8f, 4, s * 0.8f}, wall, kWallLayer);
            } else if (cell.kind == K::Cover) {
                b.Box("Cover", {cx, 0.6f, cz}, {s * 0.3f, 1.2f, s * 0.3f}, cover, kTrimLayer);
            } else if (cell.kind == K::Ramp || cell.kind == K::Stairs) {
                // Rising by 2 over the cell towards its side: turned by the
                // quarter turns, the slope or the steps along the cell's local +z.
                const Quaternion turn = Quaternion::Euler(0, 90.0f * float(cell.rise), 0);
                if (cell.kind == K::Ramp) {
                    const float angle = std::atan2(2.0f, s) * 180.0f / 3.14159265f;
                    b.Box("Ramp", {cx, 1, cz}, {s, 0.2f, std::hypot(s, 2.0f)}, deck, kGroundLayer,
                          turn * Quaternion::Euler(-angle, 0, 0));
                } else {
                    for (int i = 0; i < 8; ++i) {
                        const float h = 0.25f * float(i + 1);
                        const Vector3 local{0, h / 2, s * ((float(i) + 0.5f) / 8 - 0.5f)};
                        b.Box("Step", Vector3{cx, 0, cz} + turn * local, {s, h, s / 8}, deck, kGroundLayer,
                              turn);
                    }
                }
            }
        }
    }
}

// The robot's hit boxes: one per chunk, each at its bone (the template's
// objects carry positions only, no rotations).
void AddRobot(Builder& b, const nlohmann::json& node, const Vector3& parent, const Vector3& origin,
              const Quaternion& facing, const std::shared_ptr<Material>& m, int depth = 0) {
    if (depth > 16 || !node.is_object()) return;
    Vector3 local = parent;
    if (auto p = node.find("position"); p != node.end() && p->is_array() && p->size() == 3)
        local = local + Vector3{(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>()};
    if (auto c = node.find("components"); c != node.end() && c->is_array()) {
        for (const auto& component : *c) {
            if (component.value("type", "") != "BoxCollider") continue;
            const auto& size =
                component.value("fields", nlohmann::json::object()).value("size", nlohmann::json{});
            if (!size.is_array() || size.size() != 3) continue;
            b.Box("RobotPart", origin + facing * local,
                  {size[0].get<float>(), size[1].get<float>(), size[2].get<float>()}, m, kPartLayer, facing);
        }
    }
    if (auto c = node.find("children"); c != node.end() && c->is_array())
        for (const auto& child : *c) AddRobot(b, child, local, origin, facing, m, depth + 1);
}

}  // namespace

Camera& BuildShowcaseScene(EngineContext& ctx, const std::filesystem::path& contentDir, TargetId target) {
    Builder b(ctx, contentDir);
    const auto levelPath = contentDir / kShowcaseLevel;
    const Battle::TileLevelDesc level = Battle::ParseTileLevelAsset(ReadFile(levelPath), levelPath.string());
    AddLevel(b, level);
    const float s = level.cellSize;

    // One robot on each spawn point, team 0 facing +z, team 1 facing -z.
    const std::shared_ptr<Material> teams[2] = {b.Lit({0.85f, 0.22f, 0.18f, 1}),
                                                b.Lit({0.2f, 0.38f, 0.9f, 1})};
    int n = 0;
    for (const Battle::TileSpawn& spawn : level.spawns) {
        const auto path =
            contentDir / "Generated" / "Robots" / (std::to_string(n % kShowcaseRobotTemplates + 1) + ".json");
        ++n;
        nlohmann::json robot = nlohmann::json::parse(ReadFile(path), nullptr, false);
        if (robot.is_discarded()) throw std::runtime_error(path.string() + " is not JSON");
        const bool onDeck = spawn.x >= 0 && spawn.x < level.width && spawn.y >= 0 && spawn.y < level.height &&
                            level.At(spawn.x, spawn.y).kind == Battle::ETileKind::Deck;
        const Vector3 origin{s * (float(spawn.x) + 0.5f), onDeck ? 2.0f : 0.0f, s * (float(spawn.y) + 0.5f)};
        const Quaternion facing = Quaternion::Euler(0, spawn.team == 0 ? 0.0f : 180.0f, 0);
        AddRobot(b, robot, {}, origin, facing, teams[spawn.team == 0 ? 0 : 1]);
    }

    // Projectiles across the middle of the level, bright so they read at a distance.
    const auto shot = b.Unlit({1.0f, 0.9f, 0.35f, 1});
    for (int i = 0; i < 6; ++i) {
        const Vector3 at{s * (1.5f + float(i) * 1.1f), 3.0f + 0.3f * float(i % 3),
                         s * (1.2f + 0.8f * float(i % 4))};
        b.Box("Projectile", at, {0.8f, 0.15f, 0.15f}, shot, kPartLayer);
    }

    RenderScene& rs = RenderScene::Of(ctx);
    rs.Settings().ambientLight = {0.35f, 0.35f, 0.38f, 1};
    Light& sun = b.Create("Sun").AddComponent<Light>();
    sun.color = {0.7f, 0.68f, 0.62f, 1};
    sun.GetTransform().SetRotation(Quaternion::Euler(55, 35, 0));

    // The battle camera stands behind and above what it follows and looks
    // down at it; here it follows the ground half's middle from the south.
    const Vector3 look{s * 2.5f, 0, s * 3.5f};
    Camera& cam = b.Create("BattleCamera").AddComponent<Camera>();
    cam.targetTexture = target;
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = kShowcaseBackground;
    cam.fieldOfView = 60.0f;
    const Vector3 eye = look + Vector3{0, 1.8f * s, -2.4f * s};
    cam.GetTransform().SetPosition(eye);
    cam.GetTransform().SetRotation(Quaternion::LookRotation(look - eye));
    return cam;
}

}  // namespace Roboclient
