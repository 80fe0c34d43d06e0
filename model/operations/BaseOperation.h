#pragma once

#include <atomic>
#include <memory>

#include "model/operations/IOperation.h"
#include "model/operations/OperationErrors.h"

namespace MMO::Common {

// Base of every operation definition. Subclasses give OpType; those that
// serve exchanges started by the other side also give CreateHandler.
class BaseOperation : public IOperation {
public:
    BaseOperation() = default;
    BaseOperation(const BaseOperation&) = delete;
    BaseOperation& operator=(const BaseOperation&) = delete;

    Operations::EType OpType() const override { throw NotImplementedError(); }
    std::shared_ptr<IOperationHandler> CreateHandler() override { throw NotImplementedError(); }
    virtual void Dispose() { throw NotImplementedError(); }

    IOperationsManager* OpManager() const override { return m_operationManager.load(); }
    void OpManager(IOperationsManager* manager) override { m_operationManager.store(manager); }

private:
    // Written on registration, read by senders on any thread.
    std::atomic<IOperationsManager*> m_operationManager{nullptr};
};

}  // namespace MMO::Common
