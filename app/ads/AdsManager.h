#pragma once
// Decides whether an advertisement can be shown and shows it through the
// first ready network by priority. With no network every readiness query
// is false and every interstitial takes the fallback path.
#include <functional>
#include <memory>
#include <vector>

#include "app/ads/IAdNetwork.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

class AdsManager {
public:
    // The label reported to analytics when no network showed an ad.
    static constexpr const char* kNoNetworkLabel = "ZEM Ad Network";
    // Networks made by Init() after the list is cleared; the desktop has none.
    using NetworkFactory = std::function<std::vector<std::shared_ptr<IAdNetwork>>()>;

    static AdsManager& Instance();
    explicit AdsManager(Oradun::Engine::Services::ClientServices& services);

    void SetNetworkFactory(NetworkFactory factory) { m_factory = std::move(factory); }

    void Init();
    bool IsReady();
    bool IsReadyRewarded();
    bool Show();
    bool ShowInStart();
    bool ShowRewarded(std::function<void()> reward);

    int NoAdsCount = 0;
    float OldShowTime() const { return m_oldShowTime; }
    int ShowStartedAdsDelay() const { return m_showStartedAdsDelay; }
    const std::vector<std::shared_ptr<IAdNetwork>>& Networks() const { return m_networks; }

private:
    void SortByPriority();
    bool AnyReady(EPlaceType place);
    float Now() const;

    Oradun::Engine::Services::ClientServices& m_services;
    NetworkFactory m_factory;
    std::vector<std::shared_ptr<IAdNetwork>> m_networks;
    float m_oldShowTime = -10000.0f;
    int m_showStartedAdsDelay = 360;  // [Units: s]
};
