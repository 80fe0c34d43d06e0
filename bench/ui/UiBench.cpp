// UI costs per frame: laying out a screen of 500 nodes (100 rows of a
// sliced panel, a button with its caption, an icon and a label) and
// building its draw list, against a plain loop writing the same quads
// (same positions, uvs, colours and batches) from a flat array. Rows run
// as interleaved repetitions; the summary prints medians with ranges and
// the ratio. A second pair: text layout of 1,000 short lines through the
// shipped fonts (UiTextLayout, atlas warm) against a plain loop writing the
// same glyph quads. A third row: the same screen with its rows placed by a
// vertical layout group (same geometry), against the rows placed by hand:
// what the automatic layout pass costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/RowSummary.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/uitext/UiTextLayout.h"
#include "tests/support/ui/FixedAdvanceTextLayout.h"

using namespace Oradun::Engine;

namespace {

// Each benchmark builds its own fixture before its timed loop, so the rows share no state. Screen
// assembles the node tree and builds its draw list once, and the UI rows then time further builds
// of that unchanged tree. The plain quad loop takes its input from a list that Screen built, which
// ties both rows to the same geometry. Lines does the same for text: it lays out every string
// once, then one row times the layout and the other copies quads saved from it. main reads the
// results by benchmark name.
constexpr int kRows = 100;  // 5 nodes each

// ui refers to a module inside ctx, so ctx must stay declared first: members are initialised in
// that order.
struct Screen {
    EngineContext ctx{Options()};
    UiSystem& ui = ctx.Module<UiSystem>();

    // Static because it runs while ctx is being initialised, and so that Lines can start its
    // context with the same options.
    static EngineContext::Options Options() {
        EngineContext::Options o;
        o.time = std::make_shared<ManualTimeSource>();
        return o;
    }

