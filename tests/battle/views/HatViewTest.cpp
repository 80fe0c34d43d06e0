// The hat's ground tint goes on its renderer's own material.
#include <gtest/gtest.h>

#include <memory>

#include "battle/views/HatView.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/engine/TestContext.h"

using LevelObjects::HatView;
using Oradun::Engine::Scene;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Render::Material;
using Oradun::Engine::Render::MeshRenderer;

namespace {

// The shader text declares no lightmap property, so one that turns up on a material must have been
// written by the view. Each call makes a new shader and material.
std::shared_ptr<Material> HatMaterial() {
    auto shader =
        std::make_shared<Oradun::Engine::Render::Shader>(Oradun::Engine::Render::ShaderSource::Parse(
            "@vertex\nvoid main() { gl_Position = vec4(0.0); }\n@fragment\nout vec4 o;\nvoid main() { o = "
            "vec4(1.0); }\n",
            "Hat.shader"));
    return std::make_shared<Material>(shader, "Hat");
}

TEST(HatView, LightMapColorGoesOnTheRenderersOwnMaterialBelowTheHat) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Scene>();
    SceneObject& hat = scene.CreateObject("Hat");
    SceneObject& mesh = scene.CreateObject("Mesh");
    // The renderer sits on a child object, so the view has to search below the hat to find it.
    mesh.GetTransform().SetParent(&hat.GetTransform());
    auto& renderer = mesh.AddComponent<MeshRenderer>();
    auto shared = HatMaterial();
    renderer.SetSharedMaterial(shared);
    auto& view = hat.AddComponent<HatView>();

    ASSERT_TRUE(view.SetLightMapColor(7, {0.25f, 0.75f}));
    EXPECT_EQ(view.m_renderer, &renderer) << "found on first use";
    // This reference is valid only while the renderer keeps the material; the second call below
    // must reuse it, not put another copy in its place.
    const Material& own = *renderer.SharedMaterial();
    EXPECT_NE(&own, shared.get()) << "the shared material is left alone";
    EXPECT_FALSE(shared->HasProperty(HatView::kLightmapUV));
    EXPECT_EQ(own.GetTexture(HatView::kLightmapSample), 7u);
    const auto uv = own.Values().at(HatView::kLightmapUV);
    // The pair fills the first two components and the other two are zero.
    EXPECT_EQ(std::get<Oradun::Engine::Render::Vec4Value>(uv),
              (Oradun::Engine::Render::Vec4Value{0.25f, 0.75f, 0.0f, 0.0f}));

    // Again: the same copy, new values.
    ASSERT_TRUE(view.SetLightMapColor(9, {1.0f, 0.0f}));
    EXPECT_EQ(renderer.SharedMaterial().get(), &own);
    EXPECT_EQ(own.GetTexture(HatView::kLightmapSample), 9u);
}

// Both calls return false where a pointer would be null: the first stops at the missing renderer,
// the second at the missing material. The second also shows that an earlier failure does not
// prevent a later call.
TEST(HatView, WithoutARendererOrMaterialNothingIsTinted) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Scene>();
    SceneObject& hat = scene.CreateObject("Hat");
    auto& view = hat.AddComponent<HatView>();
    EXPECT_FALSE(view.SetLightMapColor(1, {0, 0}));
    hat.AddComponent<MeshRenderer>();
    EXPECT_FALSE(view.SetLightMapColor(1, {0, 0})) << "a renderer without a material";
}

}  // namespace
