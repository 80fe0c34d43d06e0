// roboclient: prints what it is, which protocol it speaks, which content it
// carries (the built-in rows, counted from the live container) and where it
// keeps its settings.
//
//   roboclient                     the summary
//   roboclient --root DIR          the same, with settings, data and logs under DIR
//   roboclient tables-json         the replicated tables as JSON text
//   roboclient tables-json --pretty   the same, indented
//   roboclient login [--server HOST:PORT]   log in headless (the local peer
//                                  without --server) and print the account
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "app/LoginCommand.h"
#include "app/Version.h"
#include "database/Data.h"
#include "database/StaticDb.h"
#include "database/json/JSON.h"
#include "database/json/ReplicateTablesJson.h"
#include "engine/core/EngineContext.h"
#include "engine/services/ClientServices.h"

namespace {

using MMO::DbProxy::StaticData::Data;

void PrintSummary(const Oradun::Engine::Services::ClientServices& services) {
    const Data& db = MMO::DbProxy::StaticDb::Instance();
    std::printf("roboclient %s\n", Roboclient::kClientVersion);
    std::printf("protocol %.*s\n", static_cast<int>(Roboclient::kProtocolVersion.size()),
                Roboclient::kProtocolVersion.data());
    std::printf("content %s (%zu robots, %zu weapons, %zu texts)\n", Data::DATA_VERSION.c_str(),
                db.vehicle->size(), db.weapon->size(), db.text->size());
    std::printf("settings %s\n", services.Folders().config.c_str());
}

void PrintTablesJson(bool pretty) {
    std::string text =
        MMO::DbProxy::StaticData::GetReplicationTables2Json(MMO::DbProxy::StaticDb::Instance());
    if (pretty) text = *MMO::DbProxy::JSON::Format(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"roboclient"};
    app.require_subcommand(0, 1);
    std::optional<std::string> root;
    app.add_option("--root", root, "One folder for settings, data and logs instead of the XDG folders");
    bool pretty = false;
    CLI::App* tablesJson =
        app.add_subcommand("tables-json", "Print the built-in replicated tables as JSON text");
    tablesJson->add_flag("--pretty", pretty, "Indent the text");
    std::optional<std::string> server;
    CLI::App* login = app.add_subcommand("login", "Log in headless and print the account summary");
    login->add_option("--server", server, "The reception server as HOST:PORT; without it the local peer");
    CLI11_PARSE(app, argc, argv);
    try {
        if (login->parsed()) return Roboclient::RunLogin(server);
        if (tablesJson->parsed()) {
            PrintTablesJson(pretty);
        } else {
            Oradun::Engine::EngineContext engine;
            Oradun::Engine::Services::ClientServices::Config config;
            config.context = &engine;
            if (root) config.root = std::filesystem::path(*root);
            config.applicationVersion = Roboclient::kClientVersion;
            Oradun::Engine::Services::ClientServices services(std::move(config));
            Oradun::Engine::Services::ClientServices::Scope current(services);
            PrintSummary(services);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "roboclient: %s\n", e.what());
        return 1;
    }
    return 0;
}