    // The size is added to the span between the anchors: a row anchored from x 0 to 1 with size
    // {-20, 60} is 20 narrower than its parent and 60 high. Equal anchors make it the plain size,
    // and anchors {0, 0} to {1, 1} with zero size fill the parent.
    RectTransform& Node(const char* name, Transform& parent, Vector2 amin, Vector2 amax, Vector2 pos,
                        Vector2 size) {
        SceneObject& o = ctx.Module<Scene>().CreateObject(name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors(amin, amax);
        rt.SetAnchoredPosition(pos);
        rt.SetSizeDelta(size);
        return rt;
    }

    // grouped: the rows in a column whose group places them where the
    // other form puts them by hand (6 apart, 10 in from either side).
    explicit Screen(bool grouped = false) {
        ctx.Module<Input>().SetScreen({1280, 720, 0});
        // This layout needs no font files, so the screen is built without loading any content.
        ui.SetTextLayout(std::make_shared<RcTest::FixedAdvanceTextLayout>());
        SceneObject& root = ctx.Module<Scene>().CreateObject("Canvas");
        root.AddComponent<Canvas>();
        auto& scaler = root.AddComponent<CanvasScaler>();
        scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        // The 1280 by 720 screen is about 1.127 times this width and 1.125 times this height, so
        // canvas units and pixels differ and the scale has to be applied to every position.
        scaler.referenceResolution = {1136, 640};
        root.AddComponent<RectTransform>();
        auto panelSprite = std::make_shared<UiSprite>();
        panelSprite->texture = 2;
        panelSprite->size = {64, 64};
        // Borders of 8 on a 64 by 64 sprite leave a 48 by 48 centre. The row backgrounds, set to
        // Sliced below, use them.
        panelSprite->borderLeft = panelSprite->borderRight = panelSprite->borderTop =
            panelSprite->borderBottom = 8;
        auto icon = std::make_shared<UiSprite>();
        icon->texture = 3;
        Transform* parent = &root.GetTransform();
        if (grouped) {
            // The grouped form has one more node than the other, a list stretched over the canvas.
            RectTransform& list = Node("List", root.GetTransform(), {0, 0}, {1, 1}, {}, {});
            auto& g = list.Object().AddComponent<VerticalLayoutGroup>();
            g.padding = {10, 10, 0, 0};
            // Each row is 60 high, so a spacing of -54 starts the next one 6 lower, matching the
            // step of y below. Change the height, the step or the spacing together, or the two
            // screens stop having the same geometry.
            g.spacing = -54;
            // Spare height must not be shared out among the rows, as that would change their 60.
            g.childForceExpandHeight = false;
            parent = &list.GetTransform();
        }
        for (int i = 0; i < kRows; ++i) {
            // Rows overlap heavily: row 1 starts at -6 and row 99 at -594. Beyond 100 rows the
            // modulo would start again from the top.
            const float y = -6.0f * float(i % 100);
            RectTransform& row = Node("Row", *parent, {0, 1}, {1, 1}, {0, y}, {-20, 60});
            // The group takes the row's height from its layout preferences, so the 60 given to
            // Node is stated again here.
            if (grouped) row.Object().AddComponent<LayoutElement>().m_preferredHeight = 60;
            auto& bg = row.Object().AddComponent<Image>();
            bg.SetSprite(panelSprite);
            bg.type = Image::Type::Sliced;
            RectTransform& btn = Node("Buy", row.GetTransform(), {1, 0.5f}, {1, 0.5f}, {-80, 0}, {140, 44});
            btn.Object().AddComponent<Image>().SetSprite(panelSprite);
            btn.Object().AddComponent<Button>();
            RectTransform& cap = Node("Caption", btn.GetTransform(), {0, 0}, {1, 1}, {}, {});
            auto& capText = cap.Object().AddComponent<Text>();
            capText.SetText("Buy " + std::to_string(i));
            capText.alignment = TextAnchor::MiddleCenter;
            RectTransform& ic = Node("Icon", row.GetTransform(), {0, 0.5f}, {0, 0.5f}, {40, 0}, {48, 48});
            ic.Object().AddComponent<Image>().SetSprite(icon);
            RectTransform& label = Node("Label", row.GetTransform(), {0, 0}, {1, 1}, {40, 0}, {-300, -10});
            label.Object().AddComponent<Text>().SetText("Robot number " + std::to_string(i));
        }
        // The first build happens here, so first-time work stays out of the timed loops.
        ui.BuildDrawList();
    }
};

void BM_UiLayoutAndDrawList(benchmark::State& state) {
    Screen s;
    size_t vertices = 0;
    for (auto _ : state) {
        // Nothing on the screen changes between iterations, so this measures repeated builds of a
        // still screen.
        const UiDrawList& l = s.ui.BuildDrawList();
        vertices = l.vertices.size();
        benchmark::DoNotOptimize(l.vertices.data());
    }
    state.counters["nodes"] = double(s.ui.Entries().size());
    state.counters["vertices"] = double(vertices);
}

void BM_UiLayoutGroupAndDrawList(benchmark::State& state) {
    Screen s(true);
    size_t vertices = 0;
    for (auto _ : state) {
        const UiDrawList& l = s.ui.BuildDrawList();
        vertices = l.vertices.size();
        benchmark::DoNotOptimize(l.vertices.data());
    }
    state.counters["nodes"] = double(s.ui.Entries().size());
    state.counters["vertices"] = double(vertices);
}

// The same quads from a flat array: each one's rect and uv in canvas space,
// put through the canvas's scale and offset, batched by texture.
void BM_PlainQuadLoop(benchmark::State& state) {
    Screen s;
    // This is a reference to the UI system's own list, so the quads are copied out of it before
    // timing starts.
    const UiDrawList& built = s.ui.BuildDrawList();
    struct Quad {
        UiRect rect, uv;
        Color color;
        uint32_t texture;
    };
    std::vector<Quad> quads;
    const float k = s.ctx.Module<Scene>().FindByName("Canvas")->GetComponent<Canvas>()->scaleFactor();
    // Six indices make a quad, and the first and third of them name opposite corners, which is
    // enough to recover its rectangle. Positions are divided by k so that the timed loop has the
    // scaling to do again: with k = 1.125, a corner at 90 is stored as 80 and written as 90. The
    // colour comes from the first corner alone.
    for (const UiDrawBatch& b : built.batches)
        for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
            const UiVertex& v0 = built.vertices[built.indices[i]];
            const UiVertex& v2 = built.vertices[built.indices[i + 2]];
            quads.push_back(
                {UiRect::MinMax(v0.position.x / k, v0.position.y / k, v2.position.x / k, v2.position.y / k),
                 UiRect::MinMax(v0.uv.x, v0.uv.y, v2.uv.x, v2.uv.y), v0.color, b.texture});
        }
    UiDrawList out;
    for (auto _ : state) {
        // Clearing keeps the capacity, so once the arrays have grown, later iterations write
        // without allocating.
        out.vertices.clear();
        out.indices.clear();
        out.batches.clear();
        for (const Quad& q : quads) {
            // Only neighbours with the same texture share a batch: textures 2, 2, 3, 2 give three
            // batches.
            if (out.batches.empty() || out.batches.back().texture != q.texture) {
                UiDrawBatch b;
                b.texture = q.texture;
                b.firstIndex = uint32_t(out.indices.size());
                out.batches.push_back(b);
            }
            // Taken before the four corners are added, so it is the index of the first one. The
            // third quad has v = 8 and the indices 8, 9, 10, 10, 11, 8.
            const auto v = uint32_t(out.vertices.size());
            const float x0 = q.rect.xMin() * k, y0 = q.rect.yMin() * k, x1 = q.rect.xMax() * k,
                        y1 = q.rect.yMax() * k;
            out.vertices.push_back({{x0, y0, 0}, q.color, q.uv.min()});
            out.vertices.push_back({{x0, y1, 0}, q.color, {q.uv.xMin(), q.uv.yMax()}});
            out.vertices.push_back({{x1, y1, 0}, q.color, q.uv.max()});
            out.vertices.push_back({{x1, y0, 0}, q.color, {q.uv.xMax(), q.uv.yMin()}});
            out.indices.insert(out.indices.end(), {v, v + 1, v + 2, v + 2, v + 3, v});
            out.batches.back().indexCount += 6;
        }
        benchmark::DoNotOptimize(out.vertices.data());
    }
    // Four vertices a quad; compare it with the same counter of the draw list row to see that both
    // wrote equal amounts.
    state.counters["vertices"] = double(out.vertices.size());
}

constexpr int kLines = 1000;

// layout is built from fonts and atlas and declared after them, so it is destroyed before them.
struct Lines {
    EngineContext ctx{Screen::Options()};
    FontSet fonts;
    GlyphAtlas atlas{512, 256, 2048};
    std::unique_ptr<UiTextLayout> layout;
    std::vector<std::string> lines;
    UiTextSettings settings;

