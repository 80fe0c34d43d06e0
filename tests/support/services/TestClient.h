#pragma once
// One client in one line: an engine context on virtual time with its log
// captured, and its services over a temporary folder, current for the
// test's lifetime: `Tests::TestClient client;`.
#include <memory>
#include <string_view>

#include "engine/services/ClientServices.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/services/TempFolder.h"

namespace Tests {

class TestClient {
    // First: the folder outlives the services, which the context ends.
    TempFolder m_tmp;

public:
    TestClient() : TestClient(std::filesystem::path()) {}
    // Over an existing root, to see what an earlier run left.
    explicit TestClient(const std::filesystem::path& root) {
        m_root = root.empty() ? m_tmp.Path() : root;
        Oradun::Engine::Services::ClientServices::Config c;
        c.context = &engine.ctx;
        c.root = m_root;
        c.applicationVersion = "test";
        services = &Oradun::Engine::Services::ClientServices::Install(std::move(c));
        m_scope = std::make_unique<Oradun::Engine::Services::ClientServices::Scope>(*services);
    }

    const std::filesystem::path& Root() const { return m_root; }
    // Captured log lines whose message contains text.
    int LogCount(std::string_view text) const {
        int n = 0;
        for (const auto& l : log.Lines()) n += l.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    RcTest::TestContext engine;
    Oradun::Engine::LogCapture& log = engine.log;
    // A module of engine.ctx, which owns it.
    Oradun::Engine::Services::ClientServices* services = nullptr;

private:
    std::filesystem::path m_root;
    std::unique_ptr<Oradun::Engine::Services::ClientServices::Scope> m_scope;
};

}  // namespace Tests
