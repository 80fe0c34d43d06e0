/*
 * Gathers facts about the machine into one SystemInfo, which Detect fills in a single pass. The
 * locale variables lead to a language through a code table, and the system description joins the
 * distribution's name with what uname reports. Routes are probed by connecting UDP sockets, which
 * makes the kernel look up a route without sending a packet. Most fields are a snapshot from the
 * time of Detect, but reachability is stored as a function and probed again on each call.
 */
#include "engine/services/SystemInfo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace Oradun::Engine::Services {
namespace {

// ISO 639-1 codes of the languages above (Norwegian and Serbo-Croatian
// cover their written forms).
constexpr std::pair<std::string_view, ESystemLanguage> kCodes[] = {
    {"af", ESystemLanguage::Afrikaans},     {"ar", ESystemLanguage::Arabic},
    {"eu", ESystemLanguage::Basque},        {"be", ESystemLanguage::Belarusian},
    {"bg", ESystemLanguage::Bulgarian},     {"ca", ESystemLanguage::Catalan},
    {"zh", ESystemLanguage::Chinese},       {"cs", ESystemLanguage::Czech},
    {"da", ESystemLanguage::Danish},        {"nl", ESystemLanguage::Dutch},
    {"en", ESystemLanguage::English},       {"et", ESystemLanguage::Estonian},
    {"fo", ESystemLanguage::Faroese},       {"fi", ESystemLanguage::Finnish},
    {"fr", ESystemLanguage::French},        {"de", ESystemLanguage::German},
    {"el", ESystemLanguage::Greek},         {"he", ESystemLanguage::Hebrew},
    {"iw", ESystemLanguage::Hebrew},        {"hu", ESystemLanguage::Hungarian},
    {"is", ESystemLanguage::Icelandic},     {"id", ESystemLanguage::Indonesian},
    {"in", ESystemLanguage::Indonesian},    {"it", ESystemLanguage::Italian},
    {"ja", ESystemLanguage::Japanese},      {"ko", ESystemLanguage::Korean},
    {"lv", ESystemLanguage::Latvian},       {"lt", ESystemLanguage::Lithuanian},
    {"no", ESystemLanguage::Norwegian},     {"nb", ESystemLanguage::Norwegian},
    {"nn", ESystemLanguage::Norwegian},     {"pl", ESystemLanguage::Polish},
    {"pt", ESystemLanguage::Portuguese},    {"ro", ESystemLanguage::Romanian},
    {"ru", ESystemLanguage::Russian},       {"sr", ESystemLanguage::SerboCroatian},
    {"hr", ESystemLanguage::SerboCroatian}, {"bs", ESystemLanguage::SerboCroatian},
    {"sh", ESystemLanguage::SerboCroatian}, {"sk", ESystemLanguage::Slovak},
    {"sl", ESystemLanguage::Slovenian},     {"es", ESystemLanguage::Spanish},
    {"sv", ESystemLanguage::Swedish},       {"th", ESystemLanguage::Thai},
    {"tr", ESystemLanguage::Turkish},       {"uk", ESystemLanguage::Ukrainian},
    {"vi", ESystemLanguage::Vietnamese},
};

// Gives the first PRETTY_NAME value without its quotes, or an empty string when the file cannot be
// opened or has no such line.
std::string OsReleaseName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    constexpr std::string_view kKey = "PRETTY_NAME=";
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind(kKey, 0) != 0) continue;
        std::string v = line.substr(kKey.size());
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

}  // namespace

// Takes the leading letters in lower case and looks for an exact match: "uk_UA.UTF-8" stops at the
// underscore and gives "uk", while "C" becomes "c", which is not in the table. Three-letter codes
// such as "eng" do not match either.
ESystemLanguage LanguageFromLocale(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        // The cast matters because isalpha is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const auto& [k, v] : kCodes)
        if (k == code) return v;
    return ESystemLanguage::Unknown;
}

std::string MessagesLocale(const std::function<const char*(const char*)>& getenv) {
    // A variable set to an empty string is passed over like an unset one: LC_ALL="" with
    // LANG="de_DE.UTF-8" gives the latter.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = getenv(var); v && *v) return v;
    return {};
}

bool HasIpv6Route() {
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A kernel without IPv6 support fails already here, which counts as no route.
    if (fd < 0) return false;
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(53);
    ::inet_pton(AF_INET6, "2001:4860:4860::8888", &to.sin6_addr);  // any global unicast address serves
    // On a datagram socket connect only fixes the peer address, and it fails when no route leads
    // there. Success does not show that the host answers.
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return ok;
}

bool HasIpv4Route() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(53);
    ::inet_pton(AF_INET, "8.8.8.8", &to.sin_addr);  // any global unicast address serves
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return ok;
}

ENetworkReachability RouteReachability() {
    // IPv6 is probed only when IPv4 has no route.
    return HasIpv4Route() || HasIpv6Route() ? ENetworkReachability::ReachableViaLocalAreaNetwork
                                            : ENetworkReachability::NotReachable;
}

SystemInfo SystemInfo::Detect(std::string applicationId, std::string applicationVersion,
                              std::filesystem::path persistentDataPath) {
    SystemInfo info;
    info.locale = MessagesLocale([](const char* n) { return std::getenv(n); });
    info.language = LanguageFromLocale(info.locale);
    utsname u{};
    std::string kernel;
    // When uname fails, kernel stays empty and detection goes on.
    if (::uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
    std::string distro = OsReleaseName();
    info.osDescription = distro.empty() ? kernel : distro + "; " + kernel;
    info.supportsIpv6 = HasIpv6Route();
    info.applicationId = std::move(applicationId);
    info.applicationVersion = std::move(applicationVersion);
    info.persistentDataPath = std::move(persistentDataPath);
    // Stores the function, not its result, so a network that comes up later is noticed.
    // supportsIpv6 above keeps its first answer.
    info.internetReachability = &RouteReachability;
    return info;
}

}  // namespace Oradun::Engine::Services
