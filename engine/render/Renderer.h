#pragma once
// What draws on a scene object: a mesh renderer, or the dynamic quads of a
// particle system or a line. A renderer draws its mesh's sub-mesh i with its
// material i (the last material for the sub-meshes past the list).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/effects/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine::Render {

class Camera;
class RenderScene;

class Renderer : public Component {
public:
    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return materials_; }
    const std::shared_ptr<Material>& SharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The renderer's own copy of its first material, made on the first call:
    // changing it leaves the shared one (and its other users) alone.
    Material& GetMaterial();

    // The geometry to draw for a camera (nullptr: nothing) and where it sits.
    virtual std::shared_ptr<const Mesh> MeshFor(const Camera& camera) = 0;
    virtual Matrix4x4 ObjectToWorld() const;
    // Dynamic geometry is built per camera and not culled by bounds.
    virtual bool IsDynamic() const { return false; }
    // Drawn with no face culling whatever its materials say.
    virtual bool TwoSided() const { return false; }

    // The scene's light map baked for it (RenderScene::Lightmaps), -1: none;
    // its light-map coordinates are the mesh's uvs x scale + offset (x, y
    // the scale, z, w the offset).
    int lightmapIndex = -1;
    Vec4Value lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    // Set by templates: a renderer enabled with no material takes the render
    // scene's shared built-in one of this name and colour (rgb):
    // RenderScene::BuiltinMaterial.
    std::string materialName;
    Vector3 materialColor{1.0f, 1.0f, 1.0f};

protected:
    Renderer() : Component(0, kPassNone) {}
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::shared_ptr<Material>> materials_;
    bool ownCopy_ = false;
};

class MeshRenderer : public Renderer {
public:
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }
    std::shared_ptr<const Mesh> MeshFor(const Camera&) override { return mesh_; }

    // Set by templates: enabled with no mesh, the renderer takes the render
    // scene's shared primitive of this shape, size and centre
    // (RenderScene::PrimitiveMesh).
    std::string primitive;
    Vector3 primitiveSize{1.0f, 1.0f, 1.0f};
    Vector3 primitiveCenter;

protected:
    void OnEnable() override;

private:
    std::shared_ptr<Mesh> mesh_;
};

// Draws the particles of the ParticleSystemComponent on its object as quads
// facing each camera (the particles' own size, colour and rotation); the
// particles are in world space.
class ParticleSystemRenderer : public Renderer {
public:
    ParticleSystemRenderer();
    std::shared_ptr<const Mesh> MeshFor(const Camera& camera) override;
    Matrix4x4 ObjectToWorld() const override { return Matrix4x4::Identity(); }
    bool IsDynamic() const override { return true; }

private:
    std::shared_ptr<Mesh> mesh_;
};

// A LineRenderer drawn as a strip of quads that turn their width towards each
// camera, its width running from startWidth to endWidth along the points.
class LineRendererComponent : public Renderer {
public:
    LineRendererComponent();
    LineRenderer& Line() { return line_; }
    const LineRenderer& Line() const { return line_; }
    std::shared_ptr<const Mesh> MeshFor(const Camera& camera) override;
    Matrix4x4 ObjectToWorld() const override { return Matrix4x4::Identity(); }
    bool IsDynamic() const override { return true; }
    // A wide strip twists where the line turns away from the view.
    bool TwoSided() const override { return true; }

private:
    LineRenderer line_;
    std::shared_ptr<Mesh> mesh_;
};

// Camera-facing quads, two triangles each, into mesh (for the renderers above
// and the tests): centre, half size, colour and rotation about the view axis.
struct BillboardQuad {
    Vector3 center;
    float halfSize = 0.5f;
    Color color;
    float rotation = 0.0f;  // [Units: degrees]
};
void BuildBillboards(Mesh& mesh, const std::vector<BillboardQuad>& quads, const Vector3& cameraRight,
                     const Vector3& cameraUp);

}  // namespace Oradun::Engine::Render
