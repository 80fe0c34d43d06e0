#pragma once
// Canvases, their scaler, canvas groups and rectangular masks: components
// the UI system reads in its layout pass (UiSystem.h).
#include <cstdint>

#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

enum class RenderMode : int32_t {
    ScreenSpaceOverlay = 0,  // drawn over everything in screen pixels
    ScreenSpaceCamera = 1,   // on a plane planeDistance in front of a camera
};

// What a camera-mode canvas needs of its camera.
struct CanvasCamera {
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    float verticalFov = 60.0f;  // [Units: degrees] [Limit: 1..179]
};

// The root of a drawn UI tree (or, with overrideSorting, a nested one drawn
// in its own place of the order). Its object's rect transform covers the
// screen divided by the scale factor; every size below is in canvas units.
class Canvas : public Component {
public:
    Canvas() : Component(0, kPassNone) {}

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Canvases draw (and take pointers) by ascending sortingOrder, equal
    // orders in the order they were enabled; later is on top.
    int sortingOrder = 0;
    // A nested canvas with this on draws in its own place of the order;
    // without it, as part of its parent canvas.
    bool overrideSorting = false;
    // Camera mode: the camera and the plane's distance. [Units: m] [Limit: > 0]
    CanvasCamera worldCamera;
    float planeDistance = 100.0f;

    // Canvas units to screen pixels (the scaler's result; 1 without one).
    float scaleFactor() const { return m_scaleFactor; }
    bool isRootCanvas() const { return m_root; }
    // Camera mode: screen pixel (x, y) to the world point of the plane.
    Matrix4x4 ScreenToWorld(Vector2 screenSize) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    float m_scaleFactor = 1.0f;
    bool m_root = true;
    uint64_t m_enabledOrder = 0;
};

// Sets the canvas's scale factor from the screen: a constant factor, or by a
// reference resolution, blending the width and height ratios in log space
// by matchWidthOrHeight (0 width, 1 height).
class CanvasScaler : public Component {
public:
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    CanvasScaler() : Component(0, kPassNone) {}

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;               // constant mode [Limit: > 0]
    Vector2 referenceResolution{800, 600};  // [Units: px] [Limit: > 0]
    float matchWidthOrHeight = 0.0f;        // [Limit: 0..1]

    // The factor for a screen; non-positive or non-finite inputs give 1.
    float ScaleFor(Vector2 screenSize) const;
};

// Fades and gates the subtree: the product of the alphas up to (and
// including) the first group that ignores its parents; interactable and
// blocksRaycasts hold only when every such group says so.
class CanvasGroup : public Component {
public:
    CanvasGroup() : Component(0, kPassNone) {}
    float alpha = 1.0f;  // [Limit: 0..1, clamped when read]
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Clips the subtree to this rect (its axis-aligned world bound): drawn parts
// outside are cut by the renderer's scissor, and pointers outside hit none
// of the subtree.
class RectMask2D : public Component {
public:
    RectMask2D() : Component(0, kPassNone) {}
};

// The groups above (and on) an object, combined as CanvasGroup says.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
class SceneObject;
GroupState GroupStateOf(const SceneObject& object);

}  // namespace Oradun::Engine