    Lines() {
        AssetStore& store = ctx.Module<AssetStore>();
        // The root has to be set before the fonts are loaded through the store.
        store.SetContentRoot(RC_CONTENT_DIR);
        // Without fonts the text rows would have nothing to measure, so the process stops.
        if (!fonts.LoadDefaultFonts(store)) std::abort();
        layout = std::make_unique<UiTextLayout>(fonts, atlas, 1);
        settings.fontSize = 18;
        settings.extent = {300, 24};
        for (int i = 0; i < kLines; ++i) lines.push_back("Robot number " + std::to_string(i));
        // Laying out every line once brings its glyphs into the atlas before timing; the result
        // itself is dropped.
        UiTextLayoutResult warm;
        for (const std::string& l : lines) layout->Layout(l, settings, warm);
    }
};

void BM_TextLayout1000Lines(benchmark::State& state) {
    Lines s;
    UiTextLayoutResult out;
    size_t quads = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the quads of one pass over the lines and not
        // a total that grows with the iteration count.
        quads = 0;
        for (const std::string& l : s.lines) {
            s.layout->Layout(l, s.settings, out);
            quads += out.quads.size();
            benchmark::DoNotOptimize(out.quads.data());
        }
    }
    state.counters["quads"] = double(quads);
}

void BM_TextPlainQuadLoop(benchmark::State& state) {
    Lines s;
    std::vector<std::vector<TextGlyphQuad>> laid(s.lines.size());
    UiTextLayoutResult out;
    for (size_t i = 0; i < s.lines.size(); ++i) {
        s.layout->Layout(s.lines[i], s.settings, out);
        // A copy is needed because out is reused for the next line.
        laid[i] = out.quads;
    }
    size_t quads = 0;
    for (auto _ : state) {
        quads = 0;
        for (const std::vector<TextGlyphQuad>& line : laid) {
            out.quads.clear();
            // Quads go in one at a time, as a loop placing glyphs would write them, instead of as
            // one block copy.
            for (const TextGlyphQuad& q : line) out.quads.push_back(q);
            quads += out.quads.size();
            benchmark::DoNotOptimize(out.quads.data());
        }
    }
    state.counters["quads"] = double(quads);
}

BENCHMARK(BM_UiLayoutAndDrawList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuadLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiLayoutGroupAndDrawList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLayout1000Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPlainQuadLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

// The names passed below must match the registered functions. Each ratio names the measured row
// first and its baseline second; for the layout group the baseline is the screen placed by hand,
// not the plain loop.
int main(int argc, char** argv) {
    return RcBench::RunWithTimes(
        argc, argv, "UI frame of 500 nodes (layout + draw list) against a plain quad loop:",
        [](const RcBench::RowSummary& t) {
            t.Print("layout + draw list", "BM_UiLayoutAndDrawList");
            t.Print("plain quad loop", "BM_PlainQuadLoop");
            std::printf("ratio: %.2f\n", t.Ratio("BM_UiLayoutAndDrawList", "BM_PlainQuadLoop"));
            t.Print("rows by a layout group", "BM_UiLayoutGroupAndDrawList");
            std::printf("layout group ratio: %.2f\n",
                        t.Ratio("BM_UiLayoutGroupAndDrawList", "BM_UiLayoutAndDrawList"));
            t.Print("text layout, 1,000 lines", "BM_TextLayout1000Lines");
            t.Print("plain glyph quad loop", "BM_TextPlainQuadLoop");
            std::printf("text ratio: %.2f\n", t.Ratio("BM_TextLayout1000Lines", "BM_TextPlainQuadLoop"));
        });
}
