/*
 * Keeps a grid of tile objects and a loose list of environment objects, both as handles that are
 * looked up in the scene at each use, so an object destroyed elsewhere reads as missing. Two
 * arrays share one index: the cell's object and the template it was made from. Edits go through
 * ReplaceCell or InsertTile, which end in OnUpdateTile so that neighbouring brushes can adapt
 * their shape. Resize must come first, since a new map is 0 by 0 and has no cells inside it.
 * Environment objects are found by distance and do not depend on the grid.
 */
#include "battle/tiles/Map.h"

#include <cmath>
#include <string>

#include "battle/tiles/TileBrush.h"
#include "client/game/world/objects/LevelMaterial.h"
#include "engine/core/EngineContext.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"

namespace Battle {

using namespace Oradun::Engine;
using World::TileBrush;
using World::TileBrushEx;

TilePrefabPtr MapAsset::GetByName(const std::string& strName, EngineLog& log) const {
    for (const auto* list : {&m_terrain, &m_wall, &m_canyon, &m_env})
        for (const TilePrefabPtr& p : *list)
            if (p && p->Name() == strName) return p;
    log.LogError("Cant find prefab by name <" + strName + ">");
    return nullptr;
}

void Map::Resize(int w, int h, float cell) {
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        throw MapError("map size " + std::to_string(w) + "x" + std::to_string(h) + " outside 1.." +
                       std::to_string(kMaxSide));
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(cell >= kMinCellSize && cell <= kMaxCellSize))
        throw MapError("map cell size " + std::to_string(cell) + " outside its limits");
    Scene& scene = GetScene();
    // Inside this loop h is a cell handle and hides the height parameter. Environment objects are
    // not touched by a resize.
    for (ObjectHandle h : m_arCells)
        if (SceneObject* o = scene.Find(h)) scene.Destroy(*o);
    width = w;
    height = h;
    cellSize = cell;
    // Index uses the width set just above, so this is the cell count: for 4x3, 0 + 3 * 4 = 12.
    m_arCells.assign(Index(0, h), ObjectHandle{});
    m_cellTemplates.assign(m_arCells.size(), nullptr);
}

std::optional<CellPos> Map::CellAt(const Vector3& position) const {
    // Floor, not truncation: a point just left of the grid is outside, not
    // in column 0.
    const double fx = std::floor(double(position.x) / double(cellSize));
    const double fz = std::floor(double(position.z) / double(cellSize));
    if (!std::isfinite(fx) || !std::isfinite(fz)) return std::nullopt;
    // Compared as doubles before the cast, because a value too large for int must not be
    // converted. With cells of 10, x = 25 gives column 2 and x = -3 gives -1, which is outside.
    if (fx < 0 || fz < 0 || fx >= width || fz >= height) return std::nullopt;
    return CellPos{int(fx), int(fz)};
}

Vector3 Map::CellCenter(int x, int y) const {
    return {cellSize * float(x) + cellSize * 0.5f, 0.0f, cellSize * float(y) + cellSize * 0.5f};
}

SceneObject* Map::GetCell(int x, int y) const {
    if (!Inside(x, y)) return nullptr;
    return GetScene().Find(m_arCells[Index(x, y)]);
}

SceneObject& Map::CellOrThrow(int x, int y) const {
    if (!Inside(x, y))
        throw std::out_of_range("cell (" + std::to_string(x) + "," + std::to_string(y) + ") outside the " +
                                std::to_string(width) + "x" + std::to_string(height) + " map");
    SceneObject* o = GetCell(x, y);
    if (!o) throw std::out_of_range("cell (" + std::to_string(x) + "," + std::to_string(y) + ") is empty");
    return *o;
}

TilePrefabPtr Map::CopyCell(int x, int y) const {
    SceneObject* cell = GetCell(x, y);
    // Outside the grid GetCell has already returned null, so the index is computed for inside
    // cells only. The conditional makes a temporary pointer, which this reference keeps alive
    // until the function returns.
    const TilePrefabPtr& tmpl = cell ? m_cellTemplates[Index(x, y)] : nullptr;
    if (!tmpl) return nullptr;
    // The variant comes from the placed brush, since it can differ from the one stored in the
    // template.
    if (auto* ex = cell->GetComponent<TileBrushEx>()) return tmpl->WithVariant(ex->m_iVariantId);
    return tmpl;
}

void Map::ReplaceCell(const Vector3& vPos, const TilePrefabPtr& tmpl) {
    if (auto c = CellAt(vPos)) ReplaceCell(c->x, c->y, tmpl);
}

