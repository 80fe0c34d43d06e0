#pragma once
// The client side of the server's bots and turrets: the AI component sits on
// a remote robot's view (ForeignPlayer), registers itself there and does the
// work that needs the level: navigation paths, line-of-sight target tests,
// aiming and firing. Server decisions arrive through the avatar item's
// onAiChangeState; every answer is a Cl2Sv_AiRequest echoing the message id
// of the last decision (docs/ai.md).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/remote/ForeignPlayer.h"
#include "engine/animation/AnimatorHash.h"
#include "engine/core/Event.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "model/world/PropertyValue.h"

namespace MMO::Common::Events {
class Sv2Cl_AiChangeState;
}
namespace MMO::Client::Vantor {
class Item;
}
namespace MMO::DbProxy::StaticData {
struct npc;
}
namespace Oradun::Engine {
class Animator;
class ComponentRegistry;
class NavMeshAgent;
class ObjectTemplate;
class StateMachineBehaviour;
class Transform;
}  // namespace Oradun::Engine

namespace LevelObjects {

class ForeignPlayer;
class ItemView;
class TankView;
class WeaponController;

class AiControll : public Oradun::Engine::Component, public ForeignPlayerAi {
public:
    using Vector3 = Oradun::Engine::Vector3;
    using EAiReqType = MMO::Common::Operations::Cl2Sv_AiRequest::EAiReqType;

    static constexpr int32_t PORT_OnNextNavPoint = Oradun::Engine::StringToHash("OnNextNavPoint");
    static constexpr int32_t PORT_Break = Oradun::Engine::StringToHash("Break");
    static constexpr int32_t PORT_Distance2Target = Oradun::Engine::StringToHash("Distance2Target");
    static constexpr int32_t PORT_HaveTarget = Oradun::Engine::StringToHash("HaveTarget");
    static constexpr int32_t PORT_Death = Oradun::Engine::StringToHash("Death");
    // "Distance2Target" without a target.
    static constexpr float kNoTargetDistance = 99999.0f;
    // A server position farther than this from the robot places it there. [Units: m]
    static constexpr float kServerPosTolerance = 5.0f;
    // Target searches at most this often. [Units: s]
    static constexpr float kFindTargetPeriod = 1.0f;
    // The line of sight ends this high above the target's position. [Units: m]
    static constexpr float kTargetAimHeight = 1.0f;

    AiControll() : Component(0, Oradun::Engine::kPassUpdate) {}
    ~AiControll() override;

    // Template field: the state graph's asset (read when the object's
    // AnimatorComponent has no graph yet); empty: use the one it has.
    std::string m_controllerName;
    // The AI's state machine; null without one (no parameter is then set).
    Oradun::Engine::Animator* m_controller = nullptr;
    ForeignPlayer* m_owner = nullptr;

    int CurrentTargetPointId = 0;
    Vector3 SvTarget;
    int SvMessageId = 0;
    bool LocalControlled = false;

    // In slot order.
    virtual ItemView* ActiveTarget() const;
    virtual const std::vector<Vector3>* Path() const { return nullptr; }
    bool RequestLoock(const Vector3& point) override {
        (void)point;
        return false;
    }
    void OnItemSetProperty() override {}
    void OnItemPropertyChanged(const std::string& strName, const MMO::Common::PropertyValue& value) override {
        (void)strName, (void)value;
    }
    virtual void ClearPath() {}
    virtual void OnNewNavPoint() {}
    virtual void OnNewPath(const std::vector<Vector3>& path) { (void)path; }
    virtual void OnAiChangeState(const MMO::Common::Events::Sv2Cl_AiChangeState& event);
    virtual void OnStart() {}
    virtual void OnUpdate() {}

