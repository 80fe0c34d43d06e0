#include "roboclient/ShowcaseScene.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/camera/BattleRendering.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "engine/core/EngineContext.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/ObjectTemplate.h"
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

// Parts of a generated template the showcase keeps: its looks. It runs no
// battle logic, so views, pools and bodies stay out.
bool IsLook(const std::string& type) {
    return type == "MeshRenderer" || type == "ParticleSystemRenderer" || type == "ParticleSystemComponent";
}

// The template's tree with only its looks; the names of the visible weapon
// mounts (WeaponSlot with m_visual) are collected on the way.
void KeepLooks(nlohmann::json& node, std::vector<std::string>& mounts, int depth = 0) {
    if (depth > 32 || !node.is_object()) return;
    if (auto c = node.find("components"); c != node.end() && c->is_array()) {
        nlohmann::json kept = nlohmann::json::array();
        for (auto& component : *c) {
            const std::string type = component.value("type", "");
            if (type == "WeaponSlot" &&
                component.value("fields", nlohmann::json::object()).value("m_visual", false))
                mounts.push_back(node.value("name", ""));
            if (IsLook(type)) kept.push_back(std::move(component));
        }
        *c = std::move(kept);
    }
    if (auto c = node.find("children"); c != node.end() && c->is_array())
        for (auto& child : *c) KeepLooks(child, mounts, depth + 1);
}

