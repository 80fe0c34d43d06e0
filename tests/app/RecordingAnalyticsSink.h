/*
 * Lets a test see which analytics events the code under test sends, and how that code copes when
 * sending fails. Install puts a new sink into the client's AnalyticsManager and hands it back; the
 * test then runs its code and reads the events through sent, Names and Param.
 */
#pragma once
// Keeps every analytics event sent, in order; can be told to fail.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/analytics/AnalyticsManager.h"
#include "app/analytics/AnalyticsSink.h"
#include "engine/services/ClientServices.h"

namespace Tests {

class RecordingAnalyticsSink : public IAnalyticsSink {
public:
    struct Sent {
        std::string name;
        AnalyticsParams params;
        // The value of key as text (numbers in decimal); nothing when absent.
        std::optional<std::string> Param(const std::string& key) const {
            // The first match wins if a key occurs twice. A value is taken as a string or else as
            // an int64_t; std::get throws std::bad_variant_access for another type.
            for (const auto& [k, v] : params)
                if (k == key)
                    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                  : std::to_string(std::get<int64_t>(v));
            return std::nullopt;
        }
        std::vector<std::string> Keys() const {
            std::vector<std::string> out;
            for (const auto& [k, v] : params) out.push_back(k);
            return out;
        }
    };
    void Send(const std::string& name, const AnalyticsParams& params) override {
        // Thrown before the event is stored, so a failed event does not appear in sent. SetUserId
        // does not look at fail.
        if (fail) throw std::runtime_error("analytics service down");
        sent.push_back({name, params});
    }
    void SetUserId(const std::string& id) override { userId = id; }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& s : sent) out.push_back(s.name);
        return out;
    }
    std::vector<Sent> sent;
    std::string userId;
    bool fail = false;

    // A sink put into the client's analytics.
    static std::shared_ptr<RecordingAnalyticsSink> Install(
        Oradun::Engine::Services::ClientServices& services) {
        // Ownership is shared, so the recorded events stay readable through the returned pointer
        // even after the client is gone.
        auto sink = std::make_shared<RecordingAnalyticsSink>();
        services.Get<AnalyticsManager>().SetSink(sink);
        return sink;
    }
};

}  // namespace Tests