void Map::ReplaceCell(int iX, int iY, const TilePrefabPtr& tmpl) {
    if (!Inside(iX, iY)) return;
    Scene& scene = GetScene();
    const size_t i = Index(iX, iY);
    // The new tile takes over the old one's rotation, but PlaceTile resets it again for a tile
    // with a TileBrush.
    Quaternion rot = Quaternion::Identity();
    if (SceneObject* old = scene.Find(m_arCells[i])) {
        rot = old->GetTransform().Rotation();
        scene.Destroy(*old);
    }
    m_arCells[i] = {};
    m_cellTemplates[i] = nullptr;
    if (!tmpl) {
        // Emptying a cell also changes what its neighbours border on, so their brushes are updated
        // here too.
        OnUpdateTile(iX, iY);
        return;
    }
    SceneObject& made = tmpl->Instantiate(scene, nullptr, CellCenter(iX, iY), rot, tmpl->Name());
    // Must precede InsertTile, whose update then starts from the template's variant.
    if (tmpl->variantId)
        if (auto* ex = made.GetComponent<TileBrushEx>()) ex->m_iVariantId = *tmpl->variantId;
    m_cellTemplates[i] = tmpl;
    InsertTile(iX, iY, made);
}

// Neither destroys an object already in the slot nor records a template; ReplaceCell does both
// itself.
void Map::PlaceTile(int x, int y, SceneObject& tile) {
    if (!Inside(x, y)) return;
    Transform& t = tile.GetTransform();
    t.SetParent(&GetTransform());
    t.SetLocalPosition(CellCenter(x, y));
    if (tile.GetComponent<TileBrush>()) t.SetRotation(Quaternion::Identity());
    m_arCells[Index(x, y)] = tile.Handle();
}

void Map::InsertTile(int x, int y, SceneObject& tile) {
    if (!Inside(x, y)) return;
    PlaceTile(x, y, tile);
    OnUpdateTile(x, y);
}

void Map::RotateCell(const Vector3& vPos) {
    auto c = CellAt(vPos);
    if (!c) return;
    SceneObject* cell = GetCell(c->x, c->y);
    if (!cell) return;
    Transform& t = cell->GetTransform();
    // The quarter turn is multiplied on the left, so it goes around the world's vertical axis even
    // when the tile is tilted.
    t.SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f) * t.Rotation());
    OnUpdateTile(c->x, c->y);
}

void Map::RotateCell(int iX, int iY, const Quaternion& rot) {
    if (!Inside(iX, iY)) return;
    if (SceneObject* cell = GetCell(iX, iY)) {
        cell->GetTransform().SetRotation(rot);
        OnUpdateTile(iX, iY);
    }
}

TileBrush* Map::GetTileBrush(int x, int y, const std::string& name) const {
    if (!Inside(x, y)) return nullptr;
    SceneObject* cell = GetCell(x, y);
    if (!cell) {
        GetScene().Context().Log().LogError("Found NULL cell (" + std::to_string(x) + "," +
                                            std::to_string(y) + ") - index:" + std::to_string(Index(x, y)));
        return nullptr;
    }
    TileBrush* brush = cell->GetComponent<TileBrush>();
    return brush && brush->Answers(name) ? brush : nullptr;
}

// Cells that are empty, outside the grid or without a brush are passed over silently: no log and
// no onTileVisit call.
void Map::UpdateCellAt(int x, int y, bool& changed) {
    changed = false;
    SceneObject* cell = GetCell(x, y);
    TileBrush* brush = cell ? cell->GetComponent<TileBrush>() : nullptr;
    if (!brush) return;
    if (onTileVisit) onTileVisit(x, y);
    changed = brush->UpdateTile(x, y, *this);
}

void Map::OnUpdateTile(int x, int y) {
    // The recursive form: for each of the nine cells in order, update it and,
    // when it changed, run the whole update around it before the next one.
    // A frame per pending update keeps exactly that order. A brush's shape
    // depends only on which cells hold matching brushes, which an update
    // never changes, so each brush changes at most once and the list holds at
    // most one frame per cell.
    struct Frame {
        // The cell being updated around, and the kUpdateOrder entry it visits next.
        int x, y, next;
    };
    std::vector<Frame> work{{x, y, 0}};
    while (!work.empty()) {
        Frame& top = work.back();
        if (top.next == 9) {
            work.pop_back();
            continue;
        }
        const int nx = top.x + kUpdateOrder[top.next][0];
        const int ny = top.y + kUpdateOrder[top.next][1];
        // Advanced before the push below, which may reallocate the list and leave top dangling.
        // When this frame is on top again, it goes on with the following cell.
        ++top.next;
        bool changed = false;
        UpdateCellAt(nx, ny, changed);
        // For an update at (5,5) the first visit is (4,4). If that changes, its own nine visits,
        // starting at (3,3), run before (5,5) goes on to (4,5).
        if (changed) work.push_back({nx, ny, 0});
    }
}

