/*
 * Turns images, raw textures and laid-out text into vertices, indices and batches of one draw
 * list. Begin loads a node's matrix and state, then PopulateMesh sets a texture and adds shapes in
 * rect-local space, which the builder transforms and tints as it appends them. Indices count from
 * the start of the whole vertex list, so a batch is just a range of indices plus the state to draw
 * it with. Text keeps its last layout, so measuring and drawing at the same size with the same
 * settings share one run of the layouter.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Oradun::Engine {

// --- the mesh builder ---

void UiMeshBuilder::Begin(const Node& node) {
    m_node = node;
    m_texture = 0;
    // Makes the node's first shape compare its state with the last batch, as canvas, material or
    // clip may have changed.
    m_batchChecked = false;
    const Matrix4x4& m = node.world;
    // The matrix's z column is left out because local points lie at z = 0.
    m_ax = m(0, 0), m_bx = m(0, 1), m_cx = m(0, 3);
    m_ay = m(1, 0), m_by = m(1, 1), m_cy = m(1, 3);
    m_az = m(2, 0), m_bz = m(2, 1), m_cz = m(2, 3);
}

uint32_t UiMeshBuilder::AddVertex(Vector2 p, Color c, Vector2 uv) {
    const auto i = static_cast<uint32_t>(m_list.vertices.size());
    m_list.vertices.push_back(
        {{m_ax * p.x + m_bx * p.y + m_cx, m_ay * p.x + m_by * p.y + m_cy, m_az * p.x + m_bz * p.y + m_cz},
         c * m_node.multiply,
         uv});
    return i;
}

void UiMeshBuilder::EnsureBatch() {
    if (m_batchChecked) return;
    m_batchChecked = true;
    auto& b = m_list.batches;
    // Looks at the last batch alone: joining an earlier one would draw this shape before what lies
    // between them. The clip rect matters only when clipping is on.
    if (!b.empty()) {
        const UiDrawBatch& last = b.back();
        if (last.canvas == m_node.canvas && last.texture == m_texture && last.material == m_node.material &&
            last.clipped == m_node.clipped && (!last.clipped || last.clip == m_node.clip))
            return;
    }
    UiDrawBatch nb;
    nb.canvas = m_node.canvas;
    nb.texture = m_texture;
    nb.material = m_node.material;
    nb.clipped = m_node.clipped;
    nb.clip = m_node.clip;
    // Starts at the current end of the indices, so EnsureBatch has to run before a shape appends
    // its own.
    nb.firstIndex = static_cast<uint32_t>(m_list.indices.size());
    b.push_back(nb);
}

void UiMeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    EnsureBatch();
    m_list.indices.push_back(a);
    m_list.indices.push_back(b);
    m_list.indices.push_back(c);
    m_list.batches.back().indexCount += 3;
}

void UiMeshBuilder::AddQuad(const UiRect& p, const UiRect& uv, Color c) {
    EnsureBatch();
    // Written in place with the matrix in locals: the vector's stores could
    // otherwise alias the builder's fields and reload them for each vertex.
    const Color col = c * m_node.multiply;
    const float ax = m_ax, bx = m_bx, cx = m_cx, ay = m_ay, by = m_by, cy = m_cy, az = m_az, bz = m_bz,
                cz = m_cz;
    auto& vs = m_list.vertices;
    const auto v0 = static_cast<uint32_t>(vs.size());
    vs.resize(vs.size() + 4);
    UiVertex* v = vs.data() + v0;
    auto put = [&](UiVertex& o, float x, float y, float u, float w) {
        o.position = {ax * x + bx * y + cx, ay * x + by * y + cy, az * x + bz * y + cz};
        o.color = col;
        o.uv = {u, w};
    };
    put(v[0], p.xMin(), p.yMin(), uv.xMin(), uv.yMin());
    put(v[1], p.xMin(), p.yMax(), uv.xMin(), uv.yMax());
    put(v[2], p.xMax(), p.yMax(), uv.xMax(), uv.yMax());
    put(v[3], p.xMax(), p.yMin(), uv.xMax(), uv.yMin());
    auto& ix = m_list.indices;
    const size_t at = ix.size();
    ix.resize(at + 6);
    uint32_t* out = ix.data() + at;
    // Two triangles share the diagonal from lower left to upper right; with v0 = 8 the indices are
    // 8, 9, 10, 10, 11, 8.
    out[0] = v0, out[1] = v0 + 1, out[2] = v0 + 2, out[3] = v0 + 2, out[4] = v0 + 3, out[5] = v0;
    m_list.batches.back().indexCount += 6;
}

// --- Graphic ---

UiMaterial& Graphic::CopyMaterial() {
    // Copies even when this graphic is the sole holder, so a reference from an earlier call
    // dangles once nobody else holds that material.
    m_material = m_material ? std::make_shared<UiMaterial>(*m_material) : std::make_shared<UiMaterial>();
    return *m_material;
}

RectTransform* Graphic::rectTransform() const {
    return Object().GetComponent<RectTransform>();
}

// --- Image ---

void Image::SetFillAmount(float amount) {
    // std::clamp would let NaN through, since its comparisons with NaN are false.
    if (std::isnan(amount)) return;
    m_fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::PopulateMesh(UiMeshBuilder& b, const UiRect& r) {
    const UiSprite* s = activeSprite();
    b.SetTexture(s ? s->texture : 0);
    const UiRect uv = s ? s->uv : UiRect{0, 0, 1, 1};
    const Color c = color();
    switch (type) {
        case Type::Simple:
            b.AddQuad(r, uv, c);
            break;
        case Type::Sliced:
            if (s && s->HasBorder())
                Sliced(b, r, *s, c);
            else
                b.AddQuad(r, uv, c);
            break;
        case Type::Filled:
            if (fillMethod == FillMethod::Radial360)
                Radial(b, r, uv, c);
            else
                Filled(b, r, uv, c);
            break;
    }
}

void Image::Sliced(UiMeshBuilder& b, const UiRect& r, const UiSprite& s, Color c) {
    float l = s.borderLeft, rt = s.borderRight, bt = s.borderBottom, tp = s.borderTop;
    // Borders wider than the rect shrink together, keeping their ratio.
    if (l + rt > r.width && l + rt > 0) {
        // Borders 30 and 10 in a width of 20 give k = 0.5, so 15 and 5, and the middle column is
        // empty.
        const float k = std::max(r.width, 0.0f) / (l + rt);
        l *= k, rt *= k;
    }
    if (bt + tp > r.height && bt + tp > 0) {
        const float k = std::max(r.height, 0.0f) / (bt + tp);
        bt *= k, tp *= k;
    }
    const float sw = s.size.x > 0 ? s.size.x : 1.0f, sh = s.size.y > 0 ? s.size.y : 1.0f;
    const float px[4] = {r.xMin(), r.xMin() + l, r.xMax() - rt, r.xMax()};
    const float py[4] = {r.yMin(), r.yMin() + bt, r.yMax() - tp, r.yMax()};
    const UiRect& u = s.uv;
    // Texture cuts use the sprite's full borders, not the shrunken ones, so a narrow rect squeezes
    // the border art instead of cropping it.
    const float ux[4] = {u.xMin(), u.xMin() + s.borderLeft / sw * u.width,
                         u.xMax() - s.borderRight / sw * u.width, u.xMax()};
    const float uy[4] = {u.yMin(), u.yMin() + s.borderBottom / sh * u.height,
                         u.yMax() - s.borderTop / sh * u.height, u.yMax()};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !fillCenter) continue;
            if (!(px[x + 1] > px[x]) || !(py[y + 1] > py[y])) continue;  // an empty cell
            b.AddQuad(UiRect::MinMax(px[x], py[y], px[x + 1], py[y + 1]),
                      UiRect::MinMax(ux[x], uy[y], ux[x + 1], uy[y + 1]), c);
        }
}

void Image::Filled(UiMeshBuilder& b, const UiRect& r, const UiRect& uv, Color c) {
    const float f = m_fillAmount;
    if (!(f > 0.0f)) return;
    // Rect and texture area are cut by the same fraction, so the picture is uncovered rather than
    // squeezed. At f = 0.25 a rect 200 wide draws 50, and with origin Right both parts are moved
    // to end at the right edge.
    UiRect p = r, t = uv;
    if (fillMethod == FillMethod::Horizontal) {
        p.width *= f, t.width *= f;
        if (fillOrigin == Right) p.x = r.xMax() - p.width, t.x = uv.xMax() - t.width;
    } else {
        p.height *= f, t.height *= f;
        if (fillOrigin == Top) p.y = r.yMax() - p.height, t.y = uv.yMax() - t.height;
    }
    b.AddQuad(p, t, c);
}

void Image::Radial(UiMeshBuilder& b, const UiRect& r, const UiRect& uv, Color c) {
    const float f = m_fillAmount;
    if (!(f > 0.0f)) return;
    // Angles from the origin's side, in the rect's normalised square
    // [-1, 1]², so 1/8 of a fill reaches a corner of any rect.
    static constexpr Vector2 kOrigin[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const Vector2 o = kOrigin[std::clamp(fillOrigin, 0, 3)];
    const float sign = fillClockwise ? 1.0f : -1.0f;
    auto edge = [&](float degrees) {
        const float a = degrees * Mathf::Deg2Rad * sign;
        const float cs = std::cos(a), sn = std::sin(a);
        // Turns the origin by the angle, clockwise for a positive sign with y up: 90 degrees from
        // the bottom (0, -1) gives the left side (-1, 0). Dividing by the larger component then
        // pushes the point out to the square's edge.
        const Vector2 d{o.x * cs + o.y * sn, -o.x * sn + o.y * cs};
        const float m = std::max(std::fabs(d.x), std::fabs(d.y));
        return Vector2{d.x / m, d.y / m};
    };
    auto put = [&](Vector2 n) {
        return b.AddVertex({r.center().x + n.x * r.width * 0.5f, r.center().y + n.y * r.height * 0.5f}, c,
                           {uv.center().x + n.x * uv.width * 0.5f, uv.center().y + n.y * uv.height * 0.5f});
    };
    const float end = f * 360.0f;
    const uint32_t centre = put({0, 0});
    uint32_t prev = put(o);
    // Builds a fan round the centre with a stop at each corner passed, since a straight edge
    // between two sides would cut the corner off. Half a fill ends at 180, passes 45 and 135, and
    // makes three triangles; an eighth ends exactly at the first corner and makes one.
    for (float corner = 45.0f; corner < end; corner += 90.0f) {
        // A corner is exact: the edge at 45 + 90k degrees is (±1, ±1).
        Vector2 n = edge(corner);
        n = {n.x < 0 ? -1.0f : 1.0f, n.y < 0 ? -1.0f : 1.0f};
        const uint32_t v = put(n);
        b.AddTriangle(centre, prev, v);
        prev = v;
    }
    // A full fill ends on the starting point itself, so rounding in cos and sin leaves no gap at
    // the seam.
    const uint32_t last = put(f >= 1.0f ? o : edge(end));
    b.AddTriangle(centre, prev, last);
}

// --- RawImage ---

void RawImage::PopulateMesh(UiMeshBuilder& b, const UiRect& r) {
    b.SetTexture(texture);
    b.AddQuad(r, uvRect, color());
}

// --- Text ---

UiTextSettings Text::Settings(Vector2 extent) const {
    UiTextSettings s;
    s.fontSize = std::clamp(std::isfinite(fontSize) ? fontSize : 14.0f, 1.0f, 1000.0f);
    s.bold = bold;
    s.alignment = alignment;
    // A NaN here would make the settings unequal to themselves, and Laid would lay the text out
    // again at every call.
    s.lineSpacing = std::isfinite(lineSpacing) ? lineSpacing : 1.0f;
    s.wrap = wrap;
    s.richText = supportRichText;
    s.extent = extent;
    s.color = color();
    return s;
}

const ITextLayout* Text::SystemLayout() const {
    const UiSystem* ui = GetScene().Context().FindModule<UiSystem>();
    return ui ? ui->TextLayout() : nullptr;
}

Vector2 Text::OwnExtent() const {
    const RectTransform* rt = rectTransform();
    return rt ? rt->rect().size() : Vector2{};
}

const UiTextLayoutResult& Text::Laid(const ITextLayout* layout, Vector2 extent) {
    const UiTextSettings s = Settings(extent);
    // Colour and extent are part of the settings, so changing either lays out again. The
    // layouter's pointer is compared too, as quads from another one may name other textures.
    if (m_laid && !m_textChanged && layout == m_laidWith && s == m_laidSettings) return m_layout;
    m_layout = {};
    // Without a layouter the empty result is kept, which gives no quads and a preferred size of 0.
    // The returned reference shows new contents after the next layout.
    if (layout) layout->Layout(m_text, s, m_layout);
    m_laid = true;
    m_textChanged = false;
    m_laidWith = layout;
    m_laidSettings = s;
    return m_layout;
}

float Text::preferredWidth() {
    return LayoutResult().preferredSize.x;
}
float Text::preferredHeight() {
    // Depends on the rect's current width when wrapping, so the width has to be settled before
    // this is asked.
    return LayoutResult().preferredSize.y;
}

void Text::PopulateMesh(UiMeshBuilder& b, const UiRect& r) {
    const UiTextLayoutResult& l = Laid(b.TextLayout(), r.size());
    for (const TextGlyphQuad& q : l.quads) {
        // Set per quad because glyphs may come from different textures.
        b.SetTexture(q.texture);
        b.AddQuad({r.x + q.rect.x, r.y + q.rect.y, q.rect.width, q.rect.height}, q.uv, q.color);
    }
}

}  // namespace Oradun::Engine
