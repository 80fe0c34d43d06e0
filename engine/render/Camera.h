#pragma once
// A camera on a scene object: how it projects, what it draws (layers), into
// which target and rect, how it clears. Matrices follow GL: the camera space
// is right-handed, looking down its -z (the object's forward, +z in the
// left-handed world, becomes -z), and clip z runs from -1 (near) to 1 (far).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Matrix4x4.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine::Render {

class RenderScene;
class Shader;

#define RC_CAMERA_CLEAR_LIST(X) X(Skybox, 1) X(SolidColor, 2) X(Depth, 3) X(Nothing, 4)
RC_ENUM(CameraClearFlags, int32_t, RC_CAMERA_CLEAR_LIST)

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A rect in viewport units (0..1 of the target), from the bottom left.
struct ViewportRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    bool operator==(const ViewportRect&) const = default;
};

// The standard GL projections (right-handed, clip z -1..1). fov: vertical,
// degrees; size: half the view's height.
Matrix4x4 PerspectiveMatrix(float fovDegrees, float aspect, float nearPlane, float farPlane);
Matrix4x4 OrthographicMatrix(float size, float aspect, float nearPlane, float farPlane);
// World to a camera at position/rotation (the GL view matrix: camera -z forward).
Matrix4x4 WorldToCameraMatrix(const Vector3& position, const Quaternion& rotation);
// Column-major, as the device takes it.
Mat4Value ToMat4Value(const Matrix4x4& m);

class Camera : public Component {
public:
    Camera() : Component(0, kPassNone) {}

    // Every layer by default.
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Pointer events the camera takes (the UI's raycasters read it).
    uint32_t eventMask = 0xFFFFFFFFu;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // Skybox clears with it too until there is a sky.
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
    // Cameras render in ascending depth; equal depths in the order enabled.
    float depth = 0.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height [Units: wu]
    float fieldOfView = 60.0f;      // vertical [Units: degrees] [Limit: 1e-3..179]
    float nearClipPlane = 0.3f;     // [Units: wu]
    float farClipPlane = 1000.0f;   // [Units: wu]
    // 0: the default framebuffer (the window), else a target of the device.
    TargetId targetTexture = 0;
    // Where on the target it draws (clamped to the target when used).
    ViewportRect rect;

    // The aspect of the pixel rect unless set; ResetAspect goes back to it.
    float Aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0.0f; }

    RectInt PixelRect() const;
    int PixelWidth() const { return PixelRect().width; }
    int PixelHeight() const { return PixelRect().height; }

    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 CameraToWorldMatrix() const { return WorldToCameraMatrix().Inverse(); }
    Matrix4x4 WorldToClipMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

    // Screen points are pixels of the target from its bottom left, z the
    // distance along the camera's forward; viewport points are 0..1 of the
    // camera's rect.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the point (orthographic: along forward).
    Ray ScreenPointToRay(const Vector2& screen) const;
    Ray ViewportPointToRay(const Vector2& viewport) const;

    // Objects whose material's shader has the tag with the value the
    // replacement shader gives it are drawn with the replacement shader, the
    // others not at all; an empty tag replaces every shader.
    void SetReplacementShader(std::shared_ptr<Shader> shader, std::string tag);
    void ResetReplacementShader();
    const std::shared_ptr<Shader>& ReplacementShader() const { return replacement_; }
    const std::string& ReplacementTag() const { return replacementTag_; }

    // Renders this camera now, enabled or not (its notifications included).
    void Render();

    // The camera's settings (not its target-independent aspect override).
    void CopyFrom(const Camera& other);

    RenderScene& GetRenderScene() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float aspect_ = 0.0f;
    std::shared_ptr<Shader> replacement_;
    std::string replacementTag_;
};

}  // namespace Oradun::Engine::Render
