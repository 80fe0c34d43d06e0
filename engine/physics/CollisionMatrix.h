#pragma once
// 32 physics layers and the symmetric table of which layers collide.
// Queries do not read the table; they take an explicit layer mask.
#include <array>
#include <cstdint>

namespace Oradun::Physics {

using LayerMask = uint32_t;  // bit n = layer n
inline constexpr int kLayerCount = 32;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

inline constexpr LayerMask LayerBit(int layer) {
    return LayerMask{1} << static_cast<unsigned>(layer);
}
inline constexpr bool IsValidLayer(int layer) {
    return layer >= 0 && layer < kLayerCount;
}

class CollisionMatrix {
public:
    // Every pair collides until told otherwise.
    CollisionMatrix() { m_rows.fill(kAllLayers); }

    // Sets (a, b) and (b, a) together. [Limit: layers 0..31; others ignored]
    void Set(int a, int b, bool collide) {
        if (!IsValidLayer(a) || !IsValidLayer(b)) return;
        if (collide) {
            m_rows[a] |= LayerBit(b);
            m_rows[b] |= LayerBit(a);
        } else {
            m_rows[a] &= ~LayerBit(b);
            m_rows[b] &= ~LayerBit(a);
        }
    }
    bool Collides(int a, int b) const {
        return IsValidLayer(a) && IsValidLayer(b) && (m_rows[a] & LayerBit(b)) != 0;
    }
    // The layers that `layer` collides with; 0 for an invalid layer.
    LayerMask Row(int layer) const { return IsValidLayer(layer) ? m_rows[layer] : 0; }
    // Union of the rows of every layer in `layers`.
    LayerMask RowsOf(LayerMask layers) const {
        LayerMask m = 0;
        for (int i = 0; i < kLayerCount; ++i)
            if (layers & LayerBit(i)) m |= m_rows[i];
        return m;
    }

private:
    std::array<LayerMask, kLayerCount> m_rows{};
};

}  // namespace Oradun::Physics
