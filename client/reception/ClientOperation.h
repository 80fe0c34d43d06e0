#pragma once
// The client operation pattern: the registered class (derives from the
// shared operation and adds nothing; CreateHandler stays the base's
// not-implemented one), a handler base over its records holding the cache,
// and the one send path.
#include <memory>

#include "model/operations/ClBaseOperationHandler.h"
#include "model/operations/ClientOperationsManager.h"

namespace MMO::Client::Vantor {
class Rc;
}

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

// Hands a filled handler to the cache's connection; returns it whether or not
// the request went out.
template <class Shared, class H>
std::shared_ptr<H> SendOnRc(Rc& rc, std::shared_ptr<H> handler, Callback callback);

}  // namespace MMO::Client::Vantor::Operations
