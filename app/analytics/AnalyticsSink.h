#pragma once
// Where analytics events go. The desktop has no analytics service: the
// events are appended to a JSON-lines file, one event per line, each line
// written with one append so that a crash never leaves half a line between
// two whole ones.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using AnalyticsValue = std::variant<int64_t, std::string>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

class IAnalyticsSink {
public:
    virtual ~IAnalyticsSink() = default;
    // Throws when the event could not be sent.
    virtual void Send(const std::string& name, const AnalyticsParams& params) = 0;
    // Sets the user id later events belong to.
    virtual void SetUserId(const std::string& id) = 0;
};

class JsonLinesAnalyticsSink : public IAnalyticsSink {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    // The file is made in folder (mode 0700 for the folder, 0600 for the file).
    explicit JsonLinesAnalyticsSink(std::filesystem::path folder);
    void Send(const std::string& name, const AnalyticsParams& params) override;
    void SetUserId(const std::string& id) override { m_userId = id; }
    const std::filesystem::path& FilePath() const { return m_path; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    std::string m_userId;
};
