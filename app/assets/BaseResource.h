#pragma once
// A loaded resource that may hold the asset it came from: disposing it (or
// its end) lets the store drop that asset once nobody else holds it.
#include <memory>

namespace ResourceManagment {

class BaseResource {
public:
    BaseResource() = default;
    BaseResource(const BaseResource&) = delete;
    BaseResource& operator=(const BaseResource&) = delete;
    virtual ~BaseResource() { Dispose(); }

    void SetOwner(std::shared_ptr<const void> obj) { m_resourceOwner = std::move(obj); }
    bool HasOwner() const { return m_resourceOwner != nullptr; }
    void Dispose() { m_resourceOwner.reset(); }

private:
    std::shared_ptr<const void> m_resourceOwner;
};

}  // namespace ResourceManagment
