/*
 * Maps points between world, viewport and pixel space for a camera, and keeps the camera listed
 * with the render scene while it is enabled. The free functions build the matrices, and the Camera
 * methods feed them the transform and the projection settings. Points go out through view,
 * projection and pixel rect; rays come back through the inverse of the combined matrix. Matrices
 * and the pixel rect are worked out anew on each call, so a changed setting or target size shows
 * at once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Oradun::Engine::Render {

Matrix4x4 PerspectiveMatrix(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    // Cotangent of half the vertical angle: 90 degrees gives 1, and 60 gives about 1.73, which
    // enlarges the picture.
    const float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 m;
    m.m[0][0] = f / aspect;
    m.m[1][1] = f;
    // With near 1 and far 3 this row is (-2, -3): a point at z = -1 gets clip z -1 and w 1, one at
    // z = -3 gets 3 and w 3, so the divide yields -1 and 1.
    m.m[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m.m[2][3] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    // Clip w becomes the distance in front of the camera, which is what makes far things smaller
    // after the divide.
    m.m[3][2] = -1.0f;
    return m;
}

Matrix4x4 OrthographicMatrix(float size, float aspect, float nearPlane, float farPlane) {
    Matrix4x4 m;
    // The half width is size * aspect: size 5 and aspect 2 put x = 10 on the right edge.
    m.m[0][0] = 1.0f / (size * aspect);
    m.m[1][1] = 1.0f / size;
    m.m[2][2] = -2.0f / (farPlane - nearPlane);
    m.m[2][3] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix4x4 WorldToCameraMatrix(const Vector3& position, const Quaternion& rotation) {
    // The inverse of rotate-then-translate, so the camera's position is taken off before its
    // rotation is undone.
    Matrix4x4 view = Matrix4x4::Rotate(Quaternion::Inverse(rotation)) * Matrix4x4::Translate(-position);
    // The left-handed world's forward (+z) becomes the camera's -z.
    for (int c = 0; c < 4; ++c) {
        // The translation column is negated too; otherwise the offset along z would keep the old
        // sign.
        view.m[2][c] = -view.m[2][c];
    }
    return view;
}

Mat4Value ToMat4Value(const Matrix4x4& m) {
    Mat4Value out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Element (row 0, column 3), the x translation, lands at index 12.
            out[static_cast<size_t>(c * 4 + r)] = m.m[r][c];
        }
    }
    return out;
}

RenderScene& Camera::GetRenderScene() const {
    return RenderScene::Of(GetScene().Context());
}

void Camera::OnEnable() {
    GetRenderScene().AddCamera(*this);
}

void Camera::OnDisable() {
    // The render scene may have gone first (the context's end).
    if (auto* scene = GetScene().Context().FindModule<RenderScene>()) {
        scene->RemoveCamera(*this);
    }
}

// Clamps and rounds the two edges of the rect rather than its size, so viewports that share an
// edge leave no gap or overlap. On a target 101 pixels wide, the halves 0..0.5 and 0.5..1 become
// 51 pixels from 0 and 50 from 51.
RectInt Camera::PixelRect() const {
    const RectInt t = GetRenderScene().TargetSize(targetTexture);
    const auto w = static_cast<float>(t.width);
    const auto h = static_cast<float>(t.height);
    // NaN and infinities become 0, so lround gets a finite value.
    auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float x0 = clamp01(rect.x);
    const float y0 = clamp01(rect.y);
    const float x1 = clamp01(rect.x + rect.width);
    const float y1 = clamp01(rect.y + rect.height);
    RectInt r;
    r.x = static_cast<int>(std::lround(x0 * w));
    r.y = static_cast<int>(std::lround(y0 * h));
    // A rect with negative width would put the right edge before the left; it collapses to zero
    // width instead.
    r.width = std::max(0, static_cast<int>(std::lround(x1 * w)) - r.x);
    r.height = std::max(0, static_cast<int>(std::lround(y1 * h)) - r.y);
    return r;
}

float Camera::Aspect() const {
    // Zero, the reset value, or a negative override counts as unset. The 1 returned for an empty
    // pixel rect avoids a division by zero.
    if (aspect_ > 0.0f) {
        return aspect_;
    }
    const RectInt r = PixelRect();
    return r.width > 0 && r.height > 0 ? static_cast<float>(r.width) / static_cast<float>(r.height) : 1.0f;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    // A perspective view needs a near plane in front of the eye, while an orthographic one may
    // start at or behind the camera.
    const float nearPlane = orthographic ? nearClipPlane : std::max(nearClipPlane, 1e-5f);
    const float farPlane = std::max(farClipPlane, nearPlane + 1e-5f);
    if (orthographic) {
        return OrthographicMatrix(orthographicSize, Aspect(), nearPlane, farPlane);
    }
    // The clamp keeps the half angle off 0 and 90 degrees, where the tangent is zero or unbounded.
    return PerspectiveMatrix(std::clamp(fieldOfView, 1e-3f, 179.0f), Aspect(), nearPlane, farPlane);
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    // The transform's scale is not read, so scaling the object does not distort the view.
    const Transform& t = GetTransform();
    return Render::WorldToCameraMatrix(t.Position(), t.Rotation());
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Matrix4x4 view = WorldToCameraMatrix();
    const Vector3 ndc = ProjectionMatrix().MultiplyPoint(view.MultiplyPoint3x4(world));
    // z is the view depth in world units, not the clip depth: a point 10 units straight ahead
    // gives (0.5, 0.5, 10), and one behind the camera gives a negative z.
    return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, -view.MultiplyPoint3x4(world).z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const RectInt r = PixelRect();
    return {static_cast<float>(r.x) + viewport.x * static_cast<float>(r.width),
            static_cast<float>(r.y) + viewport.y * static_cast<float>(r.height), viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const RectInt r = PixelRect();
    // An empty rect divides by 1, so the result stays finite.
    const float w = r.width > 0 ? static_cast<float>(r.width) : 1.0f;
    const float h = r.height > 0 ? static_cast<float>(r.height) : 1.0f;
    return {(screen.x - static_cast<float>(r.x)) / w, (screen.y - static_cast<float>(r.y)) / h, screen.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    // Unprojecting the same point at clip z -1 and 1 serves both projections: the rays fan out in
    // perspective and run parallel in orthographic.
    const Matrix4x4 clipToWorld = WorldToClipMatrix().Inverse();
    const float x = viewport.x * 2.0f - 1.0f;
    const float y = viewport.y * 2.0f - 1.0f;
    const Vector3 nearPoint = clipToWorld.MultiplyPoint({x, y, -1.0f});
    const Vector3 farPoint = clipToWorld.MultiplyPoint({x, y, 1.0f});
    return {nearPoint, (farPoint - nearPoint).Normalized()};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    const Vector3 v = ScreenToViewportPoint({screen.x, screen.y, 0.0f});
    return ViewportPointToRay({v.x, v.y});
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    // The point at distance z along forward on the ray through the screen point.
    const Vector3 v = ScreenToViewportPoint(screen);
    const Ray ray = ViewportPointToRay({v.x, v.y});
    const Vector3 forward = GetTransform().Forward();
    const float along = Vector3::Dot(ray.direction, forward);
    // The ray starts on the near plane, not at the camera, so the depth already covered must come
    // off. With near 0.3, z 10 and a ray whose forward part is 0.8, the distance is (10 - 0.3) /
    // 0.8 = 12.125.
    const float startDepth = Vector3::Dot(ray.origin - GetTransform().Position(), forward);
    // A ray at right angles to forward never gains depth, so dividing would blow up.
    if (std::abs(along) < 1e-6f) {
        return ray.origin;
    }
    return ray.GetPoint((screen.z - startDepth) / along);
}

void Camera::SetReplacementShader(std::shared_ptr<Shader> shader, std::string tag) {
    replacement_ = std::move(shader);
    replacementTag_ = std::move(tag);
}

void Camera::ResetReplacementShader() {
    replacement_.reset();
    replacementTag_.clear();
}

void Camera::Render() {
    GetRenderScene().RenderCamera(*this);
}

// Moves this camera's object to the other's pose as well. The replacement shader is shared, not
// cloned, and aspect_ stays as it was here.
void Camera::CopyFrom(const Camera& other) {
    cullingMask = other.cullingMask;
    eventMask = other.eventMask;
    clearFlags = other.clearFlags;
    backgroundColor = other.backgroundColor;
    depth = other.depth;
    orthographic = other.orthographic;
    orthographicSize = other.orthographicSize;
    fieldOfView = other.fieldOfView;
    nearClipPlane = other.nearClipPlane;
    farClipPlane = other.farClipPlane;
    targetTexture = other.targetTexture;
    rect = other.rect;
    replacement_ = other.replacement_;
    replacementTag_ = other.replacementTag_;
    GetTransform().SetPositionAndRotation(other.GetTransform().Position(), other.GetTransform().Rotation());
}

}  // namespace Oradun::Engine::Render
