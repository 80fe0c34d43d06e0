// roboclient: prints what it is, which protocol it speaks, which content it
// carries (the built-in rows, counted from the live container) and where it
// keeps its settings.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/Version.h"
#include "database/Data.h"
#include "database/StaticDb.h"
#include "engine/services/ClientServices.h"

int main(int argc, char** argv) {
    CLI::App cli{"roboclient"};
    std::optional<std::string> root;
    cli.add_option("--root", root, "One folder for settings, data and logs instead of the XDG folders");
    CLI11_PARSE(cli, argc, argv);

    Engine::Services::ClientServices::Config config;
    if (root) config.root = std::filesystem::path(*root);
    config.applicationVersion = Roboclient::kClientVersion;
    Engine::Services::ClientServices services(std::move(config));
    Engine::Services::ClientServices::Scope current(services);

    using MMO::DbProxy::StaticData::Data;
    const Data& db = MMO::DbProxy::StaticDb::Instance();
    std::printf("roboclient %s\n", Roboclient::kClientVersion);
    std::printf("protocol %s\n", Roboclient::kProtocolVersion);
    std::printf("content %s (%zu robots, %zu weapons, %zu texts)\n", Data::DATA_VERSION.c_str(),
                db.vehicle->size(), db.weapon->size(), db.text->size());
    std::printf("settings %s\n", services.Settings().FilePath().c_str());
    return 0;
}
