#pragma once
// Asynchronous loads of robots and weapon views, assembled when every part
// has arrived. A tree is a root load, child loads pushed after the root
// arrives, and other trees it waits for. Unloading a tree takes it out of
// the trees waiting for it, so they still complete.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/helpers/CallSafeAction.h"
#include "engine/assets/AssetRef.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/InstantiateRequest.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/SceneObject.h"

namespace ResourceManagment {

class ResourceTree;

class IAsyncResource {
public:
    virtual ~IAsyncResource() = default;
    virtual bool IsValid() const = 0;
    virtual Oradun::Engine::SceneObject* InstanceObject() const = 0;
    virtual void InstantiateAsync(const Oradun::Engine::AssetRef& reference) = 0;
    virtual void Unload() = 0;
};

// One instantiation whose component T is handed to onLoaded once.
template <class T>
class AsyncResource : public IAsyncResource {
public:
    explicit AsyncResource(Oradun::Engine::EngineContext& ctx) : m_ctx(ctx) {}
    ~AsyncResource() override { m_request.Release(); }

    bool IsValid() const override { return Obj() != nullptr; }
    Oradun::Engine::SceneObject* InstanceObject() const override { return m_request.Result(); }
    T* Obj() const {
        Oradun::Engine::SceneObject* obj = m_request.Result();
        return obj && m_loaded ? obj->GetComponent<T>() : nullptr;
    }
    void InstantiateAsync(const Oradun::Engine::AssetRef& reference) override;
    void AwaitCall(std::function<void(T*)> call) {
        if (IsValid())
            call(Obj());
        else
            onLoaded.Add(std::move(call), "AsyncResource", "AwaitCall");
    }
    void Unload() override {
        m_request.Release();
        m_loaded = false;
        onLoaded = {};
    }

    Utils::CallSafeAction<T*> onLoaded;

private:
    void OnCompletedLoad();

    Oradun::Engine::EngineContext& m_ctx;
    Oradun::Engine::InstantiateRequest m_request;
    bool m_loaded = false;
};

template <class T>
void AsyncResource<T>::InstantiateAsync(const Oradun::Engine::AssetRef& reference) {
    m_request.Release();
    m_loaded = false;
    m_request = m_ctx.Module<Oradun::Engine::AssetStore>().InstantiateAsync(reference);
    m_request.Completed([this] { OnCompletedLoad(); });
}

template <class T>
void AsyncResource<T>::OnCompletedLoad() {
    Oradun::Engine::SceneObject* obj = m_request.Result();
    if (!obj || !obj->GetComponent<T>()) {
        // Never loaded: the tree stays incomplete until its owner unloads it.
        m_ctx.Log().LogError("AsyncResource: no instance");
        return;
    }
    m_loaded = true;
    auto listeners = std::move(onLoaded);
    onLoaded = {};
    listeners.SafeInvoke(obj->GetComponent<T>());
}

class IResourcePostLoadProcessor {
public:
    virtual ~IResourcePostLoadProcessor() = default;
    std::unique_ptr<IAsyncResource> Res;
    bool Loaded = false;
    // Not owned; null for processors that never need their tree.
    ResourceTree* Owner = nullptr;
    Oradun::Engine::AssetRef Asset;
    void Unload() {
        if (Res) Res->Unload();
    }
};

class ResourceTree : public std::enable_shared_from_this<ResourceTree> {
public:
    virtual ~ResourceTree() = default;

    void Push(std::unique_ptr<IResourcePostLoadProcessor> processor);
    void WaitResource(const std::shared_ptr<ResourceTree>& tree);
    void OnWaitResLoaded(ResourceTree* tree);
    bool Complete() const;

    bool IsValid = false;
    bool IsUnloaded = false;

    virtual void InvokeCallbacks() = 0;
    virtual void Unload();

    Utils::CallSafeAction<ResourceTree*> m_onSuccessLoad;

protected:
    std::unique_ptr<IResourcePostLoadProcessor> m_root;
    std::vector<std::unique_ptr<IResourcePostLoadProcessor>> m_childs;
    std::vector<std::shared_ptr<ResourceTree>> m_wait;
    // Trees waiting for this one.
    std::vector<std::weak_ptr<ResourceTree>> m_waiters;
};

namespace ResourceImpl {

// A handle: the loaded component of kind T once the tree completed.
template <class T>
class ResourceHandle : public ResourceTree {
public:
    using OnLoadSuccess = std::function<void(ResourceHandle<T>&)>;
    explicit ResourceHandle(OnLoadSuccess onLoadSuccess) : m_onLoadSuccess(std::move(onLoadSuccess)) {}

    T* Get() const { return IsValid && m_resImpl ? m_resImpl->Obj() : nullptr; }
    void AwaitCall(std::function<void(T*)> call) {
        if (IsValid)
            call(Get());
        else
            onLoad.Add(std::move(call), "ResourceHandle", "AwaitCall");
    }
    void InvokeCallbacks() override {
        m_resImpl = m_root ? dynamic_cast<AsyncResource<T>*>(m_root->Res.get()) : nullptr;
        IsValid = true;
        if (m_onLoadSuccess) m_onLoadSuccess(*this);
        onLoad.SafeInvoke(Get());
        m_onSuccessLoad.SafeInvoke(this);
    }

    Utils::CallSafeAction<T*> onLoad;

private:
    OnLoadSuccess m_onLoadSuccess;
    AsyncResource<T>* m_resImpl = nullptr;
};

}  // namespace ResourceImpl

}  // namespace ResourceManagment
