#pragma once
// An in-process reception peer for tests where a socket adds nothing: keeps
// each request sent, counts services, disconnects and stops; the test feeds responses
// and events to the cache by hand.
#include <memory>
#include <string>
#include <vector>

#include "client/Peer.h"
#include "client/reception/Rc.h"
#include "model/operations/OperationData.h"

namespace RcTest {

class FakeRcPeer : public MMO::Client::Vantor::Peer {
public:
    explicit FakeRcPeer(MMO::Network::IClietNetworkListener* listener) : Peer(listener, true) {}

    bool Connect(const std::string& address, int port, const std::string& key) override {
        connects.push_back(address + ":" + std::to_string(port));
        lastKey = key;
        if (connectCounter) ++*connectCounter;
        return connectResult;
    }
    bool RequestOperation(const MMO::Network::OperationRequest& op, bool reliable) override {
        (void)reliable;
        if (refuseSends) return false;
        sent.push_back(op);
        return true;
    }
    void Service() override {
        ++services;
        // The attempt fails as an unknown host does: reported at the first
        // service after the connect.
        if (failOnService && !connects.empty() && !failed) {
            failed = true;
            if (auto* l = Listener()) {
                l->SetDisconnected(MMO::Network::StatusCode::Disconnect);
                l->OnStatusChanged(MMO::Network::StatusCode::Disconnect);
            }
        }
    }
    void Disconnect() override { ++disconnects; }
    void Stop() override {
        ++stops;
        if (stopCounter) ++*stopCounter;
    }

    // The requests of one code.
    std::vector<MMO::Network::OperationRequest> Sent(MMO::Common::Operations::EType code) const {
        std::vector<MMO::Network::OperationRequest> out;
        for (const auto& r : sent)
            if (r.OperationCode == uint8_t(code)) out.push_back(r);
        return out;
    }
    template <class R>
    static std::shared_ptr<R> Body(const MMO::Network::OperationRequest& r) {
        return MMO::Common::OperationData::From<R>(*r.Parameters, r.DataOffset);
    }

    bool connectResult = true;
    bool refuseSends = false;  // the transport refuses every request
    std::vector<std::string> connects;
    std::string lastKey;
    std::vector<MMO::Network::OperationRequest> sent;
    int services = 0;
    int disconnects = 0;
    int stops = 0;
    std::shared_ptr<int> stopCounter;  // outlives the peer
    std::shared_ptr<int> connectCounter;
    bool failOnService = false;
    bool failed = false;
};

// Answers request `req` on rc with record `resp` (return code Ok).
template <class R>
void Answer(MMO::Client::Vantor::Rc& rc, const MMO::Network::OperationRequest& req, const R& resp) {
    MMO::Network::OperationResponse r(req, MMO::Common::ReturnCode::Ok,
                                      MMO::Network::MakeByteBuffer(resp.To()), 0);
    rc.OnOperationResponse(r);
}
inline void Fail(MMO::Client::Vantor::Rc& rc, const MMO::Network::OperationRequest& req,
                 MMO::Common::ReturnCode code) {
    rc.OnOperationResponse(MMO::Network::OperationResponse(req, code, nullptr, 0));
}
// Delivers event record e to rc as a received frame would.
template <class E>
void Push(MMO::Client::Vantor::Rc& rc, const E& e) {
    rc.OnEvent(MMO::Network::Packets::EventData(uint8_t(e.Type()), MMO::Network::MakeByteBuffer(e.To()), 0));
}

}  // namespace RcTest
