#pragma once
// A client with a UI on an 800 x 600 screen and helpers that place nodes.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/ui/UiDriver.h"

namespace RcTest {

class UiFixture : public ::testing::Test {
protected:
    TestContext t;
    UiDriver ui{t.ctx, 800, 600};
    Oradun::Engine::SceneObject& canvasObject = ui.GetScene().CreateObject("Canvas");
    Oradun::Engine::Canvas& canvas = canvasObject.AddComponent<Oradun::Engine::Canvas>();

    // A node under parent (the canvas when null) placed by anchors, pivot,
    // anchored position and size delta.
    Oradun::Engine::RectTransform& Node(const std::string& name, Oradun::Engine::Vector2 anchorMin,
                                        Oradun::Engine::Vector2 anchorMax, Oradun::Engine::Vector2 pivot,
                                        Oradun::Engine::Vector2 position, Oradun::Engine::Vector2 size,
                                        Oradun::Engine::SceneObject* parent = nullptr) {
        using namespace Oradun::Engine;
        if (!canvasObject.GetComponent<RectTransform>()) canvasObject.AddComponent<RectTransform>();
        SceneObject& o = ui.GetScene().CreateObject(name, &(parent ? *parent : canvasObject).GetTransform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors(anchorMin, anchorMax);
        rt.SetPivot(pivot);
        rt.SetAnchoredPosition(position);
        rt.SetSizeDelta(size);
        return rt;
    }
    // A node with its lower-left corner at (x, y) of its parent's lower-left corner.
    Oradun::Engine::RectTransform& Box(const std::string& name, float x, float y, float w, float h,
                                       Oradun::Engine::SceneObject* parent = nullptr) {
        return Node(name, {0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}, parent);
    }
};

}  // namespace RcTest
