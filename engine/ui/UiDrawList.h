#pragma once
// The UI's draw list of one frame: triangles in canvas order, in batches of
// one texture, material and clip rect each, that a renderer draws in a UI
// pass after the camera stack (overlay canvases in screen pixels; a camera
// canvas's vertices are screen pixels too, placed by its ScreenToWorld).
#include <cstdint>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

class ITextLayout;

struct UiDrawBatch {
    int canvas = 0;                        // index into UiDrawList::canvases
    uint32_t texture = 0;                  // 0: white
    const UiMaterial* material = nullptr;  // null: the default UI material
    bool clipped = false;                  // scissor to clip when set
    UiRect clip;                           // [Units: screen px]
    uint32_t firstIndex = 0, indexCount = 0;
};

struct UiDrawCanvas {
    RenderMode mode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    Matrix4x4 screenToWorld = Matrix4x4::Identity();  // camera mode
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;  // triangles
    std::vector<UiDrawBatch> batches;
    std::vector<UiDrawCanvas> canvases;
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
        canvases.clear();
    }
};

// Writes one graphic after another into a draw list: local rect-space
// positions through the node's world matrix, colours times the graphic's
// tint and the groups' alpha; a new batch when texture, material, clip or
// canvas change.
class UiMeshBuilder {
public:
    explicit UiMeshBuilder(UiDrawList& list, const ITextLayout* textLayout = nullptr)
        : m_list(list), m_textLayout(textLayout) {}

    struct Node {
        int canvas = 0;
        Matrix4x4 world = Matrix4x4::Identity();
        Color multiply;  // tint times alpha
        const UiMaterial* material = nullptr;
        bool clipped = false;
        UiRect clip;
    };
    void Begin(const Node& node);
    void SetTexture(uint32_t texture) {
        if (texture != m_texture) m_batchChecked = false;
        m_texture = texture;
    }

    uint32_t AddVertex(Vector2 local, Color color, Vector2 uv);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Lower-left, upper-left, upper-right, lower-right.
    void AddQuad(const UiRect& pos, const UiRect& uv, Color color);

    const ITextLayout* TextLayout() const { return m_textLayout; }
    UiDrawList& List() { return m_list; }

private:
    void EnsureBatch();

    UiDrawList& m_list;
    const ITextLayout* m_textLayout;
    Node m_node;
    uint32_t m_texture = 0;
    bool m_batchChecked = false;  // the last batch is known to match
    // The world matrix's 2D affine part.
    float m_ax = 1, m_bx = 0, m_cx = 0, m_ay = 0, m_by = 1, m_cy = 0, m_az = 0, m_bz = 0, m_cz = 0;
};

}  // namespace Oradun::Engine
