/*
 * Boots a whole client against a local HTTP server and checks what it makes of the answer to its
 * location request. Each row pairs a canned answer with the country and city that must be stored,
 * the line that must be logged and whether an error goes with it. A fresh server and client per
 * row keep log counts and request lists separate.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/entry/EntryFixture.h"
#include "tests/support/http/LocalHttpServer.h"

namespace {

using Route = Tests::LocalHttpServer::Route;
using namespace std::chrono_literals;

TEST(CountryLookupTest, AnswersTable) {
    struct Case {
        const char* name;
        Route route;
        std::optional<std::string> country;
        std::optional<std::string> city;
        const char* logLine;
        bool errorLogged;
    };
    const std::string longCity(200, 'a');
    // A body that is not a JSON object, or lacks the city, makes both fields "Unknown" and logs an
    // error, even if the country was readable. A present but unusable value empties just its own
    // field, without an error. An HTTP error or an oversized body also gives "Unknown" twice, but
    // with its own log line and no error.
    const Case cases[] = {
        {"valid", Route::Answer(200, R"({"countryCode":"DE","city":"Berlin","lat":52.5})"), "DE", "Berlin",
         "Location:DE / Berlin", false},
        {"missing city", Route::Answer(200, R"({"countryCode":"DE"})"), "Unknown", "Unknown",
         "Location:Unknown / Unknown", true},
        {"number for the country", Route::Answer(200, R"({"countryCode":49,"city":"Berlin"})"), std::nullopt,
         "Berlin", "Location: / Berlin", false},
        {"not an object", Route::Answer(200, "[1,2]"), "Unknown", "Unknown", "Location:Unknown / Unknown",
         true},
        {"not JSON", Route::Answer(200, "<html>"), "Unknown", "Unknown", "Location:Unknown / Unknown", true},
        {"too long a city", Route::Answer(200, R"({"countryCode":"DE","city":")" + longCity + "\"}"), "DE",
         std::nullopt, "Location:DE / ", false},
        {"a line feed in the city", Route::Answer(200, R"({"countryCode":"DE","city":"a\nb"})"), "DE",
         std::nullopt, "Location:DE / ", false},
        {"HTTP error", Route::Answer(500, R"({"countryCode":"DE","city":"Berlin"})"), "Unknown", "Unknown",
         "Location: unknown", false},
        {"body over the cap", Route::Answer(200, std::string(IpLocation::kMaxBodyBytes + 1, ' ')), "Unknown",
         "Unknown", "Location: unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tests::LocalHttpServer server;
        server.AddRoute("/json", c.route);
        Tests::EntryFixture f;
        // Replaces the fixture's address, which refuses connections, and must come before Boot so
        // that the lookup finds this server.
        f.client.services->Get<AppLinks>().ipLocationUrl = server.Url("/json");
        f.Boot();
        // The answer crosses a real socket, so the wait is bounded in real time while frames
        // advance the client's game time.
        const auto end = std::chrono::steady_clock::now() + 5s;
        // Every outcome in the table logs a line with this beginning, so failures end the wait
        // too.
        auto done = [&] { return f.client.LogCount("Location:") > 0; };
        while (!done() && std::chrono::steady_clock::now() < end) {
            f.Loop().Step(0.02f);
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_TRUE(done());
        EXPECT_EQ(f.client.LogCount(c.logLine), 1);
        const IpLocation& location = AppEntry::Instance()->GetIpLocation();
        EXPECT_EQ(location.countryCode, c.country);
        EXPECT_EQ(location.city, c.city);
        EXPECT_EQ(f.client.log.Count(Oradun::Engine::ELogType::Error), c.errorLogged ? 1u : 0u);
        // One request per boot, with no retry even after a failed answer.
        EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/json"}));
    }
}

}  // namespace