std::vector<SceneObject*> Map::GetEnvObjects(const Vector3& vPos, float fRadiuse) const {
    std::vector<SceneObject*> out;
    for (ObjectHandle h : m_arEnv)
        if (SceneObject* o = GetScene().Find(h))
            if (Vector3::Distance(o->GetTransform().Position(), vPos) < fRadiuse) out.push_back(o);
    return out;
}

SceneObject* Map::AddEnvObj(const Vector3& vPos, const TilePrefabPtr& tmpl, const Quaternion& rot,
                            bool bWhithDelete) {
    Scene& scene = GetScene();
    if (bWhithDelete) {
        // Removes at most one object, the earliest added within 1 unit. Leaving the loop right
        // after the erase means the shifted indices are not used.
        for (size_t i = 0; i < m_arEnv.size(); ++i) {
            SceneObject* o = scene.Find(m_arEnv[i]);
            if (o && Vector3::Distance(o->GetTransform().Position(), vPos) < 1.0f) {
                scene.Destroy(*o);
                m_arEnv.erase(m_arEnv.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    // A null template with bWhithDelete set therefore only deletes.
    if (!tmpl) return nullptr;
    SceneObject& made = tmpl->Instantiate(scene, &GetTransform(), vPos, rot);
    m_arEnv.push_back(made.Handle());
    return &made;
}

void Map::RemoveEnvObj(const Vector3& vPos, const TilePrefabPtr&, float fBrushSize) {
    Scene& scene = GetScene();
    // Handles whose object is already gone are dropped as well. An object exactly fBrushSize away
    // stays.
    std::erase_if(m_arEnv, [&](ObjectHandle h) {
        SceneObject* o = scene.Find(h);
        if (!o) return true;
        if (Vector3::Distance(o->GetTransform().Position(), vPos) >= fBrushSize) return false;
        scene.Destroy(*o);
        return true;
    });
}

void Map::RotateEnvObj(const Vector3& vPos, const TilePrefabPtr&) {
    for (SceneObject* o : GetEnvObjects(vPos, 1.0f)) {
        Transform& t = o->GetTransform();
        t.SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f) * t.Rotation());
    }
}

void Map::EnableEnv(bool bEnable) {
    for (ObjectHandle h : m_arEnv)
        if (SceneObject* o = GetScene().Find(h)) o->SetActive(bEnable);
}

void Map::FillEnv(float fFill) {
    Random& rand = GetScene().Context().Rand();
    // One draw per live object: with fFill 0.25, a draw of 0.1 leaves it active and 0.6 switches
    // it off. Objects switched off earlier can come back, and a fill of 1 activates them all.
    for (ObjectHandle h : m_arEnv)
        if (SceneObject* o = GetScene().Find(h)) o->SetActive(!(fFill < rand.Range(0.0f, 1.0f)));
}

size_t Map::EnvCount() const {
    size_t n = 0;
    // Inactive objects count too; only handles of destroyed ones are left out.
    for (ObjectHandle h : m_arEnv) n += GetScene().IsAlive(h) ? 1 : 0;
    return n;
}

namespace {

// Searches the object and then its children, depth first, stopping at the first hit. A disabled
// mesh does not count, while a collider counts without a look at its state.
bool ShowsOrCollides(const SceneObject& o) {
    using MMO::Client::Vantor::World::Objects::RenderedMesh;
    for (const RenderedMesh* m : o.GetComponents<RenderedMesh>())
        if (m->Enabled()) return true;
    if (o.GetComponent<Oradun::Physics::Collider>()) return true;
    for (const Transform* child : o.GetTransform().Children())
        if (ShowsOrCollides(child->Object())) return true;
    return false;
}

}  // namespace

void Map::RemoveEmptyCells() {
    Scene& scene = GetScene();
    for (size_t i = 0; i < m_arCells.size(); ++i) {
        SceneObject* cell = scene.Find(m_arCells[i]);
        if (cell && !ShowsOrCollides(*cell)) {
            scene.Destroy(*cell);
            // Both arrays are cleared together to keep them in step. No OnUpdateTile follows, so
            // neighbouring brushes keep the shape they had.
            m_arCells[i] = {};
            m_cellTemplates[i] = nullptr;
        }
    }
}

}  // namespace Battle
