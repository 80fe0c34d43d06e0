#pragma once
// The client operation pattern: the registered class (derives from the
// shared operation and adds nothing; CreateHandler stays the base's
// not-implemented one), a handler base per connection holding that
// connection, and the one send path of every client connection.
//
// The bases' completion step (OnStart) is the handler base's: success. An
// operation that only completes therefore declares its handler in one line,
//     using Handler = RcHandler<Shared::Cl2Rc_GetUserInfo>;
// and only one whose answer changes something derives a class of its own.
#include <memory>
#include <utility>

#include "model/operations/ClBaseOperationHandler.h"
#include "model/operations/ClientOperationsManager.h"

namespace MMO::Client::Vantor {
class Rc;
class StatsServer;
}  // namespace MMO::Client::Vantor

namespace MMO::Client::Vantor::Operations {

using Callback = MMO::Network::Operations::FinishCallback;

// The instance a connection registers for the shared operation Shared.
template <class Shared>
class ClientOperation : public Shared {};

// A handler of one exchange of Shared on the reception connection.
template <class Shared>
class RcHandler
    : public MMO::Common::ClBaseOperationHandler<typename Shared::Request, typename Shared::Response> {
public:
    // The cache is not owned: a handler dies with its connection's manager,
    // which the cache outlives.
    explicit RcHandler(Rc* rc) : m_rc(rc) {}

protected:
    Rc* m_rc;
};

// A handler of one exchange of Shared on the stats connection.
template <class Shared>
class StatsHandler
    : public MMO::Common::ClBaseOperationHandler<typename Shared::Request, typename Shared::Response> {
public:
    // Not owned: the connection outlives its exchanges.
    explicit StatsHandler(StatsServer* stats) : m_stats(stats) {}

protected:
    StatsServer* m_stats;
};

// Hands a filled handler to its connection (the account cache, the stats
// connection or the game server's) with Op's code and delivery; returns it
// whether or not the request went out.
template <class Op, class Connection, class H>
std::shared_ptr<H> Send(Connection& connection, std::shared_ptr<H> handler, Callback callback) {
    connection.RequestOperation(Op::kType, handler, std::move(callback), Op::kReliable);
    return handler;
}

}  // namespace MMO::Client::Vantor::Operations
