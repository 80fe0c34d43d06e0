/*
 * Runs the ad networks that the factory supplies and picks one per request. Init fills the list
 * and reads the start delay, so before it runs a request finds no network. The list is sorted
 * again before networks are asked, so a changed priority counts at once. Shown ads of both kinds
 * stamp one shared time, which holds back ShowInStart.
 */
#include "app/ads/AdsManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "app/analytics/AccountView.h"
#include "app/analytics/AnalyticsManager.h"
#include "engine/services/ClientServices.h"

using Oradun::Engine::Services::ClientServices;

AdsManager& AdsManager::Instance() {
    return ClientServices::Current().Get<AdsManager>();
}

AdsManager::AdsManager(ClientServices& services) : m_services(services) {}

float AdsManager::Now() const {
    return m_services.Context().Clock().Time();
}

void AdsManager::Init() {
    auto& log = m_services.Context().Log();
    log.Log("AdsManager - init");
    m_showStartedAdsDelay = m_services.Remote().GetInt("ADS_StartDelay", 360);
    m_networks.clear();
    if (m_factory) m_networks = m_factory();
    for (const auto& network : m_networks) {
        try {
            network->Init();
            log.Log("AdsManager - inited:" + network->Name());
        } catch (const std::exception& e) {
            // A network that failed here stays in the list and is still asked whether it is ready.
            log.LogWarning(std::string("AdsManager - init failed: ") + network->Name() + ": " + e.what());
        }
    }
}

void AdsManager::SortByPriority() {
    // Stable, so networks of one priority keep the order they were added in.
    std::stable_sort(m_networks.begin(), m_networks.end(),
                     [](const auto& a, const auto& b) { return a->GetPriority() < b->GetPriority(); });
}

bool AdsManager::AnyReady(EPlaceType place) {
    SortByPriority();
    bool ready = false;
    for (const auto& network : m_networks) ready = ready || network->IsReady(place);
    return ready;
}

bool AdsManager::IsReady() {
    return AnyReady(EPlaceType::VIDEO_ADS);
}
bool AdsManager::IsReadyRewarded() {
    return AnyReady(EPlaceType::REWARDED_ADS);
}

bool AdsManager::Show() {
    auto& log = m_services.Context().Log();
    const auto& account = m_services.Get<AccountLink>().view;
    // Reports true without an ad, an event or a change to NoAdsCount, so the caller sees the
    // request as handled.
    if (account && account->RemoveAds()) {
        log.Log("AdsManager::Show - VIP user");
        return true;
    }
    log.Log("AdsManager::Show");
    SortByPriority();
    for (const auto& network : m_networks) {
        // A network that is ready but does not start the ad passes the turn to the next one.
        if (network->IsReady(EPlaceType::VIDEO_ADS) && network->Show(EPlaceType::VIDEO_ADS, {})) {
            log.Log("AdsManager::Show - success");
            m_services.Get<AnalyticsManager>().OnRequestShowAds(network->Name());
            m_oldShowTime = Now();
            // NoAdsCount is a balance: two failed requests and then one shown ad leave 1.
            --NoAdsCount;
            return true;
        }
    }
    m_services.Get<AnalyticsManager>().OnRequestShowAds(kNoNetworkLabel);
    ++NoAdsCount;
    return false;
}

bool AdsManager::ShowInStart() {
    // The initial time of -10000 lets an early first call through: at 5 s the gap is 10005, above
    // 360. After an ad at 100 s, a call at 460 s is still refused because the gap must exceed the
    // delay.
    if (Now() - m_oldShowTime > static_cast<float>(m_showStartedAdsDelay)) return Show();
    return false;
}

// Unlike Show, this ignores the remove-ads flag, leaves NoAdsCount alone and sends no event on
// failure.
bool AdsManager::ShowRewarded(std::function<void()> reward) {
    SortByPriority();
    for (const auto& network : m_networks) {
        if (network->IsReady(EPlaceType::REWARDED_ADS) && network->Show(EPlaceType::REWARDED_ADS, reward)) {
            m_services.Context().Log().Log("AdsManager::ShowRewarded - success");
            m_services.Get<AnalyticsManager>().OnRequestShowAds(network->Name());
            m_oldShowTime = Now();
            return true;
        }
    }
    return false;
}
