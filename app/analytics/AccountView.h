#pragma once
// What the shell reads of the account cache. The reception client's account
// cache implements it; until one is linked, every read answers "no account"
// (experience 0, no remove-ads flag).
#include <cstdint>
#include <memory>

namespace Oradun::Engine::Services {
class ClientServices;
}

class IAccountView {
public:
    virtual ~IAccountView() = default;
    virtual int64_t Experience() const = 0;
    // The level id an amount of experience reaches (the game's table).
    virtual int32_t LevelIdForExperience(int64_t xp) const = 0;
    virtual bool RemoveAds() const = 0;
};

// The running client's link to its account cache.
class AccountLink {
public:
    explicit AccountLink(Oradun::Engine::Services::ClientServices&) {}
    static AccountLink& Instance();
    std::shared_ptr<IAccountView> view;
};
