#pragma once

#include <memory>

#include "model/operations/EType.h"

namespace MMO::Common {

class IOperationsManager;
class IOperationHandler;

// One operation definition, registered with one manager at a time.
class IOperation {
public:
    virtual ~IOperation() = default;
    virtual Operations::EType OpType() const = 0;
    // The manager this operation is registered with, or null. Not owned.
    virtual IOperationsManager* OpManager() const = 0;
    virtual void OpManager(IOperationsManager* manager) = 0;
    // A new handler for an exchange that the other side started.
    virtual std::shared_ptr<IOperationHandler> CreateHandler() = 0;
};

}  // namespace MMO::Common
