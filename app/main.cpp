// roboclient: prints what it is, which protocol it speaks and which content
// it carries (the built-in rows, counted from the live container).
//
//   roboclient                     the summary
//   roboclient tables-json         the replicated tables as JSON text
//   roboclient tables-json --pretty   the same, indented
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "app/Version.h"
#include "database/Data.h"
#include "database/StaticDb.h"
#include "database/json/JSON.h"
#include "database/json/ReplicateTablesJson.h"

namespace {

using MMO::DbProxy::StaticData::Data;

void PrintSummary() {
    const Data& db = MMO::DbProxy::StaticDb::Instance();
    std::printf("roboclient %s\n", Roboclient::kClientVersion);
    std::printf("protocol %s\n", Roboclient::kProtocolVersion);
    std::printf("content %s (%zu robots, %zu weapons, %zu texts)\n", Data::DATA_VERSION.c_str(),
                db.vehicle->size(), db.weapon->size(), db.text->size());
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
    bool pretty = false;
    CLI::App* tablesJson =
        app.add_subcommand("tables-json", "Print the built-in replicated tables as JSON text");
    tablesJson->add_flag("--pretty", pretty, "Indent the text");
    CLI11_PARSE(app, argc, argv);
    try {
        if (tablesJson->parsed())
            PrintTablesJson(pretty);
        else
            PrintSummary();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "roboclient: %s\n", e.what());
        return 1;
    }
    return 0;
}
