#pragma once
// What the account cache reports to its owner.
#include <cstdint>
#include <string>

#include "model/net/StatusCode.h"

namespace MMO::Client::Vantor {

class IRcListener {
public:
    virtual ~IRcListener() = default;
    virtual void OnConnect() = 0;
    // After a successful login; the token is a secret and is never logged.
    virtual void OnLogining(int32_t iAccountId, const std::string& strToken) = 0;
    virtual void OnDisconnect(MMO::Network::StatusCode returnCode) = 0;
};

}  // namespace MMO::Client::Vantor