class Builder {
public:
    Builder(EngineContext& ctx, const std::filesystem::path& contentDir)
        : scene_(ctx.Module<Scene>()), rs_(RenderScene::Of(ctx)), contentDir_(contentDir) {
        // The looks of the generated templates (registered again: the same
        // types keep their names).
        RegisterRenderComponents(scene_.Types());
        RegisterEffectsComponents(scene_.Types());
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

    // A generated template (contentDir/<name>.json) with only its looks, at
    // a world pose or under parent at its own pose; the names of its visible
    // weapon mounts into mounts.
    Transform* Instantiate(const std::string& name, const Vector3& position, const Quaternion& rotation,
                           std::vector<std::string>* mounts = nullptr, Transform* parent = nullptr) {
        const auto path = contentDir_ / (name + ".json");
        nlohmann::json tree = nlohmann::json::parse(ReadFile(path), nullptr, false);
        if (tree.is_discarded()) throw std::runtime_error(path.string() + " is not JSON");
        std::vector<std::string> found;
        KeepLooks(tree, found);
        if (mounts) *mounts = std::move(found);
        const ObjectTemplate tmpl = ObjectTemplate::Parse(tree.dump(), scene_.Types(), name);
        InstantiateParams where;
        where.parent = parent ? parent : root_;
        if (!parent) {
            where.position = position;
            where.rotation = rotation;
        }
        SceneObject* made = Oradun::Engine::Instantiate(scene_, tmpl, where);
        if (!made) throw std::runtime_error("cannot instantiate " + name);
        return &made->GetTransform();
    }

    Scene& scene_;
    RenderScene& rs_;
    std::filesystem::path contentDir_;
    Transform* root_ = nullptr;
    std::shared_ptr<Shader> lit_;
    std::shared_ptr<Shader> unlit_;
};

void ForEachParticles(Transform& t, const std::function<void(ParticleSystemComponent&)>& f, int depth = 0) {
    if (depth > 32) return;
    for (auto* ps : t.Object().GetComponents<ParticleSystemComponent>()) f(*ps);
    for (Transform* c : t.Children()) ForEachParticles(*c, f, depth + 1);
}

// An effect played for `seconds` from its start and held there: a still
// picture shows it at its fullest whatever the frame count.
void PlayAndHold(Transform& effect, float seconds) {
    ForEachParticles(effect, [seconds](ParticleSystemComponent& c) {
        ParticleSystem& ps = c.System();
        ps.emitterPosition = c.GetTransform().Position();
        ps.emitterForward = c.GetTransform().Forward();
        ps.Simulate(0.0f, /*restart=*/true);
        ps.Simulate(0.02f);  // the bursts at time 0
        ps.Simulate(std::max(0.0f, seconds - 0.02f));
        c.SetEnabled(false);
    });
}

// A projectile flown for `seconds` along its forward, its trail left
// behind, then held.
void FlyAndHold(Transform& shot, float speed, float seconds) {
    constexpr int kSteps = 20;
    const Vector3 end = shot.Position();
    const Vector3 start = end - shot.Forward() * (speed * seconds);
    const float dt = seconds / kSteps;
    for (int i = 1; i <= kSteps; ++i) {
        shot.SetPosition(Vector3::Lerp(start, end, float(i) / kSteps));
        ForEachParticles(shot, [dt](ParticleSystemComponent& c) {
            ParticleSystem& ps = c.System();
            ps.emitterPosition = c.GetTransform().Position();
            ps.emitterForward = c.GetTransform().Forward();
            if (!ps.isPlaying()) ps.Play();
            ps.Simulate(dt);
        });
    }
    ForEachParticles(shot, [](ParticleSystemComponent& c) { c.SetEnabled(false); });
}

// A dome of vertex colours round the level, from the horizon's haze up to
// the zenith's blue, seen from inside (no face culling).
void AddSky(Builder& b, const Vector3& centre) {
    struct Ring {
        float y;
        Color c;
    };
    const Ring rings[] = {{-60, {0.62f, 0.66f, 0.66f, 1}},
                          {0, kShowcaseBackground},
                          {50, {0.42f, 0.60f, 0.88f, 1}},
                          {420, {0.30f, 0.50f, 0.84f, 1}}};
    constexpr int kSides = 24;
    constexpr float kRadius = 450.0f;
    std::vector<Vector3> pos;
    std::vector<Color> col;
    std::vector<uint16_t> idx;
    for (const Ring& r : rings) {
        const float radius = r.y > 100 ? kRadius * 0.35f : kRadius;
        for (int i = 0; i < kSides; ++i) {
            const float a = 6.2831853f * float(i) / kSides;
            pos.push_back({radius * std::cos(a), r.y, radius * std::sin(a)});
            col.push_back(r.c);
        }
    }
    for (uint16_t ring = 0; std::size_t(ring) + 1 < std::size(rings); ++ring) {
        for (uint16_t i = 0; i < kSides; ++i) {
            const uint16_t a = ring * kSides + i, b2 = ring * kSides + (i + 1) % kSides;
            idx.insert(idx.end(),
                       {a, uint16_t(a + kSides), uint16_t(b2 + kSides), a, uint16_t(b2 + kSides), b2});
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(pos));
    mesh->SetColors(std::move(col));
    mesh->SetIndices(std::move(idx));
    auto m = std::make_shared<Material>(b.unlit_);
    m->EnableKeyword("VERTEX_COLOR");
    m->State().cull = CullMode::Off;
    SceneObject& sky = b.Create("Sky");
    sky.GetTransform().SetPosition(centre);
    auto& r = sky.AddComponent<MeshRenderer>();
    r.SetMesh(std::move(mesh));
    r.SetSharedMaterial(std::move(m));
}

}  // namespace

Camera& BuildShowcaseScene(EngineContext& ctx, const std::filesystem::path& contentDir, TargetId target) {
    Builder b(ctx, contentDir);
    const auto levelPath = contentDir / kShowcaseLevel;
    const Battle::TileLevelDesc level = Battle::ParseTileLevelAsset(ReadFile(levelPath), levelPath.string());
    // The level as a battle loads it, with its looks and its sun; kept
    // across the client's scene loads like the rest.
    Battle::TileLevel& loaded = Battle::LoadTileLevel(b.scene_, level);
    b.scene_.DontDestroyOnLoad(loaded.Object());
    const float s = level.cellSize;
    const Vector3 middle{s * float(level.width) / 2, 0, s * float(level.height) / 2};
    AddSky(b, middle);

    // One generated robot on each spawn point, facing the level's middle,
    // its visible mounts armed with weapon views; bodies and towers in the
    // team's colour.
    const Color teams[2] = {{0.85f, 0.26f, 0.20f, 1}, {0.22f, 0.40f, 0.90f, 1}};
    std::vector<Transform*> robots;
    int n = 0;
    for (const Battle::TileSpawn& spawn : level.spawns) {
        const bool onDeck = spawn.x >= 0 && spawn.x < level.width && spawn.y >= 0 && spawn.y < level.height &&
                            level.At(spawn.x, spawn.y).kind == Battle::ETileKind::Deck;
        const Vector3 origin{s * (float(spawn.x) + 0.5f), onDeck ? 2.0f : 0.0f, s * (float(spawn.y) + 0.5f)};
        const Vector3 toMiddle = middle - origin;
        const Quaternion facing =
            Quaternion::Euler(0, std::atan2(toMiddle.x, toMiddle.z) * 180.0f / 3.14159265f, 0);
        std::vector<std::string> mounts;
        Transform* robot = b.Instantiate(
            "Generated/Robots/" + std::to_string(n % kShowcaseRobotTemplates + 1), origin, facing, &mounts);
        ++n;
        const auto paint = b.Lit(teams[spawn.team == 0 ? 0 : 1]);
        for (const char* part : {"Body", "Tower"})
            if (Transform* t = Oradun::Engine::FindBelow(*robot, part))
                if (auto* r = t->Object().GetComponent<MeshRenderer>()) r->SetSharedMaterial(paint);
        int weapon = 1;
        for (const std::string& mount : mounts) {
            Transform* at = Oradun::Engine::FindBelow(*robot, mount);
            if (at)
                b.Instantiate("Generated/Weapons/" + std::to_string(weapon++) + "View", {}, {}, nullptr, at);
        }
        robots.push_back(robot);
    }
    if (robots.empty()) throw std::runtime_error(levelPath.string() + " has no spawn points");

    // The battle camera, as the battle places its template: the root at
    // the followed robot's body, turned with it and pitched down.
    Transform& first = *robots.front();
    Transform* body = Oradun::Engine::FindBelow(first, "Body");
    Transform* rig =
        b.Instantiate("Generated/Camera", body ? body->Position() : first.Position(),
                      Quaternion::Euler(kShowcaseCameraPitch, first.Rotation().EulerAngles().y, 0));
    Transform* eye = Oradun::Engine::FindBelow(*rig, "Camera");
    if (!eye) throw std::runtime_error("Generated/Camera has no object \"Camera\"");
    Camera& cam = eye->Object().AddComponent<Camera>();
    cam.targetTexture = target;
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = kShowcaseBackground;
    cam.fieldOfView = 60.0f;
    // Drawn as a battle camera at the showcase's quality: through the
    // forward renderer, with the level sun's shadows.
    LevelObjects::ApplyBattleRendering(cam, kShowcaseQuality, LevelObjects::FindSunCollector(b.scene_));

    // Fire: the first robot's muzzle flashes, its bolts fly at the nearest
    // enemy, a rocket arcs over the middle and a shot explodes by the cover.
    if (Transform* muzzle = Oradun::Engine::FindBelow(first, "Muzzle"))
        PlayAndHold(*b.Instantiate("Generated/Effects/Fire", muzzle->Position(), muzzle->Rotation()), 0.05f);
    const Vector3 from = first.Position() + Vector3{0, 2.2f, 0};
    Vector3 aim = robots.size() > 2 ? robots[2]->Position() + Vector3{0, 2.2f, 0} : middle;
    const Vector3 dir = (aim - from).Normalized();
    for (float along : {7.0f, 15.0f, 24.0f}) {
        Transform* bolt =
            b.Instantiate("Generated/Bullets/1", from + dir * along, Quaternion::LookRotation(dir));
        FlyAndHold(*bolt, 25.0f, 0.25f);
    }
    const Vector3 arc =
        (Vector3{middle.x + s, 1, middle.z + s} - Vector3{middle.x - s, 9, middle.z}).Normalized();
    FlyAndHold(
        *b.Instantiate("Generated/Bullets/" + std::to_string(kShowcaseRocket),
                       Vector3{middle.x - s * 0.5f, 7, middle.z + s * 0.3f}, Quaternion::LookRotation(arc)),
        12.0f, 0.5f);
    PlayAndHold(
        *b.Instantiate("Generated/Effects/Explosion",
                       first.Position() + first.Rotation() * Vector3{-6, 1, 12}, Quaternion::Identity()),
        0.3f);

    return cam;
}

}  // namespace Roboclient
