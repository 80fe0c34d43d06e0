#pragma once
// The caller's side of one asynchronous instantiation. The request completes
// on the main thread inside the store's loader-phase poll; Completed()
// listeners run then (or at once when it already completed). Release()
// destroys the instance, or, while still pending, makes sure none is made.
#include <functional>
#include <memory>
#include <vector>

#include "engine/assets/AssetRef.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/scene/ObjectTemplate.h"

namespace Oradun::Engine {

class AssetStore;
class SceneObject;

enum class EInstantiateStatus { Pending, Succeeded, Failed, Released };

struct InstantiateState {
    AssetRef asset;
    InstantiateParams params;
    EInstantiateStatus status = EInstantiateStatus::Pending;
    ObjectHandle instance;
    int framesWaited = 0;
    std::vector<std::function<void()>> completed;
};

class InstantiateRequest {
public:
    InstantiateRequest() = default;
    // store: the store's liveness token (requests may outlive the store).
    InstantiateRequest(std::weak_ptr<AssetStore*> store, std::shared_ptr<InstantiateState> state)
        : m_store(std::move(store)), m_state(std::move(state)) {}

    // A request was made and not yet released.
    bool IsValid() const { return m_state && m_state->status != EInstantiateStatus::Released; }
    bool IsDone() const { return m_state && m_state->status != EInstantiateStatus::Pending; }
    EInstantiateStatus Status() const { return m_state ? m_state->status : EInstantiateStatus::Released; }
    // The instance while it lives; null before completion, on failure, after release.
    SceneObject* Result() const;
    void Completed(std::function<void()> fn);
    void Release();

private:
    std::weak_ptr<AssetStore*> m_store;
    std::shared_ptr<InstantiateState> m_state;
};

}  // namespace Oradun::Engine
