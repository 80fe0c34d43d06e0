#pragma once
// A text layout for tests and benchmarks with no fonts: every code point is
// fontSize / 2 wide and fontSize high, lines are fontSize x lineSpacing
// apart, wrapping breaks after the last space that fits (or inside a word
// longer than the width). Glyph quads use texture 1 and uv 0..1.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"

namespace RcTest {

class FixedAdvanceTextLayout : public Oradun::Engine::ITextLayout {
public:
    static constexpr uint32_t kTexture = 1;

    void Layout(std::string_view text, const Oradun::Engine::UiTextSettings& s,
                Oradun::Engine::UiTextLayoutResult& out) const override {
        using namespace Oradun::Engine;
        out = {};
        const float adv = s.fontSize * 0.5f, lineH = s.fontSize * s.lineSpacing;
        // Code points per line; a line is a list of (is space) flags.
        std::vector<std::vector<bool>> lines(1);
        float widest = 0;
        size_t paragraphs = 1, run = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
            if (text[i] == '\n') {
                lines.emplace_back();
                ++paragraphs;
                run = 0;
                continue;
            }
            widest = std::max(widest, static_cast<float>(++run) * adv);
            auto& line = lines.back();
            const bool space = text[i] == ' ';
            if (s.wrap && s.extent.x > 0 && !line.empty() && (line.size() + 1) * adv > s.extent.x) {
                if (space) {  // a space at a break is dropped
                    lines.emplace_back();
                    continue;
                }
                size_t cut = line.size();
                while (cut > 0 && !line[cut - 1]) --cut;
                std::vector<bool> rest;
                if (cut > 0)
                    rest.assign(line.begin() + static_cast<long>(cut), line.end()), line.resize(cut - 1);
                lines.push_back(std::move(rest));
            }
            lines.back().push_back(space);
        }
        const float total = static_cast<float>(lines.size()) * lineH;
        const int a = static_cast<int>(s.alignment);
        const float top = a < 3 ? s.extent.y : a < 6 ? (s.extent.y + total) * 0.5f : total;
        for (size_t l = 0; l < lines.size(); ++l) {
            const float w = static_cast<float>(lines[l].size()) * adv;
            const int h = a % 3;
            const float x0 = h == 0 ? 0.0f : h == 1 ? (s.extent.x - w) * 0.5f : s.extent.x - w;
            const float y = top - static_cast<float>(l + 1) * lineH;
            for (size_t c = 0; c < lines[l].size(); ++c)
                if (!lines[l][c])
                    out.quads.push_back({{x0 + static_cast<float>(c) * adv, y, adv, s.fontSize},
                                         {0, 0, 1, 1},
                                         kTexture,
                                         s.color});
        }
        out.lineCount = static_cast<int>(lines.size());
        out.preferredSize = {widest, static_cast<float>(paragraphs) * lineH};
    }
};

}  // namespace RcTest
