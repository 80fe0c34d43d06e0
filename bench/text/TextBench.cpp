// Text layout: 1,000 short lines (chat-sized, Latin and Cyrillic) laid out
// with every glyph already in the atlas, against a plain loop that places the
// same glyphs from their advances (pen sums into a quad array), and the
// same lines in Latin alone (one script run a line). The ratio is
// what shaping, line breaking and alignment cost over just placing quads.
// Rows run as interleaved repetitions; the summary prints their medians with
// ranges.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/RowSummary.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/text/FontSet.h"
#include "engine/text/TextLayout.h"

using namespace Oradun::Engine;

namespace {

constexpr int kLines = 1000;

struct Fixture {
    std::unique_ptr<EngineContext> ctx = std::make_unique<EngineContext>();
    FontSet fonts;
    GlyphAtlas atlas{1024, 512, 2048};
    std::vector<std::string> lines;
    std::vector<std::string> latin;  // the same lines with Latin words only: one script run each
    TextSettings settings;

    Fixture() {
        auto& store = ctx->Module<AssetStore>();
        store.SetContentRoot(RC_CONTENT_DIR);
        if (!fonts.LoadDefaultFonts(store)) {
            std::fprintf(stderr, "bench_text: the fonts in %s did not load\n", RC_CONTENT_DIR);
            std::exit(1);
        }
        const char* words[] = {"ready", "go",     "left", "Привет",    "base",
                               "нужна", "помощь", "42",   "nice shot", "gg"};
        const char* latinWords[] = {"ready", "go",   "left", "hello",     "base",
                                    "need",  "help", "42",   "nice shot", "gg"};
        for (int i = 0; i < kLines; ++i) {
            std::string line = "Player" + std::to_string(i) + ": ", plain = line;
            for (int w = 0; w < 4; ++w) {
                line += std::string(words[(i * 7 + w * 3) % 10]) + " ";
                plain += std::string(latinWords[(i * 7 + w * 3) % 10]) + " ";
            }
            lines.push_back(line);
            latin.push_back(plain);
        }
        settings.fontSize = 18;
        settings.width = 400;
        settings.height = 24;
        settings.alignment = ETextAnchor::MiddleLeft;
        TextLayouter warm(fonts, &atlas);
        for (const auto& l : lines) (void)warm.Layout(l, settings);
        for (const auto& l : latin) (void)warm.Layout(l, settings);
        (void)atlas.TakeDirty();
    }
};

Fixture& Shared() {
    static Fixture* f = new Fixture();  // kept for the process: the rows share the warm atlas
    return *f;
}

void LayoutAll(benchmark::State& state, const std::vector<std::string> Fixture::*which) {
    Fixture& f = Shared();
    TextLayouter layouter(f.fonts, &f.atlas);
    size_t glyphs = 0;
    for (auto _ : state) {
        glyphs = 0;
        for (const auto& l : f.*which) {
            const TextLayoutResult r = layouter.Layout(l, f.settings);
            glyphs += r.glyphs.size();
            benchmark::DoNotOptimize(r.glyphs.data());
        }
    }
    if (!f.atlas.TakeDirty().empty()) state.SkipWithError("the atlas was not warm");
    state.counters["glyphs"] = double(glyphs);
}

void BM_LayoutLines(benchmark::State& state) {
    LayoutAll(state, &Fixture::lines);
}
void BM_LayoutLatinLines(benchmark::State& state) {
    LayoutAll(state, &Fixture::latin);
}

// The same glyphs (shaped once beforehand) placed from their advances.
void BM_PlainAdvances(benchmark::State& state) {
    Fixture& f = Shared();
    TextLayouter layouter(f.fonts, &f.atlas);
    struct Pre {
        std::vector<float> advances;
        std::vector<AtlasRect> rects;
    };
    std::vector<Pre> pre;
    for (const auto& l : f.lines) {
        const TextLayoutResult r = layouter.Layout(l, f.settings);
        Pre p;
        for (const auto& g : r.glyphs) {
            p.advances.push_back(g.advance);
            p.rects.push_back(g.atlas);
        }
        pre.push_back(std::move(p));
    }
    std::vector<PositionedGlyph> out;
    size_t glyphs = 0;
    for (auto _ : state) {
        glyphs = 0;
        for (const Pre& p : pre) {
            out.clear();
            float pen = 0;
            for (size_t i = 0; i < p.advances.size(); ++i) {
                PositionedGlyph g;
                g.x = pen;
                g.y = 12;
                g.advance = p.advances[i];
                g.atlas = p.rects[i];
                out.push_back(g);
                pen += p.advances[i];
            }
            glyphs += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["glyphs"] = double(glyphs);
}

BENCHMARK(BM_LayoutLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAdvances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutLatinLines)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RcBench::RunWithTimes(
        argc, argv, "medians of interleaved repetitions (range):", [](const RcBench::RowSummary& rep) {
            rep.Print("layout of 1000 short lines, cached glyphs", "BM_LayoutLines");
            rep.Print("plain loop over the same advances", "BM_PlainAdvances");
            rep.Print("the same lines in Latin only", "BM_LayoutLatinLines");
            if (const auto s = rep.Of("BM_LayoutLines"); s.runs)
                std::printf("per line: %.2f us; Latin only %.2f us\n", s.median / 1e3 / kLines,
                            rep.Of("BM_LayoutLatinLines").median / 1e3 / kLines);
            if (const double r = rep.Ratio("BM_LayoutLines", "BM_PlainAdvances"); r > 0)
                std::printf("layout vs plain advances: ratio %.1f\n", r);
        });
}
