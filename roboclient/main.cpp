// roboclient: the client process, and a few developer outputs.
//
//   roboclient [--width W --height H] [--fullscreen] [--frames N]
//                                          the client in a window, the
//                                          showcase scene drawn in it;
//                                          exit 2 without a window or GL
//   roboclient --headless [--frames N]     the client without a window: the
//                                          start-up, the start screen's login
//                                          to the local peer, the hangar, the
//                                          loop until SIGINT/SIGTERM (or N
//                                          frames)
//   roboclient --headless --server H:P     ... logging in to the reception
//                                          server H:P instead
//   roboclient --headless --screenshot F   ... rendered through headless GL,
//                                          the last frame written to F as
//                                          PNG (after 1 frame without
//                                          --frames, --width/--height its
//                                          size); exit 2 without GL
//   roboclient --data-dir DIR ...          every file under DIR (--root is
//                                          the same option)
//   roboclient --version                   the client and protocol versions
//   roboclient summary                     versions, content and folders
//   roboclient tables-json [--pretty]      the replicated tables as JSON text
//   roboclient login [--server HOST:PORT] [--data-dir DIR]
//                                          log in headless (the local peer
//                                          without --server) and print the
//                                          account summary, or why not
#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "client/NetSettings.h"
#include "database/Data.h"
#include "database/StaticDb.h"
#include "database/json/JSON.h"
#include "database/json/ReplicateTablesJson.h"
#include "engine/core/EngineContext.h"
#include "engine/services/ClientServices.h"
#include "engine/window/SdlWindow.h"
#include "roboclient/ClientWindow.h"
#include "roboclient/HeadlessScreenshot.h"
#include "roboclient/LoginCommand.h"
#include "roboclient/Version.h"
#include "roboclient/shell/HeadlessClient.h"

