/*
 * Puts a small overlay, a title and a partly filled bar, on top of the showcase picture. Build
 * loads the fonts, connects text layout and renderer to the context's UiSystem, then creates the
 * canvas and its elements in the scene. The returned object owns the fonts, atlas, layout and
 * renderer, so it has to live as long as the overlay is drawn.
 */
#include "roboclient/ShowcaseUi.h"

#include <stdexcept>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/FontSet.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/uitext/UiRenderer.h"
#include "engine/uitext/UiTextLayout.h"

namespace Roboclient {

using namespace Oradun::Engine;

namespace {
// The UI texture id of the glyph atlas: outside the sprites' range.
constexpr uint32_t kAtlasTexture = 0x7FFF0001u;
}  // namespace

// The member order matters: the layout is built from the fonts and the atlas, and the renderer
// from the layout. Destruction runs in reverse, so the renderer goes before what it was built
// from.
struct ShowcaseUi::Parts {
    FontSet fonts;
    GlyphAtlas atlas{512, 256, 1024};
    std::shared_ptr<UiTextLayout> layout;
    std::unique_ptr<UiRenderer> renderer;
};

ShowcaseUi::ShowcaseUi(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}

// Defined here because destroying m_parts needs the complete Parts type.
ShowcaseUi::~ShowcaseUi() = default;

std::unique_ptr<ShowcaseUi> ShowcaseUi::Build(EngineContext& ctx, const std::filesystem::path& contentDir,
                                              Render::TargetId target, int width, int height) {
    auto parts = std::make_unique<Parts>();
    AssetStore& store = ctx.Module<AssetStore>();
    // A content root that is already set is kept; contentDir is the fallback.
    if (store.ContentRoot().empty()) store.SetContentRoot(contentDir);
    if (!parts->fonts.LoadDefaultFonts(store))
        throw std::runtime_error("cannot read the fonts under " + (contentDir / "fonts").string());
    ctx.Module<Input>().SetScreen({width, height, 0.0f});
    parts->layout = std::make_shared<UiTextLayout>(parts->fonts, parts->atlas, kAtlasTexture);
    UiSystem& ui = ctx.Module<UiSystem>();
    ui.SetTextLayout(parts->layout);
    // The renderer gets a bare pointer to the layout, which parts keeps alive.
    parts->renderer = std::make_unique<UiRenderer>(Render::RenderScene::Of(ctx), parts->layout.get());
    parts->renderer->SetTarget(target);
    parts->renderer->Attach(ui);

    Scene& scene = ctx.Module<Scene>();
    SceneObject& root = scene.CreateObject("ShowcaseUi");
    scene.DontDestroyOnLoad(root);
    root.AddComponent<Canvas>();
    root.AddComponent<RectTransform>();
    // One point serves as both anchors and as pivot, so an element keeps its size and its position
    // is the offset between matching corners. The title, with {0, 1} and {12, -8}, sits 12 right
    // of and 8 below the root's upper left corner.
    auto node = [&](const std::string& name, Vector2 anchor, Vector2 position, Vector2 size) -> SceneObject& {
        SceneObject& o = scene.CreateObject(name, &root.GetTransform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors(anchor, anchor);
        rt.SetPivot(anchor);
        rt.SetAnchoredPosition(position);
        rt.SetSizeDelta(size);
        return o;
    };
    // A title in the upper left corner, a panel and a three-quarter bar in
    // the lower left (as a battle's health bar sits).
    Text& title = node("Title", {0, 1}, {12, -8}, {360, 40}).AddComponent<Text>();
    title.SetText("roboclient");
    title.fontSize = 28;
    title.bold = true;
    title.SetColor({1, 1, 1, 1});
    node("BarBack", {0, 0}, {12, 12}, {220, 22}).AddComponent<Image>().SetColor({0.05f, 0.05f, 0.08f, 0.8f});
    // Inset by 3 on each side of BarBack: 15 - 12 = 3, 214 + 6 = 220 and 16 + 6 = 22.
    Image& bar = node("Bar", {0, 0}, {15, 15}, {214, 16}).AddComponent<Image>();
    bar.SetColor({0.95f, 0.75f, 0.15f, 1});
    bar.type = Image::Type::Filled;
    bar.fillMethod = Image::FillMethod::Horizontal;
    bar.fillOrigin = Image::Left;
    bar.SetFillAmount(0.75f);
    return std::unique_ptr<ShowcaseUi>(new ShowcaseUi(std::move(parts)));
}

}  // namespace Roboclient
