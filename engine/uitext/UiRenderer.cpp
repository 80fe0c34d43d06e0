/*
 * Turns the UI's draw list into device draw calls on top of what the cameras have rendered. Attach
 * hooks Draw to the end of the camera stack; Draw brings the glyph atlas on the device up to date,
 * checks and repacks the indices batch by batch, uploads the buffers and issues one call per
 * accepted batch in list order. m_batchBase and m_batchFirst carry each batch's place from the
 * first loop to the second, with a base of -1 for a skipped one. Device objects are made when
 * first needed, kept between frames and freed by Release.
 */
#include "engine/uitext/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/render/Shader.h"
#include "engine/ui/UiSystem.h"

namespace Oradun::Engine {

using namespace Render;

namespace {

std::span<const uint8_t> Bytes(const void* data, size_t size) {
    return {static_cast<const uint8_t*>(data), size};
}

}  // namespace

UiRenderer::UiRenderer(RenderScene& scene, const UiTextLayout* text) : m_scene(scene), m_text(text) {}

UiRenderer::~UiRenderer() {
    Release();
}

// Ids return to 0 once freed, so a second call does nothing and a later Draw makes the objects
// again. The destructor comes through here and asks the scene for its device, so the scene must
// outlive the renderer.
void UiRenderer::Release() {
    RenderDevice* d = m_scene.Device();
    if (!d) return;
    for (TextureId* t : {&m_white, &m_atlas})
        if (*t) d->DestroyTexture(*t), *t = 0;
    for (BufferId* b : {&m_vertexBuffer, &m_indexBuffer})
        if (*b) d->DestroyBuffer(*b), *b = 0;
}

// The listener holds bare pointers to this renderer and to ui, so both must live as long as it can
// be called. The draw list is fetched at each event, not here.
void UiRenderer::Attach(const UiSystem& ui) {
    const UiSystem* system = &ui;
    m_frame = m_scene.afterCameraStack.AddListener([this, system] { Draw(system->DrawList()); });
}

void UiRenderer::UploadAtlas(RenderDevice& device) {
    GlyphAtlas& a = m_text->Atlas();
    // Dirty rectangles can only patch a texture of the same generation and size. Otherwise, and
    // after Release, the texture is made anew from all the pixels.
    if (!m_atlas || a.Generation() != m_atlasGeneration || a.Width() != m_atlasW || a.Height() != m_atlasH) {
        if (m_atlas) device.DestroyTexture(m_atlas), m_atlas = 0;
        TextureDesc desc;
        desc.width = a.Width();
        desc.height = a.Height();
        desc.format = TextureFormat::R8;
        m_atlas = device.CreateTexture(desc, a.Pixels());
        m_atlasGeneration = a.Generation();
        m_atlasW = a.Width();
        m_atlasH = a.Height();
        a.TakeDirty();  // in the whole image already
        return;
    }
    std::vector<uint8_t> rows;
    for (const AtlasRect& r : a.TakeDirty()) {
        if (r.w <= 0 || r.h <= 0) continue;
        rows.resize(size_t(r.w) * size_t(r.h));
        // Packs the rectangle's rows without gaps, one byte per texel. With an atlas 256 wide and
        // a 3x2 rectangle at (8, 4), the rows are read from 1032 and 1288 and written at 0 and 3.
        for (int32_t y = 0; y < r.h; ++y)
            std::copy_n(a.Pixels().begin() + (ptrdiff_t(r.y + y) * a.Width() + r.x), r.w,
                        rows.begin() + ptrdiff_t(y) * r.w);
        device.UpdateTexture(m_atlas, {r.x, r.y, r.w, r.h}, rows);
    }
}

void UiRenderer::Draw(const UiDrawList& list) {
    RenderDevice* device = m_scene.Device();
    if (!device) return;
    // Comes before the empty-list return, so atlas changes are uploaded even in a frame that draws
    // nothing.
    if (m_text) UploadAtlas(*device);
    if (list.batches.empty()) return;
    if (!m_shader) m_shader = m_scene.FindShader("UI");
    if (!m_white) {
        TextureDesc desc;
        desc.width = desc.height = 1;
        const uint8_t white[4] = {255, 255, 255, 255};
        m_white = device->CreateTexture(desc, white);
    }

    // uint16 indices: each batch is rebased on its lowest vertex.
    m_indices.clear();
    m_batchBase.assign(list.batches.size(), -1);
    m_batchFirst.assign(list.batches.size(), 0);
    for (size_t i = 0; i < list.batches.size(); ++i) {
        const UiDrawBatch& b = list.batches[i];
        // A batch whose range runs outside the index list is passed over and keeps its base of -1.
        if (b.indexCount == 0 || size_t(b.firstIndex) + b.indexCount > list.indices.size()) continue;
        const auto first = list.indices.begin() + b.firstIndex, last = first + b.indexCount;
        const uint32_t lo = *std::min_element(first, last), hi = *std::max_element(first, last);
        // The spread between lowest and highest index must fit 16 bits, and the highest must name
        // an existing vertex. The warning is logged once, not every frame.
        if (hi - lo > 0xFFFF || hi >= list.vertices.size()) {
            if (!m_warnedSize)
                m_scene.Context().Log().LogWarningFormat("UI pass: a batch of {} vertices skipped",
                                                         hi - lo + 1);
            m_warnedSize = true;
            continue;
        }
        // Indices 70000 to 70003 don't fit 16 bits, but on a base of 70000 they are stored as 0 to
        // 3. The second loop adds the base back as a byte offset.
        m_batchBase[i] = static_cast<int>(lo);
        m_batchFirst[i] = static_cast<int>(m_indices.size());
        for (auto it = first; it != last; ++it) m_indices.push_back(static_cast<uint16_t>(*it - lo));
    }
    const auto vbytes = Bytes(list.vertices.data(), list.vertices.size() * sizeof(UiVertex));
    const auto ibytes = Bytes(m_indices.data(), m_indices.size() * sizeof(uint16_t));
    // Leaves before the pass begins when no batch was accepted.
    if (vbytes.empty() || ibytes.empty()) return;
    if (m_vertexBuffer)
        device->UpdateBuffer(m_vertexBuffer, vbytes);
    else
        m_vertexBuffer = device->CreateBuffer(BufferKind::Vertex, vbytes);
    if (m_indexBuffer)
        device->UpdateBuffer(m_indexBuffer, ibytes);
    else
        m_indexBuffer = device->CreateBuffer(BufferKind::Index, ibytes);

    // Clearing here would wipe out the cameras' picture under the UI.
    ClearAction none;
    none.clearColor = false;
    none.clearDepth = false;
    device->BeginPass(m_target, none);
    const RectInt screen = device->TargetRect(m_target);
    PipelineState state;
    state.blend = {true, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOp::Add};
    // Without depth, order alone decides what covers what: later batches blend over earlier ones.
    state.depthTest = false;
    state.depthWrite = false;
    state.cull = CullMode::Off;
    device->SetPipelineState(state);
    // Mirrors what the device was last given, so the state is sent again only when a batch's
    // scissor differs.
    PipelineState set = state;
    const float w = static_cast<float>(std::max(1, screen.width)),
                h = static_cast<float>(std::max(1, screen.height));
    // Maps pixels to clip space, with the translation in the last four numbers: at a width of 800,
    // x = 0 goes to -1, 400 to 0 and 800 to 1. The minimum of 1 above keeps an empty target from
    // dividing by zero.
    const Mat4Value screenToClip{2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};

    const uint32_t atlasId = m_text ? m_text->AtlasTexture() : 0;
    const ProgramId plain = m_shader->Variant(*device, {}),
                    alpha8 = m_shader->Variant(*device, {}, {"ALPHA8"});
    constexpr int kStride = static_cast<int>(sizeof(UiVertex));
    for (size_t i = 0; i < list.batches.size(); ++i) {
        if (m_batchBase[i] < 0) continue;
        const UiDrawBatch& b = list.batches[i];
        // The layout's atlas id only marks text batches; the texture drawn with is this renderer's
        // own m_atlas. Other ids go through m_textures or, if not listed there, are used as they
        // are, and 0 means plain white.
        const bool text = m_text && b.texture == atlasId;
        TextureId tex = m_white;
        if (text)
            tex = m_atlas;
        else if (b.texture != 0) {
            auto it = m_textures.find(b.texture);
            tex = it != m_textures.end() ? it->second : b.texture;
        }
        // A mask's clip rect as a scissor (canvas pixels are target pixels).
        state.scissor = b.clipped;
        // Edges are rounded outward and the size taken from the rounded edges: 10.4 to 20.2
        // becomes 10 to 21, width 11. Rounding up the width of 9.8 alone would give 10 and lose
        // the last, partly covered pixel.
        state.scissorRect =
            b.clipped
                ? RectInt{static_cast<int>(std::floor(b.clip.x)), static_cast<int>(std::floor(b.clip.y)),
                          static_cast<int>(std::ceil(b.clip.xMax()) - std::floor(b.clip.x)),
                          static_cast<int>(std::ceil(b.clip.yMax()) - std::floor(b.clip.y))}
                : RectInt{};
        if (!(state == set)) {
            device->SetPipelineState(state);
            set = state;
        }
        DrawCall d;
        d.program = text ? alpha8 : plain;
        // Index 0 of the batch has to land on its lowest vertex, so the base is added in bytes to
        // each attribute's offset.
        const int base = m_batchBase[i] * kStride;
        d.attributes = {
            {0, 3, AttributeType::Float, m_vertexBuffer, kStride, base + int(offsetof(UiVertex, position)),
             0},
            {1, 4, AttributeType::Float, m_vertexBuffer, kStride, base + int(offsetof(UiVertex, color)), 0},
            {3, 2, AttributeType::Float, m_vertexBuffer, kStride, base + int(offsetof(UiVertex, uv)), 0},
        };
        d.indexBuffer = m_indexBuffer;
        d.first = m_batchFirst[i];
        d.count = static_cast<int>(b.indexCount);
        d.uniforms.push_back({"_ScreenToClip", screenToClip});
        if (b.material)
            for (const auto& [name, value] : b.material->floats) d.uniforms.push_back({name, value});
        d.textures.push_back({"_MainTex", tex});
        device->Draw(d, m_scene.Globals());
    }
}

}  // namespace Oradun::Engine