namespace {

using MMO::DbProxy::StaticData::Data;
using Oradun::Engine::Services::ClientServices;

// Written by the signal handler and polled by the frame loop in RunClient. volatile sig_atomic_t
// is the plain type that a handler may portably write while the interrupted code reads it, so a
// wider or non-atomic type must not replace it.
volatile std::sig_atomic_t g_stopAsked = 0;

// Only sets the flag, since logging, allocating or quitting the loop is not allowed inside a
// signal handler. The loop sees the flag at the start of its next round, so a stop takes effect up
// to about one frame later.
void OnStopSignal(int) {
    g_stopAsked = 1;
}

// Expects the services to be current, which the summary branch of main arranges with a Scope. The
// row counts come from the static database, not from any server.
void PrintSummary(const ClientServices& services) {
    const Data& db = MMO::DbProxy::StaticDb::Instance();
    std::printf("roboclient %s\n", Roboclient::kClientVersion);
    // kProtocolVersion is a string_view, which does not promise a terminating zero, so its length
    // goes in as the precision. The cast is needed because printf takes that precision as an int.
    std::printf("protocol %.*s\n", static_cast<int>(Roboclient::kProtocolVersion.size()),
                Roboclient::kProtocolVersion.data());
    std::printf("content %s (%zu robots, %zu weapons, %zu texts)\n", Data::DATA_VERSION.c_str(),
                db.vehicle->size(), db.weapon->size(), db.text->size());
    std::printf("settings %s\n", services.Folders().config.c_str());
}

// Works from the static database alone, so the tables-json branch needs neither an engine nor
// services. The text is written by its size and ends with one added newline, indented or not.
void PrintTablesJson(bool pretty) {
    std::string text =
        MMO::DbProxy::StaticData::GetReplicationTables2Json(MMO::DbProxy::StaticDb::Instance());
    if (pretty) text = *MMO::DbProxy::JSON::Format(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Without dataDir the root stays unset, which selects the XDG folders. The config holds a bare
// pointer to engine, so the engine must outlive whatever is installed from it.
ClientServices::Config ServicesConfig(Oradun::Engine::EngineContext& engine,
                                      const std::optional<std::string>& dataDir) {
    ClientServices::Config config;
    config.context = &engine;
    if (dataDir) config.root = std::filesystem::path(*dataDir);
    config.applicationVersion = Roboclient::kClientVersion;
    return config;
}

// Filled straight by the command-line parser and then read by RunClient, for the window as well as
// for --headless. Only the window field has no option of its own: main derives it from the absence
// of --headless.
struct HeadlessOptions {
    std::optional<std::string> dataDir;
    int64_t frames = 0;  // 0: until quit
    std::string ipLocationUrl;
    std::optional<std::string> server;
    std::optional<std::string> screenshot;
    bool window = false;  // a window instead of --headless
    // The parser accepts only 1 and above, so 0 can only mean that the option was not given.
    int width = 0;        // 0: the default of the window or the screenshot
    int height = 0;
    bool fullscreen = false;
};

// The showcase's level, templates and shaders and the battle's catalogue:
// the source tree's content.
const std::filesystem::path kContentDir = RC_CONTENT_DIR;

// Runs one client from start-up to the saved log and gives the process's exit code: 0 after a
// normal stop, 1 for a malformed --server or a PNG that could not be written, 2 when there is no
// window or GL context. Exceptions pass through to main, which turns them into 1.
int RunClient(const HeadlessOptions& options) {
    HeadlessClient::Options config;
    if (options.dataDir) config.root = std::filesystem::path(*options.dataDir);
    config.applicationVersion = Roboclient::kClientVersion;
    config.buildGuid = Roboclient::kBuildGuid;
    config.ipLocationUrl = options.ipLocationUrl;
    config.contentRoot = kContentDir;
    // Checked before the client is made, so a malformed address ends the run with nothing started.
    // Without --server the address stays empty, which HeadlessClient takes as the request for the
    // in-process local peer.
    if (options.server) {
        MMO::Client::Vantor::NetSettings server;
        if (!Roboclient::ParseServer(*options.server, server)) {
            std::fprintf(stderr, "roboclient: --server wants HOST:PORT\n");
            return 1;
        }
        config.serverAddress = server.ServerAddress;
        config.serverPort = server.ServerPort;
    }

    // Installed before the client is constructed: a signal that arrives during start-up is
    // remembered in the flag, and the loop then quits in its first round and still goes through
    // the normal ending.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Declared before screenshot and window, so both of these end before the client on every
    // return path. They work on its engine, so this order must stay.
    HeadlessClient client(std::move(config));
    auto& engine = client.Engine();
    auto& log = engine.Log();
    std::unique_ptr<Roboclient::HeadlessScreenshot> screenshot;
    std::unique_ptr<Roboclient::ClientWindow> window;
    int64_t frameLimit = options.frames;
    // Settled once, because the same size goes to the renderer and into the closing log line.
    const int shotWidth = options.width > 0 ? options.width : Roboclient::HeadlessScreenshot::kWidth;
    const int shotHeight = options.height > 0 ? options.height : Roboclient::HeadlessScreenshot::kHeight;
    if (options.window) {
        Oradun::Engine::WindowOptions windowOptions;
        // A size of 0 leaves the default of WindowOptions in place, each side on its own: --width
        // 800 alone changes the width and keeps the default height.
        if (options.width > 0) windowOptions.width = options.width;
        if (options.height > 0) windowOptions.height = options.height;
        windowOptions.fullscreen = options.fullscreen;
        std::string error;
        window = Roboclient::ClientWindow::Open(engine, windowOptions, kContentDir, error);
        if (!window) {
            std::fprintf(stderr, "roboclient: no window with a GL context: %s (run with --headless)\n",
                         error.c_str());
            return 2;
        }
    } else if (options.screenshot) {
        std::string error;
        screenshot = Roboclient::HeadlessScreenshot::Start(engine, kContentDir, shotWidth, shotHeight, error);
        if (!screenshot) {
            std::fprintf(stderr, "roboclient: no GL context for --screenshot: %s\n", error.c_str());
            return 2;
        }
        // Without --frames a screenshot run would go on until a signal, so 0 becomes 1 here;
        // --frames 30 stays 30 and the picture shows the thirtieth frame.
        if (frameLimit == 0) frameLimit = 1;
    }
    // Comes after the window or the headless GL is up, so a missing GL context ends the run before
    // any scene is loaded.
    client.Boot();

    // About 60 frames a second; game time comes from the loop's clock.
    constexpr auto kFrame = std::chrono::microseconds(16667);
    int64_t frames = 0;
    auto next = std::chrono::steady_clock::now();
    while (!engine.Loop().QuitRequested()) {
        if (g_stopAsked) {
            log.Log("roboclient: stop signal, quitting");
            engine.Loop().Quit();
            break;
        }
        if (window) {
            // The window's RunFrame takes the place of the bare Tick. When it returns false the
            // loop ends at once, and that round is not counted towards the frame limit.
            if (!window->RunFrame()) break;
        } else {
            engine.Loop().Tick();
        }
        // The left side guards the increment, so frames only counts when there is a limit. With a
        // limit of 1 the first round makes frames 1, asks to quit, and the loop condition ends the
        // run after the sleep below.
        if (frameLimit > 0 && ++frames >= frameLimit) engine.Loop().Quit();
        // The deadline advances by a fixed step instead of being taken from the current time, so
        // small delays do not add up: after a 50 ms frame the next rounds skip their sleep until
        // they have caught up.
        next += kFrame;
        std::this_thread::sleep_until(next);
        // A long stall is dropped instead of caught up. Once the loop is more than ten frames
        // late, about 167 ms, the schedule restarts from now; otherwise a pause of several seconds
        // would be followed by hundreds of frames without any sleep.
        if (std::chrono::steady_clock::now() > next + 10 * kFrame) next = std::chrono::steady_clock::now();
    }
    // Takes the count from the engine's clock, because the local counter stays 0 in a run without
    // a limit.
    log.LogFormat("roboclient: stopped after {} frames", engine.Clock().FrameCount());
    int rc = 0;
    if (screenshot) {
        std::string error;
        // Has to come after the loop, to get the last frame, and while the client is still alive.
        // A failure only sets the exit code, so the settings and the log are still saved below.
        if (screenshot->Write(*options.screenshot, error)) {
            log.LogFormat("roboclient: screenshot {}x{} written", shotWidth, shotHeight);
        } else {
            std::fprintf(stderr, "roboclient: %s\n", error.c_str());
            rc = 1;
        }
    }
    // The window is closed before Finish saves the settings and the log, not left to the end of
    // the function.
    window.reset();
    client.Finish();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"roboclient"};
    // At most one subcommand. With none, the run is either --version or the client itself.
    app.require_subcommand(0, 1);
    HeadlessOptions headless;
    // The parser keeps references to the bound variables and fills them during CLI11_PARSE, so
    // each of them has to be declared in main before its option and live past the parse.
    app.add_option("--data-dir,--root", headless.dataDir,
                   "One folder for settings, data, state and logs instead of the XDG folders");
    bool runHeadless = false;
    app.add_flag("--headless", runHeadless, "Run the client without a window until SIGINT or SIGTERM");
    app.add_option("--frames", headless.frames, "Quit after N frames")->check(CLI::NonNegativeNumber);
    app.add_option("--width", headless.width, "The window's (or --screenshot's) width")
        ->check(CLI::Range(1, Roboclient::HeadlessScreenshot::kMaxSide));
    app.add_option("--height", headless.height, "The window's (or --screenshot's) height")
        ->check(CLI::Range(1, Roboclient::HeadlessScreenshot::kMaxSide));
    app.add_flag("--fullscreen", headless.fullscreen, "The window on the whole screen");
    app.add_option("--ip-location-url", headless.ipLocationUrl, "The country lookup's address");
    app.add_option("--server", headless.server,
                   "The reception server (HOST:PORT) the start screen logs in to; without it the local peer");
    app.add_option("--screenshot", headless.screenshot,
                   "With --headless: render through headless GL and write the last frame as a PNG file");
    bool version = false;
    app.add_flag("--version", version, "Print the client and protocol versions");
    CLI::App* summary = app.add_subcommand("summary", "Print versions, content and folders");
    bool pretty = false;
    CLI::App* tablesJson =
        app.add_subcommand("tables-json", "Print the built-in replicated tables as JSON text");
    tablesJson->add_flag("--pretty", pretty, "Indent the text");
    // The login subcommand has a --server of its own that fills these options, while its
    // --data-dir shares headless.dataDir with the main command. The folder may therefore stand
    // before or after the word login.
    Roboclient::LoginOptions loginOptions;
    CLI::App* login = app.add_subcommand("login", "Log in headless and print the account summary");
    login->add_option("--server", loginOptions.server,
                      "The reception server as HOST:PORT; without it the local peer");
    login->add_option("--data-dir,--root", headless.dataDir,
                      "One folder for settings (the local peer's balances) instead of the XDG folders");
    // The macro returns from main by itself on a parse error and after --help, so the code below
    // only sees accepted options.
    CLI11_PARSE(app, argc, argv);
    try {
        // The branches are tried in this order, so a subcommand wins over --version, and the
        // client runs only when neither was given.
        if (login->parsed()) {
            if (headless.dataDir) loginOptions.dataDir = std::filesystem::path(*headless.dataDir);
            Roboclient::LoginOutput output;
            const int rc = Roboclient::RunLogin(loginOptions, output);
            // Both texts are printed whatever the result, and RunLogin's result becomes the exit
            // code unchanged.
            std::fputs(output.out.c_str(), stdout);
            std::fputs(output.err.c_str(), stderr);
            return rc;
        }
        if (tablesJson->parsed()) {
            PrintTablesJson(pretty);
        } else if (summary->parsed()) {
            // The order of these three matters: the services are installed on the engine, and the
            // scope makes them current for PrintSummary. They are undone in reverse, the scope
            // first and the engine last.
            Oradun::Engine::EngineContext engine;
            ClientServices& services = ClientServices::Install(ServicesConfig(engine, headless.dataDir));
            ClientServices::Scope current(services);
            PrintSummary(services);
        } else if (version) {
            std::printf("roboclient %s (protocol %.*s)\n", Roboclient::kClientVersion,
                        static_cast<int>(Roboclient::kProtocolVersion.size()),
                        Roboclient::kProtocolVersion.data());
        } else {
            headless.window = !runHeadless;
            // RunClient looks at --screenshot only when there is no window, so the combination is
            // refused here instead of being silently ignored.
            if (headless.window && headless.screenshot) {
                std::fprintf(stderr, "roboclient: --screenshot wants --headless\n");
                return 1;
            }
            return RunClient(headless);
        }
    } catch (const std::exception& e) {
        // Last stop for exceptions from every branch, such as the logic_error HeadlessClient
        // throws when its boot scene gets the wrong index.
        std::fprintf(stderr, "roboclient: %s\n", e.what());
        return 1;
    }
    return 0;
}
