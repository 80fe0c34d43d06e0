#pragma once
// `roboclient login [--server HOST:PORT] [--data-dir DIR]`: logs in headless
// with the device's access token (made once, kept in the protected storage)
// and prints the account summary; without a server, to the in-process local
// peer, whose balances live in the stored settings. When it cannot log in it
// says why, in one line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace MMO::Client::Vantor {
class NetSettings;
}

namespace Roboclient {

// HOST:PORT into the reception server's address and port; false (nothing
// changed) when text is not of that form or the port is out of 1..65535.
bool ParseServer(const std::string& text, MMO::Client::Vantor::NetSettings& settings);

// Why the command could not log in; LoginFailureText gives each its words.
enum class ELoginFailure : int32_t {
    BadServer,         // --server is not HOST:PORT
    NoTransport,       // no local socket
    HostNotFound,      // the name does not resolve
    RefusedByKey,      // the server refused the connection key
    ServerFull,        // the server holds as many clients as it takes
    TimedOut,          // no connection or no answer within the wait
    ConnectionLost,    // the connection ended first
    NotSent,           // the request could not leave
    AnswerUnreadable,  // the answer holds no record that reads as a login answer
    ReturnCode,        // the server answered with a failure code (detail: its name)
    Refused,           // the login answer refused us (detail: the login type's name)
    NoAccessToken,     // no secure random source to make the device's token
};

struct LoginFailure {
    ELoginFailure kind;
    std::string detail;  // from outside (a host name, a reason): escaped when printed
};

// "cannot log in: <the reason's words>[ (<detail>)]", one line, with the
// detail escaped for the terminal.
std::string LoginFailureText(const LoginFailure& failure);

struct LoginOptions {
    // [Units: s] of real time the command waits for the connection, and again
    // for the answer.
    static constexpr double kWaitSeconds = 10.0;

    std::optional<std::string> server;  // HOST:PORT; none: the local peer
    // The client's folders (its access token, the local peer's balances);
    // none: the XDG folders.
    std::optional<std::filesystem::path> dataDir;
    double waitSeconds = kWaitSeconds;
};

struct LoginOutput {
    std::string out;  // the account summary
    std::string err;  // "roboclient: cannot log in: ..." on a failure
};

// 0 with the summary in out, 1 with the reason in err.
int RunLogin(const LoginOptions& options, LoginOutput& output);

}  // namespace Roboclient
