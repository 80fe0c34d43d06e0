/*
 * Turns one analytics event into a line of JSON and appends it to a file in the sink's folder.
 * Send builds the object, dumps it to text with a newline, makes sure the folder exists, then
 * opens, writes and closes the file within the same call, so no descriptor is held between events.
 * A failure at the folder, open or write step throws.
 */
#include "app/analytics/AnalyticsSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/ScopeExit.h"
#include "engine/services/AppFolders.h"

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(std::filesystem::path folder)
    : m_folder(std::move(folder)), m_path(m_folder / kFileName) {}

void JsonLinesAnalyticsSink::Send(const std::string& name, const AnalyticsParams& params) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // A parameter name given twice keeps one entry, with the later value.
    for (const auto& param : params) std::visit([&](const auto& v) { p[param.first] = v; }, param.second);
    nlohmann::ordered_json line = {{"event", name}, {"params", std::move(p)}};
    if (!m_userId.empty()) line["user"] = m_userId;
    // Texts from callers may hold any bytes; replace what is not UTF-8.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (!Oradun::Engine::Services::EnsurePrivateFolder(m_folder))
        throw std::runtime_error("analytics: cannot make " + m_folder.string());
    // O_NOFOLLOW makes the open fail when the file name itself is a symbolic link.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("analytics: open " + m_path.string() + ": " + std::strerror(errno));
    Oradun::ScopeExit closeFd([fd] { ::close(fd); });
    // One write with O_APPEND: the line lands whole after the lines before.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n != static_cast<ssize_t>(text.size())) {
        // Saved first, since lseek and ftruncate may set errno themselves.
        const int err = errno;
        if (n > 0) (void)::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - n);
        throw std::runtime_error("analytics: write " + m_path.string() + ": " + std::strerror(err));
    }
}
