#pragma once
// One client's services over a temporary folder, current for the test's
// lifetime, with its reports captured: `Tests::TestClient client;`.
#include <memory>

#include "engine/services/ClientServices.h"
#include "tests/support/services/SinkCapture.h"
#include "tests/support/services/TempFolder.h"

namespace Tests {

class TestClient {
public:
    TestClient() : TestClient(std::filesystem::path()) {}
    // Over an existing root, to see what an earlier run left.
    explicit TestClient(const std::filesystem::path& root) {
        Engine::Services::ClientServices::Config c;
        m_root = root.empty() ? m_tmp.Path() : root;
        c.root = m_root;
        c.applicationVersion = "test";
        c.log = log.Sink();
        services = std::make_unique<Engine::Services::ClientServices>(std::move(c));
        m_scope = std::make_unique<Engine::Services::ClientServices::Scope>(*services);
    }
    ~TestClient() {
        m_scope.reset();
        services.reset();
    }

    const std::filesystem::path& Root() const { return m_root; }

    SinkCapture log;
    std::unique_ptr<Engine::Services::ClientServices> services;

private:
    TempFolder m_tmp;
    std::filesystem::path m_root;
    std::unique_ptr<Engine::Services::ClientServices::Scope> m_scope;
};

}  // namespace Tests
