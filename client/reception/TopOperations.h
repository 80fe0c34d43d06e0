#pragma once
// The stats server's top lists and player profiles. Their handlers hold the
// stats connection instead of the account cache and change nothing: the
// screens that ask keep the answers. The reception server's own top list,
// Cl2Rc_GetTopInfo, lives in Operations.h.
#include <memory>
#include <string>

#include "client/reception/ClientOperation.h"
#include "client/reception/StatsServer.h"
#include "model/operations/catalog/StatsOperations.h"

namespace MMO::Client::Vantor::Operations {

namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;

// The request names the asking account (Rc::Instance()).
class Cl2St_GetTop : public ClientOperation<Shared::Cl2St_GetTop> {
public:
    static constexpr const char* kDayTop = "top24h.top100";
    static constexpr const char* kGlobalTop = "global.top100";

    using Handler = StatsHandler<Shared::Cl2St_GetTop>;
    static std::shared_ptr<Handler> SendRequest(StatsServer& stats, const std::string& topName,
                                                Callback callback);
};

// m_key names the asking account (Rc::Instance()), not the one shown.
class Cl2St_GetProfile : public ClientOperation<Shared::Cl2St_GetProfile> {
public:
    using Handler = StatsHandler<Shared::Cl2St_GetProfile>;
    static std::shared_ptr<Handler> SendRequest(StatsServer& stats, int32_t accId, Callback callback);
    // The line the profile dialog logs for an answer's m_error other than 0.
    static std::string ErrorLogText(int32_t accId, int32_t error);
};

}  // namespace MMO::Client::Vantor::Operations