    void SetActiveTarget(ItemView* target);
    // The robot's item; null before the view has one.
    MMO::Client::Vantor::Item* OwnerItem() const;
    // The loaded visual of the robot; null while none.
    TankView* Visual() const;
    // The controller of the robot's first weapon slot that has one; null when none.
    virtual WeaponController* FirstWeapon() const;
    // One request with the current message id and the robot's position; false
    // when there is no connection to send on.
    bool SendRequest(EAiReqType type, const Vector3& target = {}, int32_t targetItemId = -1,
                     const std::vector<Vector3>* path = nullptr);
    // Template fields registered by the subclasses.
    static void RegisterComponents(Oradun::Engine::ComponentRegistry& types);

protected:
    void Start() override;
    void Update() override;
    float Now() const;
    float DeltaTime() const;
    bool GameEnded() const;
    // The scene object's ItemView of item (the game singleton's link); null when none.
    ItemView* ViewOfItem(const MMO::Client::Vantor::Item& item) const;
    // The visual's first weapon slot's position; none without a loaded visual or a slot.
    std::optional<Vector3> FirstSlotPosition() const;
    // A ray from the first weapon slot to the target's position + aim height
    // hits nothing on mask. False without a loaded visual.
    bool LineOfSight(const ItemView& target, uint32_t mask) const;
    struct Candidate {
        MMO::Client::Vantor::Item* item = nullptr;
        ItemView* view = nullptr;
    };
    // The target search, at most every kFindTargetPeriod (lastTime is the
    // subclass's stamp): the first living avatar other than this one whose
    // view lies within radius and passes accept. Empty when none or not due.
    Candidate FindTargetWhenDue(float& lastTime, float radius,
                                const std::function<bool(ItemView&)>& accept) const;

    Oradun::Engine::ObjectHandle m_activeTarget;
    Oradun::Engine::Subscription m_aiSub;
};

class AiSimplePlayer : public AiControll {
public:
    float m_attackRadius = 30.0f;                        // [Units: m]
    uint32_t m_targetRaycastMask = 1u;                   // scenery that blocks the sight
    Oradun::Engine::NavMeshAgent* m_navAgent = nullptr;  // the object's agent
    float m_oldFindTargetTime = -1e9f;
    int m_npcDbId = -1;
    std::shared_ptr<const MMO::DbProxy::StaticData::npc> m_npcRecord;
    // The view on the same object.
    LevelObjects::ForeignPlayer* ForeignPlayer = nullptr;

    const std::vector<Vector3>* Path() const override { return &m_path; }
    bool RequestLoock(const Vector3& point) override;
    void OnItemSetProperty() override;
    void OnItemPropertyChanged(const std::string& strName, const MMO::Common::PropertyValue& value) override;
    void ClearPath() override { m_path.clear(); }
    void OnNewNavPoint() override;
    void OnNewPath(const std::vector<Vector3>& path) override;
    void OnStart() override;
    void OnUpdate() override;

    bool IsValidTarget(const ItemView* target) const;
    // The point the last look event named (a bot turns by its states).
    const std::optional<Vector3>& LookPoint() const { return m_lookPoint; }
    // The agent's speed for a view MoveSpeed.
    static constexpr float kAgentSpeedMult = 0.5f;

    // Bound on the state graph's states of these names (docs/ai.md).
    static std::shared_ptr<Oradun::Engine::StateMachineBehaviour> MakeState(const std::string& name);

private:
    void FindNewTarget();
    void SetNpc(std::optional<int32_t> id);
    std::vector<Vector3> m_path;
    std::optional<Vector3> m_lookPoint;
    Oradun::Engine::Subscription m_stateSub;
};

class AiTurret : public AiControll {
public:
    static constexpr float kLookReportPeriod = 0.1f;   // [Units: s]
    static constexpr float kFireAngle = 5.0f;          // [Units: deg]
    static constexpr float kBarrelSpin = 10.0f;        // degrees per second of game time
    static constexpr float kDestroyEffectLife = 4.0f;  // [Units: s]
    static constexpr float kInitLookDistance = 10.0f;  // [Units: m]
    // The layer of the remote robots a turret may target ("other player").
    static constexpr int kOtherPlayerLayer = 18;

    float m_attackRadius = 30.0f;
    float m_rotateSpeed = 90.0f;  // [Units: deg/s]
    uint32_t m_targetRaycastMask = 1u;
    std::string m_destroyEffectName;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_destroyEffect;
    Vector3 m_oldTargetPos;
    float m_oldFindTargetTime = -1e9f;
    float m_oldSendTargetPosTime = -1e9f;
    Oradun::Engine::Transform* m_tower = nullptr;
    Oradun::Engine::Transform* m_animation = nullptr;

    bool RequestLoock(const Vector3& point) override;
    void OnItemSetProperty() override;
    void OnUpdate() override;

    bool IsValidTarget(const ItemView* target) const;

protected:
    void OnDestroy() override;

private:
    void FindNewTarget();
    void TurnTower();
    void TakeBones();
    // Controllers re-read masks and targeting after IsMine changed.
    void OnOwnershipChanged();
};

}  // namespace LevelObjects
