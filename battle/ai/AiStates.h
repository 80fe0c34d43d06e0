#pragma once
// The behaviours of a bot's state graph (content/Ai/BotGraph.json,
// docs/ai.md): each steers the bot's navigation agent, its walk animation
// and its first weapon, and sends the requests of its state. The bot's
// AiSimplePlayer sits on the object of the state machine.
#include "engine/animation/StateMachineBehaviour.h"

namespace LevelObjects {
class AiSimplePlayer;
}

namespace LevelObjects::AI::States {

class AiState : public Oradun::Engine::StateMachineBehaviour {
public:
    void OnStateEnter(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo& info,
                      int layer) override;

protected:
    virtual void OnEnter(Oradun::Engine::Animator& animator) { (void)animator; }
    float Now() const;
    float DeltaTime() const;
    void AgentOn(bool on) const;
    AiSimplePlayer* m_parent = nullptr;
};

class Death : public AiState {
protected:
    void OnEnter(Oradun::Engine::Animator&) override { AgentOn(false); }
};

class Idle : public AiState {
public:
    static constexpr float kRequestPeriod = 1.0f;  // [Units: s]
    void OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) override;
    float m_oldReqTime = 0.0f;

protected:
    void OnEnter(Oradun::Engine::Animator& animator) override;
};

class MoveToTarget : public AiState {
public:
    void OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) override;
    void OnStateExit(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) override;

protected:
    void OnEnter(Oradun::Engine::Animator& animator) override;
};

class Patrol : public AiState {
public:
    void OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) override;
    void OnStateExit(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) override;
    int m_pathIndex = 0;

protected:
    void OnEnter(Oradun::Engine::Animator& animator) override;
    void Break(Oradun::Engine::Animator& animator) const;
};

class SimpleAttack : public AiState {
public:
    static constexpr float kTurnSpeed = 90.0f;  // [Units: deg/s]
    static constexpr float kFireAngle = 10.0f;  // [Units: deg]
    void OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) override;
    void OnStateExit(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) override;

protected:
    void OnEnter(Oradun::Engine::Animator&) override { AgentOn(false); }
};

}  // namespace LevelObjects::AI::States
