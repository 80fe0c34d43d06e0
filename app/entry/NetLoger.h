#pragma once
// The loggers of the network layer, mapped onto the engine log of the
// running client (stderr when no client is current).
#include <string>

#include "base/EnumList.h"
#include "model/net/ILogger.h"

#define RC_NET_LOG_LEVEL_LIST(X) X(Warning, 0) X(Error, 1) X(Trace, 2) X(Info, 3)
RC_ENUM(ENetLogLevel, int32_t, RC_NET_LOG_LEVEL_LIST)

// The transport's debug hook: every level lands at the plain log level.
class NetLoger {
public:
    // "NET:" + level + ":" + the format expanded with args.
    static std::string Line(ENetLogLevel level, const std::string& format,
                            const MMO::Common::Utils::LogArgs& args);
    void WriteNet(ENetLogLevel level, const std::string& format, const MMO::Common::Utils::LogArgs& args);
    // Installs one NetLoger as the process's transport debug logger; again
    // changes nothing.
    static void Install();
    // The installed logger, or null.
    static NetLoger* Installed();
};

class VantorNetLogger : public MMO::Common::Utils::ILogger {
public:
    void Info(const std::string& message) override;
    void InfoFormat(const std::string& str, const MMO::Common::Utils::LogArgs& args) override;
    void Error(const std::string& message) override;
    void ErrorFormat(const std::string& str, const MMO::Common::Utils::LogArgs& args) override;
    void Warn(const std::string& msg) override;
    void WarnFormat(const std::string& str, const MMO::Common::Utils::LogArgs& args) override;
};
