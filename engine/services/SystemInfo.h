#pragma once
// What the client knows of the machine it runs on: the system language
// (from the locale variables), an operating-system description, whether an
// IPv6 route exists, whether the internet is reachable, the application's id
// and version, the persistent data folder and the screen width.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/EnumList.h"

namespace Oradun::Engine::Services {

#define RC_SYSTEM_LANGUAGE_LIST(X) \
    X(Unknown, 0)                  \
    X(Afrikaans, 1)                \
    X(Arabic, 2)                   \
    X(Basque, 3)                   \
    X(Belarusian, 4)               \
    X(Bulgarian, 5)                \
    X(Catalan, 6)                  \
    X(Chinese, 7)                  \
    X(Czech, 8)                    \
    X(Danish, 9)                   \
    X(Dutch, 10)                   \
    X(English, 11)                 \
    X(Estonian, 12)                \
    X(Faroese, 13)                 \
    X(Finnish, 14)                 \
    X(French, 15)                  \
    X(German, 16)                  \
    X(Greek, 17)                   \
    X(Hebrew, 18)                  \
    X(Hungarian, 19)               \
    X(Icelandic, 20)               \
    X(Indonesian, 21)              \
    X(Italian, 22)                 \
    X(Japanese, 23)                \
    X(Korean, 24)                  \
    X(Latvian, 25)                 \
    X(Lithuanian, 26)              \
    X(Norwegian, 27)               \
    X(Polish, 28)                  \
    X(Portuguese, 29)              \
    X(Romanian, 30)                \
    X(Russian, 31)                 \
    X(SerboCroatian, 32)           \
    X(Slovak, 33)                  \
    X(Slovenian, 34)               \
    X(Spanish, 35)                 \
    X(Swedish, 36)                 \
    X(Thai, 37)                    \
    X(Turkish, 38)                 \
    X(Ukrainian, 39)               \
    X(Vietnamese, 40)
RC_ENUM(ESystemLanguage, int32_t, RC_SYSTEM_LANGUAGE_LIST)

// The language of a locale name such as "uk_UA.UTF-8", "de", "pt_BR@euro";
// "C", "POSIX", an empty name or an unknown code give Unknown.
ESystemLanguage LanguageFromLocale(std::string_view locale);

// The locale that names the language of messages, by the POSIX order
// LC_ALL, LC_MESSAGES, LANG (the first set and not empty); getenv stands in
// for the environment.
std::string MessagesLocale(const std::function<const char*(const char*)>& getenv);

// How the device reaches the internet; the names are what analytics report.
#define RC_NETWORK_REACHABILITY_LIST(X)  \
    X(NotReachable, 0)                   \
    X(ReachableViaCarrierDataNetwork, 1) \
    X(ReachableViaLocalAreaNetwork, 2)
RC_ENUM(ENetworkReachability, int32_t, RC_NETWORK_REACHABILITY_LIST)

// A desktop has no carrier network: reachable via the local network when the
// routing table has a route to a global IPv4 or IPv6 address, else not.
ENetworkReachability RouteReachability();

struct SystemInfo {
    ESystemLanguage language = ESystemLanguage::Unknown;
    std::string locale;
    std::string osDescription;  // "Debian GNU/Linux 12 (bookworm); Linux 6.1.0 x86_64"
    bool supportsIpv6 = false;
    std::string applicationId;
    std::string applicationVersion;
    std::filesystem::path persistentDataPath;
    // Set by the display once a window exists; 0 while headless. [Units: px]
    int32_t screenWidth = 0;
    // Asked each time the state is wanted (the start screen asks every frame
    // while offline); tests put their own in. None reads as NotReachable.
    std::function<ENetworkReachability()> internetReachability;

    ENetworkReachability InternetReachability() const {
        return internetReachability ? internetReachability() : ENetworkReachability::NotReachable;
    }

    // Reads the environment, uname, /etc/os-release and the routing table.
    static SystemInfo Detect(std::string applicationId, std::string applicationVersion,
                             std::filesystem::path persistentDataPath);
};

// Whether the routing table has a route to a global IPv6 address (a UDP
// connect sends nothing).
bool HasIpv6Route();
// The same for a global IPv4 address.
bool HasIpv4Route();

}  // namespace Oradun::Engine::Services
