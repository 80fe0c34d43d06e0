#pragma once
// A small world built in one line: PhysicsTestWorld w; w.Ground().Box(...).
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/physics/PhysicsWorld.h"

namespace Oradun::Physics::Testing {

inline Quaternion AxisAngle(float ax, float ay, float az, float degrees) {
    return Quaternion::AngleAxis(degrees, {ax, ay, az});
}

class PhysicsTestWorld {
public:
    explicit PhysicsTestWorld(PhysicsSettings settings = {}) : world(log, settings) {
        log.SetEcho(false);
        m_errorSub = log.logMessageReceived.AddListener(
            [this](const std::string& m, const std::string&, Engine::ELogType type) {
                if (type == Engine::ELogType::Error) errors.push_back(m);
            });
        world.SetEventHandler([this](const PhysicsEvent& e) { events.push_back(e); });
    }

    // A 200 x 200 m floor whose top is y = 0.
    ColliderId Ground(int layer = 0) { return Box({0, -0.5f, 0}, {200, 1, 200}, layer); }

    ColliderId Box(Vector3 pos, Vector3 size, int layer = 0, bool trigger = false,
                   Quaternion rot = Quaternion::Identity(), BodyId body = {}) {
        ColliderDesc d;
        d.shape = ColliderShape::Box;
        d.size = size;
        d.layer = layer;
        d.isTrigger = trigger;
        d.pose.position = pos;
        d.pose.rotation = rot;
        d.body = body;
        return world.CreateCollider(d);
    }
    ColliderId Sphere(Vector3 pos, float radius, int layer = 0, bool trigger = false, BodyId body = {}) {
        ColliderDesc d;
        d.shape = ColliderShape::Sphere;
        d.radius = radius;
        d.layer = layer;
        d.isTrigger = trigger;
        d.pose.position = pos;
        d.body = body;
        return world.CreateCollider(d);
    }
    // A dynamic body with one sphere collider on it.
    BodyId Ball(Vector3 pos, float radius, int layer = 0, float restitution = 0.0f) {
        BodyDesc b;
        b.position = pos;
        b.restitution = restitution;
        BodyId id = world.CreateBody(b);
        Sphere({}, radius, layer, false, id);
        return id;
    }
    // A slope of `degrees` rising towards +z, its top face through the origin.
    ColliderId Ramp(float degrees, Vector3 at = {}, int layer = 0) {
        Quaternion q = AxisAngle(-1, 0, 0, degrees);
        // Put the top face's centre at `at`: shift down by half the thickness along the face normal.
        float r = degrees * 3.14159265f / 180.0f;
        Vector3 n{0, std::cos(r), std::sin(r) * -1.0f};
        return Box(at - n * 0.5f, {20, 1, 40}, layer, false, q);
    }
    CharacterId Character(Vector3 pos, int layer = 0) {
        CharacterDesc d;
        d.position = pos;
        d.layer = layer;
        return world.CreateCharacter(d);
    }
    std::optional<RaycastHit> Down(Vector3 from, float dist = 100, LayerMask mask = kAllLayers,
                                   bool triggers = false) {
        return world.Raycast(from, {0, -1, 0}, dist, mask, triggers);
    }
    void Step(int n = 1, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) world.Simulate(dt);
    }

    Engine::EngineLog log;
    PhysicsWorld world;
    std::vector<std::string> errors;  // the log's error lines
    std::vector<PhysicsEvent> events;

private:
    Engine::Subscription m_errorSub;
};

}  // namespace Oradun::Physics::Testing
