#pragma once
// The shell's view of the client's newest account cache: its experience, the
// level that experience reaches and the remove-ads flag. No cache: no
// account (experience 0, ads not removed).
#include "app/analytics/AccountView.h"

namespace MMO::Client::Vantor {
class ClientContext;
}

class RcAccountView final : public IAccountView {
public:
    explicit RcAccountView(MMO::Client::Vantor::ClientContext& client) : m_client(client) {}
    int64_t Experience() const override;
    int32_t LevelIdForExperience(int64_t xp) const override;
    bool RemoveAds() const override;

private:
    MMO::Client::Vantor::ClientContext& m_client;
};
